// The reports: what their pages hold, and the PDF read back with poppler's
// tools (skipped where they are not installed).
#include "export/Report.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace mixalys {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::TTempDir;

// The seed fixes the noise, so the same seed gives the same picture. The loop writes w x h x 3
// bytes through Data(): 2,250,000 for 1000 x 750.
std::shared_ptr<const TBitmap24> NoisePicture(int w, int h, unsigned seed) {
    auto bitmap = std::make_shared<TBitmap24>(w, h);
    std::mt19937 rng(seed);
    // The width is widened first so that the product is not computed in int. Each byte is the low
    // eight bits of one random number.
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * 3; ++i) bitmap->Data()[i] = static_cast<std::uint8_t>(rng());
    return bitmap;
}

// A specimen's page with a photograph of noise, which no compression
// shrinks: the largest a 1000 x 750 report can be.
TSpecimenReport NoisyReport(unsigned seed = 1) {
    TSpecimenReport r;
    r.ProgramVersion = "9.8.7";
    r.AnalysedAt = "2024-05-01T14:03:09+02:00";
    // The first file has a 64-character hash, the second an empty one, which the page must report
    // as not known.
    r.Files = {{StrRes::ReportFilePhotograph, "/photos/gum 3.jpg", std::string(64, 'a')},
               {StrRes::ReportFileScribbles, "/photos/gum 3.scribbles.png", ""}};
    r.WorkingPicture = NoisePicture(1000, 750, seed);
    auto thumbnail = std::make_shared<TBitmap24>(1000, 750, 127);
    r.Thumbnail = thumbnail;
    r.Graph = std::make_shared<TBitmap24>(492, 428, 255);
    r.ResultsText = {"Image Files\tgum 3.jpg\t",     "Colour Space\tHSI",          "Number of Pixels\t204231",
                     "Specimen Chewing Cycles\t20", "Ch 0 Average\t0.25909",      "Ch 0 St. Dev.\t0.61071",
                     "Using [Gum] as reference (channel 0):", "Z score\t-0.232"};
    r.Measures = {{"Measure", "Specimen"}, {{"VOH", "0.37297"}, {"Equivalent Cycles", "21.2"}}};
    r.Settings = {"Colour space\tHSI", "Chewing cycles\t20"};
    r.GumPoints = {{"Cycles", "Normal St. Dev.", "St. Dev."}, {{"5", "0.76000", "0.05000"}}};
    r.Notes = {"The gum's points are out of order."};
    return r;
}

// Commit comes last: without it the target keeps its old content, as the test of a failure half
// way shows.
void Save(const std::filesystem::path& file, const TSpecimenReport& report) {
    TAtomicFile out(file);
    WriteSpecimenReportPdf(report, out);
    out.Commit();
}

TEST(ReportWorkingPicture, IsTheViewsPicturePixelForPixel) {
    TBitmap24 picture(30, 20, 200);
    T2DIntegerArray scribbles(30, 20);
    T2DByteArray mask(30, 20);
    scribbles(2, 2) = 1;
    scribbles(3, 2) = 2;
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 20; ++x) mask(x, y) = 1;
    TBitmap24 view(30, 20);
    ComposeViewBuffer(view, picture, scribbles, mask, {255, 0, 0});
    // At 30 x 20 no reduction takes place, so the result must equal what ComposeViewBuffer draws
    // from the same inputs.
    EXPECT_EQ(ReportWorkingPicture(picture, scribbles, mask, {255, 0, 0}), view);
}

TEST(ReportWorkingPicture, ALargerPictureIsReducedWithItsStrokesAndOutlineKept) {
    // 4800 x 300: halved to 2400 x 150, where a one-pixel stroke and the
    // outline of a small specimen would average away.
    TBitmap24 picture(4800, 300, 255);
    T2DIntegerArray scribbles(4800, 300);
    T2DByteArray mask(4800, 300);
    // The odd column matters: reduced column 500 covers source columns 1000 and 1001, so the
    // stroke fills just half of it. The specimen's left edge at 3001 likewise shares reduced
    // column 1500 with background at 3000.
    for (int y = 0; y < 300; ++y) scribbles(1001, y) = 2;
    for (int y = 100; y < 200; ++y)
        for (int x = 3001; x < 3101; ++x) mask(x, y) = 1;
    const TBitmap24 reduced = ReportWorkingPicture(picture, scribbles, mask, {0, 0, 0});
    ASSERT_EQ(reduced.Width(), 2400);
    ASSERT_EQ(reduced.Height(), 150);
    // The background stroke's red tint over the white (blue, green, red bytes).
    const std::uint8_t* stroke = reduced.ScanLine(75) + 3 * 500;
    EXPECT_EQ(stroke[2], 254);
    // Averaged with the white beside it, green or blue could hardly fall below 128, so these
    // bounds show that the stroke kept its full tint.
    EXPECT_LT(stroke[1], 128);
    EXPECT_LT(stroke[0], 128);
    const std::uint8_t* rim = reduced.ScanLine(75) + 3 * 1500;  // the specimen's left edge
    // Row 75 covers source rows 150 and 151, well within the specimen's 100 to 199. Black is the
    // outline colour passed in; an average with white would be grey.
    EXPECT_EQ((std::array<int, 3>{rim[0], rim[1], rim[2]}), (std::array<int, 3>{0, 0, 0}));
}

TEST(SpecimenReportPage, UnrecordedHashesAndTheStudyRowAreSaidSo) {
    TSpecimenReport report = NoisyReport();
    const auto textOf = [](const TDocPage& page) {
        std::string text;
        // A std::function, because the walk calls itself for the children of a block. Lines come
        // first, then table cells, then children, each piece ending in a newline, so the whole
        // page can be searched as one string.
        std::function<void(const TDocBlock&)> walk = [&](const TDocBlock& b) {
            for (const auto& line : b.Lines) text += line + "\n";
            for (const auto& row : b.Rows)
                for (const auto& cell : row) text += cell + "\n";
            for (const auto& child : b.Children) walk(child);
        };
        for (const auto& b : page.Blocks) walk(b);
        return text;
    };
    const std::string alone = textOf(SpecimenReportPage(report));
    EXPECT_THAT(alone, HasSubstr(std::string(64, 'a')));
    EXPECT_THAT(alone, HasSubstr(StrRes::ReportHashNotKnown));
    // Without a study name the page has no study row at all, not even an empty one.
    EXPECT_THAT(alone, Not(HasSubstr(StrRes::ReportStudyLabel)));
    report.StudyName = "Cohort A";
    report.SpecimenId = "P-017";
    report.Side = "left";
    const std::string inStudy = textOf(SpecimenReportPage(report));
    for (const char* expected : {"Study\tCohort A", "Specimen\tP-017", "Side\tleft"}) EXPECT_THAT(inStudy, HasSubstr(expected));
}

TEST(StudySummaryPage, CountsTheSpecimensAndShowsAFailedRowByItsIdAlone) {
    TStudySummary summary{"Cohort A", "9.8.7", "2024-05-01T14:03:09+02:00", {}};
    // The fifth and sixth values are shown with five decimals and the seventh with three: 0.123456
    // becomes 0.12346 and -1.2346 becomes -1.235.
    summary.Rows.push_back({"P-1", "left", 20, 5000, 0.123456, 0.25, -1.2346, "21.2", "", ""});
    // A row with an error text shows its id and side alone, even though its cycles are set to 20;
    // the error itself appears in the lines of text.
    summary.Rows.push_back({"P-2", "right", 20, 0, {}, {}, {}, "", "\"p2.jpg\": the file is empty", ""});
    // Missing values leave empty cells, but without an error text the row still counts as done,
    // hence 2 done and 1 with errors.
    summary.Rows.push_back({"P-3", "left", 40, 4000, {}, 0.5, {}, "", "", ""});
    const TDocPage page = StudySummaryPage(summary);
    const TDocBlock* table = nullptr;
    std::string text;
    // The search covers the top-level blocks and does not descend into children; with several
    // tables, the last would be kept.
    for (const TDocBlock& b : page.Blocks) {
        if (b.Kind == TDocBlock::TKind::Table) table = &b;
        for (const auto& line : b.Lines) text += line + "\n";
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rows, (std::vector<std::vector<std::string>>{
                               {"P-1", "left", "20", "5000", "0.12346", "0.25000", "-1.235", "21.2"},
                               {"P-2", "right", "", "", "", "", "", ""},
                               {"P-3", "left", "40", "4000", "", "0.50000", "", ""}}));
    EXPECT_THAT(text, HasSubstr("Specimens\t2 done, 1 with errors"));
    EXPECT_THAT(text, HasSubstr("P-2 right: \"p2.jpg\": the file is empty"));
}

TEST(ReportPdf, OneSpecimenIsOnePageOfRealTextAndLosslessPicturesUnder3MB) {
    MIXALYS_REQUIRE_PDF_TOOLS();
    TTempDir dir;
    const TSpecimenReport report = NoisyReport();
    Save(dir / "report.pdf", report);
    EXPECT_EQ(test::PdfPageCount(dir / "report.pdf"), 1);
    // The noise alone is 2,250,000 bytes and the limit is 3,145,728, so the photograph fits once
    // without shrinking, but not twice.
    EXPECT_LT(std::filesystem::file_size(dir / "report.pdf"), 3u * 1024 * 1024);
    const std::string text = test::PdfText(dir / "report.pdf");
    for (const char* expected : {"204231", "0.25909", "0.61071", "-0.232", "21.2", "2024-05-01T14:03:09+02:00",
                                 "9.8.7", "0.76000"})
        EXPECT_THAT(text, HasSubstr(expected));
    // The photograph at its own size, deflated (not JPEG's lossy DCT).
    const auto images = test::RunPdfTool("pdfimages", {"-list", (dir / "report.pdf").string()});
    // The output is dereferenced below, so a tool that gave none has to end the test here.
    ASSERT_TRUE(images);
    EXPECT_THAT(*images, testing::ContainsRegex("image +1000 +750 +rgb +3 +8 +image"));
    EXPECT_THAT(*images, Not(HasSubstr("jpeg")));
}

// A character the PDF cannot carry as text, one no font draws or one that
// Qt's writer maps back to no text (outside the Basic Multilingual Plane, as
// an emoji), is shown by its code point instead of vanishing.
TEST(ReportPdf, ACharacterThePdfCannotCarryIsShownByItsCodePoint) {
    MIXALYS_REQUIRE_PDF_TOOLS();
    TTempDir dir;
    TSpecimenReport report = NoisyReport();
    report.SpecimenId = "P01\U0001F9B7 \u0378 \u00e9";  // a tooth, a code point no font has, an e acute
    Save(dir / "report.pdf", report);
    // The replacement works character by character: the accented letter in the same string stays
    // as it was.
    EXPECT_THAT(test::PdfText(dir / "report.pdf"), HasSubstr("P01[U+1F9B7] [U+0378] \u00e9"));
}

TEST(ReportPdf, AStudyHasItsSummaryThenAPagePerSpecimenAndALongTableGoesOn) {
    MIXALYS_REQUIRE_PDF_TOOLS();
    TTempDir dir;
    TStudySummary summary{"Cohort A", "9.8.7", "2024-05-01T14:03:09+02:00", {}};
    for (int i = 1; i <= 3; ++i) summary.Rows.push_back({"P-" + std::to_string(i), "left", 20, 100 * i, 0.1, 0.2, 0.3, "", "", ""});
    const auto write = [&](const std::filesystem::path& file) {
        TAtomicFile out(file);
        // The summary has three rows but two reports are asked for, so the short file has 1 + 2 =
        // 3 pages. Each report is made on demand from its index.
        WriteStudyReportPdf(summary, 2, [](std::size_t i) { return NoisyReport(static_cast<unsigned>(i)); }, out);
        out.Commit();
    };
    write(dir / "short.pdf");
    EXPECT_EQ(test::PdfPageCount(dir / "short.pdf"), 3);
    EXPECT_THAT(test::PdfText(dir / "short.pdf", 1, 1), HasSubstr("Cohort A"));
    EXPECT_THAT(test::PdfText(dir / "short.pdf", 2, 2), HasSubstr(StrRes::ReportSpecimenTitle));

    // A table longer than a sheet goes on on the next one, under its header.
    for (int i = 4; i <= 150; ++i) summary.Rows.push_back({"P-" + std::to_string(i), "left", 20, 100, 0.1, 0.2, 0.3, "", "", ""});
    write(dir / "long.pdf");
    const int pages = test::PdfPageCount(dir / "long.pdf");
    EXPECT_GT(pages, 3);
    const std::string second = test::PdfText(dir / "long.pdf", 2, 2);
    // The second page still belongs to the table, and the column title on it shows that the header
    // was repeated.
    EXPECT_THAT(second, HasSubstr(StrRes::ReportColumnEquivalentCycles));
    // The two specimens take the last two pages, so the summary's last sheet is page pages - 2 and
    // must hold the table's last row.
    EXPECT_THAT(test::PdfText(dir / "long.pdf", pages - 2, pages - 2), HasSubstr("P-150"));
    EXPECT_THAT(test::PdfText(dir / "long.pdf", pages - 1, pages - 1), HasSubstr(StrRes::ReportSpecimenTitle));
}

TEST(ReportPdf, AFailureHalfWayLeavesTheOldFileAsItWas) {
    TTempDir dir;
    test::WriteFileBytes(dir / "study.pdf", "old");
    {
        // The inner scope destroys the uncommitted file object before the folder is examined
        // below.
        TAtomicFile out(dir / "study.pdf");
        const TStudySummary summary{"Cohort A", "9.8.7", "now", {}};
        EXPECT_THROW(WriteStudyReportPdf(summary, 3,
                                         [](std::size_t i) -> TSpecimenReport {
                                             // Index 0 yields a report and index 1 throws, so the
                                             // failure lies inside the run rather than at its
                                             // start.
                                             if (i == 1) throw std::runtime_error("the second specimen is gone");
                                             return NoisyReport();
                                         },
                                         out),
                     std::runtime_error);
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "study.pdf"), "old");
    // No temporary file may remain beside the old one.
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"study.pdf"});
}

}  // namespace
}  // namespace mixalys
