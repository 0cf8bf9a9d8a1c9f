#pragma once
// The proposal works on a reduced copy of the picture in CIE L*a*b*: small
// enough to cost a fraction of Calculate, in a space where a difference
// means about the same to the eye everywhere.

#include "common/Bitmap24.h"
#include "common/TypesMisc.h"

#include <array>
#include <cstdint>

namespace mixalys::proposal {

struct TLab {
    float L = 0, A = 0, B = 0;
};

// sRGB byte to linear light, scaled to 0 .. 65535.
const std::array<std::uint32_t, 256>& LinearTable();

// Linear red, green, blue in 0 .. 1 to CIE L*a*b* under D65.
TLab LabOfLinear(double r, double g, double b);

// Every factor x factor block of the picture becomes one pixel, its light
// averaged (averaging linear light is what a smaller sensor would have
// seen); blocks cut by the picture's right or bottom edge average the
// pixels they hold.
TGrid<TLab> ReducePicture(const TBitmap24& picture, int factor);

}  // namespace mixalys::proposal
