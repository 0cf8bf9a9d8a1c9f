// A specimen's report made from the state after an analysis, and the rows
// of a study's summary.
#include "app/report/ReportBuilder.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace mixalys {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using test::TTempDir;

// A 40 x 30 picture: a red square (rows alternately 200 and 100) on blue,
// a gum stroke in the square and background strokes at the sides; a gum in
// RGB whose points bracket the square's spread of red.
struct TReportSpecimen {
    // Owns the folder that the paths in Request point into, so the specimen must live until the
    // analysis has read its files.
    TTempDir Dir;
    TAnalysisRequest Request;

    TReportSpecimen() {
        QImage image(40, 30, QImage::Format_RGB888);
        // The square covers columns 10 to 29 and rows 5 to 24, with even rows at red 200 and odd
        // rows at 100. The alternation gives the red channel a spread to measure.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixel(x, y, x >= 10 && x < 30 && y >= 5 && y < 25 ? qRgb(y % 2 ? 100 : 200, 0, 0) : qRgb(0, 0, 200));
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(image.save(QString::fromStdString((Dir / "specimen.png").string()), "PNG"));
        // Transparent pixels carry no stroke. Yellow marks the gum in column 20, red the
        // background in columns 2 and 37.
        QImage strokes(40, 30, QImage::Format_ARGB32);
        strokes.fill(qRgba(0, 0, 0, 0));
        for (int y = 8; y < 22; ++y) {
            strokes.setPixel(20, y, qRgba(255, 255, 0, 255));
            strokes.setPixel(2, y, qRgba(255, 0, 0, 255));
            strokes.setPixel(37, y, qRgba(255, 0, 0, 255));
        }
        EXPECT_TRUE(strokes.save(QString::fromStdString((Dir / "strokes.png").string()), "PNG"));
        Request.Images = {Dir / "specimen.png"};
        Request.Scribbles = Dir / "strokes.png";
        // Without rescaling the picture stays 40 x 30, and the pixel positions examined by the
        // tests remain valid.
        Request.General.RescaleImage = false;
        Request.General.BorderColour = {0, 255, 0};  // green
        Request.General.ColourSpace = csHSI;  // the gum's RGB is taken over, with a note
        Request.CalibrationGums = {{"Red gum", csRGB, 0, 0, {10, 30}, {0.10f, 0.30f}, {0.02f, 0.02f}}};
        // Counts from 1; with 0 the analysis runs without a gum.
        Request.CalibrationIndex = 1;
    }
};

TEST(SpecimenReport, ShowsWhatTheAnalysisSawAndGaveWithTheAudit) {
    TReportSpecimen s;
    const TAnalysisOutcome outcome = RunAnalysis(s.Request);
    // The report's numbers mean nothing unless the analysis found specimen pixels.
    ASSERT_GT(outcome.Statistics.N, 0);
    TReportAudit audit;
    audit.ProgramVersion = "9.8.7";
    audit.AnalysedAt = "2024-05-01T14:03:09+02:00";
    // The two checksums are filled with different digits so that a mix-up between picture and gum
    // would show.
    audit.ImageSha256 = std::string(64, '1');
    audit.ScribblesFile = "strokes.png";
    audit.GumRecordSha256 = std::string(64, '3');
    const TSpecimenReport r = BuildSpecimenReport(outcome, audit);

    EXPECT_EQ(r.ProgramVersion, "9.8.7");
    EXPECT_EQ(r.AnalysedAt, "2024-05-01T14:03:09+02:00");
    // The order is fixed: picture, strokes, gum.
    ASSERT_EQ(r.Files.size(), 3u);
    EXPECT_EQ(r.Files[0].Name, outcome.State.ImageFileName1);
    EXPECT_EQ(r.Files[0].Sha256, audit.ImageSha256);
    EXPECT_EQ(r.Files[1].Name, "strokes.png");
    EXPECT_EQ(r.Files[2].Name, "Red gum");
    EXPECT_EQ(r.Files[2].Sha256, audit.GumRecordSha256);

    // The picture as the view draws it: the gum stroke tinted yellow over
    // the red, the specimen's rim in the border colour (blue, green, red bytes).
    ASSERT_TRUE(r.WorkingPicture);
    ASSERT_EQ(r.WorkingPicture->Width(), 40);
    // Three bytes per pixel, so this is column 20 of row 10. That row is red 200, and halfway to
    // yellow gives red (200 + 255) / 2 = 227, green 255 / 2 = 127 and blue 0.
    const std::uint8_t* stroke = r.WorkingPicture->ScanLine(10) + 3 * 20;
    EXPECT_EQ((std::array<int, 3>{stroke[0], stroke[1], stroke[2]}), (std::array<int, 3>{0, 127, 227}));
    // Column 10 is the left edge of the square, where the green border is drawn.
    const std::uint8_t* rim = r.WorkingPicture->ScanLine(15) + 3 * 10;
    EXPECT_EQ((std::array<int, 3>{rim[0], rim[1], rim[2]}), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(*r.Thumbnail, outcome.State.Thumbnail);
    ASSERT_TRUE(r.Graph);
    EXPECT_EQ(r.Graph->Width(), 2 * ResultsGraphWidth);
    EXPECT_EQ(r.Graph->Height(), 2 * ResultsGraphHeight);

    EXPECT_EQ(r.ResultsText, outcome.State.MemoResults);
    EXPECT_EQ(r.Measures.Header, MeasuresTable(outcome.Measures, outcome.Statistics).Header);
    // The request asked for HSI; the report must show the space that was really used. A tab parts
    // each label from its value.
    EXPECT_THAT(r.Settings, Contains("Colour space\tRGB"));
    EXPECT_THAT(r.Settings, Contains("Constriction\t<none>"));
    EXPECT_THAT(r.Settings, Contains("Rescale image on loading\tno"));
    EXPECT_EQ(r.GumPoints.Rows, (std::vector<std::vector<std::string>>{{"10", "0.10000", "0.02000"},
                                                                       {"30", "0.30000", "0.02000"}}));
    // The message of the colour space taken over, on one line as sentences.
    ASSERT_FALSE(r.Notes.empty());
    EXPECT_EQ(r.Notes[0], "Calibration data uses [RGB] colour space. Selected Colour Space will be changed to match "
                          "the calibration gum.");
}

// The audit is empty here, so no file name is at hand and the report describes the strokes by
// their origin. The overload that takes the state has no StrokesProposed flag to consult and calls
// them painted.
TEST(SpecimenReport, StrokesWithoutAFileSayWhereTheyCameFrom) {
    TReportSpecimen s;
    TAnalysisOutcome outcome = RunAnalysis(s.Request);
    outcome.StrokesProposed = true;
    EXPECT_EQ(BuildSpecimenReport(outcome, {}).Files[1].Name, StrRes::ReportProposedStrokes);
    EXPECT_EQ(BuildSpecimenReport(outcome.State, outcome.Statistics, outcome.Measures, {}, {}).Files[1].Name,
              StrRes::ReportPaintedStrokes);
}

TEST(StudyReportRow, TakesTheGumsReferenceChannelAndNoScoreWithoutAGum) {
    TReportSpecimen s;
    const TAnalysisOutcome withGum = RunAnalysis(s.Request);
    const TStudyReportRow row =
        StudyReportRow("P-1", "left", withGum.State, withGum.Statistics, withGum.Measures);
    EXPECT_EQ(row.Id, "P-1");
    EXPECT_EQ(row.Side, "left");
    // The fixture sets no cycles, so this is the default of 20.
    EXPECT_EQ(row.Cycles, 20);
    EXPECT_EQ(row.N, withGum.Statistics.N);
    ASSERT_TRUE(row.Spread && row.ZScore && row.Voh);
    // The gum's channel is 0, which in RGB is red.
    EXPECT_EQ(*row.Spread, withGum.Statistics.StDevs[0]);
    EXPECT_EQ(*row.ZScore, withGum.Statistics.Calibration->ZScore);
    EXPECT_EQ(*row.Voh, withGum.Measures.Hue.Voh);
    EXPECT_FALSE(row.EquivalentCycles.empty());

    // The same files without a gum: spread, z score and equivalent cycles have no reference and
    // stay empty, but Voh does not depend on a gum.
    s.Request.CalibrationIndex = 0;
    const TAnalysisOutcome none = RunAnalysis(s.Request);
    const TStudyReportRow plain = StudyReportRow("P-1", "left", none.State, none.Statistics, none.Measures);
    EXPECT_FALSE(plain.Spread);
    EXPECT_FALSE(plain.ZScore);
    EXPECT_TRUE(plain.Voh);
    EXPECT_EQ(plain.EquivalentCycles, "");
}

TEST(SpecimenReport, IsSavedWholeBesideThePhotographOrNotAtAll) {
    // The report's name keeps the folder and replaces the photograph's extension. With no
    // photograph there is no proposal.
    EXPECT_EQ(ProposedReportFileName("/photos/gum 3.jpg"), std::filesystem::path("/photos/gum 3.report.pdf"));
    EXPECT_EQ(ProposedReportFileName(""), std::filesystem::path());

    TReportSpecimen s;
    // The outcome is a temporary that ends with this statement, so the report must hold all it
    // needs for the later saves.
    const TSpecimenReport report = BuildSpecimenReport(RunAnalysis(s.Request), {});
    // No message means success; the first five bytes then identify the file as a PDF.
    EXPECT_EQ(SaveSpecimenReport(report, s.Dir / "report.pdf"), std::nullopt);
    EXPECT_EQ(test::ReadFileBytes(s.Dir / "report.pdf").substr(0, 5), "%PDF-");
    // The folder "no" does not exist. Saving must report this with the full path and must not
    // create the folder.
    const auto message = SaveSpecimenReport(report, s.Dir / "no" / "report.pdf");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, TMessageKind::Error);
    EXPECT_THAT(message->Text, HasSubstr("Could not save the report to \"" + (s.Dir / "no" / "report.pdf").string()));
    EXPECT_FALSE(std::filesystem::exists(s.Dir / "no"));
}

}  // namespace
}  // namespace mixalys
