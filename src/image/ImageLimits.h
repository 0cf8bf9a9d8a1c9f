#pragma once
// Size limits for images, checked before anything of that size is allocated.
//
// A decoded file may hold up to MaxDecodedPixels pixels (300 MB as 24-bit
// colour); two files composed side by side likewise. The working image, after
// the optional rescaling, may hold up to MaxWorkingPixels pixels: each working
// pixel costs about 32 bytes in the per-pixel grids and 20 more while Calculate
// runs, so 40 megapixels stay near 2 GB.

#include <cstdint>

namespace mixalys {

inline constexpr std::int64_t MaxDecodedPixels = 100'000'000;
inline constexpr std::int64_t MaxWorkingPixels = 40'000'000;

}  // namespace mixalys
