#pragma once
// Proposing strokes: the program finds the specimen in the working picture
// and paints a first set of gum and background strokes, which the user may
// correct before Calculate. Calculate itself is unchanged and learns from
// these strokes as from any others.

#include "common/Bitmap24.h"
#include "common/TypesMisc.h"
#include "image/ImagePreparation.h"

#include <string>
#include <vector>

namespace mixalys {

struct TStrokeProposal {
    // Labels of the picture's size: 0 none, 1 gum, 2 background; empty when
    // nothing is proposed.
    T2DIntegerArray Strokes;
    // Why nothing is proposed, as a clause (StrRes); empty when strokes are.
    std::string Refusal;
    bool Made() const { return Refusal.empty(); }
};

// Finds one specimen in each photograph of `picture` and paints strokes
// around it with the brush's discs of `brushRadius` (every stroke pixel lies
// within brushRadius of a disc centre, as if painted by hand).
//
// `photographs` are the places of the photographs side by side, left first
// (one, or none, for a single photograph: the whole picture). Below a
// photograph's height lies the white that composing put below a shorter
// one, which belongs to neither.
//
// Per photograph, on a copy reduced to about 320 pixels on its shorter side
// (block averages of linear light, in CIE L*a*b*):
//  1. the backdrop's colour is learnt from the band along the photograph's
//     edge, as a plane over the picture (so an even lighting gradient
//     belongs to the backdrop); pieces of the band that do not fit the
//     plane (a ruler or label lying in it) are left out;
//  2. every pixel's difference from that backdrop is measured twice: in
//     full, and with darkening at the backdrop's own hue (a shadow)
//     counting a tenth;
//  3. the pixels that differ clearly in full, less thin lines (writing,
//     ruler ticks, a mat's printed grid), fall into connected objects. The
//     specimen is the largest compact, roundish object away from the edge
//     that differs as no shadow does: clearly somewhere, or a little over
//     most of it (a blend of two colours into a muted grey). When there is
//     none, or a second one at least half as likely, the proposal is
//     refused;
//  4. within it, sure gum is what differs beyond a shadow together with
//     what lies well inside that part's convex hull (pale gum between
//     coloured streaks); likely gum is the rest of the object that no
//     gentle slope (a shadow fading out) leads to from outside;
//  5. gum strokes cover sure and likely gum but a safety distance from its
//     edge: 1 % of the shorter side where thin lines or specks lie near
//     the edge (one may run along the gum and look like it), 0.2 %
//     elsewhere, 3.5 % from what may be a shadow. Near the edge the
//     picture's own pixels are judged too: gum strokes keep 1.5 pixels
//     plus 0.2 % off every pixel that differs from the backdrop beyond a
//     shadow by less than half as much as the gum beside it, so that they
//     reach into the gum's darker rim, which Calculate must learn as gum.
//     Background strokes cover everything beyond the object by 1.2 % where
//     its edge is a step and 2.5 % where it fades. The band between is left
//     to Calculate, which draws the edge.
//
// A photograph whose specimen is too small to hold strokes of both kinds at
// those distances is refused too. Deterministic: no randomness and no
// learnt weights; the picture is not changed. An empty picture is refused.
//
// Example: a 1000 x 750 picture of a blue and pink wafer of 300 pixels on
// grey card gives yellow strokes over the wafer but a rim of about 3 to 4
// pixels (1.5 pixels plus 0.2 % of 750 from the last pixel that looks like
// gum) and red strokes over the card beyond about 11 pixels from its edge
// (1.2 % of 750, plus the reduction's 2).
TStrokeProposal ProposeStrokes(const TBitmap24& picture, const std::vector<TPhotographPlace>& photographs,
                               int brushRadius);

}  // namespace mixalys
