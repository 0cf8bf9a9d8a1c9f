#pragma once
// Shapes on the proposal's reduced copy: masks, their distances, erosion and
// dilation by a disc, holes, the convex hull.

#include "analysis/DistanceTransform.h"
#include "common/TypesMisc.h"

#include <cstdint>
#include <vector>

namespace mixalys::proposal {

using TMask = TGrid<std::uint8_t>;

// A squared distance where there is nothing to measure to.
constexpr float kFar = 1e20f;

// Squared Euclidean distance from every pixel of `m` (stored row by row) to
// the nearest unset (Zeros) or set (NonZeros) pixel, kFar everywhere when
// there is none.
std::vector<float> SquaredDistances(const TMask& m, TFeatures towards);

// Erosion or dilation by a disc of `radius` pixels, exactly (dx^2 + dy^2 <=
// radius^2): a pixel stays set after erosion when no unset pixel lies
// within the disc, and is set by dilation when a set pixel does.
TMask Erode(const TMask& m, double radius);
TMask Dilate(const TMask& m, double radius);

// Sets the pixels of every hole: unset pixels that no path of unset pixels
// (4-connected) joins to the mask's edge.
void FillHoles(TMask& m);

// The convex hull of the set pixels (their centres), as a mask.
TMask ConvexHull(const TMask& m);

}  // namespace mixalys::proposal
