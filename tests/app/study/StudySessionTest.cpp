// A study walked without a window: what is in the state always belongs to
// its row, nothing carries over between rows, the files another program
// edits keep those edits, one row's failure stays that row's, and a row's
// results are the batch tool's.
#include "app/run/Audit.h"
#include "app/run/ResultsTable.h"
#include "app/specimen/CommandRules.h"
#include "app/study/StudySession.h"
#include "common/Csv.h"
#include "common/StrRes.h"
#include "image/ScribbleFile.h"
#include "support/SmallSpecimen.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

constexpr int kW = test::kBandWidth, kH = test::kBandHeight;
using test::BandStrokes;

// A folder with photographs a.png, b.png (another gum) and c.png, the
// settings of the batch tool (unscaled pictures, one gum) and a study.
struct TStudyWalk {
    TTempDir Dir;
    TSettings Settings;
    ProgramState State;
    TImageViewState View;
    std::optional<TStudySession> Session;

    explicit TStudyWalk(const std::string& study) {
        test::WriteBandPhotograph(Dir / "a.png", 220, 30, 40);
        test::WriteBandPhotograph(Dir / "b.png", 30, 60, 220);
        test::WriteBandPhotograph(Dir / "c.png", 40, 180, 60);
        Settings.General.RescaleImage = false;
        TGumCalibrationData gum;
        gum.name = "Gum A";
        gum.space = csHSI;
        gum.channel = 0;
        gum.cycles = {5, 50};
        gum.means = {0.3f, 0.1f};
        gum.stdevs = {0.05f, 0.02f};
        Settings.CalibrationGums = {gum};
        ApplyGeneralSettings(Settings.General, State);
        State.CalibrationGums = Settings.CalibrationGums;
        WriteFileBytes(Dir / "study.csv", study);
        Reopen();
    }
    void Reopen() { Session = TStudySession::Open(Dir / "study.csv", Settings, SettingsChoices(Settings)); }
    TStudySession& S() { return *Session; }
    TRowOpened Open(std::size_t row) { return S().OpenRow(row, State, View, std::nullopt); }
    // Calculate as the window runs it, and the row's results kept.
    TRowCalculated Calculate() {
        const TSpecimenCalculation calculation = CalculateSpecimen(State);
        return S().RowCalculated(State, calculation, "2026-12-18T10:00:00+00:00");
    }
    // The batch tool's row for the study's row `row` as it stands now.
    TCsvRecord BatchRow(std::size_t row) {
        const TStudy& study = S().Study();
        return AnalyseManifestRow(ManifestRowOf(study.Table, study.Rows[row].Record), study.File, Settings,
                                  {OptionsForChoices(S().Choices(), Settings), false});
    }
    std::string File(const std::string& name) { return ReadFileBytes(Dir / name); }
};

TCsvRecord WithoutTime(TCsvRecord row) {
    row[kAnalysedAtColumn].clear();
    return row;
}

// ---- Binding ---------------------------------------------------------------

TEST(StudySession, APictureOpenedByAnotherRoadLeavesTheRowAndWritesNothingForIt) {
    TStudyWalk w("id,image,scribbles,cycles\r\nP1,a.png,a.strokes.png,20\r\nP2,b.png,,20\r\n");
    SaveScribbleFile(w.Dir / "a.strokes.png", BandStrokes());
    ASSERT_TRUE(w.Open(0).Opened);
    EXPECT_EQ(w.S().BoundRow(w.State), 0u);
    const std::string strokesBefore = w.File("a.strokes.png"), studyBefore = w.File("study.csv");

    // Another photograph opened (Open Images..., a drop) and painted on.
    OpenPictures(w.State, w.View, {w.Dir / "c.png"}, std::nullopt);
    ReplaceStrokes(w.State, w.View, BandStrokes(2));
    EXPECT_EQ(w.S().BoundRow(w.State), std::nullopt);
    w.S().KeepStrokes(w.State);
    const TRowCalculated calculated = w.Calculate();
    EXPECT_FALSE(calculated.Kept);
    EXPECT_EQ(calculated.Problem, StrRes::StudyPictureNotPart);

    EXPECT_EQ(w.File("a.strokes.png"), strokesBefore);
    EXPECT_EQ(w.File("study.csv"), studyBefore);
    EXPECT_FALSE(fs::exists(StudyResultsFile(w.Dir / "study.csv")));
    EXPECT_EQ(w.S().Statuses()[0].Status, TStudyStatus::Strokes);
    // The row opened again is bound again, with its own strokes.
    ASSERT_TRUE(w.Open(0).Opened);
    EXPECT_EQ(w.State.ScribbleMap, BandStrokes());
}

// ---- Nothing carried between rows -----------------------------------------

TEST(StudySession, EachRowOpensWithItsOwnCellsOrTheStudysChoices) {
    TStudyWalk w("id,image,cycles,colour_space,gum,constriction\r\n"
                 "P1,a.png,25,RGB,<none>,2\r\n"
                 "P2,b.png,,,,\r\n"
                 "P3,c.png,+7,ycbcr,,\r\n");
    struct TExpected {
        std::size_t Row;
        std::string Cycles;
        std::int32_t ColourSpace, Gum, Constriction;
    };
    // P2 after P1 takes nothing of P1: no cycles (Calculate asks for them),
    // the settings' colour space, gum and constriction.
    for (const TExpected& e : {TExpected{0, "25", csRGB, 0, 2}, TExpected{1, "", csHSI, 1, 0},
                               TExpected{2, "7", csYCbCr, 1, 0}, TExpected{1, "", csHSI, 1, 0}}) {
        SCOPED_TRACE(e.Row);
        ASSERT_TRUE(w.Open(e.Row).Opened);
        EXPECT_EQ(w.State.ChewCyclesText, e.Cycles);
        EXPECT_EQ(w.State.ColourSpace, e.ColourSpace);
        EXPECT_EQ(w.State.CalibrationIndex, e.Gum);
        EXPECT_EQ(w.State.ErodeForeground, e.Constriction);
    }
    ReplaceStrokes(w.State, w.View, BandStrokes());
    EXPECT_EQ(CalculateRefusal(w.State), std::optional<std::string>(StrRes::ChewingCyclesMissing));

    // Typed cycles go into the row's cell only, never into the study's choices.
    w.State.ChewCyclesText = "30";
    w.S().ChoiceChanged(w.State, "cycles", "30");
    EXPECT_NE(w.File("study.csv").find("P2,b.png,30,,,\r\n"), std::string::npos) << w.File("study.csv");
    EXPECT_EQ(w.S().Choices().ChewCyclesText, "20");
    // A choice for a row without that cell is the study's from now on; for a
    // row with the cell, the cell's.
    w.S().ChoiceChanged(w.State, "colour_space", "RGB");
    EXPECT_EQ(w.S().Choices().ColourSpace, csRGB);
    ASSERT_TRUE(w.Open(0).Opened);
    w.S().ChoiceChanged(w.State, "colour_space", "HSI");
    EXPECT_NE(w.File("study.csv").find("P1,a.png,25,HSI,<none>,2,"), std::string::npos) << w.File("study.csv");
    EXPECT_EQ(w.S().Choices().ColourSpace, csRGB);
}

// ---- Error rows -----------------------------------------------------------

TEST(StudySession, ARowThatCannotBeOpenedEmptiesThePictureAndIsPassedOver) {
    TStudyWalk w("id,image,image2,scribbles,cycles\r\n"
                 "P1,a.png,,a.s.png,20\r\n"
                 "P2,gone.png,,b.s.png,20\r\n"
                 "P3,a.png,broken.png,,20\r\n"
                 "P4,c.png,,,20\r\n");
    WriteFileBytes(w.Dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    SaveScribbleFile(w.Dir / "a.s.png", BandStrokes());
    ASSERT_TRUE(w.Open(0).Opened);
    ASSERT_TRUE(w.Calculate().Kept);
    ASSERT_GT(w.State.ImageWidth, 0);

    for (std::size_t row : {1u, 2u}) {
        SCOPED_TRACE(row);
        const TRowOpened opened = w.Open(row);
        EXPECT_FALSE(opened.Opened);
        EXPECT_FALSE(opened.Error.empty());
        // Nothing of the specimen before stays on screen.
        EXPECT_EQ(w.State.ImageWidth, 0);
        EXPECT_TRUE(w.State.ScribbleMap.Empty());
        EXPECT_TRUE(w.State.Thumbnail.Empty());
        EXPECT_TRUE(w.State.MemoResults.empty());
        EXPECT_EQ(w.S().CalculateRefusal(w.State), opened.Error);
        EXPECT_EQ(w.S().Statuses()[row].Status, TStudyStatus::Error);
        // Marked in the results file as the batch tool marks it.
        EXPECT_EQ(WithoutTime(*w.S().Results()[row]), WithoutTime(w.BatchRow(row)));
    }
    EXPECT_EQ(w.S().ProgressText(), "1 of 4 done, 2 with errors");
    EXPECT_EQ(w.S().NextRowToWalk(2), 3u);
    EXPECT_EQ(w.S().NextRowToWalk(3), std::nullopt);
    EXPECT_FALSE(w.S().EveryRowDone());
}

// ---- Outside edits ----------------------------------------------------------

TEST(StudySession, EditsMadeByAnotherProgramAreKeptAndAClashIsRefusedUntilChosen) {
    TStudyWalk w("id,image,cycles\r\nP1,a.png,20\r\nP2,b.png,20\r\n");
    ASSERT_TRUE(w.Open(1).Opened);
    // A spreadsheet adds a row above, a column, and changes P1's cycles.
    WriteFileBytes(w.Dir / "study.csv", "id,image,cycles,note\r\nP0,c.png,15,new\r\nP1,a.png,40,checked\r\nP2,b.png,20,\r\n");
    w.State.ChewCyclesText = "25";
    w.S().ChoiceChanged(w.State, "cycles", "25");
    EXPECT_EQ(w.File("study.csv"), "id,image,cycles,note\r\nP0,c.png,15,new\r\nP1,a.png,40,checked\r\nP2,b.png,25,\r\n");
    EXPECT_EQ(w.S().BoundRow(w.State), 2u);  // the row moved down with the outside edit

    // Both changed P2's cycles: nothing is written until the user chooses.
    const std::string theirs = "id,image,cycles,note\r\nP0,c.png,15,new\r\nP1,a.png,40,checked\r\nP2,b.png,35,\r\n";
    WriteFileBytes(w.Dir / "study.csv", theirs);
    EXPECT_THROW(w.S().ChoiceChanged(w.State, "cycles", "26"), EStudyConflict);
    EXPECT_EQ(w.File("study.csv"), theirs);
    try {
        w.S().ChoiceChanged(w.State, "cycles", "27");
    } catch (const EStudyConflict& e) {
        ASSERT_EQ(e.Conflicts.size(), 1u);
        EXPECT_EQ(e.Conflicts[0], (TCellConflict{4, "P2", "cycles", "27", "35", false}));
        EXPECT_NE(std::string(e.what()).find("\"35\" there and \"27\" here"), std::string::npos) << e.what();
    }
    w.S().ResolveConflict(true);
    EXPECT_NE(w.File("study.csv").find("P2,b.png,27,\r\n"), std::string::npos);
    WriteFileBytes(w.Dir / "study.csv", theirs);
    EXPECT_THROW(w.S().ChoiceChanged(w.State, "cycles", "28"), EStudyConflict);
    w.S().ResolveConflict(false);
    EXPECT_EQ(w.File("study.csv"), theirs);
    EXPECT_EQ(w.S().Study().Rows[2].Manifest.Overrides.Cycles, "35");
}

struct TMergeCase {
    const char* name;
    const char* theirs;  // the file as another program left it
    const char* merged;  // "" when refused
    friend std::ostream& operator<<(std::ostream& os, const TMergeCase& c) { return os << c.name; }
};

class StudyMerge : public ::testing::TestWithParam<TMergeCase> {};

// Base: two rows; ours set P1's cycles to 30 and added a gum column for P2.
TEST_P(StudyMerge, SetsOurChangedCellsInTheirVersion) {
    const std::string base = "id,image,cycles\r\nP1,a.png,20\r\nP2,b.png,20\r\n";
    const TStudy baseStudy = StudyOfText(base, "/s/study.csv");
    TStudy ours = baseStudy;
    SetStudyCell(ours, 0, "cycles", "30");
    SetStudyCell(ours, 1, "gum", "Gum A");
    const TStudyMerge merge =
        MergeStudyEdits(baseStudy, ours, StudyOfText(GetParam().theirs, "/s/study.csv"), TConflictRule::Refuse);
    EXPECT_EQ(merge.Refused() ? "" : StudyText(merge.Merged), GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StudyMerge,
    ::testing::Values(
        TMergeCase{"Unchanged", "id,image,cycles\r\nP1,a.png,20\r\nP2,b.png,20\r\n",
                   "id,image,cycles,gum\r\nP1,a.png,30,\r\nP2,b.png,20,Gum A\r\n"},
        TMergeCase{"RowsAddedAndMoved", "id,image,cycles\r\nP2,b.png,20\r\nP9,c.png,5\r\nP1,a.png,20\r\n",
                   "id,image,cycles,gum\r\nP2,b.png,20,Gum A\r\nP9,c.png,5,\r\nP1,a.png,30,\r\n"},
        TMergeCase{"SameValueBothWays", "id,image,cycles\r\nP1,a.png,30\r\nP2,b.png,20\r\n",
                   "id,image,cycles,gum\r\nP1,a.png,30,\r\nP2,b.png,20,Gum A\r\n"},
        TMergeCase{"OtherCellsTheirs", "id,image,cycles\r\nP1,a.png,20\r\nP2,b.png,45\r\n",
                   "id,image,cycles,gum\r\nP1,a.png,30,\r\nP2,b.png,45,Gum A\r\n"},
        TMergeCase{"SameCellOtherValue", "id,image,cycles\r\nP1,a.png,25\r\nP2,b.png,20\r\n", ""},
        TMergeCase{"RowGone", "id,image,cycles\r\nP2,b.png,20\r\n", ""},
        TMergeCase{"ColumnTheyAddedToo", "id,image,gum,cycles\n\"P1\",a.png,,20\nP2,b.png,,20\n",
                   "id,image,gum,cycles\nP1,a.png,,30\nP2,b.png,Gum A,20\n"}));

// ---- One failure, one row ---------------------------------------------------

TEST(StudySession, AScribbleFileThatCannotBeWrittenIsItsRowsErrorAlone) {
    const std::string longName(300, 'x');
    TStudyWalk w("id,image,scribbles,cycles\r\nP1,a.png," + longName + ".png,20\r\nP2,b.png,,20\r\n");
    ASSERT_TRUE(w.Open(0).Opened);
    ReplaceStrokes(w.State, w.View, BandStrokes());
    EXPECT_FALSE(w.Calculate().Kept);
    EXPECT_EQ(w.S().Statuses()[0].Status, TStudyStatus::Error);
    EXPECT_NE(w.S().Statuses()[0].Reason.find("cannot be written"), std::string::npos) << w.S().Statuses()[0].Reason;
    EXPECT_TRUE(w.S().Writable());
    EXPECT_TRUE(w.S().HasUnsavedWork());

    // The next row is written as ever; the first keeps its strokes in memory.
    ASSERT_TRUE(w.Open(1).Opened);
    ReplaceStrokes(w.State, w.View, BandStrokes(1));
    EXPECT_TRUE(w.Calculate().Kept);
    EXPECT_TRUE(fs::exists(w.S().ScribblesFile(1)));
    EXPECT_EQ(w.S().Statuses()[1].Status, TStudyStatus::Done);
    const TRowOpened back = w.Open(0);
    EXPECT_EQ(back.Strokes, TRowStrokes::Kept);
    EXPECT_EQ(w.State.ScribbleMap, BandStrokes());
}

TEST(StudySession, AResultsFileThatCannotBeWrittenKeepsTheWholeStudyInMemory) {
    TStudyWalk w("id,image,cycles\r\nP1,a.png,20\r\nP2,b.png,20\r\n");
    fs::create_directory(StudyResultsFile(w.Dir / "study.csv"));  // no file can take its place
    ASSERT_TRUE(w.Open(0).Opened);
    ReplaceStrokes(w.State, w.View, BandStrokes());
    w.Calculate();
    EXPECT_FALSE(w.S().Writable());
    EXPECT_NE(w.S().WriteProblem().find("results.csv"), std::string::npos) << w.S().WriteProblem();
    EXPECT_TRUE(w.S().HasUnsavedWork());
    ASSERT_TRUE(w.Open(1).Opened);
    ReplaceStrokes(w.State, w.View, BandStrokes(1));
    w.Calculate();
    EXPECT_EQ(w.S().Statuses()[1].Status, TStudyStatus::Done);
    // Nothing more is written into the folder; Save Study As takes it all.
    EXPECT_FALSE(fs::exists(w.S().ScribblesFile(1)));
    fs::create_directory(w.Dir / "elsewhere");
    const fs::path copy = w.S().SaveAs(w.Dir / "elsewhere" / "copy.csv", w.State);
    const TStudySession reopened = TStudySession::Open(copy, w.Settings, SettingsChoices(w.Settings));
    for (std::size_t row : {0u, 1u}) EXPECT_EQ(reopened.Statuses()[row].Status, TStudyStatus::Done) << row;
}

// ---- Files kept as they are ---------------------------------------------------

TEST(StudySession, AGivenScribbleFileIsNotRewrittenAndRowsOfOnePhotographKeepTheirOwn) {
    TStudyWalk w("id,image,scribbles,cycles\r\nP1,a.png,given.png,20\r\nP2,b.png,,20\r\nP3,b.png,,25\r\n");
    // The same strokes as another program writes them: other bytes.
    test::WriteScribblesOfAnotherProgram(w.Dir / "given.png", BandStrokes());
    const std::string bytes = w.File("given.png");
    ASSERT_TRUE(w.Open(0).Opened);
    ASSERT_TRUE(w.Calculate().Kept);
    EXPECT_EQ(w.File("given.png"), bytes);
    EXPECT_EQ((*w.S().Results()[0])[kScribblesSha256Column], Sha256Hex(bytes));
    EXPECT_EQ(w.S().Statuses()[0].Status, TStudyStatus::Done);

    // Two rows of one photograph: two scribble files, named by their ids.
    for (std::size_t row : {1u, 2u}) {
        ASSERT_TRUE(w.Open(row).Opened);
        ReplaceStrokes(w.State, w.View, BandStrokes(static_cast<int>(row)));
        ASSERT_TRUE(w.Calculate().Kept);
    }
    EXPECT_EQ(w.S().Study().Rows[1].Manifest.Scribbles, "strokes/b.P2.scribbles.png");
    EXPECT_EQ(w.S().Study().Rows[2].Manifest.Scribbles, "strokes/b.P3.scribbles.png");
    EXPECT_EQ(ReadScribbleFileFor(w.S().ScribblesFile(1), kW, kH), BandStrokes(1));
    EXPECT_EQ(ReadScribbleFileFor(w.S().ScribblesFile(2), kW, kH), BandStrokes(2));
}

// ---- One analysis ---------------------------------------------------------------

TEST(StudySession, ARowsResultsAreTheBatchToolsAndRecalculatingWritesThemOnce) {
    TStudyWalk w("id,side,image,image2,cycles,gum\r\nP1,1,a.png,,20,\r\nP2,1+2,b.png,c.png,8,<none>\r\n");
    for (std::size_t row : {0u, 1u}) {
        SCOPED_TRACE(row);
        const TRowOpened opened = w.Open(row);
        ASSERT_TRUE(opened.Opened);
        // A new row shows no results of the row before.
        EXPECT_TRUE(w.State.Thumbnail.Empty());
        EXPECT_FALSE(w.State.CalculatedFrom);
        ReplaceStrokes(w.State, w.View, BandStrokes(0, static_cast<int>(row) + 1));
        ASSERT_TRUE(w.Calculate().Kept);
        EXPECT_EQ(WithoutTime(*w.S().Results()[row]), WithoutTime(w.BatchRow(row)));
    }
    EXPECT_TRUE(w.S().EveryRowDone());
    EXPECT_EQ(w.S().ProgressText(), "2 of 2 done");

    // Another constriction chosen as the study's: every row analysed again.
    w.S().ChoiceChanged(w.State, "constriction", "1");  // P2 has no constriction cell
    const TStudyRecalculation job = w.S().Recalculation(w.Settings);
    ASSERT_EQ(job.Rows, (std::vector<std::size_t>{0, 1}));
    std::vector<std::size_t> seen;
    const std::vector<TCsvRecord> results = RecalculateRows(job, [&](std::size_t done) {
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
    w.S().TakeRecalculation(job, results);
    const auto table = ParseCsv(w.File("study.results.csv"));
    ASSERT_EQ(table.size(), 3u);
    for (std::size_t row : {0u, 1u}) {
        EXPECT_EQ(table[row + 1][kFirstFigureColumn + 10], "1") << row;  // the constriction
        EXPECT_EQ(WithoutTime(table[row + 1]), WithoutTime(w.BatchRow(row))) << row;
    }
    // Stopped after the first row: only that one is taken.
    EXPECT_EQ(RecalculateRows(job, [](std::size_t) { return false; }).size(), 1u);
}

}  // namespace
}  // namespace mixalys
