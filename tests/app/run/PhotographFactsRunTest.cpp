// What the photographs say of themselves, carried through an analysis:
// the camera's orientation (applied only when asked), a colour profile
// other than sRGB (a note), and a stated resolution (the specimen's area,
// in the photograph's own pixels whatever the rescaling).

#include "app/run/Analysis.h"
#include "app/run/Audit.h"
#include "app/run/ResultsTable.h"
#include "app/specimen/MeasureFields.h"
#include "app/specimen/PhotographNotes.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/ScribbleFile.h"
#include "support/SmallSpecimen.h"
#include "support/PhotographFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

constexpr int Block = 8;
constexpr std::array<int, 6> Shades = {20, 60, 100, 140, 180, 220};

// Three blocks wide, two high, shades 0 1 2 over 3 4 5, stored with the orientation.
void WriteTurnedJpeg(const fs::path& file, int orientation) {
    QImage stored(3 * Block, 2 * Block, QImage::Format_RGB888);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            const int shade = Shades[static_cast<std::size_t>((y / Block) * 3 + x / Block)];
            stored.setPixelColor(x, y, QColor(shade, shade, shade));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stored.save(&buffer, "JPEG", 100));
    test::WriteFileBytes(file, test::WithExifOrientation(bytes.toStdString(), orientation));
}

struct TurnCase {
    int orientation;
    bool upright;        // the option
    int topLeftBlock;    // the shade index at the working picture's top left corner
};

class CameraOrientation : public ::testing::TestWithParam<TurnCase> {};

// Every road opens through the same command: one JPEG with rescaling (the
// streamed quick road, left when a turn is due) and without.
TEST_P(CameraOrientation, TurnedOnlyWhenAskedAndRecorded) {
    const TurnCase& c = GetParam();
    test::TTempDir dir;
    WriteTurnedJpeg(dir / "photo.jpg", c.orientation);
    const bool turned = c.upright && c.orientation != 1;
    const bool sidesSwap = turned && c.orientation >= 5;
    for (const bool rescale : {true, false}) {
        SCOPED_TRACE(rescale ? "rescaled" : "full size");
        TAnalysisRequest request;
        request.Images = {dir / "photo.jpg"};
        request.General.RescaleImage = rescale;
        request.General.TurnUpright = c.upright;
        const TAnalysisOutcome outcome = RunAnalysis(request);
        const ProgramState& state = outcome.State;
        EXPECT_EQ(state.ImageWidth > state.ImageHeight, !sidesSwap);
        EXPECT_NEAR(state.SourceBitmap.ScanLine(0)[1], Shades[static_cast<std::size_t>(c.topLeftBlock)], 6);
        ASSERT_EQ(state.Photographs.size(), 1u);
        EXPECT_EQ(state.Photographs[0].StoredOrientation, c.orientation);
        EXPECT_EQ(state.Photographs[0].Turned, turned);
        // Told only when a turn was stored and not applied.
        EXPECT_EQ(StoredTurnedNames(state).size(), !c.upright && c.orientation != 1 ? 1u : 0u);
        const TAudit audit = AuditOf(request, &outcome, "");
        EXPECT_EQ(audit.Upright, turned);
        const TCsvRecord row = FailedResultsRow({}, "", audit);
        EXPECT_EQ(row[kUprightColumn], turned ? "1" : "0");
    }
}

std::vector<TurnCase> TurnCases() {
    const std::array<int, 9> uprightCorner = {0, 0, 2, 5, 3, 0, 3, 5, 2};  // by orientation
    std::vector<TurnCase> cases;
    for (int o = 1; o <= 8; ++o) {
        cases.push_back({o, true, uprightCorner[static_cast<std::size_t>(o)]});
        cases.push_back({o, false, 0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraOrientation, ::testing::ValuesIn(TurnCases()), [](const auto& info) {
    return "Orientation" + std::to_string(info.param.orientation) + (info.param.upright ? "Upright" : "AsStored");
});

// The band specimen's strokes on `images`, analysed at full size.
TAnalysisOutcome AnalyseBand(const fs::path& dir, const std::vector<fs::path>& images, bool rescale = false) {
    SaveScribbleFile(dir / "strokes.png", test::BandStrokes(0, static_cast<int>(images.size())));
    TAnalysisRequest request;
    request.Images = images;
    request.Scribbles = dir / "strokes.png";
    request.General.RescaleImage = rescale;
    return RunAnalysis(request);
}

std::string ResultsNotes(const TAnalysisOutcome& outcome, const TAudit& audit) {
    return ResultsRowOf({}, outcome, audit, DataFormatSettings())[kNotesColumn];
}

TEST(ColourProfiles, OtherThanSrgbIsNamedInTheNotes) {
    test::TTempDir dir;
    test::WriteBandPhotograph(dir / "phone.png", 200, 40, 40);
    const std::string plain = test::ReadFileBytes(dir / "phone.png");
    const auto withProfile = [&](const std::string& name, const std::string& description) {
        test::WriteFileBytes(dir / name, test::WithPngChunk(plain, "iCCP",
                                                            test::IccpBody(test::IccProfile(description, true))));
    };
    withProfile("p3.png", "Display P3");
    withProfile("srgb.png", "sRGB IEC61966-2.1");

    const TAnalysisOutcome p3 = AnalyseBand(dir.Path(), {dir / "p3.png"});
    const std::string note = Format(StrRes::ColourProfileFormat, {"p3.png", "Display P3"});
    EXPECT_NE(std::find(p3.Notes.begin(), p3.Notes.end(), note), p3.Notes.end());
    EXPECT_NE(ResultsNotes(p3, {}).find(note), std::string::npos);
    // The figures are the numbers as they stand: the same as without the profile.
    const TAnalysisOutcome none = AnalyseBand(dir.Path(), {dir / "phone.png"});
    EXPECT_TRUE(std::equal(p3.State.ResultNumbers.begin() + 1, p3.State.ResultNumbers.end(),
                           none.State.ResultNumbers.begin() + 1));
    EXPECT_TRUE(none.Notes.empty());
    EXPECT_TRUE(AnalyseBand(dir.Path(), {dir / "srgb.png"}).Notes.empty());

    // Two devices: each photograph its own note, sRGB none.
    const TAnalysisOutcome pair = AnalyseBand(dir.Path(), {dir / "srgb.png", dir / "p3.png"});
    EXPECT_EQ(pair.Notes, std::vector<std::string>{note});
}

// A photograph of `perMetre` dots per metre with a 400-column gum band,
// 2000 x 100 pixels: over the rescaling size, so that the analysis reduces it.
void WriteWideBand(const fs::path& file, int perMetre) {
    QImage photo(2000, 100, QImage::Format_RGB888);
    photo.fill(QColor(200, 200, 200));
    for (int y = 0; y < 100; ++y)
        for (int x = 800; x < 1200; ++x) photo.setPixelColor(x, y, QColor(200, 40, 40));
    photo.setDotsPerMeterX(perMetre);
    photo.setDotsPerMeterY(perMetre);
    ASSERT_TRUE(photo.save(QString::fromStdString(file.string()), "PNG"));
}

TEST(SpecimenArea, InSquareMillimetresOfThePhotographWhateverTheRescaling) {
    test::TTempDir dir;
    WriteWideBand(dir / "scan.png", 10000);  // 254 dpi: 0.1 mm a pixel
    std::optional<double> fullSize;
    for (const bool rescale : {false, true}) {
        SCOPED_TRACE(rescale ? "rescaled" : "full size");
        const int scale = rescale ? 2 : 1;
        T2DIntegerArray strokes(2000 / scale, 100 / scale, 0);
        for (int y = 10 / scale; y < 90 / scale; ++y) {
            strokes(1000 / scale, y) = 1;
            strokes(100 / scale, y) = strokes(1900 / scale, y) = 2;
        }
        SaveScribbleFile(dir / "strokes.png", strokes);
        TAnalysisRequest request;
        request.Images = {dir / "scan.png"};
        request.Scribbles = dir / "strokes.png";
        request.General.RescaleImage = rescale;
        const TAnalysisOutcome outcome = RunAnalysis(request);
        ASSERT_TRUE(outcome.Measures.AreaMm2);
        // Each working pixel of the halved picture is four of the photograph's, of 0.01 mm^2 each.
        EXPECT_DOUBLE_EQ(*outcome.Measures.AreaMm2, outcome.Statistics.N * (rescale ? 4 : 1) * 0.01);
        // The band is 400 x 100 pixels; the found edge may lie a little outside it.
        EXPECT_NEAR(*outcome.Measures.AreaMm2, 400.0, 16.0);
        if (fullSize) {
            EXPECT_NEAR(*outcome.Measures.AreaMm2, *fullSize, 0.03 * *fullSize);
        }
        fullSize = outcome.Measures.AreaMm2;
        const TAudit audit = AuditOf(request, &outcome, "");
        ASSERT_EQ(audit.ImageDpi.size(), 1u);
        EXPECT_EQ(DpiText(audit.ImageDpi[0]), "254");
        const TCsvRecord row = ResultsRowOf({}, outcome, audit, DataFormatSettings());
        EXPECT_EQ(row[kImageDpiColumn], "254");
        EXPECT_EQ(row[kFirstLaterMeasureColumn], FormatScientific(*outcome.Measures.AreaMm2, DataFormatSettings()));
    }
}

// Two photographs, each at its own resolution; a side without one has no
// area, nor has the whole specimen then.
TEST(SpecimenArea, EachSideAtItsOwnResolution) {
    test::TTempDir dir;
    test::WriteBandPhotograph(dir / "side1.png", 200, 40, 40);
    test::WriteFileBytes(dir / "side1.png", test::WithPngChunk(test::ReadFileBytes(dir / "side1.png"), "pHYs",
                                                               test::PhysBody(10000, 1)));  // 254 dpi
    test::WriteTiffPhotograph(dir / "side2.tif", {127, 2}, {});
    test::WriteTiffPhotograph(dir / "unstated.tif", {}, {});

    const TAnalysisOutcome pair = AnalyseBand(dir.Path(), {dir / "side1.png", dir / "side2.tif"});
    const TSpecimenMeasures& m = pair.Measures;
    ASSERT_EQ(m.SideAreasMm2.size(), 2u);
    ASSERT_TRUE(m.SideAreasMm2[0] && m.SideAreasMm2[1] && m.AreaMm2);
    EXPECT_NEAR(*m.SideAreasMm2[0], m.Sides[0].Channels.N * 0.01, 1e-9);
    EXPECT_NEAR(*m.SideAreasMm2[1], m.Sides[1].Channels.N * 0.04, 1e-9);
    EXPECT_NEAR(*m.AreaMm2, *m.SideAreasMm2[0] + *m.SideAreasMm2[1], 1e-9);
    const TAudit audit = AuditOf({dir / "side1.png", dir / "side2.tif"}, {}, nullptr, nullptr, "");
    const TCsvRecord row = ResultsRowOf({}, pair, audit, DataFormatSettings());
    EXPECT_EQ(row[kImageDpiColumn], "254");
    EXPECT_EQ(row[kImage2DpiColumn], "127");

    const TAnalysisOutcome unstated = AnalyseBand(dir.Path(), {dir / "side1.png", dir / "unstated.tif"});
    EXPECT_TRUE(unstated.Measures.SideAreasMm2[0]);
    EXPECT_FALSE(unstated.Measures.SideAreasMm2[1]);
    EXPECT_FALSE(unstated.Measures.AreaMm2);
    const auto fields = MeasureFields(unstated.Measures);
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[fields.size() - 3], (std::pair<std::string, std::string>{"area_mm2", ""}));
    EXPECT_EQ(fields.back().first, "side2_area_mm2");
}

}  // namespace
}  // namespace mixalys
