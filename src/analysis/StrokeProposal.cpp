#include "analysis/StrokeProposal.h"

#include "analysis/proposal/ReducedLab.h"
#include "analysis/proposal/SpecimenFinder.h"
#include "analysis/proposal/StrokePainting.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mixalys {

using namespace proposal;

namespace {

// The reduced copy has about this many pixels on its shorter side: enough
// for an outline to a few pixels of the working picture, small enough to
// cost a fraction of Calculate.
constexpr int kReducedSide = 320;

std::vector<TPhotograph> PhotographsOf(const TBitmap24& picture, const std::vector<TPhotographPlace>& photographs) {
    const int width = picture.Width(), height = picture.Height();
    std::vector<TPhotograph> photos;
    if (photographs.size() <= 1) {
        photos.push_back({0, width, height, {}, StrRes::ProposalPlacePicture, {}});
        return photos;
    }
    for (std::size_t i = 0; i < photographs.size(); ++i) {
        const int left = std::clamp(photographs[i].Left, 0, width);
        const int right = std::clamp(photographs[i].Right, left, width);
        photos.push_back({left, right, std::clamp(photographs[i].Height, 0, height), {},
                         i == 0 ? StrRes::ProposalPlaceLeft : StrRes::ProposalPlaceRight, {}});
    }
    return photos;
}

// Finds each photograph's specimen on the reduced copy; the refusal, or an
// empty text.
std::string FindSpecimens(const TGrid<TLab>& lab, int factor, std::vector<TPhotograph>& photos, TSpecimenMap& map) {
    for (TPhotograph& p : photos) {
        // Only whole blocks: a block across the seam mixes both photographs.
        p.Reduced = {(p.Left + factor - 1) / factor, p.Right / factor, 0, p.Height / factor};
        if (p.Reduced.Width() < 8 || p.Reduced.Height() < 8) return Format(StrRes::ProposalNothingStandsOutFormat, {p.Place});
        switch (FindSpecimen(lab, p.Reduced, map, p.Backdrop)) {
            case TFinding::Found: break;
            case TFinding::NothingStandsOut: return Format(StrRes::ProposalNothingStandsOutFormat, {p.Place});
            case TFinding::SeveralObjects: return Format(StrRes::ProposalSeveralObjectsFormat, {p.Place});
        }
    }
    return {};
}

// The photograph that lacks a stroke of either kind, or none: Calculate
// learns from a stroke of each kind.
const TPhotograph* WithoutBothKinds(const T2DIntegerArray& strokes, const std::vector<TPhotograph>& photos) {
    for (const TPhotograph& p : photos) {
        bool gum = false, background = false;
        for (int y = 0; y < strokes.Height() && !(gum && background); ++y)
            for (int x = p.Left; x < p.Right; ++x) {
                gum = gum || strokes(x, y) == 1;
                background = background || strokes(x, y) == 2;
            }
        if (!gum || !background) return &p;
    }
    return nullptr;
}

}  // namespace

TStrokeProposal ProposeStrokes(const TBitmap24& picture, const std::vector<TPhotographPlace>& photographs,
                               int brushRadius) {
    TStrokeProposal proposal;
    if (picture.Empty()) {
        proposal.Refusal = StrRes::ProposalNoPicture;
        return proposal;
    }
    std::vector<TPhotograph> photos = PhotographsOf(picture, photographs);
    int shortest = std::min(picture.Width(), picture.Height());
    for (const TPhotograph& p : photos) shortest = std::min({shortest, p.Right - p.Left, p.Height});
    const int factor = std::max(1, shortest / kReducedSide);

    const TGrid<TLab> lab = ReducePicture(picture, factor);
    TSpecimenMap map(lab.Width(), lab.Height());
    proposal.Refusal = FindSpecimens(lab, factor, photos, map);
    if (!proposal.Made()) return proposal;
    proposal.Strokes = PaintStrokes(picture, photos, map, {factor, shortest, brushRadius});
    // A specimen too small to hold a gum stroke a safe distance from its
    // edge gets none.
    if (const TPhotograph* p = WithoutBothKinds(proposal.Strokes, photos)) {
        proposal.Strokes.Clear();
        proposal.Refusal = Format(StrRes::ProposalTooSmallFormat, {p->Place});
    }
    return proposal;
}

}  // namespace mixalys
