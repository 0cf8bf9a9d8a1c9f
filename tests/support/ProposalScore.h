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
    // Intersection over union of Calculate's specimen (mask value 1) and
    // the true specimen; 0 when nothing was proposed.
    double Overlap = 0;
    // The working picture's size.
    int Width = 0, Height = 0;
    // Seconds spent proposing and calculating.
    double ProposeSeconds = 0, CalculateSeconds = 0;
};

// Writes the specimen's photographs into `folder`, opens them as the
// program does (rescaled or not), proposes strokes and calculates in the
// program's default colour space.
TProposalScore ScoreProposal(const TSyntheticSpecimen& specimen, const std::filesystem::path& folder, bool rescale = true);
// The same on its photographs written before.
TProposalScore ScoreProposalOnFiles(const TSyntheticSpecimen& specimen, const std::vector<std::filesystem::path>& files,
                                    bool rescale = true);

}  // namespace mixalys::synthetic
