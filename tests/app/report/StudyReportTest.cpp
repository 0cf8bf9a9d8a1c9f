// A study's report: the summary's figures are the numbers of the rows'
// analyses, and a page is made only from the files its row analysed.
#include "app/report/ReportBuilder.h"
#include "app/report/StudyReport.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace mixalys {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::TTempDir;

// A 40 x 30 picture: a square of red rows (200 and 100 in turn) on blue.
void WritePicture(const std::filesystem::path& file, int rowShade = 100) {
    QImage image(40, 30, QImage::Format_RGB888);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x >= 10 && x < 30 && y >= 5 && y < 25 ? qRgb(y % 2 ? rowShade : 200, 0, 0)
                                                                       : qRgb(0, 0, 200));
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

void WriteStrokes(const std::filesystem::path& file, int gumColumn = 20) {
    QImage strokes(40, 30, QImage::Format_ARGB32);
    strokes.fill(qRgba(0, 0, 0, 0));
    for (int y = 8; y < 22; ++y) {
        strokes.setPixel(gumColumn, y, qRgba(255, 255, 0, 255));
        strokes.setPixel(2, y, qRgba(255, 0, 0, 255));
        strokes.setPixel(37, y, qRgba(255, 0, 0, 255));
    }
    EXPECT_TRUE(strokes.save(QString::fromStdString(file.string()), "PNG"));
}

// Three rows of their own photographs and scribble files, analysed as the
// batch tool analyses them, with a gum in RGB whose points (10 and 30
// cycles) give the first and last row a z score and the middle one (5
// cycles) none.
struct TStudyFixture {
    TTempDir Dir;
    std::filesystem::path Manifest = Dir / "study.csv";
    TSettings Settings;
    std::vector<TManifestRow> Rows;
    std::vector<TCsvRecord> Results;
    TStudyReportFigures Figures;
    std::vector<TAnalysisOutcome> Outcomes;

    TStudyFixture() {
        for (const char* n : {"1", "2", "3"}) {
            WritePicture(Dir / (std::string("p") + n + ".png"));
            WriteStrokes(Dir / (std::string("s") + n + ".png"));
        }
        Settings.General.RescaleImage = false;
        Settings.General.ColourSpace = csRGB;
        // The first gum is every row's but the middle one's.
        for (const char* name : {"Red gum", "Lot 2"})
            Settings.CalibrationGums.push_back({name, csRGB, 0, 0, {10, 30}, {0.10f, 0.30f}, {0.02f, 0.02f},
                                                std::string("[Calibration]\nName=") + name + "\n"});
        test::WriteFileBytes(Manifest, "id,side,image,scribbles,cycles,gum\nP1,1,p1.png,s1.png,20,\n"
                                       "P2,1,p2.png,s2.png,5,Lot 2\nP3,1,p3.png,s3.png,20,\n");
        Rows = ReadManifestFile(Manifest);
        for (std::size_t r = 0; r < Rows.size(); ++r) {
            Figures.emplace_back();
            Results.push_back(AnalyseManifestRow(Rows[r], Manifest, Settings, {}, [&](const TAnalysisOutcome& o) {
                Figures[r] = StudyReportRow(Rows[r].Id, Rows[r].Side, o.State, o.Statistics, o.Measures);
                Outcomes.push_back(o);
            }));
            EXPECT_TRUE(IsOkResultsRow(Results[r])) << Results[r][kErrorColumn];
        }
    }

    TStudyReportPlan Plan(const TStudyReportFigures& figures) const {
        return PlanStudyReport(Manifest, Rows, Results, Settings, {}, "study", figures);
    }
};

// The figures are the analyses' numbers: the specimen's own spread of the
// reference channel (not the gum's 0.02), with or without a z score, the
// same whether the batch hands them over or the report analyses again.
TEST(StudyReportPlan, SummaryShowsEachAnalysisFiguresAndTheSpecimensOwnSpread) {
    TStudyFixture s;
    const TStudyReportPlan handed = s.Plan(s.Figures);
    const TStudyReportPlan again = s.Plan({});
    EXPECT_THAT(handed.Pages, ElementsAre(0u, 1u, 2u));
    EXPECT_EQ(again.Pages, handed.Pages);
    ASSERT_EQ(handed.Summary.Rows.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        const TStudyReportRow& row = handed.Summary.Rows[r];
        const TAnalysisOutcome& o = s.Outcomes[r];
        EXPECT_EQ(row.Id, "P" + std::to_string(r + 1));
        EXPECT_EQ(row.N, o.Statistics.N);
        ASSERT_TRUE(row.Spread);
        EXPECT_EQ(*row.Spread, o.Statistics.StDevs[0]);
        EXPECT_NE(*row.Spread, 0.02f);
        EXPECT_EQ(row.ZScore.has_value(), r != 1) << r;
        EXPECT_THAT(row.NoPage, IsEmpty());

        const TStudyReportRow& analysedAgain = again.Summary.Rows[r];
        EXPECT_EQ(analysedAgain.N, row.N);
        EXPECT_EQ(analysedAgain.Cycles, row.Cycles);
        EXPECT_EQ(analysedAgain.Spread, row.Spread);
        EXPECT_EQ(analysedAgain.Voh, row.Voh);
        EXPECT_EQ(analysedAgain.ZScore, row.ZScore);
        EXPECT_EQ(analysedAgain.EquivalentCycles, row.EquivalentCycles);
    }
}

struct TChangeCase {
    const char* Name;
    std::function<void(TStudyFixture&)> Change;
    std::string Why;  // in the summary's word on the middle row
};
void PrintTo(const TChangeCase& c, std::ostream* os) { *os << c.Name; }

class StudyReportInputs : public ::testing::TestWithParam<TChangeCase> {};

// A row whose files are not those its audit names gets no page, whoever
// made its figures; the summary says why, the other rows keep theirs.
TEST_P(StudyReportInputs, ARowWhoseInputsChangedGetsNoPageAndTheSummarySaysWhy) {
    TStudyFixture s;
    GetParam().Change(s);
    for (const bool handed : {true, false}) {
        const TStudyReportPlan plan = s.Plan(handed ? s.Figures : TStudyReportFigures{});
        EXPECT_THAT(plan.Pages, ElementsAre(0u, 2u)) << handed;
        ASSERT_EQ(plan.Summary.Rows.size(), 3u);
        EXPECT_THAT(plan.Summary.Rows[1].NoPage, HasSubstr("no page: ")) << handed;
        EXPECT_THAT(plan.Summary.Rows[1].NoPage, HasSubstr(GetParam().Why)) << handed;
        EXPECT_THAT(plan.Summary.Rows[0].NoPage, IsEmpty());
        // The batch's numbers stay the row's; analysed again they are not at hand.
        EXPECT_EQ(plan.Summary.Rows[1].N.has_value(), handed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StudyReportInputs,
    ::testing::Values(
        TChangeCase{"ReplacedPhotograph", [](TStudyFixture& s) { WritePicture(s.Dir / "p2.png", 150); },
                    "p2.png\" has changed since its row was analysed"},
        TChangeCase{"RemovedPhotograph", [](TStudyFixture& s) { std::filesystem::remove(s.Dir / "p2.png"); },
                    "p2.png\" cannot be read"},
        TChangeCase{"ReplacedScribbleFile", [](TStudyFixture& s) { WriteStrokes(s.Dir / "s2.png", 15); },
                    "s2.png\" has changed since its row was analysed"},
        TChangeCase{"EditedGum",
                    [](TStudyFixture& s) {
                        TGumCalibrationData& gum = s.Settings.CalibrationGums[1];
                        gum.means[1] = 0.31f;
                        gum.record += "Data2=30 0.31 0.02\n";
                    },
                    "the calibration gum [Lot 2] has changed"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The report itself: the summary, then the pages of the rows whose files are
// still theirs; the replaced photograph's row is named with the reason.
TEST(StudyReportPdf, APhotographReplacedAfterItsRowGivesNoPageAndTheOthersAreMade) {
    MIXALYS_REQUIRE_PDF_TOOLS();
    TStudyFixture s;
    WritePicture(s.Dir / "p2.png", 150);
    SaveStudyReport(s.Manifest, s.Rows, s.Results, s.Settings, {}, "study", s.Dir / "report.pdf", s.Figures);
    EXPECT_EQ(test::PdfPageCount(s.Dir / "report.pdf"), 3);
    const std::string summary = test::PdfText(s.Dir / "report.pdf", 1, 1);
    EXPECT_THAT(summary, HasSubstr(StrRes::ReportNoPageHeading));
    EXPECT_THAT(summary, HasSubstr("has changed since its row was analysed"));
    EXPECT_THAT(test::PdfText(s.Dir / "report.pdf", 3, 3), HasSubstr("P3"));
}

}  // namespace
}  // namespace mixalys
