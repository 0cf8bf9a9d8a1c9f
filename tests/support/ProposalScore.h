#pragma once
// How proposed strokes fare on a synthetic specimen: the strokes against
// the true outline, and the mask that Calculate makes from them (no
// constriction) against it.

#include "support/SyntheticSpecimen.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mixalys::synthetic {

struct TProposalScore {
    bool Proposed = false;
    std::string Refusal;
    // Stroke pixels on the wrong side of the true edge: gum strokes outside
    // the specimen, background strokes on it.
    std::int64_t GumOutside = 0;
    std::int64_t BackgroundInside = 0;
    bool Crosses() const { return GumOutside > 0 || BackgroundInside > 0; }
    // How near the strokes come to the true edge, in per cent of the
    // picture's smaller side: the least distance of a gum stroke pixel from
    // the outside, and of a background stroke pixel from the specimen
    // (negative for a pixel across the edge; about, by chamfer distances).
    double GumClearance = 0, BackgroundClearance = 0;
    // Intersection over union of Calculate's specimen (mask value 1) and
    // the true specimen; 0 when nothing was proposed.
    double Overlap = 0;
    // The same from ideal strokes (see IdealStrokes), when asked for: what
    // the segmentation itself can reach on this picture; -1 when not asked.
    double IdealOverlap = -1;
    // The working picture's size.
    int Width = 0, Height = 0;
    // Seconds spent proposing and calculating.
    double ProposeSeconds = 0, CalculateSeconds = 0;
};

// What a scoring run saw, for looking at a miss.
struct TProposalPictures {
    TBitmap24 Picture;          // the working picture
    T2DIntegerArray Strokes;    // the proposed strokes (empty when refused)
    T2DByteArray Found, Truth;  // Calculate's specimen and the true one
};

struct TScoreOptions {
    bool Rescale = true;
    // Also calculate from ideal strokes and report IdealOverlap.
    bool Ideal = false;
    // Filled when given.
    TProposalPictures* Pictures = nullptr;
};

// Writes the specimen's photographs into `folder`, opens them as the
// program does (rescaled or not), proposes strokes and calculates in the
// program's default colour space.
TProposalScore ScoreProposal(const TSyntheticSpecimen& specimen, const std::filesystem::path& folder, bool rescale = true);
// The same on its photographs written before.
TProposalScore ScoreProposalOnFiles(const TSyntheticSpecimen& specimen, const std::vector<std::filesystem::path>& files,
                                    const TScoreOptions& options = {});

// The strokes a careful user would paint knowing the true specimen: gum
// over all of it but a rim of 2 % of the picture's smaller side, background
// everywhere beyond 4 % from it. (Label 1 gum, 2 background.)
T2DIntegerArray IdealStrokes(const T2DByteArray& truth);

}  // namespace mixalys::synthetic
