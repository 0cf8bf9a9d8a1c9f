#pragma once
// Finding the specimen of one photograph on the reduced copy: the objects
// that differ from the backdrop, the choice among them, and within the
// chosen one what is surely, likely or maybe gum.

#include "analysis/proposal/Backdrop.h"
#include "analysis/proposal/Morphology.h"

#include <cstdint>

namespace mixalys::proposal {

// What a pixel of the reduced copy may be, from the found specimen's
// point of view: each level includes the ones above it.
constexpr std::uint8_t kMaybeGum = 1;   // gum, its shadow or a pale rim
constexpr std::uint8_t kLikelyGum = 2;  // no gentle slope leads there from outside
constexpr std::uint8_t kSureGum = 3;    // differs beyond a shadow, or lies among such pixels
constexpr std::uint8_t kLevels = 3;
constexpr std::uint8_t kShaded = 4;     // flag: reached over gentle slopes, perhaps a shadow
constexpr std::uint8_t kRough = 8;      // flag: thin lines or specks near, the edge found less surely

enum class TFinding { Found, NothingStandsOut, SeveralObjects };

// What finding leaves for painting, over the whole reduced copy: each
// photograph's specimen in its own area.
struct TSpecimenMap {
    TSpecimenMap(int width, int height) : Regions(width, height), LevelBeyondShadow(width, height), LevelInFull(width, height) {}
    // Per pixel, the levels and flags above (holes filled).
    TMask Regions;
    // The strongest differences from the backdrop near each pixel, beyond a
    // shadow and in full, by which the picture's own pixels are judged.
    TGrid<float> LevelBeyondShadow, LevelInFull;
};

// The backdrop found with a specimen, and the least difference from it
// that counts.
struct TFoundBackdrop {
    TBackdrop Plane;
    double Low = 0;
};

// Finds the specimen of the photograph in area `a` of `lab` and marks it in
// `map`; `backdrop` receives the photograph's backdrop.
//
// Objects are looked for in the difference with darkening counted in full,
// so that gum which differs from the backdrop only by being darker (a white
// gum greyed by a little blue) belongs to its object; but only an object
// with a difference in hue or lightening that no shadow has (clearly in
// places, or a little over most of it) can be the specimen. Within the
// chosen object, the gum is what differs beyond a shadow, together with
// whatever of the object lies well inside its convex hull (pale gum between
// coloured streaks); the rest of the object, a shadow or a pale rim, is
// left to Calculate.
TFinding FindSpecimen(const TGrid<TLab>& lab, const TArea& a, TSpecimenMap& map, TFoundBackdrop& backdrop);

}  // namespace mixalys::proposal
