#pragma once
// The backdrop of one photograph: its colour as a plane per L*a*b* channel
// over the photograph, learnt from the band along the photograph's edge, and
// how much a colour differs from it.

#include "analysis/proposal/ReducedLab.h"

#include <array>
#include <vector>

namespace mixalys::proposal {

// Darkening at the backdrop's own hue counts this much where shadows are
// to be told from gum: a soft shadow darkens white paper by up to about 20
// L* units, which must stay below the low threshold even with the gum's
// colour bleeding into it (JPEG keeps colour at half resolution).
constexpr double kShadowWeight = 0.1;
// A darkening of more than this (in full) is no shadow's: a grey blend of
// two gum colours on a light backdrop.
constexpr double kDarkerThanShadow = 30.0;

// A rectangle of the reduced copy: columns X0 .. X1-1, rows Y0 .. Y1-1.
struct TArea {
    int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    int Width() const { return X1 - X0; }
    int Height() const { return Y1 - Y0; }
};

struct TBackdrop {
    // channel value = Base + SlopeX * (x - CentreX) + SlopeY * (y - CentreY)
    std::array<double, 3> Base{}, SlopeX{}, SlopeY{};
    double CentreX = 0, CentreY = 0;
    TLab At(double x, double y) const {
        const double dx = x - CentreX, dy = y - CentreY;
        return {static_cast<float>(Base[0] + SlopeX[0] * dx + SlopeY[0] * dy),
                static_cast<float>(Base[1] + SlopeX[1] * dx + SlopeY[1] * dy),
                static_cast<float>(Base[2] + SlopeX[2] * dx + SlopeY[2] * dy)};
    }
};

// How much a colour differs from the backdrop's colour there. Darkening at
// the backdrop's hue is what a shadow or uneven light does: its chroma
// shrinks with its lightness, and the darkening counts `darkening` (1 in
// full, kShadowWeight to discount shadows). Any other change counts in full.
double Difference(const TLab& c, const TLab& backdrop, double darkening = kShadowWeight);

// The middle value (the upper of the two middle ones), 0 for none; reorders
// `values`.
double Median(std::vector<double>& values);

// Fits the backdrop's plane to the pieces of the band along the area's
// edge, leaving out those that do not fit it (a label or ruler lying in the
// band), and measures the backdrop's unevenness: the upper quartile of the
// differences of the used pieces' pixels from the plane.
TBackdrop LearnBackdrop(const TGrid<TLab>& lab, const TArea& a, double& unevenness);

}  // namespace mixalys::proposal
