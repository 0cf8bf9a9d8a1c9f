#pragma once
// The exact Euclidean distance transform of a mask: for every pixel, the
// squared distance dx^2 + dy^2 to the nearest feature pixel, in integers.
//
// Separable, after Meijster, Roerdink and Hesselink: per column the
// distance to the nearest feature pixel of that column, then per row the
// lower envelope of the parabolas (x - i)^2 + g(i)^2 with exact integer
// separators. The cost does not grow with the distances. Example: in a
// 5 x 1 mask 1 1 0 1 1 with the zeros as features, the squared distances
// are 4 1 0 1 4.

#include "common/TypesMisc.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mixalys {

// Which pixels of the mask distances are measured to.
enum class TFeatures { Zeros, NonZeros };

// Computes the transform of `mask` and hands it over a row at a time:
// `row(y, squared)` gets the Width() squared distances of row y, for every
// row y where `wanted(y)` holds (every row when `wanted` is empty). On a
// large mask the rows are shared between two threads: `wanted` and `row`
// may run for different rows at once, each row once, in no set order. The
// mask is read before the first row is handed over, so `row` may change row
// y of the mask as long as its features stay features.
//
// `work` is memory that repeated transforms may share (resized as needed,
// contents overwritten). Returns false, and hands over nothing, when the
// mask has no feature pixel: every distance is then infinite.
bool SquaredDistanceRows(const T2DByteArray& mask, TFeatures features, std::vector<std::int32_t>& work,
                         const std::function<bool(int y)>& wanted,
                         const std::function<void(int y, const std::int64_t* squared)>& row);

}  // namespace mixalys
