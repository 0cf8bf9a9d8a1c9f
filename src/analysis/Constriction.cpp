#include "analysis/Constriction.h"

#include "analysis/DistanceTransform.h"

#include <algorithm>

namespace mixalys {

void ConstrictForeground(T2DByteArray& mask, std::int64_t radius) {
    std::vector<std::int32_t> work;
    ConstrictForeground(mask, radius, work);
}

void ConstrictForeground(T2DByteArray& mask, std::int64_t radius, std::vector<std::int32_t>& work) {
    const int w = mask.Width();
    const int h = mask.Height();
    if (radius <= 0 || mask.Empty()) return;
    // Every true distance is below w + h, so a larger radius changes nothing.
    const std::int64_t r = std::min<std::int64_t>(radius, w + h);
    const std::int64_t r2 = r * r;
    // Marking a pixel 2 keeps it off the zeros, so the distances stay those
    // to the zeros on entry. A mask without zeros has nothing to erode from.
    SquaredDistanceRows(
        mask, TFeatures::Zeros, work,
        [&](int y) {  // a row of zeros has nothing to remove
            const std::uint8_t* row = mask.Row(y);
            return !std::all_of(row, row + w, [](std::uint8_t v) { return v == 0; });
        },
        [&](int y, const std::int64_t* squared) {
            std::uint8_t* row = mask.Row(y);
            for (int x = 0; x < w; ++x)
                if (row[x] != 0 && squared[x] <= r2) row[x] = 2;
        });
}

}  // namespace mixalys
