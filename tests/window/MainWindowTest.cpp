// The main window as a user meets it, driven under Xvfb.
#include "ui_MainForm.h"

#include "app/specimen/CommandRules.h"
#include "app/run/ResultsTable.h"
#include "app/study/Study.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "export/SpreadsheetTransfer.h"
#include "image/ScribbleFile.h"
#include "support/TestSupport.h"
#include "support/RecordingSheet.h"
#include "support/WindowFixture.h"
#include "window/MainForm.h"
#include "window/NewStudyDialog.h"
#include "window/OrvaneMenus.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QWheelEvent>
#include <QProcess>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

using test::TRecordingSheet;
using test::TSheetRecord;
using test::Screenshot;
using test::TMessageBoxes;

// Builds the expected text from the same StrRes clause and the same AsSentence as the code under
// test, so a test checks which message is shown and with what values, not its wording.
QString Sentence(const std::string& clause) { return QString::fromStdString(AsSentence(clause)); }

}  // namespace

// Qt Test runs the private slots as tests, in the order they are declared, with cleanup after
// each. A test begins with one of the Start helpers, which fill m_fx and m_sheet; Controls()
// dereferences m_fx and must not be called before that. Strokes are read back from the label map,
// where 1 is gum and 2 is background.
class TMainWindowTest : public QObject {
    Q_OBJECT

private:
    // Null between tests. Start puts a new fixture here, so a reference to a window or control
    // taken before a second Start dangles after it.
    std::unique_ptr<test::TWindowFixture> m_fx;
    // Shared with the TRecordingSheet handed to the window, so the test can read what arrived. A
    // new record comes with each Start, which means rows are counted from the last start.
    std::shared_ptr<TSheetRecord> m_sheet;  // what the window sent to the spreadsheet

    // A window started as the program would be, `settings` the settings file
    // beside the program (none when empty), in a folder of its own.
    TMainForm& Start(const std::string& settings = {}, std::vector<fs::path> images = {}, fs::path scribbles = {}) {
        // The old fixture must be gone before the new one is made. Its destructor sets the current
        // directory to the temporary folder; with a plain assignment it would run after the new
        // constructor and take the new window out of its work folder.
        m_fx.reset();
        m_fx = std::make_unique<test::TWindowFixture>();
        // Written before the window is started, since the window has to find it at its start.
        // Empty settings write no file at all, which is a different case from an empty file.
        if (!settings.empty()) test::WriteFileBytes(m_fx->SettingsFile(), settings);
        m_sheet = std::make_shared<TSheetRecord>();
        // No executable is given, so the fixture fills in bin/mixalys, the folder in which the
        // settings file was just written.
        return m_fx->Start(TStartOptions{{}, std::move(images), scribbles, std::make_shared<TRecordingSheet>(m_sheet), {}});
    }
    // Valid until the next Start or cleanup, as the controls belong to the window that the fixture
    // owns.
    Ui::TMainForm& Controls() { return m_fx->Controls(); }

    // The example specimen opened from the command line, its strokes loaded.
    TMainForm& StartWithTheExample() {
        // The photograph, its strokes and the settings come from the source tree's examples
        // folder, so the numbers expected by the tests below (204231, 0.61071) depend on those
        // three files. A change to one of them changes the numbers.
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        TMainForm& window = Start(test::ReadFileBytes(examples / "mixalys.INI"), {examples / "gum-photo.jpg"},
                                  examples / "gum-scribbles.png");
        // Files given at the start are waited for while events run. QVERIFY returns without a
        // value when it fails and so does not fit a function that returns a reference; a timeout
        // shows in the calling test's own checks instead.
        [[maybe_unused]] const bool loaded = QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000);
        return window;
    }

    // The colour of the view's pixel at a position of the view.
    QColor ShownAt(QPoint at) { return Controls().MainImage->Picture().pixelColor(at); }

    // A drag on the picture from one view position to another.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // Positions are in view pixels, not picture pixels. Without a modifier the drag paints gum
        // (1), with Shift background (2).
        TImageView* view = Controls().MainImage;
        QTest::mousePress(view, Qt::LeftButton, keys, from);
        // One move event, with the left button held, covers the whole way. The view is told of no
        // point in between, which is what aFastDragPaintsAContinuousLine relies on.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         keys);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, keys, to);
    }

    // The texts of the message boxes that a click on `button` (or a trigger
    // of `action`) brings up.
    QStringList BoxesOf(QAbstractButton* button) {
        // click() returns after the box it opens is closed. The timer of `boxes` fires in the
        // box's own event loop and presses the first button, as no answer is named. An empty list
        // therefore means that no box came up, which many tests use as the sign of success.
        TMessageBoxes boxes;
        button->click();
        return boxes.Texts;
    }
    QStringList BoxesOf(QAction* action) {
        TMessageBoxes boxes;
        action->trigger();
        return boxes.Texts;
    }

    // A 40 x 30 photograph with a red gum band four pixels wide, and strokes:
    // gum on the band, background near both sides. Opened unscaled.
    TMainForm& StartWithANarrowBand(const std::string& general) {
        // A folder apart from the fixture's: the files have to exist before Start, and Start
        // throws the previous fixture away together with its folder.
        m_files = std::make_unique<test::TTempDir>();
        QImage photo(40, 30, QImage::Format_RGB888);
        photo.fill(QColor(200, 200, 200));
        // The band covers columns 18 to 21 over the full height, so a constriction of a few pixels
        // is enough to remove it.
        for (int y = 0; y < 30; ++y)
            for (int x = 18; x < 22; ++x) photo.setPixelColor(x, y, QColor(220, 30, 40));
        const fs::path photoFile = *m_files / "band.png", strokesFile = *m_files / "band.scribbles.png";
        photo.save(QString::fromStdString(photoFile.string()));
        T2DIntegerArray strokes(40, 30, 0);
        // Labels rows 5 to 24: column 19 lies inside the band and is gum, columns 2 and 37 lie in
        // the grey on either side and are background.
        for (int y = 5; y < 25; ++y) strokes(19, y) = 1, strokes(2, y) = 2, strokes(37, y) = 2;
        SaveScribbleFile(strokesFile, strokes);
        // `general` is appended straight after the section's first line, so it must hold whole key
        // lines, each with its line end. A later section header in it would work too, but keys
        // after that would no longer be general ones.
        TMainForm& window = Start("[General]\nRescaleImage=0\n" + general, {photoFile}, strokesFile);
        // Waits for the strokes as well as the picture. The width alone could already be right
        // while the label map is still empty, and (19, 5) is the topmost gum pixel painted above.
        [[maybe_unused]] const bool loaded =
            QTest::qWaitFor([&] { return window.State().ImageWidth == 40 && window.State().ScribbleMap(19, 5) == 1; }, 20000);
        return window;
    }
    // Kept as a member so that the files outlast the helper or the block that made them and are
    // still there while the window is open.
    std::unique_ptr<test::TTempDir> m_files;  // photographs a test makes

private slots:
    void cleanup() {
        // The window goes first, then the photographs it was opened from. This also runs after a
        // failed test, so a half-finished one leaves no window behind for the next.
        m_fx.reset();
        m_files.reset();
    }

    void startsWithTheDefaultsWithoutASettingsFile() {
        TMainForm& window = Start();
        Ui::TMainForm& f = Controls();
        QCOMPARE(window.windowTitle(), QString("Mixalys"));
        QCOMPARE(f.ColorSpaceCB->currentText(), QString("HSI"));
        QCOMPARE(f.ErodeCB->currentText(), QString("<none>"));
        QCOMPARE(f.ErodeCB->count(), 7);
        QCOMPARE(f.ErodeCB->itemText(6), QString("15 pixels"));
        QCOMPARE(f.ChewCyclesEd->text(), QString("20"));
        QCOMPARE(f.CalibrationCB->count(), 1);
        QCOMPARE(f.CalibrationCB->currentText(), QString("<none>"));
        QVERIFY(window.State().BorderColour == (std::array<std::uint8_t, 3>{0, 0, 0}));
        QVERIFY(f.ActionRescaleImageTog->isChecked());
        QVERIFY(f.ActionThresholdThumb->isChecked());
        QVERIFY(!f.ActionExportFullPath->isChecked());
        QVERIFY(f.GraphTypeGaussRB->isChecked());
        // Before any picture the view says how to get one, and the size label is empty.
        QCOMPARE(f.ImageSizeLbl->text(), QString());
        QVERIFY(f.MainImage->Picture().isNull());
        // Picture() is null at this point, so the widget itself is grabbed. The sample at (5, 5)
        // is in the corner, away from the hint's text, and shows the view's own background.
        const QImage empty = f.MainImage->grab().toImage();
        QCOMPARE(empty.pixelColor(5, 5), QColor(245, 245, 245));
        // The empty graph already has its full size: 246 is the right panel's 258 less the 12
        // pixels that theResultsPanelWidensAndKeepsItsWidth also checks.
        QCOMPARE(f.Image2->pixmap().size(), QSize(246, 214));
        Screenshot(window, "start");
    }

    void startsWithTheSettingsFilesGumsAndKeepsAnUnlistedRadius() {
        // Three values need care on the way in: a colour space in lower case, a radius the box
        // does not list, and a second gum with a name but no points. The last is still offered in
        // the box and written back.
        TMainForm& window = Start("[General]\nColourSpace=ycbcr\nErodeForeground=4\nDefaultCycles=35\n\n"
                                  "[Calibration A]\nName=First gum\nSpace=RGB\nData1=10 0.3 0.02\n\n"
                                  "[Calibration B]\nName=Second gum\n");
        Ui::TMainForm& f = Controls();
        QCOMPARE(f.ColorSpaceCB->currentText(), QString("YCbCr"));
        QCOMPARE(f.ChewCyclesEd->text(), QString("35"));
        QCOMPARE(f.CalibrationCB->count(), 3);
        QCOMPARE(f.CalibrationCB->itemText(2), QString("Second gum"));
        QCOMPARE(f.CalibrationCB->currentIndex(), 1);
        // 4 is no item of the box: "<none>" shows, the radius stays in force
        // and goes back into the file on close.
        QCOMPARE(f.ErodeCB->currentText(), QString("<none>"));
        QCOMPARE(window.State().ErodeForeground, 4);
        // close() runs the close event, which writes the settings, but does not destroy the form:
        // the fixture still owns it. State() and the settings path can be read afterwards, here
        // and in later tests.
        window.close();
        const std::string written = test::ReadFileBytes(m_fx->SettingsFile());
        QVERIFY2(written.find("ErodeForeground=4\n") != std::string::npos, written.c_str());
        // The colour space read is the one the file names: its line stays as the user wrote it.
        QVERIFY2(written.find("ColourSpace=ycbcr\n") != std::string::npos, written.c_str());
        QVERIFY2(written.find("[Calibration B]\nName=Second gum\n") != std::string::npos, written.c_str());
    }

    void closingWithoutAChangeStillWritesTheOptions() {
        // The file holds a gum and no [General] section, so the keys looked for below can only
        // have been added on closing, with their defaults. The gum's lines must come through
        // unaltered.
        TMainForm& window = Start("[Calibration A]\nName=Gum\n");
        window.close();
        const std::string written = test::ReadFileBytes(m_fx->SettingsFile());
        for (const char* key : {"RescaleImage=1", "ErodeForeground=0", "ThresholdThumbnail=1", "ColourSpace=HSI",
                                "DefaultCycles=20", "BorderColour=0"})
            QVERIFY2(written.find(key) != std::string::npos, key);
        QVERIFY(written.find("[Calibration A]\nName=Gum\n") != std::string::npos);
    }

    void exitClosesLikeTheCloseBox() {
        Start();
        Controls().ActionExit->trigger();
        QVERIFY(!m_fx->Window().isVisible());
        // Start() wrote no settings file beside the program, so the options go to the user's
        // configuration folder. The fixture pointed XDG_CONFIG_HOME there before the window was
        // made.
        QVERIFY(fs::exists(m_fx->Config() / "mixalys" / "mixalys.INI"));
    }

    void neverGetsSmallerThanItsMinimumInEitherDimension() {
        TMainForm& window = Start();
        // resize() and size() leave the window frame out, while the minimum of 1006 x 692 counts
        // it; the difference is added before comparing.
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        window.resize(500, 300);
        // Retried, because the correction to the minimum need not have happened when resize()
        // returns.
        QTRY_COMPARE(window.size() + frame, QSize(1006, 692));
        // A width above the minimum is kept while the height alone is raised: the two are limited
        // separately.
        window.resize(1200, 300);
        QTRY_COMPARE(window.size() + frame, QSize(1200, 692));
        int w = 1100, h = 100;
        bool resize = false;
        // Takes the proposed size by reference and corrects it in place. Of 1100 x 100 the width
        // is left alone and the height becomes 692; no window is needed for this check.
        TMainForm::FormCanResize(w, h, resize);
        QVERIFY(resize);
        QCOMPARE(w, 1100);
        QCOMPARE(h, 692);
    }

    void theCyclesBoxTurnsRedForWhatIsNoCount() {
        Start();
        QLineEdit* box = Controls().ChewCyclesEd;
        const QColor normal = QApplication::palette().color(QPalette::Base);
        // The order matters: the last case follows two wrong ones and shows that the red goes away
        // again, not just that it comes.
        const std::pair<const char*, QColor> cases[] = {{"20", normal}, {"-1", QColor(255, 0, 0)},
                                                        {"x", QColor(255, 0, 0)}, {"7", normal}};
        for (const auto& [text, colour] : cases) {
            box->setText(text);
            QCOMPARE(box->palette().color(QPalette::Base), colour);
            // The state keeps the text as typed even when it is no count. Calculate judges it
            // later and quotes it in its refusal, so the text must not be dropped or corrected
            // here.
            QCOMPARE(m_fx->Window().State().ChewCyclesText, std::string(text));
        }
    }

    void menuItemsAreTallAndHighlightedInBlue() {
        Start();
        QMenu* menu = Controls().MenuFile;
        // popup() returns at once, unlike exec(), so the test can go on to measure and grab the
        // open menu.
        menu->popup(m_fx->Window().mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            // An item must be at least 29 pixels high and a separator less, so a style that
            // stretched all rows alike would fail as well.
            const int height = menu->actionGeometry(action).height();
            if (action->isSeparator())
                QVERIFY2(height < 29, qPrintable(QString::number(height)));
            else
                QVERIFY2(height >= 29, qPrintable(action->text() + ": " + QString::number(height)));
        }
        QAction* open = Controls().ActionOpenImage;
        menu->setActiveAction(open);
        const QRect item = menu->actionGeometry(open);
        // Retried, as the highlight appears with a repaint after setActiveAction. Later samples
        // use one fresh grab taken once the fill is known to be there.
        QTRY_VERIFY(menu->grab().toImage().pixelColor(item.center().x(), item.center().y()) == MenuHighlightFill);
        const QImage picture = menu->grab().toImage();
        QCOMPARE(picture.pixelColor(item.left(), item.center().y()), MenuHighlightFrame);
        // The right edge is sampled one pixel further in than right() and on the item's top row,
        // so that the frame is checked at a corner as well as at the left edge.
        QCOMPARE(picture.pixelColor(item.right() - 1, item.top()), MenuHighlightFrame);
        // The text column of an item that is not highlighted is the window colour.
        const QRect exit = menu->actionGeometry(Controls().ActionExit);
        QCOMPARE(picture.pixelColor(exit.right() - 3, exit.top() + 2), menu->palette().color(QPalette::Base));
        Screenshot(*menu, "menu-file");
        menu->hide();

        QMenu* options = Controls().MenuOptions;
        options->popup(m_fx->Window().mapToGlobal(QPoint(120, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(options));
        Screenshot(*options, "menu-options");
        options->hide();
    }

    // The window's results are the command-line tool's, to the byte.
    void calculatesTheExampleAsTheCommandLineToolDoes() {
        TMainForm& window = StartWithTheExample();
        QCOMPARE(window.State().ImageWidth, 1000);
        // The text ends in " - " because the name of a second photograph follows there, and with a
        // single one it is empty.
        QCOMPARE(Controls().ImageSizeLbl->text(), QString("Pixels: 1000 x 750 - gum-photo.jpg - "));
        // 750000 is 1000 x 750, one label per picture pixel. StartWithTheExample waited for the
        // picture alone, so this makes sure that the gum strokes are there too before Calculate.
        QVERIFY(std::count(window.State().ScribbleMap.Data(), window.State().ScribbleMap.Data() + 750000, 1) > 0);
        Controls().CalcBut->click();
        const QString shown = Controls().MemoResults->toPlainText();

        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        QProcess cli;
        // The tool gets the same settings, strokes and photograph as the window, which leaves the
        // two front ends as the sole difference between the outputs.
        cli.start(MIXALYS_CLI_PATH, {"analyse", "--settings", QString::fromStdString((examples / "mixalys.INI").string()),
                                     "--scribbles", QString::fromStdString((examples / "gum-scribbles.png").string()),
                                     QString::fromStdString((examples / "gum-photo.jpg").string())});
        QVERIFY(cli.waitForFinished(60000));
        // The tool ends its last line with a line feed and the results box does not, so one is
        // added before the two are compared.
        QCOMPARE(shown + "\n", QString::fromUtf8(cli.readAllStandardOutput()));
        QVERIFY(!Controls().Image1->Picture().isNull());
        Screenshot(window, "after-calculate");
        Controls().PageControl1->setCurrentWidget(Controls().TabPlot);
        // Gives the plot time to be painted before its picture is taken; nothing is checked
        // afterwards.
        QTest::qWait(300);
        Screenshot(window, "plot");
    }

    void aDragMarksStrokesThatUndoTakesBack() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        // A copy, not a reference: the map itself changes with the drag, and the comparison after
        // Undo needs the old labels.
        const T2DIntegerArray before = window.State().ScribbleMap;
        TImageView* view = Controls().MainImage;
        const QPoint from(100, 100), to(160, 100);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        const float zoom = window.State().ZoomFactor;
        // ZoomFactor is picture pixels per view pixel. At a factor of 2, view column 160 is
        // picture column 320. The picture is shown from its top left corner here, so no scroll
        // position has to be added.
        const int x = static_cast<int>(std::nearbyint(to.x() * zoom)), y = static_cast<int>(std::nearbyint(to.y() * zoom));
        QCOMPARE(window.State().ScribbleMap(x, y), 1);
        // A foreground stroke tints the pixel yellow: blue is at most half.
        const QColor tinted = ShownAt(to);
        QVERIFY2(tinted.red() >= 127 && tinted.green() >= 127 && tinted.blue() <= 128, qPrintable(tinted.name()));
        QVERIFY(Controls().ActionUndo->isEnabled());
        Controls().ActionUndo->trigger();
        QVERIFY(window.State().ScribbleMap == before);
        QVERIFY(Controls().ActionRedo->isEnabled());
    }

    void zoomingSetsTheScrollBarsRanges() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        // At the fit the whole picture is visible and there is nothing to scroll, hence both bars
        // are off at first.
        QVERIFY(!Controls().ScrollHorz->isEnabled());
        QVERIFY(!Controls().ScrollVert->isEnabled());
        while (window.State().ZoomFactor > 1.0f) Controls().ActionZoomIn->trigger();
        // Zooming in lowers the factor, and its steps have to land on 1.0 exactly. At that factor
        // one view pixel is one picture pixel, so the range of each bar below is simply the
        // picture's size less the view's.
        QCOMPARE(window.State().ZoomFactor, 1.0f);
        const QSize view = Controls().MainImage->size();
        QVERIFY(Controls().ScrollHorz->isEnabled());
        QCOMPARE(Controls().ScrollHorz->maximum(), 1000 - view.width());
        QCOMPARE(Controls().ScrollVert->maximum(), 750 - view.height());
        // QScrollBar limits a value to its maximum, so asking for 50 more gives the maximum. The
        // second check shows that the view was told the limited value and not the one asked for.
        Controls().ScrollHorz->setValue(Controls().ScrollHorz->maximum() + 50);
        QCOMPARE(window.View().ScrollHorz.Position, 1000 - view.width());
        Controls().ActionZoomFit->trigger();
        QVERIFY(!Controls().ScrollHorz->isEnabled());
        Screenshot(window, "zoomed");
    }

    void scribblesSavedAndLoadedBackAreTheSame() {
        TMainForm& window = StartWithTheExample();
        const T2DIntegerArray strokes = window.State().ScribbleMap;
        const fs::path saved = m_fx->Work() / "saved.scribbles.png";
        // The result is false on success, so it is negated here, unlike that of LoadScribbleFile
        // below.
        QVERIFY(!SaveScribbles(window.State(), saved));
        Controls().ActionClearAll->trigger();
        // Clearing has to change the map first. Otherwise the equality after loading would hold
        // even if the file had not been read.
        QVERIFY(window.State().ScribbleMap != strokes);
        QVERIFY(window.LoadScribbleFile(saved));
        QVERIFY(window.State().ScribbleMap == strokes);
    }

    void aFileThatCannotBeUsedIsNamedAndChangesNothing() {
        TMainForm& window = StartWithTheExample();
        const T2DIntegerArray strokes = window.State().ScribbleMap;
        const fs::path gif = m_fx->Work() / "photo.gif";
        // Just the six opening characters of a GIF. The refusal expected below is about the type
        // of the file, not about its being damaged or empty.
        test::WriteFileBytes(gif, "GIF89a");
        QString told;
        // Set before the call, because OpenImageFiles does not return until the box is closed. The
        // timer fires in the box's own event loop, reads it and presses its button. A QVERIFY that
        // fails in here leaves the lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            told = box->text();
            QCOMPARE(box->icon(), QMessageBox::Information);
            Screenshot(*box, "file-not-used");
            box->buttons()[0]->click();
        });
        QVERIFY(!window.OpenImageFiles({gif}));
        QVERIFY2(told.contains("photo.gif") && told.contains("not a picture type"), qPrintable(told));
        // A refused file must leave the open picture and its strokes in place; clearing them
        // before the file is checked would fail here.
        QVERIFY(window.State().ScribbleMap == strokes);
        QCOMPARE(window.State().ImageWidth, 1000);
    }

    // One box names each file not used and why: a picture of no bytes, and a
    // third file (two photographs at most go side by side). The first opens.
    void everyFileNotUsedIsNamedWithWhy() {
        TMainForm& window = Start();
        const fs::path photo = fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg";
        const fs::path empty = m_fx->Work() / "empty.png";
        test::WriteFileBytes(empty, "");
        // This file is not created. It lies beyond the two that can be shown, so the reason told
        // is "not opened" and not that it is missing.
        const fs::path third = m_fx->Work() / "third.jpg";
        QString told;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            told = box->text();
            Screenshot(*box, "files-not-used");
            box->buttons()[0]->click();
        });
        // True although two of the three files were refused: one photograph was opened. The box
        // names the two others and must not name the one in use.
        QVERIFY(window.OpenImageFiles({photo, empty, third}));
        QVERIFY2(told.contains(QString::fromStdString("\"" + empty.string() + "\": the file is empty")), qPrintable(told));
        QVERIFY2(told.contains(QString::fromStdString("\"" + third.string() + "\": not opened")), qPrintable(told));
        QVERIFY2(!told.contains("gum-photo.jpg"), qPrintable(told));
        QCOMPARE(Controls().ImageSizeLbl->text(), QString("Pixels: 1000 x 750 - gum-photo.jpg - "));
    }

    void copyPutsTheResultsOnTheClipboardWithCrLf() {
        TMainForm& window = StartWithTheExample();
        Controls().CalcBut->click();
        Controls().CopyAllBut->click();
        const QString copied = QGuiApplication::clipboard()->text();
        // Line feeds become CR LF, and the last line gets one too, although the results box shows
        // none there.
        QCOMPARE(copied, Controls().MemoResults->toPlainText().replace('\n', "\r\n") + "\r\n");
        QVERIFY(copied.startsWith("Image Files\tgum-photo.jpg\t\r\nColour Space\tHSI\r\n"));
        // Copying also selects the whole text on screen. Lengths are compared and not texts,
        // because selectedText() gives the breaks between paragraphs as U+2029 and not as line
        // feeds.
        QCOMPARE(Controls().MemoResults->textCursor().selectedText().size(), Controls().MemoResults->toPlainText().size());
        Q_UNUSED(window);
    }

    // A result row leaves the window only for the picture, strokes and
    // options on screen; after any change, Send sends nothing and says why.
    void aRowIsSentOnlyForThePictureOnScreen() {
        struct TChange {
            const char* Name;
            std::function<void(TMainWindowTest&)> Apply;
            const char* Refusal;
        };
        const fs::path photo = fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg";
        // A null Refusal marks the case in which the row must go out. Opening the very same file
        // again still counts as another picture, since the strokes that led to the results are
        // gone; the other changes are reported as changed inputs.
        const TChange changes[] = {
            {"nothing", [](TMainWindowTest&) {}, nullptr},
            {"another picture opened",
             [&](TMainWindowTest& t) { QVERIFY(t.m_fx->Window().OpenImageFiles({photo})); }, StrRes::ResultsOfOtherPicture},
            {"colour space", [](TMainWindowTest& t) { t.Controls().ColorSpaceCB->setCurrentIndex(csRGB); },
             StrRes::ResultsOfOtherInputs},
            {"cycles", [](TMainWindowTest& t) { t.Controls().ChewCyclesEd->setText("25"); }, StrRes::ResultsOfOtherInputs},
            {"gum", [](TMainWindowTest& t) { t.Controls().CalibrationCB->setCurrentIndex(0); },
             StrRes::ResultsOfOtherInputs},
            {"constriction", [](TMainWindowTest& t) { t.Controls().ErodeCB->setCurrentIndex(5); },
             StrRes::ResultsOfOtherInputs},
            {"a new stroke", [](TMainWindowTest& t) { t.Drag({300, 60}, {320, 60}, Qt::ShiftModifier); },
             StrRes::ResultsOfOtherInputs},
        };
        // Starts afresh for each change. The sheet's record is new and empty, and one change
        // cannot hide the effect of the next.
        for (const TChange& change : changes) {
            StartWithTheExample();
            QCOMPARE(BoxesOf(Controls().CalcBut), QStringList());
            change.Apply(*this);
            const QStringList told = BoxesOf(Controls().SendExcelBut);
            // The row may arrive after the click has returned, so it is waited for. When a refusal
            // is expected the condition holds at once and costs no time.
            QTRY_VERIFY_WITH_TIMEOUT(!m_sheet->Cells.empty() || change.Refusal, 20000);
            if (!change.Refusal) {
                QCOMPARE(told, QStringList());
                QCOMPARE(m_sheet->FirstCells(), QStringList{"gum-photo.jpg"});
                continue;
            }
            // One box with the reason of this very change. The list is compared as a whole, so a
            // second box would fail too.
            QCOMPARE(told, QStringList{QString::fromStdString(Format(StrRes::NothingSentFormat, {change.Refusal}))});
            QVERIFY2(m_sheet->Cells.empty(), change.Name);
            QCOMPARE(m_sheet->Obtained, 0);
        }
    }

    // The field's measures follow every Calculate in a tab of their own,
    // greyed with the results, copied as a table; per side with two photographs.
    void theMeasuresTabFollowsCalculate() {
        TMainForm& window = StartWithTheExample();
        Controls().CalcBut->click();
        Controls().PageControl1->setCurrentWidget(Controls().TabMeasures);
        QTableWidget* table = Controls().MeasuresTable;
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString(StrRes::MeasuresColumnSpecimen));
        QCOMPARE(table->rowCount(), 12);
        // The same number as the lines of values.txt in
        // theSaveCommandsTellWhenThereIsNoPictureAndAddTheExtension: the table and the saved
        // values cover the same specimen pixels.
        QCOMPARE(table->item(0, 1)->text(), QString("204231"));
        // VOH is the square of the HSI hue spread the results show.
        double voh = 0.0;
        // The row is found by its name, so the order of the table is free to change. If no row has
        // it, voh stays 0 and the check after the loop fails. The root of about 0.37297 is the
        // expected 0.61071.
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == QString(StrRes::MeasureVoh)) voh = table->item(r, 1)->text().toDouble();
        QVERIFY2(std::abs(std::sqrt(voh) - 0.61071) < 1e-4, qPrintable(QString::number(voh)));
        Screenshot(window, "measures");
        Controls().CopyMeasuresBut->click();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(QString(StrRes::MeasuresColumnMeasure) + "\t" + StrRes::MeasuresColumnSpecimen + "\r\n"));
        // One heading line and the twelve measures, each ended by CR LF, make 13.
        QCOMPARE(copied.count("\r\n"), 13);

        const QColor normal = table->palette().color(QPalette::Text);
        Controls().ChewCyclesEd->setText("25");
        // The cycles now differ from those the results were calculated with, so the table is
        // greyed. Typing 20 again brings the normal colour back without a Calculate: what counts
        // is whether the inputs are equal, not whether they were touched.
        QCOMPARE(table->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        Controls().ChewCyclesEd->setText("20");
        QCOMPARE(table->palette().color(QPalette::Text), normal);

        const fs::path photo = fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg";
        QVERIFY(window.OpenImageFiles({photo, photo}));
        // Opening the pair dropped the old strokes, so new ones are needed: two gum strokes, one
        // meant for each photograph, and a background stroke along the top that runs across both.
        Drag({100, 80}, {140, 80});
        Drag({400, 80}, {440, 80});
        Drag({5, 5}, {500, 5}, Qt::ShiftModifier);
        QCOMPARE(BoxesOf(Controls().CalcBut), QStringList());
        // The last of the five columns, at index 4, is the mean of the two sides. The table has to
        // gain columns here, as it had two for the single photograph.
        QCOMPARE(table->columnCount(), 5);
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QString(StrRes::MeasuresColumnMeanOfSides));
    }

    // However fast the mouse moves, a drag leaves an unbroken band.
    void aFastDragPaintsAContinuousLine() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        Drag({60, 60}, {460, 320});  // one move between two far points
        const float zoom = window.State().ZoomFactor;
        // Takes 101 points along the drag. The way is 400 by 260 view pixels, so a hundredth of it
        // is 4.0 by 2.6; i = 50 gives (260, 190). Multiplied by the factor, each point must be a
        // gum pixel, whereas painting the two ends alone would leave the middle empty.
        for (int i = 0; i <= 100; ++i) {
            const double vx = 60 + 4.0 * i, vy = 60 + 2.6 * i;
            const int x = static_cast<int>(std::lround(vx * zoom)), y = static_cast<int>(std::lround(vy * zoom));
            QVERIFY2(window.State().ScribbleMap(x, y) == 1, qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }

    // The brush's size: the tool bar's box and the keys [ and ], a disc of
    // that radius, kept in the settings file.
    void theBrushSizeIsChosenUsedAndKept() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        // Keys are sent further down, and they need an active window to act as they do for a user.
        m_fx->Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_fx->Window()));
        auto* size = window.findChild<QSpinBox*>("BrushSizeSB");
        QVERIFY(size);
        QCOMPARE(size->value(), 7);
        // Counts the whole-number offsets within r of the centre, the pixels the brush should
        // paint. For r = 1 these are the centre and its four neighbours, 5 in all; the diagonal
        // ones have 1 + 1 = 2 > 1 and are left out.
        const auto disc = [](int r) {
            int n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) n += dx * dx + dy * dy <= r * r ? 1 : 0;
            return n;
        };
        // A reference, so the counts in the loop see the labels after each drag.
        const T2DIntegerArray& labels = window.State().ScribbleMap;
        for (const int radius : {1, 7, 30, 60}) {
            size->setValue(radius);
            Controls().ActionClearAll->trigger();
            // Pressed and released on one spot, so one disc is painted. The spot is far enough
            // inside the picture for the largest disc not to be cut off at an edge, which would
            // make the count too small.
            Drag({300, 250}, {300, 250});
            QCOMPARE(static_cast<int>(std::count(labels.Data(), labels.Data() + labels.Size(), 1)), disc(radius));
        }
        QTest::keyClick(Controls().MainImage, Qt::Key_BracketLeft);
        QCOMPARE(size->value(), 59);
        QTest::keyClick(Controls().MainImage, Qt::Key_BracketRight);
        // The first of these two goes from 59 back to 60. The second has no effect, because 60 is
        // the largest size.
        QTest::keyClick(Controls().MainImage, Qt::Key_BracketRight);
        QCOMPARE(size->value(), 60);
        size->setValue(12);
        window.close();
        QVERIFY(test::ReadFileBytes(m_fx->Window().State().IniFileName).find("BrushRadius=12\n") != std::string::npos);
        // The old file is read while the arguments are evaluated, before Start removes the folder
        // it lies in. `window` and `size` point to a destroyed form from here on, hence the new
        // look-up below.
        Start(test::ReadFileBytes(m_fx->Window().State().IniFileName));
        QCOMPARE(m_fx->Window().findChild<QSpinBox*>("BrushSizeSB")->value(), 12);
        QCOMPARE(m_fx->Window().State().ScribbleRadius, 12);
    }

    // Ctrl+wheel zooms about the mouse; the plain wheel scrolls.
    void theWheelZoomsAboutTheMouseAndScrolls() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        TImageView* view = Controls().MainImage;
        const auto wheel = [&](QPoint at, QPoint delta, Qt::KeyboardModifiers keys) {
            // The angle delta is given and the pixel delta left empty, as a plain mouse wheel
            // reports it; 120 is one notch.
            QWheelEvent event(QPointF(at), view->mapToGlobal(QPointF(at)), {}, delta, Qt::NoButton, keys,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &event);
        };
        const QPoint at(200, 150);
        // The picture point under the mouse: the view position times the factor, plus how far the
        // view is scrolled.
        const auto pictureAt = [&] {
            return QPointF(at.x() * window.State().ZoomFactor + window.View().ScrollHorz.Position,
                           at.y() * window.State().ZoomFactor + window.View().ScrollVert.Position);
        };
        // Enlarged so that both bars scroll, the point keeps its place.
        while (window.State().ZoomFactor > 1.0f) Controls().ActionZoomIn->trigger();
        QVERIFY(window.View().ScrollHorz.Enabled && window.View().ScrollVert.Enabled);
        // Moved off 0 so that both bars have room to go either way; a bar stopped at its end could
        // not keep the point in place.
        Controls().ScrollHorz->setValue(100);
        Controls().ScrollVert->setValue(80);
        const QPointF before = pictureAt();
        // At factor 1 the point under (200, 150) is (300, 230) with the bars at 100 and 80. At
        // 0.75 the mouse covers 150 by 112.5, so the bars have to go to 150 and 117.5. Positions
        // are whole numbers, which is why the check allows a difference of 1.
        wheel(at, {0, 120}, Qt::ControlModifier);
        QCOMPARE(window.State().ZoomFactor, 0.75f);
        const QPointF after = pictureAt();
        QVERIFY2(std::abs(after.x() - before.x()) <= 1 && std::abs(after.y() - before.y()) <= 1,
                 qPrintable(QString("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
        const int top = window.View().ScrollVert.Position;
        // A turn towards the user scrolls down. The same turn with Shift, below, scrolls to the
        // right instead.
        wheel(at, {0, -120}, Qt::NoModifier);
        QVERIFY(window.View().ScrollVert.Position > top);
        const int left = window.View().ScrollHorz.Position;
        wheel(at, {0, -120}, Qt::ShiftModifier);
        QVERIFY(window.View().ScrollHorz.Position > left);
        // A click in the track moves by the visible page.
        QCOMPARE(Controls().ScrollVert->pageStep(), window.View().ScrollVert.PageSize);
    }

    // Photographs dropped on the window open as the open command opens
    // them; a scribble file of the picture's size loads its strokes.
    void droppedFilesOpenOrLoadStrokes() {
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        TMainForm& window = Start();
        // Sends the two events a drop consists of straight to the window. The entering one has to
        // be accepted, as a real drag would otherwise not lead to a drop. The same mime data
        // serves both and lives until the lambda ends.
        const auto drop = [&](const std::vector<fs::path>& files) {
            QMimeData mime;
            QList<QUrl> urls;
            for (const fs::path& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
            mime.setUrls(urls);
            QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &dropped);
        };
        drop({examples / "gum-photo.jpg", examples / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000 && !window.State().ImageFileName2.empty(); },
                                20000));
        // Two pictures of 1000 x 750 side by side still make 1000 pixels of width, so each is
        // reduced to 500 x 375, and 375 is the height of the pair.
        QCOMPARE(Controls().ImageSizeLbl->text(), QString("Pixels: 1000 x 375 - gum-photo.jpg - gum-photo.jpg"));
        drop({examples / "gum-photo.jpg"});
        // One photograph replaces the pair, and the second name must be cleared with it. This step
        // is also needed for the next: the scribble file fits a picture of 1000 x 750, not the
        // pair's 1000 x 375.
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageFileName2.empty(); }, 20000));
        drop({examples / "gum-scribbles.png"});
        const T2DIntegerArray& labels = window.State().ScribbleMap;
        QVERIFY(QTest::qWaitFor([&] { return std::count(labels.Data(), labels.Data() + labels.Size(), 2) > 0; }, 20000));
        // Strokes loaded by a drop are an undo step like any other, so one Undo leaves no
        // background label.
        Controls().ActionUndo->trigger();
        QCOMPARE(std::count(labels.Data(), labels.Data() + labels.Size(), 2), 0);
    }

    // A large picture opened at full size, shown reduced at the fit, keeps
    // its outline and strokes visible; the brush can grow with it.
    void aLargePictureShowsItsOutlineAndStrokesAtTheFit() {
        m_files = std::make_unique<test::TTempDir>();
        QImage photo(4000, 3000, QImage::Format_RGB888);
        photo.fill(QColor(210, 210, 205));
        QPainter painter(&photo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 60, 120));
        // Centre and radii put the ellipse at columns 900 to 3100 and rows 600 to 2400. The
        // strokes below are placed by this: row 1500 from 1500 to 2500 is inside, rows 200 and
        // 2800 are outside.
        painter.drawEllipse(QPoint(2000, 1500), 1100, 900);
        painter.end();
        const fs::path file = *m_files / "large.png";
        QVERIFY(photo.save(QString::fromStdString(file.string())));
        TMainForm& window = Start("[General]\nRescaleImage=0\nScaleBrush=1\n", {file});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 4000; }, 30000));
        QCOMPARE(window.findChild<QSpinBox*>("BrushSizeSB")->value(), 28);  // 7 per 1000 pixels
        auto* size = window.findChild<QSpinBox*>("BrushSizeSB");
        size->setValue(4);  // thinner than a screen pixel at the fit
        const float zoom = window.State().ZoomFactor;
        // The reverse of the usual conversion: picture pixels divided by the factor give the view
        // position. The factor is copied at this point, so the lambda is right as long as the zoom
        // is not changed.
        const auto view = [zoom](int x, int y) { return QPoint(std::lround(x / zoom), std::lround(y / zoom)); };
        Drag(view(1500, 1500), view(2500, 1500));
        Drag(view(200, 200), view(3800, 200), Qt::ShiftModifier);
        Drag(view(200, 2800), view(3800, 2800), Qt::ShiftModifier);
        QCOMPARE(BoxesOf(Controls().CalcBut), QStringList());
        // The rim crosses the middle row at x = 900 and 3100: border colour (black) there.
        const int row = view(0, 1500).y();
        // Counts black view pixels along the middle row. Several picture pixels share one view
        // pixel here, so a thin outline could be lost if pixels were merely skipped; two are
        // expected, one for each side of the rim.
        int black = 0;
        for (int x = 0; x < Controls().MainImage->width(); ++x)
            black += ShownAt({x, row}) == QColor(0, 0, 0) ? 1 : 0;
        QVERIFY2(black >= 2, qPrintable(QString::number(black)));
        // A background stroke has to stand out in red from the photograph's 210, 210, 205; green
        // below 140 rules out the bare background.
        const QColor stroke = ShownAt(view(2000, 200));
        QVERIFY2(stroke.red() > 200 && stroke.green() < 140, qPrintable(stroke.name()));
        Screenshot(window, "large-picture-at-fit");
    }

    // The results panel is widened with the splitter, its width kept.
    void theResultsPanelWidensAndKeepsItsWidth() {
        TMainForm& window = StartWithTheExample();
        window.resize(1400, 900);
        QTRY_VERIFY(window.width() >= 1300);
        Controls().CalcBut->click();
        QSplitter* splitter = Controls().BodySplitter;
        // The window was made wider, yet the panel keeps its 258 pixels: the extra width goes to
        // the picture.
        QCOMPARE(Controls().PanelRight->width(), 258);
        // QSplitter counts its handles from 0, and that first one is not shown. Handle 1 is the
        // one between the first two panes.
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(200, 0)), handle->mapToGlobal(QPointF(grip - QPoint(200, 0))),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip - QPoint(200, 0));
        const int widened = Controls().PanelRight->width();
        // The handle goes 200 pixels to the left, which would make 258 + 200 = 458. The limit of
        // 440 leaves some room for the handle's own geometry, and the exact width reached is used
        // from here on.
        QVERIFY2(widened >= 440, qPrintable(QString::number(widened)));
        QCOMPARE(Controls().Image2->pixmap().width(), widened - 12);
        // Lets the layout settle, so that the label has taken the height of its redrawn graph
        // before the two are compared.
        QTest::qWait(100);
        QCOMPARE(Controls().Image2->height(), Controls().Image2->pixmap().height());
        Screenshot(window, "results-widened");
        window.close();
        const std::string settings = test::ReadFileBytes(m_fx->Window().State().IniFileName);
        QVERIFY2(settings.find("ResultsPanelWidth=" + std::to_string(widened) + "\n") != std::string::npos,
                 settings.c_str());
        Start(settings);
        // The same window size as before, so that the width is compared under the same conditions.
        // The retry covers the layout that follows the resize.
        m_fx->Window().resize(1400, 900);
        QTRY_COMPARE(Controls().PanelRight->width(), widened);
    }

    // The same results sent a second time (a double click, Calculate and
    // Send twice) are asked about, Cancel the default.
    void sendingTheSameResultsAgainIsAskedAbout() {
        StartWithTheExample();
        Controls().CalcBut->click();
        QCOMPARE(BoxesOf(Controls().SendExcelBut), QStringList());
        const QStringList asked{StrRes::ResultsSentAlready};
        {
            // The block ends the life of this answerer before another is made. Two alive at once
            // would both look for the same box, and the one that came first would press its own
            // button.
            TMessageBoxes boxes(StrRes::ButtonCancel);
            Controls().SendExcelBut->click();
            // Calculating the same inputs again does not make the results new, so this command
            // asks as well: two questions, both cancelled, and the sheet still holds one row.
            Controls().CalcAndSendBut->click();
            QCOMPARE(boxes.Texts, asked + asked);
        }
        QCOMPARE(m_sheet->FirstCells(), QStringList{"gum-photo.jpg"});
        {
            TMessageBoxes boxes(StrRes::ButtonSendAgain);
            Controls().SendExcelBut->click();
            QCOMPARE(boxes.Texts, asked);
        }
        QCOMPARE(m_sheet->FirstCells(), (QStringList{"gum-photo.jpg", "gum-photo.jpg"}));
        // Another specimen's results go without a question.
        QVERIFY(m_fx->Window().OpenImageFiles({fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"}));
        QVERIFY(m_fx->Window().LoadScribbleFile(fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-scribbles.png"));
        QCOMPARE(BoxesOf(Controls().CalcAndSendBut), QStringList());
        // The first row, the one sent again on purpose, and that of the picture opened afresh. The
        // cancelled attempts added none.
        QCOMPARE(m_sheet->FirstCells().size(), 3);
    }

    // Results of another picture stay on screen, greyed, with a line in the
    // status bar, until the next Calculate.
    void resultsOfThePreviousPictureAreShownAsSuch() {
        TMainForm& window = StartWithTheExample();
        Controls().CalcBut->click();
        const QString results = Controls().MemoResults->toPlainText();
        const QColor normal = Controls().MemoResults->palette().color(QPalette::Text);
        auto* status = window.findChild<QLabel*>("ResultsStandingLbl");
        QVERIFY(status);
        QCOMPARE(status->text(), QString());
        QVERIFY(window.OpenImageFiles({fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"}));
        // Opening a picture does not clear the old results. They stay readable, so their colour
        // and the status line have to tell that they belong to something else.
        QCOMPARE(Controls().MemoResults->toPlainText(), results);
        QCOMPARE(Controls().MemoResults->palette().color(QPalette::Text),
                 QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        // Guards the check above it: if the palette had the same colour for normal and disabled
        // text, that check would pass without any greying.
        QVERIFY(normal != Controls().MemoResults->palette().color(QPalette::Text));
        QCOMPARE(status->text(), QString(StrRes::StatusResultsOfPreviousPicture));
        Screenshot(window, "results-of-previous-picture");
        // Copy copies what is shown.
        Controls().CopyAllBut->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(results).replace(QChar(10), "\r\n") + "\r\n");
    }

    // A Calculate that finds no specimen pixel (the constriction took them
    // all) says so, and nothing of it leaves the window.
    void noSpecimenIsToldAndNothingIsSent() {
        // A constriction of 5 pixels is more than the four-pixel band can lose, so no specimen
        // pixel is left, although the strokes themselves are valid.
        TMainForm& window = StartWithANarrowBand("ErodeForeground=5\n");
        const QString why = Sentence(Format(StrRes::NoSpecimenConstrictedFormat, {5}));
        QCOMPARE(BoxesOf(Controls().CalcBut), QStringList{why});
        QCOMPARE(window.findChild<QLabel*>("ResultsStandingLbl")->text(), why);
        Screenshot(window, "no-specimen");
        // The reason is the clause shown by Calculate, set into the sentence about sending. The
        // clause must stay the same in both places.
        const QString notSent = QString::fromStdString(
            Format(StrRes::NothingSentFormat, {Format(StrRes::NoSpecimenConstrictedFormat, {5})}));
        QCOMPARE(BoxesOf(Controls().SendExcelBut), QStringList{notSent});
        // Calculate and Send tells it once.
        QCOMPARE(BoxesOf(Controls().CalcAndSendBut), QStringList{notSent});
        QVERIFY(m_sheet->Cells.empty());
        QCOMPARE(m_sheet->Obtained, 0);
        // A smaller constriction finds the band, and its row goes out.
        Controls().ErodeCB->setCurrentIndex(1);  // 1 pixel
        QCOMPARE(BoxesOf(Controls().CalcAndSendBut), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(m_sheet->FirstCells(), QStringList{"band.png"}, 20000);
    }

    // Calculate refuses, saying what is missing, rather than measuring the
    // whole picture; nothing changes.
    void calculateRefusesWithoutAPictureStrokesOrValidCycles() {
        Start();
        QCOMPARE(BoxesOf(Controls().CalcBut), QStringList{Sentence(StrRes::NoPictureToCalculate)});
        QCOMPARE(BoxesOf(Controls().SendExcelBut),
                 QStringList{QString::fromStdString(Format(StrRes::NothingSentFormat, {StrRes::ResultsNone}))});
        QCOMPARE(m_sheet->Obtained, 0);

        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        // The expected box for a stroke kind that is missing. The three cases that follow are no
        // strokes, gum alone and background alone.
        const auto strokesNeeded = [](const char* missing) {
            return QStringList{Sentence(Format(StrRes::StrokesNeededFormat, {missing}))};
        };
        QCOMPARE(BoxesOf(Controls().CalcBut), strokesNeeded(StrRes::StrokesMissingAll));
        Drag({200, 200}, {220, 200});
        QCOMPARE(BoxesOf(Controls().CalcBut), strokesNeeded(StrRes::StrokesMissingBackground));
        Controls().ActionClearAll->trigger();
        Drag({20, 20}, {40, 20}, Qt::ShiftModifier);
        // Goes through the menu's action this time, which must refuse just as the button does.
        QCOMPARE(BoxesOf(Controls().ActionCalculate), strokesNeeded(StrRes::StrokesMissingGum));
        // 750000 zeros out of 1000 x 750 pixels: no mask was made. A refusal has to come before
        // the segmentation starts, not after it.
        QCOMPARE(std::count(window.State().ForegroundMask.Data(), window.State().ForegroundMask.Data() + 750000, 0),
                 750000);
        QVERIFY(window.State().MemoResults.empty());

        // Adds gum to the background stroke already there. With both kinds present, the cycles are
        // what is left to refuse.
        Drag({200, 200}, {220, 200});
        // A word, nothing, a number in exponent form, one too large for a 32-bit integer (at most
        // 2147483647) and a negative one. The empty text has a message of its own, since there is
        // nothing to quote.
        for (const char* cycles : {"abc", "", "1e3", "99999999999", "-3"}) {
            Controls().ChewCyclesEd->setText(cycles);
            const QStringList refusal{Sentence(*cycles ? Format(StrRes::ChewingCyclesInvalidFormat, {cycles})
                                                       : std::string(StrRes::ChewingCyclesMissing))};
            QCOMPARE(BoxesOf(Controls().CalcBut), refusal);
            // Calculate and Send tells the same single refusal; it does not add a second box
            // saying that nothing was sent.
            QCOMPARE(BoxesOf(Controls().CalcAndSendBut), refusal);
        }
        // No refusal may leave a trace of inputs here, or results would later be taken as
        // belonging to them.
        QVERIFY(!window.State().CalculatedFrom);
        QCOMPARE(m_sheet->Obtained, 0);
        Controls().ChewCyclesEd->setText("20");
        QCOMPARE(BoxesOf(Controls().CalcBut), QStringList());
        QVERIFY(!window.State().MemoResults.empty());
    }

    void copyWithNoResultsLeavesTheClipboardAlone() {
        Start();
        // A text that could not come from the window, so that both clearing the clipboard and
        // writing an empty result to it would be noticed.
        QGuiApplication::clipboard()->setText("the user's own text");
        Controls().CopyAllBut->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("the user's own text"));
    }

    // The picture has the keyboard focus at start and after a press on it,
    // so that Undo's key undoes a stroke, not an edit of the cycles box.
    void undosKeyUndoesTheStrokeAfterTheCyclesBoxWasEdited() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        // Focus and shortcuts work in an active window, so this is settled before the focus is
        // looked at.
        m_fx->Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_fx->Window()));
        QCOMPARE(QApplication::focusWidget(), Controls().MainImage);
        QLineEdit* cycles = Controls().ChewCyclesEd;
        cycles->setFocus();
        // Typed after the "20" already there, which gives "205". The box now has an edit of its
        // own that Ctrl+Z could undo, and that is the trap this test sets.
        QTest::keyClick(cycles, Qt::Key_5);
        QCOMPARE(cycles->text(), QString("205"));
        const T2DIntegerArray before = window.State().ScribbleMap;
        Drag({100, 100}, {160, 100});
        QVERIFY(window.State().ScribbleMap != before);
        // Sent to whichever widget has the focus, as a real key would be. If the press on the
        // picture had not taken the focus from the cycles box, the box would lose its 5 and the
        // stroke would stay.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(window.State().ScribbleMap == before);
        QCOMPARE(cycles->text(), QString("205"));
    }

    // Loading scribbles is one step of Undo: the strokes painted before it
    // come back.
    void loadingScribblesCanBeUndone() {
        TMainForm& window = StartWithTheExample();
        const T2DIntegerArray loaded = window.State().ScribbleMap;
        // Makes the map differ from the file, so that loading the file again is a real change and
        // Undo has something to bring back.
        Drag({100, 100}, {160, 100});
        const T2DIntegerArray painted = window.State().ScribbleMap;
        QVERIFY(window.LoadScribbleFile(fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-scribbles.png"));
        // Equal to the file's strokes alone: loading replaces the labels and does not add to those
        // painted.
        QVERIFY(window.State().ScribbleMap == loaded);
        Controls().ActionUndo->trigger();
        // A single Undo leads back to the painted strokes, without an empty map in between.
        QVERIFY(window.State().ScribbleMap == painted);
    }

    // "Propose Strokes" replaces the strokes in one undo step; a picture with
    // nothing to find changes nothing and says why; the option proposes on
    // opening and is kept in the settings file.
    void proposedStrokesAreOneUndoStepAndTheOptionIsKept() {
        const fs::path photo = fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg";
        TMainForm& window = StartWithTheExample();
        const T2DIntegerArray loaded = window.State().ScribbleMap;
        QCOMPARE(Controls().ActionProposeStrokes->shortcut(), QKeySequence(Qt::Key_F6));
        QVERIFY(Controls().MenuCalculate->actions().contains(Controls().ActionProposeStrokes));
        QVERIFY(Controls().ToolBar1->actions().contains(Controls().ActionProposeStrokes));
        QCOMPARE(Controls().ToolBar1->widgetForAction(Controls().ActionProposeStrokes)->accessibleName(),
                 QString::fromUtf8(StrRes::ActionProposeStrokesCaption));
        // Kept to see that a proposal counts as a change of the strokes, as a painted one does.
        // Results calculated before it must not pass as current.
        const auto serial = window.State().ScribbleSerial;
        QVERIFY(window.ActionProposeStrokesExecute());
        QVERIFY(window.State().ScribbleSerial != serial);
        const TStrokeKinds kinds = StrokeKindsOf(window.State().ScribbleMap);
        QVERIFY(kinds.Both());
        QCOMPARE(Controls().StatusBar1->currentMessage(), QString::fromUtf8(StrRes::StatusStrokesProposed));
        Screenshot(window, "proposed-strokes");
        const T2DIntegerArray proposed = window.State().ScribbleMap;
        Controls().ActionUndo->trigger();
        QVERIFY(window.State().ScribbleMap == loaded);
        Controls().ActionRedo->trigger();
        QVERIFY(window.State().ScribbleMap == proposed);
        Controls().CalcBut->click();
        // The proposed strokes must be good enough to calculate from, not just be present in both
        // kinds.
        QVERIFY(window.State().ResultNumbers[2].size() > 0);

        // A blank picture: nothing stands out, nothing changes.
        m_files = std::make_unique<test::TTempDir>();
        QImage blank(300, 200, QImage::Format_RGB888);
        blank.fill(QColor(180, 180, 180));
        const fs::path blankFile = *m_files / "blank.png";
        blank.save(QString::fromStdString(blankFile.string()));
        QVERIFY(window.OpenImageFiles({blankFile}));
        // Painted so that the map is not empty when the proposal fails. Otherwise "nothing
        // changed" could not be told from "everything cleared".
        Drag({50, 50}, {80, 50});
        const T2DIntegerArray painted = window.State().ScribbleMap;
        m_fx->Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_fx->Window()));
        // By the key this time, not by a call, so that the shortcut itself is tried; it needs the
        // active window made sure of above.
        QTest::keyClick(Controls().MainImage, Qt::Key_F6);
        QVERIFY(window.State().ScribbleMap == painted);
        QVERIFY2(Controls().StatusBar1->currentMessage().startsWith("No strokes were proposed"),
                 qPrintable(Controls().StatusBar1->currentMessage()));

        // The option: off by default, proposes on opening, kept on close.
        QVERIFY(!Controls().ActionProposeOnOpening->isChecked());
        Controls().ActionProposeOnOpening->trigger();
        QVERIFY(window.State().ProposeStrokesOnOpening);
        QVERIFY(window.OpenImageFiles({photo}));
        QVERIFY(StrokeKindsOf(window.State().ScribbleMap).Both());
        // The proposal made on opening is an undo step too: without it no gum label is left.
        Controls().ActionUndo->trigger();
        QVERIFY(!StrokeKindsOf(window.State().ScribbleMap).Gum);
        window.close();
        QVERIFY(test::ReadFileBytes(m_fx->Window().State().IniFileName).find("ProposeStrokes=1\n") != std::string::npos);
        // The settings written by the first window are given to a second, which opens the
        // photograph from its start options. The strokes must then appear without a command.
        Start(test::ReadFileBytes(m_fx->Window().State().IniFileName), {photo});
        QVERIFY(QTest::qWaitFor([&] { return StrokeKindsOf(m_fx->Window().State().ScribbleMap).Both(); }, 20000));
        QVERIFY(Controls().ActionProposeOnOpening->isChecked());
    }

    // The option: off at first, kept in the settings file; a photograph
    // stored turned says so once when opened as stored, and opens upright
    // (its sides swapped) with the option on.
    void turnPhotographsUprightTogglesTheSettingAndTheStatusBarSaysWhy() {
        TMainForm& window = Start();
        // Three times as wide as high, so the comparison of width and height below tells a turned
        // picture from an unturned one.
        QImage stored(60, 20, QImage::Format_RGB888);
        stored.fill(QColor(120, 90, 60));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(stored.save(&buffer, "JPEG"));
        // Exif: a big-endian directory of one entry, Orientation 6 (turned a quarter).
        const std::string exif("\xFF\xE1\x00\x22" "Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 36);
        const fs::path photo = m_fx->Work() / "sideways.jpg";
        // The first two bytes are the JPEG start marker. The Exif segment is put right behind it,
        // ahead of everything the encoder wrote, where readers look for it.
        test::WriteFileBytes(photo, bytes.left(2).toStdString() + exif + bytes.mid(2).toStdString());

        QVERIFY(!Controls().ActionTurnUpright->isChecked());
        QVERIFY(Controls().MenuOptions->actions().contains(Controls().ActionTurnUpright));
        QVERIFY(window.OpenImageFiles({photo}));
        QVERIFY(window.State().ImageWidth > window.State().ImageHeight);
        QCOMPARE(Controls().StatusBar1->currentMessage(),
                 QString::fromStdString(Format(StrRes::StoredTurnedFormat, {"sideways.jpg"})));
        test::Screenshot(window, "stored-turned");

        // Removes the first message, so that the empty status bar checked below means that no new
        // one came.
        Controls().StatusBar1->clearMessage();
        Controls().ActionTurnUpright->trigger();
        QVERIFY(window.State().TurnUpright);
        // Opened again, because the option acts when a picture is opened; the width is now the
        // smaller side, and there is nothing left to tell.
        QVERIFY(window.OpenImageFiles({photo}));
        QVERIFY(window.State().ImageWidth < window.State().ImageHeight);
        QVERIFY(Controls().StatusBar1->currentMessage().isEmpty());
        window.close();
        QVERIFY(test::ReadFileBytes(m_fx->Window().State().IniFileName).find("TurnUpright=1\n") != std::string::npos);
    }

    // The tool's notes on a gum that gives no z score show under the graph.
    void aGumWithoutAZScoreSaysWhyUnderTheGraph() {
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        std::string settings = test::ReadFileBytes(examples / "mixalys.INI");
        // "DefaultCycles=20" is 16 characters long. The text has to be in the example file:
        // replace() throws if find() gives npos.
        settings.replace(settings.find("DefaultCycles=20"), 16, "DefaultCycles=90");
        TMainForm& window = Start(settings, {examples / "gum-photo.jpg"}, examples / "gum-scribbles.png");
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        // isHidden() asks whether the label itself was hidden. isVisible() would also be false
        // when just a parent, such as a tab page, is not shown.
        QVERIFY(Controls().GraphNotesLbl->isHidden());
        Controls().CalcBut->click();
        const TGumCalibrationData& gum = window.State().CalibrationGums[0];
        // The expected reason is worked out by CalibrationProblem for the same gum and the same 90
        // cycles, so the label must pass on that very reason.
        QCOMPARE(Controls().GraphNotesLbl->text(),
                 Sentence(Format(StrRes::NoZScoreFormat, {CalibrationProblem(gum, 90)})));
        QVERIFY(!Controls().GraphNotesLbl->isHidden());
        Screenshot(window, "no-z-score");
        Controls().ChewCyclesEd->setText("20");
        // Changing the cycles takes the note away at once, without a Calculate: it was about 90
        // cycles and no longer fits the box.
        QVERIFY(Controls().GraphNotesLbl->isHidden());
    }

    // The save commands: the message before any picture, and a name typed
    // without an extension gets its own. The scribbles' dialog proposes a
    // name beside the photograph.
    void theSaveCommandsTellWhenThereIsNoPictureAndAddTheExtension() {
        Start();
        for (QAction* save : {Controls().ActionSaveRGB, Controls().ActionSavePNG}) {
            QString told;
            // A new timer for each of the two commands, set before the trigger, because the
            // trigger does not return until the box is closed.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                told = box->text();
                box->buttons()[0]->click();
            });
            save->trigger();
            QCOMPARE(told, QString("Cannot write the data to file: no image is loaded."));
        }
        TMainForm& window = StartWithTheExample();
        // Before Calculate there is nothing of this picture to save.
        const QString notSaved = QString::fromStdString(Format(StrRes::NothingSavedFormat, {StrRes::ResultsNone}));
        // A picture with strokes is open now, so the reason is another one than before: there are
        // no results yet.
        QCOMPARE(BoxesOf(Controls().ActionSaveRGB), QStringList{notSaved});
        QCOMPARE(BoxesOf(Controls().ActionSavePNG), QStringList{notSaved});
        Controls().CalcBut->click();
        // A name typed with another picture's extension gets a PNG's.
        const std::tuple<QAction*, const char*, const char*> cases[] = {
            {Controls().ActionSaveRGB, "values", "values.txt"},
            {Controls().ActionSavePNG, "masked.jpg", "masked.png"},
            {Controls().ActionSaveScribbles, "strokes", "strokes.png"}};
        QString proposed;
        for (const auto& [save, name, expected] : cases) {
            const QString typed = QString::fromStdString((m_fx->Work() / name).string());
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                // Read before the test's own name is put in, so it is the name the dialog
                // proposed. Each round overwrites it, and the comparison after the loop is
                // therefore about the last command, the scribbles.
                proposed = dialog->selectedFiles().value(0);
                dialog->selectFile(typed);
                // accept() is protected in QFileDialog and is called by name through the
                // meta-object. It closes the dialog as its save button would.
                QMetaObject::invokeMethod(dialog, "accept");
            });
            save->trigger();
            QVERIFY2(fs::exists(m_fx->Work() / expected), expected);
        }
        QCOMPARE(proposed, QString::fromStdString(
                               (fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.scribbles.png").string()));
        const std::string values = test::ReadFileBytes(m_fx->Work() / "values.txt");
        // One line for each specimen pixel, the 204231 that the measures tab also shows.
        QCOMPARE(std::count(values.begin(), values.end(), '\n'), 204231);
        const QImage masked(QString::fromStdString((m_fx->Work() / "masked.png").string()));
        QCOMPARE(masked.size(), QSize(1000, 750));
        // The extension was replaced, not added to a second copy: nothing may be left under the
        // name as typed.
        QVERIFY(!fs::exists(m_fx->Work() / "masked.jpg"));
        // After another picture is opened, its mask is not the results'.
        QVERIFY(window.OpenImageFiles({fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"}));
        QCOMPARE(BoxesOf(Controls().ActionSavePNG),
                 QStringList{QString::fromStdString(Format(StrRes::NothingSavedFormat, {StrRes::ResultsOfOtherPicture}))});
    }

    // Keyboard users and screen readers reach and recognise every control.
    void everyControlIsReachedWithTabAndNamed() {
        Start();
        Ui::TMainForm& f = Controls();
        const QList<QWidget*> controls = {f.ColorSpaceCB, f.CalibrationCB, f.ErodeCB, f.ChewCyclesEd, f.CalcBut,
                                          f.CalcAndSendBut, f.GraphTypeFullRB, f.GraphTypeGaussRB, f.MemoResults,
                                          f.CopyAllBut, f.SendExcelBut, f.ScrollHorz, f.ScrollVert, f.PointSizeTB,
                                          f.PointSmoothCB, f.AxesOptionCB};
        QSet<QWidget*> chain;
        // The focus chain is a ring, so the walk ends when it comes back to the window itself.
        for (QWidget* w = m_fx->Window().nextInFocusChain(); w && w != &m_fx->Window(); w = w->nextInFocusChain()) chain.insert(w);
        for (QWidget* control : controls) {
            // The list names its controls one by one because a control that lost its Tab focus
            // would simply be passed over by the loop further down.
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
            QVERIFY2(chain.contains(control), qPrintable(control->objectName()));
            const QString name = control->accessibleName();
            // A button may go by its caption, which screen readers announce; the other kinds of
            // control need an accessible name.
            auto* button = qobject_cast<QAbstractButton*>(control);
            QVERIFY2(!name.isEmpty() || (button && !button->text().isEmpty()), qPrintable(control->objectName()));
        }
        QCOMPARE(f.ColorSpaceCB->accessibleName(), QString("Colour Space"));
        QCOMPARE(f.ChewCyclesEd->accessibleName(), QString("Specimen Chewing Cycles"));
        // Every stop of the Tab chain, whatever its kind, is named.
        for (QWidget* w : chain) {
            // Leaves out widgets that Tab does not stop at and those that are not inside this
            // window, as isAncestorOf() does not reach into separate windows.
            if (!(w->focusPolicy() & Qt::TabFocus) || !m_fx->Window().isAncestorOf(w)) continue;
            auto* button = qobject_cast<QAbstractButton*>(w);
            QVERIFY2(!w->accessibleName().isEmpty() || (button && !button->text().isEmpty()),
                     qPrintable(w->objectName() + " " + w->metaObject()->className()));
        }
        QCOMPARE(f.PointSizeTB->minimum(), 1);
        QCOMPARE(f.PointSizeTB->maximum(), 50);
    }

    void aboutShowsTheNoticeWithOneCloseButton() {
        Start();
        // The check runs inside the box's own event loop; without a box it
        // never runs, and the guard takes the timer away with it.
        bool shown = false;
        QObject guard;
        QTimer::singleShot(0, &guard, [&shown] {
            shown = true;
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString("Mixalys"));
            auto* messageBox = qobject_cast<QMessageBox*>(box);
            QVERIFY(messageBox);
            // Exactly one button, so the first is the one that closes the box, and the click below
            // lets trigger() return.
            QCOMPARE(messageBox->buttons().size(), 1);
            QCOMPARE(messageBox->buttons()[0]->text(), QString("Close"));
            QVERIFY(messageBox->icon() == QMessageBox::NoIcon);
            Screenshot(*box, "about");
            messageBox->buttons()[0]->click();
        });
        Controls().ActionAbout->trigger();
        QVERIFY2(shown, "the About box did not come");
    }
};

}  // namespace mixalys

// Supplies main() with a QApplication and runs the slots of the class. The .moc include after it
// is needed because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(mixalys::TMainWindowTest)
#include "MainWindowTest.moc"
