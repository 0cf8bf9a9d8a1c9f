// Save Study As: a study moved to another folder with every stroke the user
// painted, its photographs left where they are, its rows done still done.
#include "app/run/Audit.h"
#include "app/run/ResultsTable.h"
#include "app/study/StudyCopy.h"
#include "image/ScribbleFile.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

T2DIntegerArray Strokes(int gumColumn) {
    T2DIntegerArray strokes(8, 6, 0);
    strokes(gumColumn, 2) = 1;
    strokes(0, 0) = 2;
    return strokes;
}

TEST(StudyCopy, TakesEveryRowsStrokesAndResultsToTheNewFolder) {
    TTempDir dir;
    const fs::path from = dir / "lab", to = dir / "usb";
    fs::create_directories(from / "strokes");
    fs::create_directories(to);
    QImage photo(8, 6, QImage::Format_RGB888);
    photo.fill(Qt::gray);
    ASSERT_TRUE(photo.save(QString::fromStdString((from / "a.png").string())));
    // P1: its own file; P2: strokes only in memory; P3: an absolute cell;
    // P4: the default file, no cell yet; P5: nothing painted.
    SaveScribbleFile(from / "mine.png", Strokes(1));
    SaveScribbleFile(dir / "elsewhere.png", Strokes(3));
    SaveScribbleFile(from / "strokes" / "d.scribbles.png", Strokes(4));
    WriteFileBytes(from / "study.csv", "id,image,scribbles,cycles,note\r\n"
                                       "P1,a.png,mine.png,20,kept\r\n"
                                       "P2,a.png,,20,\r\n"
                                       "P3,a.png," + (dir / "elsewhere.png").string() + ",20,\r\n"
                                       "P4,d.png,,20,\r\n"
                                       "P5,e.png,,20,\r\n");
    const TStudy study = ReadStudy(from / "study.csv");
    TStudyResults results(study.Rows.size());
    TAudit audit;
    audit.ScribblesSha256 = Sha256OfFile(from / "mine.png");
    results[0] = FailedResultsRow(study.Rows[0].Manifest, "no specimen pixels were found", audit, "file");

    const TStudy copy = CopyStudyTo(study, to / "copy.csv", {{1, Strokes(2)}}, results);
    ASSERT_EQ(copy.Rows.size(), 5u);
    // The photographs by their absolute paths, the other cells as they were.
    EXPECT_EQ(copy.Rows[0].Manifest.Image, (from / "a.png").string());
    EXPECT_NE(ReadFileBytes(to / "copy.csv").find(",20,kept\r\n"), std::string::npos);
    // P3's absolute cell becomes a default of its own beside the copy.
    const std::vector<std::string> cells{"mine.png", "strokes/a.scribbles.png", "strokes/a.P3.scribbles.png",
                                         "strokes/d.scribbles.png", ""};
    for (std::size_t r = 0; r < cells.size(); ++r) EXPECT_EQ(copy.Rows[r].Manifest.Scribbles, cells[r]) << r;
    for (std::size_t r = 0; r < 4; ++r)
        EXPECT_EQ(ReadScribbleFileFor(StudyScribblesFile(copy, r), 8, 6), Strokes(static_cast<int>(r) + 1)) << r;
    EXPECT_FALSE(fs::exists(to / "strokes" / "e.scribbles.png"));
    // The originals stay as they were.
    EXPECT_EQ(ReadFileBytes(from / "mine.png"), ReadFileBytes(to / "mine.png"));
    EXPECT_TRUE(fs::exists(from / "strokes" / "d.scribbles.png"));

    // The results go with the rows, named by the copy's cells, and read back.
    const TStudyResults copied = ReadStudyResults(copy);
    ASSERT_TRUE(copied[0].has_value());
    EXPECT_EQ((*copied[0])[kImageColumn], (from / "a.png").string());
    EXPECT_FALSE(copied[1].has_value());
}

TEST(StudyCopy, AFolderThatTakesNoFileIsRefusedWithNothingWritten) {
    TTempDir dir;
    WriteFileBytes(dir / "study.csv", "id,image,cycles\r\nP1,a.png,20\r\n");
    const TStudy study = ReadStudy(dir / "study.csv");
    WriteFileBytes(dir / "file", "a file, not a folder");
    EXPECT_THROW(CopyStudyTo(study, dir / "file" / "copy.csv", {}), EStudyError);
    EXPECT_THROW(CopyStudyTo(study, dir / "absent" / "copy.csv", {}), EStudyError);
    EXPECT_EQ(test::FilesIn(dir.Path()), (std::vector<std::string>{"file", "study.csv"}));
}

}  // namespace
}  // namespace mixalys
