// Studies: the file kept cell for cell, each row's status from the files,
// the results file written whole.
#include "app/run/Audit.h"
#include "app/run/ResultsTable.h"
#include "app/study/Study.h"
#include "common/AtomicFile.h"
#include "image/ScribbleFile.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mixalys {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// ---- The study file --------------------------------------------------------

// LF line ends, a byte-order mark, a column of the user's own, a quoted cell
// with a line break, a blank line, and a row short of a field.
constexpr const char* kStudyText =
    "\xEF\xBB\xBFid,side,image,image2,scribbles,cycles,remark\n"
    "P01,1,a.png,,,20,\"first, \"\"good\"\"\nsecond line\"\n"
    "\n"
    "P02,2,b.png,,s/b.png,,\n"
    "P03,1,c.png,,,15\n";

TEST(StudyFile, KeepsEveryCellWhenRewritten) {
    TTempDir dir;
    const TStudy study = StudyOfText(kStudyText, dir / "study.csv");
    EXPECT_EQ(StudyText(study), kStudyText);
    ASSERT_EQ(study.Rows.size(), 3u);
    EXPECT_EQ(study.Rows[0].Manifest.Id, "P01");
    EXPECT_EQ(study.Rows[1].Manifest.Line, 5u);
    EXPECT_EQ(study.Rows[1].Manifest.Side, "2");
    EXPECT_EQ(study.Rows[0].Manifest.Error, "");  // an empty scribbles cell takes the default file
    EXPECT_NE(study.Rows[2].Manifest.Error.find("6 fields"), std::string::npos);

    TStudy edited = study;
    SetStudyCell(edited, 1, "Cycles", "25");
    std::string expected = kStudyText;
    expected.replace(expected.find("s/b.png,,"), 9, "s/b.png,25,");
    EXPECT_EQ(StudyText(edited), expected);
    EXPECT_EQ(edited.Rows[1].Manifest.Overrides.Cycles, "25");

    WriteStudy(edited);
    EXPECT_EQ(ReadFileBytes(dir / "study.csv"), expected);
    EXPECT_EQ(StudyText(ReadStudy(dir / "study.csv")), expected);
}

TEST(StudyFile, AColumnItLacksIsAddedAtTheEnd) {
    TStudy study = StudyOfText("image,image2,cycles\r\na.png,,20\r\nb.png,,\r\n", "study.csv");
    SetStudyCell(study, 1, "scribbles", "strokes/b.scribbles.png");
    EXPECT_EQ(StudyText(study), "image,image2,cycles,scribbles\r\na.png,,20,\r\nb.png,,,strokes/b.scribbles.png\r\n");
    EXPECT_EQ(study.Rows[1].Manifest.Scribbles, "strokes/b.scribbles.png");
}

TEST(StudyFile, OneThatIsNoManifestNamesTheFile) {
    TTempDir dir;
    WriteFileBytes(dir / "s.csv", "id,image2,cycles\nP1,a.png,20\n");
    try {
        ReadStudy(dir / "s.csv");
        FAIL() << "accepted";
    } catch (const EStudyError& e) {
        EXPECT_NE(std::string(e.what()).find("s.csv"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("column(s) image"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ReadStudy(dir / "absent.csv"), EStudyError);
}

TEST(StudyFile, NamesItsResultsAndScribbleFiles) {
    EXPECT_EQ(StudyResultsFile("/d/study.csv"), std::filesystem::path("/d/study.results.csv"));
    EXPECT_EQ(StudyResultsFile("/d/trial.2024"), std::filesystem::path("/d/trial.results.csv"));
    EXPECT_EQ(DefaultScribblesCell("photos/P01_20_side1.jpg"), "strokes/P01_20_side1.scribbles.png");
    const TStudy study = StudyOfText(kStudyText, "/d/study.csv");
    EXPECT_EQ(StudyScribblesFile(study, 0), std::filesystem::path("/d/strokes/a.scribbles.png"));
    EXPECT_EQ(StudyScribblesFile(study, 1), std::filesystem::path("/d/s/b.png"));
}

// ---- Status ----------------------------------------------------------------

T2DIntegerArray Strokes(int w, int h) {
    T2DIntegerArray s(w, h, 0);
    s(1, 1) = 1;
    s(w - 2, h - 2) = 2;
    return s;
}

struct TStudyFolder {
    TTempDir Dir;
    TStudy Study;
    explicit TStudyFolder(const std::string& text) {
        QImage photo(8, 6, QImage::Format_RGB888);
        photo.fill(qRgb(10, 200, 30));
        for (const char* name : {"a.png", "b.png"})
            EXPECT_TRUE(photo.save(QString::fromStdString((Dir / name).string()), "PNG"));
        WriteFileBytes(Dir / "notes.txt", "not a photograph");
        WriteFileBytes(Dir / "study.csv", text);
        Study = ReadStudy(Dir / "study.csv");
    }
    // A results row that matches row `r`: its cells, ok, and the hash given.
    TCsvRecord Results(std::size_t r, const std::string& hash, const std::string& cycles = "20") const {
        TAudit audit;
        audit.ScribblesSha256 = hash;
        TCsvRecord rec = FailedResultsRow(Study.Rows[r].Manifest, "", audit, "file");
        rec[kStatusColumn] = "ok";
        rec[kFirstFigureColumn + 1] = cycles;
        return rec;
    }
};

TEST(StudyStatus, ComesFromTheFiles) {
    TStudyFolder f("id,image,image2,scribbles,cycles\n"
                   "P1,a.png,,,20\n"
                   "P2,absent.png,,,20\n"
                   "P3,notes.txt,,,20\n"
                   "P4,a.png,,,twenty\n"
                   "P5,a.png,b.png\n");
    TStudy& study = f.Study;
    auto status = [&](std::size_t r, const std::optional<TCsvRecord>& results = std::nullopt) {
        return StudyRowStatus(study, r, results);
    };
    EXPECT_EQ(status(0).Status, TStudyStatus::New);
    EXPECT_EQ(status(1).Status, TStudyStatus::Error);
    EXPECT_NE(status(1).Reason.find("absent.png"), std::string::npos) << status(1).Reason;
    EXPECT_EQ(status(2).Status, TStudyStatus::Error);
    EXPECT_NE(status(2).Reason.find("not a picture type"), std::string::npos) << status(2).Reason;
    EXPECT_EQ(status(3).Status, TStudyStatus::Error);
    EXPECT_NE(status(3).Reason.find("twenty"), std::string::npos) << status(3).Reason;
    EXPECT_EQ(status(4).Status, TStudyStatus::Error);

    // Strokes saved: the default file in a folder made for it, and its cell;
    // other rows name the same photograph, so the file name carries the id.
    EXPECT_TRUE(SaveStudyScribbles(study, 0, Strokes(8, 6)));
    EXPECT_EQ(study.Rows[0].Manifest.Scribbles, "strokes/a.P1.scribbles.png");
    EXPECT_TRUE(std::filesystem::exists(f.Dir / "strokes" / "a.P1.scribbles.png"));
    EXPECT_FALSE(SaveStudyScribbles(study, 0, Strokes(8, 6)));
    EXPECT_EQ(status(0).Status, TStudyStatus::Strokes);

    // Done while the results are of these strokes and these cycles.
    const std::string hash = Sha256OfFile(f.Dir / "strokes" / "a.P1.scribbles.png");
    EXPECT_EQ(status(0, f.Results(0, hash)).Status, TStudyStatus::Done);
    EXPECT_EQ(status(0, f.Results(0, hash, "30")).Status, TStudyStatus::Strokes);
    TCsvRecord failed = f.Results(0, hash);
    failed[kStatusColumn] = "error";
    failed[kErrorColumn] = "no specimen pixels";
    // The last analysis failed: the row says why until it is calculated again.
    EXPECT_EQ(status(0, failed).Status, TStudyStatus::Error);
    EXPECT_EQ(status(0, failed).Reason, "no specimen pixels");
    T2DIntegerArray changed = Strokes(8, 6);
    changed(3, 3) = 1;
    SaveStudyScribbles(study, 0, changed);
    EXPECT_EQ(status(0, f.Results(0, hash)).Status, TStudyStatus::Strokes);

    const auto statuses = StudyStatuses(study, {f.Results(0, Sha256OfFile(f.Dir / "strokes" / "a.P1.scribbles.png"))});
    EXPECT_EQ(StudyProgressText(statuses), "1 of 5 done, 4 with errors");
    // Error rows are not walked to: nothing is left to walk here.
    EXPECT_EQ(NextRowToWalk(statuses), std::nullopt);
    EXPECT_STREQ(StudyStatusName(statuses[0].Status), "done");
}

// Rows analysed so far are kept in study order, a failed one marked as the
// batch tool marks it; what still belongs to a row reads back.
TEST(StudyResults, KeepTheAnalysedRowsInStudyOrderAndReadBackWhatStillBelongs) {
    TStudyFolder f("id,side,image,image2,scribbles,cycles\n"
                   "P1,1,a.png,,s1.png,20\n"
                   "P2,1,b.png,,s2.png,20\n"
                   "P3,2,a.png,,s3.png,20\n");
    TStudyResults results(3);
    results[2] = f.Results(2, "c");
    results[0] = f.Results(0, "a");
    TCsvRecord failed = f.Results(1, "b");
    failed[kStatusColumn] = "error";
    results[1] = failed;
    WriteStudyResults(f.Study, results);
    const std::string text = ReadFileBytes(f.Dir / "study.results.csv");
    EXPECT_EQ(text, ResultsTableText({*results[0], *results[1], *results[2]}));
    // A row never analysed is left out.
    results[1].reset();
    EXPECT_EQ(StudyResultsText(f.Study, results), ResultsTableText({*results[0], *results[2]}));

    const TStudyResults read = ReadStudyResults(f.Study);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], results[0]);
    EXPECT_EQ(read[1], failed);
    EXPECT_EQ(read[2], results[2]);

    // A row whose cells changed since is no longer the row of those results.
    SetStudyCell(f.Study, 2, "side", "1");
    EXPECT_FALSE(ReadStudyResults(f.Study)[2]);
    // Nor is a table of other columns anyone's.
    WriteFileBytes(f.Dir / "study.results.csv", "row,image\r\n2,a.png\r\n");
    EXPECT_FALSE(ReadStudyResults(f.Study)[0]);

    // A table written before the later columns were added keeps its rows,
    // the later cells empty.
    TCsvRecord earlierHeader = ResultsTableHeader();
    TCsvRecord earlierRow = *results[0];
    earlierHeader.resize(kEarlierResultsColumnCount);
    earlierRow.resize(kEarlierResultsColumnCount);
    WriteFileBytes(f.Dir / "study.results.csv", CsvLine(earlierHeader) + CsvLine(earlierRow));
    TCsvRecord expected = earlierRow;
    expected.resize(kResultsColumnCount);
    EXPECT_EQ(ReadStudyResults(f.Study)[0], expected);
}

// kill -9 at any moment of the rewrite leaves the old file or the new one.
TEST(StudyResults, AnInterruptedWriteLeavesTheOldFileOrTheNew) {
    TStudyFolder f("id,image,image2,scribbles,cycles\nP1,a.png,,s1.png,20\n");
    // Large enough that writing takes a while: many rows of long notes.
    TStudyResults small(1), large(1);
    small[0] = f.Results(0, "old");
    large[0] = f.Results(0, "new");
    (*large[0])[kNotesColumn] = std::string(4 << 20, 'n');
    WriteStudyResults(f.Study, small);
    const std::string oldText = StudyResultsText(f.Study, small), newText = StudyResultsText(f.Study, large);
    const auto file = f.Dir / "study.results.csv";

    int sawNew = 0, sawOld = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                WriteStudyResults(f.Study, large);
                WriteStudyResults(f.Study, small);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * attempt));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = ReadFileBytes(file);
        ASSERT_TRUE(now == oldText || now == newText) << "a partial file of " << now.size() << " bytes";
        (now == newText ? sawNew : sawOld)++;
    }
    EXPECT_EQ(sawNew + sawOld, 12);
}

TEST(StudyFolder, OneThatCannotBeWrittenIsToldWhenTheStudyOpens) {
    TTempDir dir;
    EXPECT_EQ(StudyFolderProblem(dir / "study.csv"), std::nullopt);
    // Nothing is left behind by the check.
    EXPECT_TRUE(test::FilesIn(dir.Path()).empty());
    // Not even root may make a file in /proc.
    const auto problem = StudyFolderProblem("/proc/study.csv");
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("\"/proc\""), std::string::npos) << *problem;
    // A folder the user made read-only, which binds the superuser too.
    ::chmod(dir.Path().c_str(), 0555);
    EXPECT_TRUE(StudyFolderProblem(dir / "study.csv"));
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_TRUE(test::FilesIn(dir.Path()).empty());
}

}  // namespace
}  // namespace mixalys
