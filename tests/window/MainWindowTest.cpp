// The main window as a user meets it, driven under Xvfb.
#include "ui_MainForm.h"

#include "support/TestSupport.h"
#include "window/MainForm.h"
#include "window/OrvaneMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

// Saves a picture of a widget when MIXALYS_SCREENSHOTS names a folder.
void Screenshot(QWidget& widget, const char* name) {
    const QByteArray folder = qgetenv("MIXALYS_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromUtf8(folder));
    widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

}  // namespace

class TMainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TTempDir> m_dir;
    std::unique_ptr<TMainForm> m_window;

    // A window started as the program would be from a folder that holds
    // `settings` as the settings file beside the program (none when empty).
    TMainForm& Start(const std::string& settings = {}, std::vector<fs::path> images = {}, fs::path scribbles = {}) {
        m_window.reset();
        m_dir = std::make_unique<test::TTempDir>();
        QDir::setCurrent(QString::fromStdString(m_dir->Path().string()));
        if (!settings.empty()) test::WriteFileBytes(m_dir->Path() / "mixalys.INI", settings);
        m_window = std::make_unique<TMainForm>(TStartOptions{m_dir->Path() / "mixalys", std::move(images), scribbles});
        m_window->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_window.get());
        return *m_window;
    }
    Ui::TMainForm& Controls() { return m_window->Controls(); }

    // The example specimen opened from the command line, its strokes loaded.
    TMainForm& StartWithTheExample() {
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        TMainForm& window = Start(test::ReadFileBytes(examples / "mixalys.INI"), {examples / "gum-photo.jpg"},
                                  examples / "gum-scribbles.png");
        [[maybe_unused]] const bool loaded = QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000);
        return window;
    }

    // The colour of the view's pixel at a position of the view.
    QColor ShownAt(QPoint at) { return Controls().MainImage->Picture().pixelColor(at); }

private slots:
    void cleanup() {
        if (m_window) m_window->close();
        m_window.reset();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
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
        QCOMPARE(f.ImageSizeLbl->text(), QString("Pixels: 0 x 0 -  - "));
        QCOMPARE(f.Image2->pixmap().size(), QSize(246, 214));
        Screenshot(window, "start");
    }

    void startsWithTheSettingsFilesGumsAndKeepsAnUnlistedRadius() {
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
        window.close();
        const std::string written = test::ReadFileBytes(m_dir->Path() / "mixalys.INI");
        QVERIFY2(written.find("ErodeForeground=4\n") != std::string::npos, written.c_str());
        QVERIFY2(written.find("ColourSpace=YCbCr\n") != std::string::npos, written.c_str());
        QVERIFY2(written.find("[Calibration B]\nName=Second gum\n") != std::string::npos, written.c_str());
    }

    void closingWithoutAChangeStillWritesTheOptions() {
        TMainForm& window = Start("[Calibration A]\nName=Gum\n");
        window.close();
        const std::string written = test::ReadFileBytes(m_dir->Path() / "mixalys.INI");
        for (const char* key : {"RescaleImage=1", "ErodeForeground=0", "ThresholdThumbnail=1", "ColourSpace=HSI",
                                "DefaultCycles=20", "BorderColour=0"})
            QVERIFY2(written.find(key) != std::string::npos, key);
        QVERIFY(written.find("[Calibration A]\nName=Gum\n") != std::string::npos);
    }

    void exitClosesLikeTheCloseBox() {
        Start();
        Controls().ActionExit->trigger();
        QVERIFY(!m_window->isVisible());
        QVERIFY(fs::exists(m_dir->Path() / "mixalys.INI"));
    }

    void neverGetsSmallerThanItsMinimumInEitherDimension() {
        TMainForm& window = Start();
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        window.resize(500, 300);
        QTRY_COMPARE(window.size() + frame, QSize(1006, 692));
        window.resize(1200, 300);
        QTRY_COMPARE(window.size() + frame, QSize(1200, 692));
        int w = 1100, h = 100;
        bool resize = false;
        TMainForm::FormCanResize(w, h, resize);
        QVERIFY(resize);
        QCOMPARE(w, 1100);
        QCOMPARE(h, 692);
    }

    void theCyclesBoxTurnsRedForWhatIsNoCount() {
        Start();
        QLineEdit* box = Controls().ChewCyclesEd;
        const QColor normal = QApplication::palette().color(QPalette::Base);
        const std::pair<const char*, QColor> cases[] = {{"20", normal}, {"-1", QColor(255, 0, 0)},
                                                        {"x", QColor(255, 0, 0)}, {"7", normal}};
        for (const auto& [text, colour] : cases) {
            box->setText(text);
            QCOMPARE(box->palette().color(QPalette::Base), colour);
            QCOMPARE(m_window->State().ChewCyclesText, std::string(text));
        }
    }

    void menuItemsAreTallAndHighlightedInBlue() {
        Start();
        QMenu* menu = Controls().MenuFile;
        menu->popup(m_window->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QList<QAction*> actions = menu->actions();
        for (QAction* action : actions) {
            const int height = menu->actionGeometry(action).height();
            if (action->isSeparator())
                QVERIFY2(height < 29, qPrintable(QString::number(height)));
            else
                QVERIFY2(height >= 29, qPrintable(action->text() + ": " + QString::number(height)));
        }
        QAction* open = Controls().ActionOpenImage;
        menu->setActiveAction(open);
        const QRect item = menu->actionGeometry(open);
        QTRY_VERIFY(menu->grab().toImage().pixelColor(item.center().x(), item.center().y()) == MenuHighlightFill);
        const QImage picture = menu->grab().toImage();
        QCOMPARE(picture.pixelColor(item.left(), item.center().y()), MenuHighlightFrame);
        QCOMPARE(picture.pixelColor(item.right() - 1, item.top()), MenuHighlightFrame);
        // The text column of an item that is not highlighted is the window colour.
        const QRect exit = menu->actionGeometry(Controls().ActionExit);
        QCOMPARE(picture.pixelColor(exit.right() - 3, exit.top() + 2), menu->palette().color(QPalette::Base));
        Screenshot(*menu, "menu-file");
        menu->hide();

        QMenu* options = Controls().MenuOptions;
        options->popup(m_window->mapToGlobal(QPoint(120, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(options));
        Screenshot(*options, "menu-options");
        options->hide();
    }

    // The window's results are the command-line tool's, to the byte.
    void calculatesTheExampleAsTheCommandLineToolDoes() {
        TMainForm& window = StartWithTheExample();
        QCOMPARE(window.State().ImageWidth, 1000);
        QCOMPARE(Controls().ImageSizeLbl->text(), QString("Pixels: 1000 x 750 - gum-photo.jpg - "));
        QVERIFY(std::count(window.State().ScribbleMap.Data(), window.State().ScribbleMap.Data() + 750000, 1) > 0);
        Controls().CalcBut->click();
        const QString shown = Controls().MemoResults->toPlainText();

        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        QProcess cli;
        cli.start(MIXALYS_CLI_PATH, {"analyse", "--settings", QString::fromStdString((examples / "mixalys.INI").string()),
                                     "--scribbles", QString::fromStdString((examples / "gum-scribbles.png").string()),
                                     QString::fromStdString((examples / "gum-photo.jpg").string())});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(shown + "\n", QString::fromUtf8(cli.readAllStandardOutput()));
        QVERIFY(!Controls().Image1->Picture().isNull());
        Screenshot(window, "after-calculate");
        Controls().PageControl1->setCurrentWidget(Controls().TabPlot);
        QTest::qWait(300);
        Screenshot(window, "plot");
    }

    void aDragMarksStrokesThatUndoTakesBack() {
        TMainForm& window = Start({}, {fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg"});
        QVERIFY(QTest::qWaitFor([&] { return window.State().ImageWidth == 1000; }, 20000));
        const T2DIntegerArray before = window.State().ScribbleMap;
        TImageView* view = Controls().MainImage;
        const QPoint from(100, 100), to(160, 100);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        const float zoom = window.State().ZoomFactor;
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
        QVERIFY(!Controls().ScrollHorz->isEnabled());
        QVERIFY(!Controls().ScrollVert->isEnabled());
        while (window.State().ZoomFactor > 1.0f) Controls().ActionZoomIn->trigger();
        QCOMPARE(window.State().ZoomFactor, 1.0f);
        const QSize view = Controls().MainImage->size();
        QVERIFY(Controls().ScrollHorz->isEnabled());
        QCOMPARE(Controls().ScrollHorz->maximum(), 1000 - view.width());
        QCOMPARE(Controls().ScrollVert->maximum(), 750 - view.height());
        Controls().ScrollHorz->setValue(Controls().ScrollHorz->maximum() + 50);
        QCOMPARE(window.View().ScrollHorz.Position, 1000 - view.width());
        Controls().ActionZoomFit->trigger();
        QVERIFY(!Controls().ScrollHorz->isEnabled());
        Screenshot(window, "zoomed");
    }

    void scribblesSavedAndLoadedBackAreTheSame() {
        TMainForm& window = StartWithTheExample();
        const T2DIntegerArray strokes = window.State().ScribbleMap;
        const fs::path saved = m_dir->Path() / "saved.scribbles.png";
        QVERIFY(!SaveScribbles(window.State(), saved));
        Controls().ActionClearAll->trigger();
        QVERIFY(window.State().ScribbleMap != strokes);
        QVERIFY(window.LoadScribbleFile(saved));
        QVERIFY(window.State().ScribbleMap == strokes);
    }

    void aFileThatCannotBeUsedIsNamedAndChangesNothing() {
        TMainForm& window = StartWithTheExample();
        const T2DIntegerArray strokes = window.State().ScribbleMap;
        const fs::path gif = m_dir->Path() / "photo.gif";
        test::WriteFileBytes(gif, "GIF89a");
        QString told;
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
        QVERIFY(window.State().ScribbleMap == strokes);
        QCOMPARE(window.State().ImageWidth, 1000);
    }

    // One box names each file not used and why: a picture of no bytes, and a
    // third file (two photographs at most go side by side). The first opens.
    void everyFileNotUsedIsNamedWithWhy() {
        TMainForm& window = Start();
        const fs::path photo = fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.jpg";
        const fs::path empty = m_dir->Path() / "empty.png";
        test::WriteFileBytes(empty, "");
        const fs::path third = m_dir->Path() / "third.jpg";
        QString told;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            told = box->text();
            Screenshot(*box, "files-not-used");
            box->buttons()[0]->click();
        });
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
        QCOMPARE(copied, Controls().MemoResults->toPlainText().replace('\n', "\r\n") + "\r\n");
        QVERIFY(copied.startsWith("Image Files\tgum-photo.jpg\t\r\nColour Space\tHSI\r\n"));
        QCOMPARE(Controls().MemoResults->textCursor().selectedText().size(), Controls().MemoResults->toPlainText().size());
        Q_UNUSED(window);
    }

    // The save commands: the message before any picture, and a name typed
    // without an extension gets its own. The scribbles' dialog proposes a
    // name beside the photograph.
    void theSaveCommandsTellWhenThereIsNoPictureAndAddTheExtension() {
        Start();
        for (QAction* save : {Controls().ActionSaveRGB, Controls().ActionSavePNG}) {
            QString told;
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
        Controls().CalcBut->click();
        const std::pair<QAction*, const char*> cases[] = {{Controls().ActionSaveRGB, "values.txt"},
                                                          {Controls().ActionSavePNG, "masked.png"},
                                                          {Controls().ActionSaveScribbles, "strokes.png"}};
        QString proposed;
        for (const auto& [save, expected] : cases) {
            const QString typed = QString::fromStdString((m_dir->Path() / fs::path(expected).stem()).string());
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                proposed = dialog->selectedFiles().value(0);
                dialog->selectFile(typed);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            save->trigger();
            QVERIFY2(fs::exists(m_dir->Path() / expected), expected);
        }
        QCOMPARE(proposed, QString::fromStdString(
                               (fs::path(MIXALYS_SOURCE_DIR) / "examples" / "gum-photo.scribbles.png").string()));
        const std::string values = test::ReadFileBytes(m_dir->Path() / "values.txt");
        QCOMPARE(std::count(values.begin(), values.end(), '\n'), 204231);
        const QImage masked(QString::fromStdString((m_dir->Path() / "masked.png").string()));
        QCOMPARE(masked.size(), QSize(1000, 750));
        Q_UNUSED(window);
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
        for (QWidget* w = m_window->nextInFocusChain(); w && w != m_window.get(); w = w->nextInFocusChain()) chain.insert(w);
        for (QWidget* control : controls) {
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
            QVERIFY2(chain.contains(control), qPrintable(control->objectName()));
            const QString name = control->accessibleName();
            auto* button = qobject_cast<QAbstractButton*>(control);
            QVERIFY2(!name.isEmpty() || (button && !button->text().isEmpty()), qPrintable(control->objectName()));
        }
        QCOMPARE(f.ColorSpaceCB->accessibleName(), QString("Colour Space"));
        QCOMPARE(f.ChewCyclesEd->accessibleName(), QString("Specimen Chewing Cycles"));
    }

    void aboutShowsTheNoticeWithOneCloseButton() {
        Start();
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString("Mixalys"));
            auto* messageBox = qobject_cast<QMessageBox*>(box);
            QVERIFY(messageBox);
            QCOMPARE(messageBox->buttons().size(), 1);
            QCOMPARE(messageBox->buttons()[0]->text(), QString("Close"));
            QVERIFY(messageBox->icon() == QMessageBox::NoIcon);
            Screenshot(*box, "about");
            messageBox->buttons()[0]->click();
        });
        Controls().ActionAbout->trigger();
    }
};

}  // namespace mixalys

QTEST_MAIN(mixalys::TMainWindowTest)
#include "MainWindowTest.moc"
