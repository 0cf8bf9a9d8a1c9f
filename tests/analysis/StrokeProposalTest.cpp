/*
 * Checks that ProposeStrokes labels a specimen with 1 and its background with 2, leaving undecided
 * pixels at 0, or else refuses with a clause that says why. Pictures come from
 * synthetic::MakeSpecimen, whose true mask the labels are compared with, or from DiscOnCard, where
 * the distance from a known centre tells the two sides apart. An empty list of places goes with a
 * single photograph, while composed pictures pass the columns and height of both photographs. The
 * accepting tests assert Made() before they index Strokes, because a refused proposal is expected
 * to carry an empty grid.
 */
#include "analysis/StrokeProposal.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "support/SyntheticSpecimen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>

namespace mixalys {
namespace {

using synthetic::TBackdrop;
using synthetic::TClutter;
using synthetic::TGumPair;
using synthetic::TSpecimenRecipe;

// Shared starting point: tests choose the seed and overwrite single fields before calling
// MakeSpecimen. The label, shadow and gradient are set here, so a test that wants a plainer
// picture has to switch them off itself, as Single does with the label.
TSpecimenRecipe SmallRecipe(std::uint64_t seed) {
    TSpecimenRecipe r;
    r.Seed = seed;
    r.Pair = TGumPair::BluePink;
    r.Mixing = 0.5;
    r.Backdrop = TBackdrop::GreyCard;
    r.Clutter = TClutter::Label;
    r.Shadow = true;
    r.Gradient = 0.1;
    r.Width = 480;
    r.Height = 360;
    return r;
}

// The photographs side by side as the open command composes them, white
// below the shorter one.
TBitmap24 Compose(const synthetic::TSyntheticSpecimen& s) {
    // Widths add up and the tallest photograph sets the height: 480 x 360 beside 480 x 300 gives
    // 960 x 360, with 60 white rows under the second.
    int width = 0, height = 0;
    for (const auto& p : s.Photographs) width += p.Width, height = std::max(height, p.Height);
    TBitmap24 picture(width, height, 255);
    int left = 0;
    for (const auto& p : s.Photographs) {
        // Copied row by row, since a composed row is longer than a photograph's; `left` counts
        // pixels, hence the factor of 3 bytes.
        for (int y = 0; y < p.Height; ++y) std::memcpy(picture.ScanLine(y) + left * 3, p.Picture.ScanLine(y), p.Picture.RowBytes());
        left += p.Width;
    }
    return picture;
}

// Whether every pixel of `label` lies in a brush disc all of whose pixels
// in the grid carry `label`: the labels are a union of brush discs.
bool UnionOfDiscs(const T2DIntegerArray& labels, std::int32_t label, int radius) {
    const int w = labels.Width(), h = labels.Height();
    // Visits the disc's pixels and stops at the first for which `visit` returns false. Pixels
    // outside the grid are skipped, so a disc near the border is cut off there rather than
    // rejected. At radius 7 the offset (4, 5) belongs to the disc (41 <= 49) but (5, 5) does not
    // (50).
    auto disc = [&](int cx, int cy, const auto& visit) {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (dx * dx + dy * dy <= radius * radius && x >= 0 && y >= 0 && x < w && y < h && !visit(x, y)) return false;
            }
        return true;
    };
    // Marks the whole disc around a centre once its pixels are known to carry the label. The
    // marking visitor returns the 1 it assigns, so that walk runs to the end.
    T2DByteArray covered(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (labels(x, y) == label && disc(x, y, [&](int px, int py) { return labels(px, py) == label; }))
                disc(x, y, [&](int px, int py) { return covered(px, py) = 1; });
    // Covered pixels carry the label by construction, so a mismatch is a labelled pixel that no
    // full disc reaches, such as a line three pixels wide at radius 7. A grid without the label
    // passes too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((labels(x, y) == label) != (covered(x, y) == 1)) return false;
    return true;
}

TEST(ProposeStrokes, PaintsBrushDiscsOfBothKindsTheSameEveryTime) {
    const auto specimen = synthetic::MakeSpecimen(SmallRecipe(3));
    const TBitmap24& picture = specimen.Photographs[0].Picture;
    const TStrokeProposal proposal = ProposeStrokes(picture, {}, 7);
    ASSERT_TRUE(proposal.Made()) << proposal.Refusal;
    // Fatal on a mismatch, as the loop below reads Strokes at the picture's coordinates.
    ASSERT_EQ(proposal.Strokes.Width(), picture.Width());
    ASSERT_EQ(proposal.Strokes.Height(), picture.Height());
    EXPECT_TRUE(UnionOfDiscs(proposal.Strokes, 1, 7));
    EXPECT_TRUE(UnionOfDiscs(proposal.Strokes, 2, 7));
    // The edge is left to Calculate: no pixel of one kind touches the other.
    const T2DByteArray truth = specimen.TrueMask(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const std::int32_t l = proposal.Strokes(x, y);
            ASSERT_LE(l, 2);
            if (l == 1) {
                ASSERT_EQ(truth(x, y), 1) << x << ", " << y;
            }
            if (l == 2) {
                ASSERT_EQ(truth(x, y), 0) << x << ", " << y;
            }
        }
    // A second run on the same input must agree pixel for pixel, so the result may not depend on
    // state left by the first.
    EXPECT_EQ(ProposeStrokes(picture, {}, 7).Strokes, proposal.Strokes);
    // The picture's brush radius is what the discs get.
    EXPECT_TRUE(UnionOfDiscs(ProposeStrokes(picture, {}, 4).Strokes, 1, 4));
}

TEST(ProposeStrokes, EachPhotographGetsItsOwnSpecimen) {
    TSpecimenRecipe r = SmallRecipe(5);
    r.TwoPhotographs = true;
    const auto specimen = synthetic::MakeSpecimen(r);
    const TBitmap24 picture = Compose(specimen);
    const int seam = specimen.Photographs[0].Width;
    // A place holds its first column, the column after its last, and its height, so the second
    // photograph starts at the seam where the first ends.
    const TStrokeProposal proposal = ProposeStrokes(
        picture, {{0, seam, specimen.Photographs[0].Height}, {seam, picture.Width(), specimen.Photographs[1].Height}}, 7);
    ASSERT_TRUE(proposal.Made()) << proposal.Refusal;
    const T2DByteArray truth = specimen.TrueMask(picture.Width(), picture.Height());
    for (const auto& [left, right] : {std::pair{0, seam}, std::pair{seam, picture.Width()}}) {
        // The lower bound on `gum` keeps a photograph without strokes from passing with zero
        // errors. An uncut disc of radius 7 has 149 pixels, so more than 1000 takes at least seven
        // of them.
        std::int64_t gum = 0, wrong = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = left; x < right; ++x) {
                gum += proposal.Strokes(x, y) == 1;
                // Counts labelled pixels on the wrong side: 1 outside the true mask or 2 inside
                // it. Unlabelled pixels are no error.
                wrong += (proposal.Strokes(x, y) == 1) != (truth(x, y) == 1) && proposal.Strokes(x, y) != 0;
            }
        EXPECT_GT(gum, 1000) << "photograph from column " << left;
        EXPECT_EQ(wrong, 0) << "photograph from column " << left;
    }
}

// A disc of `disc` (red, green, blue) on a card of `card`, with an
// anti-aliased edge and a little noise, as a photograph has.
TBitmap24 DiscOnCard(const std::array<double, 3>& card, const std::array<double, 3>& disc, double radius) {
    const int w = 480, h = 360;
    TBitmap24 picture(w, h);
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Share of the disc's colour in the pixel, measured from the pixel's centre: at radius
            // 90 it is 1 up to a distance of 89.5, 0.5 at 90 and 0 from 90.5 on.
            const double inside = std::clamp(radius - std::hypot(x + 0.5 - 250, y + 0.5 - 170) + 0.5, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                // A fixed start value makes the noise, -2 to 2 per channel, the same on each run.
                state = state * 1664525u + 1013904223u;
                const double noise = ((state >> 8) % 5) - 2.0;
                const double v = card[c] + (disc[c] - card[c]) * inside + noise;
                // Scan lines store blue, green, red, so channel 0 (red) goes to byte 2.
                picture.ScanLine(y)[3 * x + 2 - c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    return picture;
}

// Two colours chewed into one blend can come out a muted brownish grey that
// differs from grey card by little more than a shadow would, but all over:
// it is a specimen, and the strokes stay on their sides of its edge.
TEST(ProposeStrokes, FindsAMutedBlendThatDiffersALittleAllOver) {
    const double radius = 90;
    // The disc is darker than the card by 10, 13 and 23 levels, an uneven change that shifts the
    // hue as well.
    const TBitmap24 picture = DiscOnCard({150, 150, 152}, {140, 137, 129}, radius);
    const TStrokeProposal proposal = ProposeStrokes(picture, {}, 7);
    ASSERT_TRUE(proposal.Made()) << proposal.Refusal;
    std::int64_t gum = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            // Must use the same centre and half-pixel offset as DiscOnCard, or the sides would be
            // judged against a shifted edge.
            const double r = std::hypot(x + 0.5 - 250, y + 0.5 - 170);
            const std::int32_t l = proposal.Strokes(x, y);
            gum += l == 1;
            if (l == 1) {
                ASSERT_LT(r, radius) << x << ", " << y;
            }
            if (l == 2) {
                ASSERT_GT(r, radius) << x << ", " << y;
            }
        }
    // Most of the disc: the strokes keep only a few pixels off its edge.
    EXPECT_GT(gum, 0.8 * std::numbers::pi * radius * radius);
}

struct TRefusalCase {
    const char* Name;
    // A function, so the picture is built when its test runs and not while the cases are being
    // registered.
    std::function<std::pair<TBitmap24, std::vector<TPhotographPlace>>()> Make;
    std::string Clause;
    friend std::ostream& operator<<(std::ostream& os, const TRefusalCase& c) { return os << c.Name; }
};

class ProposalRefusal : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(ProposalRefusal, SaysWhyAndProposesNothing) {
    const auto [picture, photographs] = GetParam().Make();
    const TStrokeProposal proposal = ProposeStrokes(picture, photographs, 7);
    EXPECT_FALSE(proposal.Made());
    EXPECT_TRUE(proposal.Strokes.Empty());
    EXPECT_EQ(proposal.Refusal, GetParam().Clause);
}

// One photograph with the given number of specimens, without the recipe's label; the empty list of
// places goes with a single photograph.
std::pair<TBitmap24, std::vector<TPhotographPlace>> Single(int specimens, TBackdrop backdrop) {
    TSpecimenRecipe r = SmallRecipe(11);
    r.Specimens = specimens;
    r.Backdrop = backdrop;
    r.Clutter = TClutter::None;
    return {synthetic::MakeSpecimen(r).Photographs[0].Picture, {}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProposalRefusal,
    ::testing::Values(
        TRefusalCase{"NoPicture", [] { return std::pair{TBitmap24(), std::vector<TPhotographPlace>{}}; },
                     StrRes::ProposalNoPicture},
        TRefusalCase{"BlankPaper", [] { return Single(0, TBackdrop::WhitePaper); },
                     Format(StrRes::ProposalNothingStandsOutFormat, {StrRes::ProposalPlacePicture})},
        TRefusalCase{"BlankDarkCloth", [] { return Single(0, TBackdrop::DarkCloth); },
                     Format(StrRes::ProposalNothingStandsOutFormat, {StrRes::ProposalPlacePicture})},
        TRefusalCase{"TwoSpecimensAlike", [] { return Single(2, TBackdrop::GreyCard); },
                     Format(StrRes::ProposalSeveralObjectsFormat, {StrRes::ProposalPlacePicture})},
        // Darker at the card's own hue, as a shadow with nothing casting it.
        TRefusalCase{"ADarkerPatchOfTheCardsOwnHue",
                     [] {
                         // Each channel drops by the same 30 levels. That is more than the muted
                         // blend differs from its card, yet it must be refused because the hue
                         // stays the card's.
                         return std::pair{DiscOnCard({150, 150, 152}, {120, 120, 122}, 90),
                                          std::vector<TPhotographPlace>{}};
                     },
                     Format(StrRes::ProposalNothingStandsOutFormat, {StrRes::ProposalPlacePicture})},
        // A specimen on the left, nothing on the right: the side is named.
        TRefusalCase{"NothingInTheRightPhotograph",
                     [] {
                         // Both halves share one recipe apart from the specimen count, so their
                         // sizes match and the right one still asks for a label and a shadow,
                         // which must not be taken for a specimen.
                         TSpecimenRecipe r = SmallRecipe(12);
                         const TBitmap24 left = synthetic::MakeSpecimen(r).Photographs[0].Picture;
                         r.Specimens = 0;
                         const TBitmap24 right = synthetic::MakeSpecimen(r).Photographs[0].Picture;
                         TBitmap24 both(left.Width() + right.Width(), left.Height());
                         for (int y = 0; y < left.Height(); ++y) {
                             std::memcpy(both.ScanLine(y), left.ScanLine(y), left.RowBytes());
                             // The left row's byte count is the offset of the right half, so it
                             // has to equal three bytes per left pixel.
                             std::memcpy(both.ScanLine(y) + left.RowBytes(), right.ScanLine(y), right.RowBytes());
                         }
                         const int h = left.Height();
                         return std::pair{both, std::vector<TPhotographPlace>{{0, left.Width(), h},
                                                                              {left.Width(), both.Width(), h}}};
                     },
                     Format(StrRes::ProposalNothingStandsOutFormat, {StrRes::ProposalPlaceRight})}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace mixalys
