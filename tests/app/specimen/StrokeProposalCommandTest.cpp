#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/StrokeProposalCommand.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "support/ProposalScore.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace mixalys {
namespace {

using synthetic::TBackdrop;
using synthetic::TClutter;
using synthetic::TGumPair;
using synthetic::TSpecimenRecipe;
using test::TTempDir;

std::filesystem::path WritePlain(const std::filesystem::path& file, int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(qRgb(90, 100, 110));
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

// Where each photograph lies follows the picture through the rescaling, so
// that each photograph gets its own proposal.
TEST(PhotographPlacesOf, FollowThePhotographsThroughRescaling) {
    TTempDir dir;
    const auto a = WritePlain(dir / "a.png", 800, 600), b = WritePlain(dir / "b.png", 400, 300);
    ProgramState state;
    OpenImages(state, {a, b}, std::nullopt);
    ASSERT_EQ(state.ImageWidth, 1000);
    EXPECT_EQ(PhotographPlacesOf(state), (std::vector<TPhotographPlace>{{0, 667, 500}, {667, 1000, 250}}));
    state.RescaleImage = false;
    OpenImages(state, {a, b}, std::nullopt);
    EXPECT_EQ(PhotographPlacesOf(state), (std::vector<TPhotographPlace>{{0, 800, 600}, {800, 1200, 300}}));
    // Prepared again at another size, the places move with it.
    state.RescaleImage = true;
    InitializeImage(state, std::nullopt);
    EXPECT_EQ(PhotographPlacesOf(state), (std::vector<TPhotographPlace>{{0, 667, 500}, {667, 1000, 250}}));
    OpenImages(state, {a}, std::nullopt);
    EXPECT_EQ(PhotographPlacesOf(state), (std::vector<TPhotographPlace>{{0, 1000, 750}}));
}

// A gum of `gum` (red, green, blue) on a flat card of `card`: a rounded
// rectangle with a flat foot, centred at (cx, cy), its edge anti-aliased and
// its colour a little noisy, as photographed.
std::filesystem::path WriteGumOnCard(const std::filesystem::path& file, int w, int h, std::array<int, 3> card,
                                     std::array<int, 3> gum, double cx, double cy, double halfWidth, double halfHeight) {
    constexpr double corner = 20;
    QImage image(w, h, QImage::Format_RGB888);
    std::uint32_t noise = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double qx = std::max(std::abs(x + 0.5 - cx) - (halfWidth - corner), 0.0);
            const double qy = std::max(std::abs(y + 0.5 - cy) - (halfHeight - corner), 0.0);
            const double inside = std::clamp(corner + 0.5 - std::hypot(qx, qy), 0.0, 1.0);
            std::array<int, 3> v{};
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double n = inside > 0 ? static_cast<double>((noise >> 8) % 5) - 2.0 : 0.0;
                v[c] = static_cast<int>(std::clamp(std::lround(card[c] + (gum[c] - card[c]) * inside + n), 0L, 255L));
            }
            image.setPixel(x, y, qRgb(v[0], v[1], v[2]));
        }
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

// A white card lit so brightly that it clips to pure white looks, below the
// gum on the shorter photograph, just like the white that composing puts
// beneath it. Measured by its white rows, that photograph would end at the
// gum's flat foot, and the gum, lying along its edge, would not count as a
// specimen; its own height, carried from composing through the rescaling,
// keeps the gum well inside it.
TEST(ProposeStrokesFor, TakesAShorterPhotographsOwnHeightThoughItsBottomRowsArePureWhite) {
    TTempDir dir;
    const auto shorter = WriteGumOnCard(dir / "short.png", 480, 300, {255, 255, 255}, {60, 90, 200}, 240, 190, 75, 60);
    const auto taller = WriteGumOnCard(dir / "tall.png", 480, 360, {150, 150, 152}, {220, 120, 150}, 240, 180, 70, 60);
    ProgramState state;
    OpenImages(state, {shorter, taller}, std::nullopt);
    // 960 x 360 enlarged to 1000 x 375: the shorter photograph reaches into
    // working row 312, which it shares with the white below it.
    ASSERT_EQ(PhotographPlacesOf(state), (std::vector<TPhotographPlace>{{0, 500, 313}, {500, 1000, 375}}));
    const TStrokeProposal proposal = ProposeStrokesFor(state);
    ASSERT_TRUE(proposal.Made()) << proposal.Refusal;
    for (const auto& [left, right] : {std::pair{0, 500}, std::pair{500, 1000}}) {
        std::int64_t gum = 0, background = 0, gumOnWhite = 0;
        for (int y = 0; y < state.ImageHeight; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint8_t* bgr = state.SourceBitmap.ScanLine(y) + 3 * x;
                gum += proposal.Strokes(x, y) == 1;
                background += proposal.Strokes(x, y) == 2;
                gumOnWhite += proposal.Strokes(x, y) == 1 && bgr[0] == 255 && bgr[1] == 255 && bgr[2] == 255;
            }
        EXPECT_GT(gum, 1000) << "photograph from column " << left;
        EXPECT_GT(background, 1000) << "photograph from column " << left;
        EXPECT_EQ(gumOnWhite, 0) << "photograph from column " << left;
    }
}

TEST(ApplyProposedStrokes, ReplacesTheStrokesOrChangesNothing) {
    TTempDir dir;
    TSpecimenRecipe r;
    r.Seed = 21;
    r.Width = 800, r.Height = 600;
    const auto files = synthetic::MakeSpecimen(r).WriteFiles(dir.Path(), "s");
    ProgramState state;
    OpenImages(state, files, std::nullopt);
    state.ScribbleMap(3, 3) = 2;
    const std::uint64_t serial = state.ScribbleSerial;
    EXPECT_EQ(ApplyProposedStrokes(state), "");
    EXPECT_GT(state.ScribbleSerial, serial);
    EXPECT_TRUE(StrokeKindsOf(state.ScribbleMap).Both());

    OpenImages(state, {WritePlain(dir / "plain.png", 800, 600)}, std::nullopt);
    state.ScribbleMap(3, 3) = 2;
    const T2DIntegerArray before = state.ScribbleMap;
    const std::uint64_t unchanged = state.ScribbleSerial;
    EXPECT_EQ(ApplyProposedStrokes(state),
              Format(StrRes::ProposalNothingStandsOutFormat, {StrRes::ProposalPlacePicture}));
    EXPECT_EQ(state.ScribbleMap, before);
    EXPECT_EQ(state.ScribbleSerial, unchanged);
}

// ---------------------------------------------------------------------------
// The proposal judged by what Calculate makes of it, on synthetic specimens
// of every kind: the gum colour pairs, mixing from two clean halves to a
// uniform blend, every backdrop, a label or a ruler beside the specimen, a
// soft shadow, uneven light, JPEG quality 80 to 95 and PNG, sizes 800 to
// 4000 wide, one or two photographs, and a picture analysed at full size.

struct TQualityCase {
    const char* Name;
    TSpecimenRecipe Recipe;
    bool Rescale = true;
    double LeastOverlap = 0.97;
    friend std::ostream& operator<<(std::ostream& os, const TQualityCase& c) { return os << c.Name; }
};

TSpecimenRecipe Recipe(std::uint64_t seed, TGumPair pair, double mixing, TBackdrop backdrop, TClutter clutter,
                       bool shadow, double gradient, int quality, int width, int height, bool two = false) {
    TSpecimenRecipe r;
    r.Seed = seed, r.Pair = pair, r.Mixing = mixing, r.Backdrop = backdrop, r.Clutter = clutter;
    r.Shadow = shadow, r.Gradient = gradient, r.JpegQuality = quality;
    r.Width = width, r.Height = height, r.TwoPhotographs = two;
    return r;
}

class ProposedStrokes : public ::testing::TestWithParam<TQualityCase> {};

TEST_P(ProposedStrokes, LeadCalculateToTheTrueOutlineWithoutCrossingIt) {
    const TQualityCase& c = GetParam();
    TTempDir dir;
    const auto specimen = synthetic::MakeSpecimen(c.Recipe);
    const synthetic::TProposalScore score = synthetic::ScoreProposal(specimen, dir.Path(), c.Rescale);
    ASSERT_TRUE(score.Proposed) << score.Refusal;
    EXPECT_EQ(score.GumOutside, 0) << "gum strokes off the specimen";
    EXPECT_EQ(score.BackgroundInside, 0) << "background strokes on the specimen";
    EXPECT_GE(score.Overlap, c.LeastOverlap);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProposedStrokes,
    ::testing::Values(
        TQualityCase{"BluePinkHalvesOnGreyCard",
                     Recipe(101, TGumPair::BluePink, 0.0, TBackdrop::GreyCard, TClutter::None, false, 0.0, 90, 1200, 900)},
        TQualityCase{"GreenPinkOnAGridMatWithARuler",
                     Recipe(102, TGumPair::GreenPink, 0.5, TBackdrop::ColouredMat, TClutter::Ruler, true, 0.15, 80, 1600, 1200)},
        TQualityCase{"RedWhiteHalvesOnWhitePaperWithALabel",
                     Recipe(103, TGumPair::RedWhite, 0.0, TBackdrop::WhitePaper, TClutter::Label, true, 0.1, 95, 1500, 1000)},
        TQualityCase{"YellowPurpleBlendOnDarkCloth",
                     Recipe(104, TGumPair::YellowPurple, 1.0, TBackdrop::DarkCloth, TClutter::Label, false, 0.15, 85, 1000, 750)},
        TQualityCase{"BlueWhiteStreaksOnAScanner",
                     Recipe(105, TGumPair::BlueWhite, 0.3, TBackdrop::ScannerWhite, TClutter::Ruler, false, 0.02, 0, 1400, 1050)},
        TQualityCase{"PalePinkBlendOnWhitePaper",
                     Recipe(106, TGumPair::RedWhite, 1.0, TBackdrop::WhitePaper, TClutter::None, true, 0.05, 88, 800, 600)},
        TQualityCase{"LargePhotographOnDarkCloth",
                     Recipe(107, TGumPair::BluePink, 0.7, TBackdrop::DarkCloth, TClutter::Ruler, true, 0.08, 92, 4000, 3000)},
        TQualityCase{"TwoPhotographsOnGreyCard",
                     Recipe(108, TGumPair::GreenPink, 0.25, TBackdrop::GreyCard, TClutter::Label, true, 0.12, 90, 1200, 900, true)},
        TQualityCase{"UprightPhotographOnWhitePaper",
                     Recipe(109, TGumPair::BlueWhite, 0.8, TBackdrop::WhitePaper, TClutter::Ruler, false, 0.1, 83, 900, 1200)},
        TQualityCase{"FullSizeOnAColouredMat",
                     Recipe(110, TGumPair::YellowPurple, 0.4, TBackdrop::ColouredMat, TClutter::None, true, 0.06, 93, 800, 600),
                     false}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace mixalys
