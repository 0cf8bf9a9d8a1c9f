#include "app/specimen/CommandRules.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/StrokeProposalCommand.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "support/ProposalScore.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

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

// Where the second photograph begins follows the picture through the
// rescaling, so that each photograph gets its own proposal.
TEST(PhotographColumns, FollowTheSecondPhotographThroughRescaling) {
    TTempDir dir;
    const auto a = WritePlain(dir / "a.png", 800, 600), b = WritePlain(dir / "b.png", 400, 300);
    ProgramState state;
    OpenImages(state, {a, b}, std::nullopt);
    ASSERT_EQ(state.ImageWidth, 1000);
    EXPECT_EQ(PhotographColumns(state), (std::vector<TPhotographColumns>{{0, 667}, {667, 1000}}));
    state.RescaleImage = false;
    OpenImages(state, {a, b}, std::nullopt);
    EXPECT_EQ(PhotographColumns(state), (std::vector<TPhotographColumns>{{0, 800}, {800, 1200}}));
    // Prepared again at another size, the seam moves with it.
    state.RescaleImage = true;
    InitializeImage(state, std::nullopt);
    EXPECT_EQ(PhotographColumns(state), (std::vector<TPhotographColumns>{{0, 667}, {667, 1000}}));
    OpenImages(state, {a}, std::nullopt);
    EXPECT_EQ(PhotographColumns(state), (std::vector<TPhotographColumns>{{0, 1000}}));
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
