// A study walked in the window as a hurried user walks it, with the keys
// and the mouse: what the Image tab shows always belongs to the row named
// above it, nothing of one row reaches another, and no edit, stroke or
// result is lost or filed under the wrong specimen.
#include "ui_MainForm.h"

#include "app/run/Audit.h"
#include "app/specimen/CommandRules.h"
#include "app/run/ResultsTable.h"
#include "app/study/StudySession.h"
#include "common/Csv.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ScribbleFile.h"
#include "support/RecordingSheet.h"
#include "support/SmallSpecimen.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "window/MainForm.h"
#include "window/PictureViews.h"
#include "window/QtText.h"

#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::Screenshot;
using test::TMessageBoxes;

constexpr int kW = test::kBandWidth, kH = test::kBandHeight;
using test::BandStrokes;

std::vector<TCsvRecord> WithoutTimes(const fs::path& file) {
    std::vector<TCsvRecord> table = ParseCsv(test::ReadFileBytes(file));
    for (TCsvRecord& record : table) record[kAnalysedAtColumn].clear();
    return table;
}

}  // namespace

class TStudyWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TWindowFixture> m_fx;
    std::shared_ptr<test::TSheetRecord> m_sheet;
    fs::path m_folder;  // the study's folder

    Ui::TMainForm& Controls() { return m_fx->Controls(); }
    TMainForm& Window() { return m_fx->Window(); }
    const TStudySession& Session() { return *Window().Study(); }
    std::string File(const std::string& name) { return test::ReadFileBytes(m_folder / name); }

    // The window started with unscaled pictures (and `general` in the
    // settings), a study folder of photographs a.png, b.png and c.png, and
    // `study` opened from it.
    TMainForm& StartStudy(const std::string& study, const std::string& general = {}) {
        m_fx = std::make_unique<test::TWindowFixture>();
        test::WriteFileBytes(m_fx->SettingsFile(), "[General]\nRescaleImage=0\nDefaultCycles=20\n" + general);
        m_folder = m_fx->Work() / "study";
        fs::create_directories(m_folder);
        test::WriteBandPhotograph(m_folder / "a.png", 220, 30, 40);
        test::WriteBandPhotograph(m_folder / "b.png", 30, 60, 220);
        test::WriteBandPhotograph(m_folder / "c.png", 40, 180, 60);
        test::WriteFileBytes(m_folder / "study.csv", study);
        m_sheet = std::make_shared<test::TSheetRecord>();
        TMainForm& window = m_fx->Start(TStartOptions{{}, {}, {}, std::make_shared<test::TRecordingSheet>(m_sheet), {}});
        window.activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&window);
        [[maybe_unused]] const bool opened = window.OpenStudy(m_folder / "study.csv");
        return window;
    }

    // A key pressed where the keyboard's focus is, the message boxes it
    // brings up answered with `answer`; their texts.
    QStringList Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& answer = {}) {
        // Without a window manager a message box closed leaves no window
        // active, where a desktop gives the main window its keys back.
        if (!Window().isActiveWindow()) {
            Window().activateWindow();
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&Window());
        }
        TMessageBoxes boxes(answer);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Controls().MainImage, static_cast<Qt::Key>(key), modifiers);
        QTest::qWait(50);
        return boxes.Texts;
    }

    // A gum stroke dragged down the band with the mouse, at picture column `x`.
    void PaintGum(int x) {
        TImageView* view = Controls().MainImage;
        const float zoom = Window().State().ZoomFactor;
        const auto at = [&](int px, int py) { return QPoint(int((px + 0.5) / zoom), int((py + 0.5) / zoom)); };
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(x, 6));
        for (int y = 7; y < 24; ++y) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at(x, y)), view->mapToGlobal(QPointF(at(x, y))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(x, 24));
    }

    // Strokes loaded from a scribble file outside the study, as Load Scribbles... does.
    void LoadStrokes(const T2DIntegerArray& strokes) {
        const fs::path file = m_fx->Work() / "loaded.scribbles.png";
        SaveScribbleFile(file, strokes);
        QVERIFY(Window().LoadScribbleFile(file));
    }

    QString StudyLine() { return Controls().StudyLbl->text(); }
    int CurrentListRow() { return Window().findChild<QTableWidget*>("StudyTable")->currentRow(); }

private slots:
    void cleanup() { m_fx.reset(); }

    // Another photograph opened while a row is open: the row is left, and
    // F5 on that picture writes nothing into the study's files.
    void anotherPictureLeavesTheRowAndNothingIsFiledUnderIt() {
        StartStudy("id,side,image,image2,scribbles,cycles\r\nP1,1,a.png,,a.s.png,20\r\nP2,1+2,a.png,b.png,,20\r\n");
        SaveScribbleFile(m_folder / "a.s.png", BandStrokes());
        // Reopened so that the first row loads its strokes.
        QVERIFY(Window().OpenStudy(m_folder / "study.csv"));
        QCOMPARE(Session().BoundRow(Window().State()), std::optional<std::size_t>(0));
        const std::string strokes = File("a.s.png"), study = File("study.csv");

        Window().OpenDroppedFiles({m_folder / "c.png"});
        QVERIFY(StudyLine().startsWith(QString::fromUtf8(StrRes::StudyNotPartLineFormat).left(20)));
        QCOMPARE(CurrentListRow(), -1);
        PaintGum(18);
        QCOMPARE(Key(Qt::Key_F5),
                 QStringList{Text(AsSentence(Format(StrRes::StrokesNeededFormat, {StrRes::StrokesMissingBackground})))});
        QVERIFY(Window().LoadScribbleFile(m_folder / "a.s.png"));  // the row's strokes, on the other picture
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        QVERIFY(!Controls().MemoResults->toPlainText().isEmpty());
        Screenshot(Window(), "study-other-picture");
        QCOMPARE(File("a.s.png"), strokes);
        QCOMPARE(File("study.csv"), study);
        QVERIFY(!fs::exists(m_folder / "study.results.csv"));

        // The pair row: opening a picture from it leaves it without an error.
        Controls().ActionNextSpecimen->trigger();
        QCOMPARE(Session().BoundRow(Window().State()), std::optional<std::size_t>(1));
        Window().OpenImageFiles({m_folder / "c.png"});
        QCOMPARE(Session().Statuses()[1].Status, TStudyStatus::New);
    }

    // A row without cycles opens with an empty, red cycles box, whatever
    // the row before had; Calculate asks for them, and what is typed is the
    // row's alone.
    void aRowWithoutCyclesAsksForThemAndTakesNothingFromTheRowBefore() {
        StartStudy("id,image,scribbles,cycles,colour_space\r\nP1,a.png,a.s.png,25,RGB\r\nP2,b.png,b.s.png,,\r\n");
        SaveScribbleFile(m_folder / "a.s.png", BandStrokes());
        SaveScribbleFile(m_folder / "b.s.png", BandStrokes(1));
        QVERIFY(Window().OpenStudy(m_folder / "study.csv"));
        QCOMPARE(Controls().ChewCyclesEd->text(), QStringLiteral("25"));
        QCOMPARE(Controls().ColorSpaceCB->currentText(), QStringLiteral("RGB"));
        Key(Qt::Key_PageDown);
        QCOMPARE(Controls().ChewCyclesEd->text(), QString());
        QCOMPARE(Controls().ChewCyclesEd->palette().color(QPalette::Base), QColor(255, 0, 0));
        QCOMPARE(Controls().ColorSpaceCB->currentText(), QStringLiteral("HSI"));
        const std::string study = File("study.csv");
        QCOMPARE(Key(Qt::Key_Return, Qt::ControlModifier), QStringList{Text(AsSentence(StrRes::ChewingCyclesMissing))});
        QCOMPARE(File("study.csv"), study);
        QVERIFY(!fs::exists(m_folder / "study.results.csv"));
        Screenshot(Window(), "study-cycles-missing");

        QTest::keyClicks(Controls().ChewCyclesEd, "30");
        QVERIFY(File("study.csv").find("P2,b.png,b.s.png,30,\r\n") != std::string::npos);
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        QCOMPARE(Session().Statuses()[1].Status, TStudyStatus::Done);
        // Closed, the settings keep their own cycles and colour space.
        m_fx->Close();
        const std::string settings = test::ReadFileBytes(m_fx->SettingsFile());
        QVERIFY2(settings.find("DefaultCycles=20\n") != std::string::npos, settings.c_str());
        QVERIFY2(settings.find("ColourSpace=HSI\n") != std::string::npos, settings.c_str());
    }

    // The study file edited in another program while it is open: its edits
    // stay, and a cell changed on both sides is asked about.
    void editsMadeInAnotherProgramAreKept() {
        StartStudy("id,image,cycles\r\nP1,a.png,20\r\nP2,b.png,20\r\n");
        test::WriteFileBytes(m_folder / "study.csv", "id,image,cycles,note\r\nP1,a.png,20,checked\r\nP2,b.png,40,\r\n");
        Controls().ChewCyclesEd->selectAll();
        QTest::keyClicks(Controls().ChewCyclesEd, "25");
        QCOMPARE(File("study.csv"), "id,image,cycles,note\r\nP1,a.png,25,checked\r\nP2,b.png,40,\r\n");

        test::WriteFileBytes(m_folder / "study.csv", "id,image,cycles,note\r\nP1,a.png,35,again\r\nP2,b.png,40,\r\n");
        TMessageBoxes boxes(QString::fromUtf8(StrRes::StudyKeepTheirs), "study-conflict");
        QTest::keyClick(Controls().ChewCyclesEd, Qt::Key_Backspace);
        QTRY_COMPARE(boxes.Texts.size(), 1);
        QVERIFY2(boxes.Texts[0].contains("\"35\" there and \"2\" here"), qPrintable(boxes.Texts[0]));
        QCOMPARE(File("study.csv"), "id,image,cycles,note\r\nP1,a.png,35,again\r\nP2,b.png,40,\r\n");
        QCOMPARE(Controls().ChewCyclesEd->text(), QStringLiteral("35"));
    }

    // A row whose scribble file cannot be written is that row's error; the
    // others go on being written, and quitting asks about its strokes.
    void aScribbleFileThatCannotBeWrittenIsOneRowsErrorAndQuittingAsks() {
        const std::string longName(300, 'x');
        StartStudy("id,image,scribbles,cycles\r\nP1,a.png," + longName + ".png,20\r\nP2,b.png,,20\r\n");
        LoadStrokes(BandStrokes());
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        QCOMPARE(Session().Statuses()[0].Status, TStudyStatus::Error);
        auto* list = Window().findChild<QTableWidget*>("StudyTable");
        QVERIFY(list->item(0, 3)->toolTip().contains("cannot be written"));
        QVERIFY(Session().Writable());
        Key(Qt::Key_PageDown);
        LoadStrokes(BandStrokes(1));
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        QVERIFY(fs::exists(m_folder / "strokes" / "b.scribbles.png"));
        QCOMPARE(Session().Statuses()[1].Status, TStudyStatus::Done);

        {
            TMessageBoxes cancel(QString::fromUtf8(StrRes::ButtonCancel), "study-unsaved");
            Window().close();
            QCOMPARE(cancel.Texts.size(), 1);
            QVERIFY(Window().isVisible());
        }
        TMessageBoxes discard(QString::fromUtf8(StrRes::ButtonDiscard));
        Window().close();
        QVERIFY(!Window().isVisible());
    }

    // A row whose photograph is missing empties the Image tab and says why;
    // Calculate refuses, Calculate and Next goes on, and the progress tells
    // the error apart from what is done.
    void aMissingPhotographEmptiesTheImageTabAndIsPassedOver() {
        StartStudy("id,image,scribbles,cycles\r\nP1,a.png,a.s.png,20\r\nP2,gone.png,,20\r\nP3,c.png,c.s.png,20\r\n");
        SaveScribbleFile(m_folder / "a.s.png", BandStrokes());
        SaveScribbleFile(m_folder / "c.s.png", BandStrokes());
        QVERIFY(Window().OpenStudy(m_folder / "study.csv"));
        QCOMPARE(Key(Qt::Key_Return, Qt::ControlModifier), QStringList());
        // The next row to walk: P3, past the missing P2.
        QCOMPARE(Session().BoundRow(Window().State()), std::optional<std::size_t>(2));
        QCOMPARE(Key(Qt::Key_Return, Qt::ControlModifier), QStringList());
        QVERIFY2(Controls().StatusBar1->currentMessage().contains("2 of 3 done, 1 with an error"),
                 qPrintable(Controls().StatusBar1->currentMessage()));
        QVERIFY(!Controls().StatusBar1->currentMessage().contains(QString::fromUtf8(StrRes::StudyAllDone)));

        Key(Qt::Key_PageUp);
        QCOMPARE(Session().Cursor(), std::optional<std::size_t>(1));
        QVERIFY(Controls().MainImage->Picture().isNull());
        QVERIFY(Controls().MainImage->EmptyText().contains("gone.png"));
        QVERIFY(Controls().Image1->Picture().isNull());
        QVERIFY(Controls().MemoResults->toPlainText().isEmpty());
        QVERIFY(StudyLine().startsWith("Specimen P2, side -: error"));
        Screenshot(Window(), "study-missing-photograph");
        const QStringList refused = Key(Qt::Key_F5);
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0].contains("gone.png"));
        // Calculate and Next on it: on to the next row not done (none left).
        Key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(Session().Cursor(), std::optional<std::size_t>(1));
    }

    // Rows of one photograph keep their own strokes, the thumbnail is the
    // row's own, and a given scribble file is not rewritten when Calculate
    // finds its strokes unchanged.
    void eachRowKeepsItsOwnStrokesThumbnailAndFiles() {
        StartStudy("id,image,scribbles,cycles\r\nP1,a.png,given.png,20\r\nP2,b.png,,20\r\nP3,b.png,,25\r\n");
        test::WriteScribblesOfAnotherProgram(m_folder / "given.png", BandStrokes());
        const std::string bytes = File("given.png");
        QVERIFY(Window().OpenStudy(m_folder / "study.csv"));
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        QVERIFY(!Controls().Image1->Picture().isNull());
        QCOMPARE(File("given.png"), bytes);
        QCOMPARE(Sha256Hex(bytes), (*Session().Results()[0])[kScribblesSha256Column]);

        // P2 and P3 name one photograph: strokes painted on P2 are not P3's.
        Key(Qt::Key_PageDown);
        QVERIFY(Controls().Image1->Picture().isNull());
        QVERIFY(Controls().MemoResults->toPlainText().isEmpty());
        LoadStrokes(BandStrokes(1));
        Key(Qt::Key_PageDown);
        QCOMPARE(Session().BoundRow(Window().State()), std::optional<std::size_t>(2));
        QVERIFY(Window().State().ScribbleMap == T2DIntegerArray(kW, kH, 0));
        QVERIFY(fs::exists(m_folder / "strokes" / "b.P2.scribbles.png"));
        QVERIFY(!fs::exists(m_folder / "strokes" / "b.P3.scribbles.png"));

        // Another study opened: nothing of this one stays on screen.
        Key(Qt::Key_PageUp);
        Key(Qt::Key_F5);
        QVERIFY(!Controls().Image1->Picture().isNull());
        test::WriteFileBytes(m_folder / "other.csv", "id,image,cycles\r\nQ1,c.png,\r\n");
        QVERIFY(Window().OpenStudy(m_folder / "other.csv"));
        QVERIFY(Controls().Image1->Picture().isNull());
        QVERIFY(Controls().MemoResults->toPlainText().isEmpty());
    }

    // A study of three rows walked: the first row's strokes from its file,
    // proposed strokes for the pair, a missing photograph marked and passed
    // over. The results file is the batch tool's table, made from the
    // window's own Calculate, and reopening reads the statuses back.
    void aStudyIsWalkedKeptAndEqualToTheBatchTool() {
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        m_fx = std::make_unique<test::TWindowFixture>();
        const fs::path folder = m_fx->Work() / "study";
        fs::create_directories(folder / "strokes");
        fs::copy_file(examples / "gum-photo.jpg", folder / "P01_20_side1.jpg");
        fs::copy_file(examples / "gum-photo.jpg", folder / "P02_25_side2.jpg");
        fs::copy_file(examples / "gum-scribbles.png", folder / "strokes" / "P01_20_side1.scribbles.png");
        const fs::path studyFile = folder / "study.csv";
        test::WriteFileBytes(studyFile, "id,side,image,image2,scribbles,cycles,note\r\n"
                                        "P01,1,P01_20_side1.jpg,,,20,first\r\n"
                                        "P02,1+2,P01_20_side1.jpg,P02_25_side2.jpg,strokes/pair.scribbles.png,25,\r\n"
                                        "P03,1,P03_20_side1.jpg,,,20,gone\r\n");
        std::string settings = test::ReadFileBytes(examples / "mixalys.INI");
        settings.replace(settings.find("[General]\n"), 10, "[General]\nProposeStrokes=1\n");
        test::WriteFileBytes(m_fx->SettingsFile(), settings);
        TMainForm& window = m_fx->Start();
        QVERIFY(window.OpenStudy(studyFile));
        QCOMPARE(Session().BoundRow(window.State()), std::optional<std::size_t>(0));
        QCOMPARE(window.windowTitle(), QStringLiteral("Mixalys - study.csv"));
        QVERIFY(window.State().ScribbleMap == ReadScribbleFileFor(folder / "strokes" / "P01_20_side1.scribbles.png",
                                                                  window.State().ImageWidth, window.State().ImageHeight));
        Screenshot(window, "study-open");

        // Calculate and Next: the pair opens with proposed strokes.
        Controls().ActionCalculateNext->trigger();
        QCOMPARE(Session().BoundRow(window.State()), std::optional<std::size_t>(1));
        QVERIFY(StrokeKindsOf(window.State().ScribbleMap).Both());
        QCOMPARE(Controls().ChewCyclesEd->text(), QStringLiteral("25"));
        // Typing other cycles rewrites the row's cell, the unknown column kept.
        Controls().ChewCyclesEd->setText("30");
        QVERIFY(test::ReadFileBytes(studyFile).find("P02_25_side2.jpg,strokes/pair.scribbles.png,30,\r\n") !=
                std::string::npos);
        Controls().CalcBut->click();
        QVERIFY(fs::exists(folder / "strokes" / "pair.scribbles.png"));
        // Page Down: the missing photograph is an error, the walk goes on.
        Controls().ActionNextSpecimen->trigger();
        QCOMPARE(Session().BoundRow(window.State()), std::nullopt);
        QCOMPARE(Session().Cursor(), std::optional<std::size_t>(2));
        const std::vector<TStudyStatus> expected{TStudyStatus::Done, TStudyStatus::Done, TStudyStatus::Error};
        for (std::size_t r = 0; r < 3; ++r) QCOMPARE(Session().Statuses()[r].Status, expected[r]);
        auto* progress = window.findChild<QLabel*>("StudyProgressLbl");
        QCOMPARE(progress->text(), QStringLiteral("2 of 3 done, 1 with an error"));
        Screenshot(window, "study-walked");
        // The Specimens tab leaves the Image tab its room at the smallest size.
        window.resize(window.minimumSize());
        QVERIFY(QTest::qWaitFor([&] { return window.size() == window.minimumSize(); }, 5000));
        Screenshot(window, "study-smallest");
        Controls().PageControl1->setCurrentWidget(window.findChild<QWidget*>("StudyPanel"));
        Screenshot(window, "study-specimens");
        Controls().PageControl1->setCurrentWidget(Controls().TabImage);

        // The batch tool, given the same settings file, writes the same table
        // but for the time of the analysis.
        const fs::path batchOut = folder / "batch.csv";
        QProcess cli;
        cli.start(MIXALYS_CLI_PATH, {"batch", QString::fromStdString(studyFile.string()), "--out",
                                     QString::fromStdString(batchOut.string()), "--settings",
                                     QString::fromStdString(window.State().IniReadFileName)});
        QVERIFY(cli.waitForFinished(120000));
        const auto windowTable = WithoutTimes(StudyResultsFile(studyFile));
        QCOMPARE(windowTable.size(), 4u);
        const auto batchTable = WithoutTimes(batchOut);
        QCOMPARE(batchTable.size(), windowTable.size());
        for (std::size_t r = 0; r < windowTable.size(); ++r)
            for (std::size_t c = 0; c < windowTable[r].size(); ++c)
                QVERIFY2(windowTable[r][c] == batchTable[r][c],
                         qPrintable(QString("row %1 %2: %3 / %4").arg(r).arg(QString::fromStdString(ResultsTableHeader()[c]))
                                        .arg(QString::fromStdString(windowTable[r][c])).arg(QString::fromStdString(batchTable[r][c]))));

        // Reopened (dropped on the window): the statuses come from the files.
        QVERIFY(window.CloseStudy());
        QVERIFY(!window.Study());
        window.OpenDroppedFiles({studyFile});
        QVERIFY(window.Study());
        for (std::size_t r = 0; r < 3; ++r) QCOMPARE(Session().Statuses()[r].Status, expected[r]);
        QCOMPARE(window.State().RecentStudies.front(), Utf8FromPath(studyFile));
    }

    // Send Study to Spreadsheet: the done rows into a new sheet named after
    // the study, under a header.
    void theDoneRowsAreSentIntoANewSheet() {
        StartStudy("id,image,scribbles,cycles\r\nP1,a.png,a.s.png,20\r\nP2,b.png,,20\r\nP3,c.png,c.s.png,20\r\n");
        SaveScribbleFile(m_folder / "a.s.png", BandStrokes());
        SaveScribbleFile(m_folder / "c.s.png", BandStrokes());
        QVERIFY(Window().OpenStudy(m_folder / "study.csv"));
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        Key(Qt::Key_PageDown);
        Key(Qt::Key_PageDown);
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        Controls().ActionSendStudy->trigger();
        QCOMPARE(m_sheet->Sheets, std::vector<std::string>{"study"});
        const auto cell = [&](std::int64_t row, std::size_t column) {
            return m_sheet->Cells[std::pair<std::int64_t, std::int64_t>(row, static_cast<std::int64_t>(column))];
        };
        QCOMPARE(cell(0, 0), std::string("row"));
        QCOMPARE(cell(1, kIdColumn), std::string("P1"));
        QCOMPARE(cell(2, kIdColumn), std::string("P3"));
        QVERIFY(cell(3, 0).empty());
    }

    // Recalculate Study: every row with strokes analysed again with the
    // gum now chosen, the results file written once.
    void recalculatingTakesTheChoicesNow() {
        StartStudy("id,image,scribbles,cycles\r\nP1,a.png,a.s.png,20\r\nP2,b.png,b.s.png,20\r\n");
        SaveScribbleFile(m_folder / "a.s.png", BandStrokes());
        SaveScribbleFile(m_folder / "b.s.png", BandStrokes(1));
        QVERIFY(Window().OpenStudy(m_folder / "study.csv"));
        QCOMPARE(Key(Qt::Key_Return, Qt::ControlModifier), QStringList());
        QCOMPARE(Key(Qt::Key_F5), QStringList());
        QCOMPARE(ParseCsv(File("study.results.csv"))[1][kFirstFigureColumn + 2], "HSI");
        Controls().ColorSpaceCB->setCurrentText("YCbCr");  // the study's choice: the row has no cell
        Controls().ActionRecalculateStudy->trigger();
        const auto table = ParseCsv(File("study.results.csv"));
        QCOMPARE(table.size(), 3u);
        QCOMPARE(table[1][kFirstFigureColumn + 2], "YCbCr");
        QCOMPARE(table[2][kFirstFigureColumn + 2], "YCbCr");
        QCOMPARE(Session().ProgressText(), "2 of 2 done");
    }
};

}  // namespace mixalys

QTEST_MAIN(mixalys::TStudyWindowTest)
#include "StudyWindowTest.moc"
