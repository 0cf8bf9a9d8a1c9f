// The window's settings file as a user meets it: where it is found, what is
// said when it cannot be read or written, and the options it keeps.
#include "ui_MainForm.h"

#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

using test::Screenshot;
using test::TMessageBoxes;

}  // namespace

// Starts and closes the main window against settings files laid out in a fixture's folders, then
// compares the bytes on disk, the controls and the message boxes with what is expected. A test
// writes a file, calls Start, looks at the controls, calls Close and reads the file back; the
// settings are written during the close, so the disk is checked only after it. A TMessageBoxes is
// made just before the step whose messages count, and its texts are read afterwards.
class TSettingsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TWindowFixture> m_fx;

    fs::path Bin() const { return m_fx->Bin(); }
    fs::path Work() const { return m_fx->Work(); }
    fs::path Own() const { return m_fx->Config() / "mixalys" / "mixalys.INI"; }

    TMainForm& Start() { return m_fx->Start(); }
    void Close() { m_fx->Close(); }
    Ui::TMainForm& Controls() { return m_fx->Controls(); }

private slots:
    // Qt Test runs init before each test function and cleanup after it, also when a failed check
    // has returned early, so no window or fixture passes from one test to the next.
    void init() { m_fx = std::make_unique<test::TWindowFixture>(); }
    void cleanup() { m_fx.reset(); }

    // An installed program with the settings an earlier version kept in the
    // folder it was started from: they are read, and from the first close on
    // they are the user's own, found from any folder.
    void settingsInTheCurrentFolderMoveToTheUsersOwn() {
        // 35 differs from the 20 that the window falls back on, so seeing 35 proves that this file
        // was read.
        const std::string old = "[General]\nDefaultCycles=35\n\n[Calibration 1]\nName=Lab gum\nData1=10 0.3 0.02\n";
        test::WriteFileBytes(Work() / "mixalys.INI", old);
        Start();
        QCOMPARE(Controls().ChewCyclesEd->text(), QString("35"));
        QCOMPARE(Controls().CalibrationCB->currentText(), QString("Lab gum"));
        Close();
        QCOMPARE(test::ReadFileBytes(Work() / "mixalys.INI"), old);
        QVERIFY(fs::exists(Own()));

        // With the old file gone, the second start can get 35 and Lab gum only from what the first
        // close wrote.
        fs::remove(Work() / "mixalys.INI");
        Start();
        QCOMPARE(Controls().ChewCyclesEd->text(), QString("35"));
        QCOMPARE(Controls().CalibrationCB->currentText(), QString("Lab gum"));
    }

    void showFullPathIsSavedAndRestoredLikeTheOtherMarks() {
        Start();
        QVERIFY(!Controls().ActionExportFullPath->isChecked());
        Controls().ActionExportFullPath->trigger();
        // This mark must come back off and the export mark on, so a restore that sets or clears
        // all marks alike fails; ActionRescaleImageTog, left alone, must still be checked.
        Controls().ActionThresholdThumb->trigger();
        Close();
        const std::string written = test::ReadFileBytes(Own());
        QVERIFY2(written.find("ExportFullPath=1\n") != std::string::npos, written.c_str());

        TMainForm& window = Start();
        QVERIFY(Controls().ActionExportFullPath->isChecked());
        QVERIFY(window.State().ExportFullPath);
        QVERIFY(!Controls().ActionThresholdThumb->isChecked());
        QVERIFY(Controls().ActionRescaleImageTog->isChecked());
    }

    void anUnreadableFileIsNamedOnceAndKept() {
        // The fixed seed gives the same 2000 bytes in every run.
        std::mt19937 random(5);
        std::string bytes(2000, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        test::WriteFileBytes(Bin() / "mixalys.INI", bytes);

        TMessageBoxes boxes("settings-unreadable");
        Start();
        QCOMPARE(boxes.Texts.size(), 1);
        const QString told = boxes.Texts[0];
        QVERIFY2(told.startsWith("The settings file \"" + QString::fromStdString((Bin() / "mixalys.INI").string()) +
                                 "\" cannot be read: it is not a text file"),
                 qPrintable(told));
        QVERIFY2(told.contains("default settings are used") && told.contains("nothing will be written over it"),
                 qPrintable(told));
        QCOMPARE(boxes.Icons[0], QMessageBox::Critical);
        QCOMPARE(Controls().ColorSpaceCB->currentText(), QString("HSI"));
        QCOMPARE(Controls().ChewCyclesEd->text(), QString("20"));

        Close();
        QCOMPARE(boxes.Texts.size(), 1);
        QVERIFY(test::ReadFileBytes(Bin() / "mixalys.INI") == bytes);
        // The close may leave nothing else in the folder, such as a lock or temporary file, and
        // may not save to the user's own file instead.
        QCOMPARE(test::FilesIn(Bin()), std::vector<std::string>{"mixalys.INI"});
        QVERIFY(!fs::exists(Own()));
    }

    // Values the window cannot use: one message at start names each key and
    // value, and the close leaves them as they are.
    void valuesThatCannotBeUsedAreToldOnceAndKept() {
        const std::string original = "[General]\nDefaultCycles=33 ; comment\nColourSpace=\"RGB\"\n";
        test::WriteFileBytes(Bin() / "mixalys.INI", original);
        TMessageBoxes boxes("settings-values-not-used");
        Start();
        QCOMPARE(boxes.Texts.size(), 1);
        const QStringList lines = boxes.Texts[0].split('\n');
        // One line names the file and one follows for each refused value, ColourSpace first
        // although the file has it second. The values are quoted as written, with quotation marks
        // and trailing comment.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].contains(QString::fromStdString((Bin() / "mixalys.INI").string())), qPrintable(lines[0]));
        QCOMPARE(lines[1],
                 QString("[General] ColourSpace=\"RGB\" is not RGB, Normalised RGB, HSI or YCbCr; HSI is used instead"));
        QCOMPARE(lines[2], QString("[General] DefaultCycles=33 ; comment is not a whole number; 20 is used instead"));
        QCOMPARE(Controls().ChewCyclesEd->text(), QString("20"));
        QCOMPARE(Controls().ColorSpaceCB->currentText(), QString("HSI"));
        Close();
        QCOMPARE(boxes.Texts.size(), 1);
        const std::string written = test::ReadFileBytes(Bin() / "mixalys.INI");
        // rfind from position 0 can match only at the start, so the close may add text after the
        // original but not alter it, even though the window now holds 20 and HSI.
        QVERIFY2(written.rfind(original, 0) == 0, written.c_str());
    }

    // Another program saving into the settings file holds its lock: the close
    // says so and writes nothing.
    void aCloseThatCannotHaveTheLockSaysSoAndWritesNothing() {
        const std::string original = "[General]\nRescaleImage=1\n\n[Calibration 1]\nName=Lab gum\nData1=10 0.3 0.02\n";
        test::WriteFileBytes(Bin() / "mixalys.INI", original);
        Start();
        Controls().ActionExportFullPath->trigger();
        // The lock is on a separate file beside the settings. flock belongs to this one opening of
        // it, so it also shuts out another opening in the same process, and it must stay open
        // until Close has returned.
        const int other = ::open((Bin() / "mixalys.INI.lock").c_str(), O_RDWR | O_CREAT, 0600);
        QCOMPARE(::flock(other, LOCK_EX), 0);
        TMessageBoxes boxes("settings-locked");
        Close();
        ::close(other);
        QCOMPARE(boxes.Texts.size(), 1);
        QVERIFY2(boxes.Texts[0].startsWith("Could not save configuration settings.\n") &&
                     boxes.Texts[0].contains("another program is saving into it"),
                 qPrintable(boxes.Texts[0]));
        QVERIFY(test::ReadFileBytes(Bin() / "mixalys.INI") == original);
    }

    // Own() lies two levels below Config(), so with a plain file at Config() its folder cannot be
    // created and the save must fail.
    void aFailedSaveNamesTheFileAndWhy() {
        // A plain file where the user's configuration folder should be.
        test::WriteFileBytes(m_fx->Config(), "not a folder");
        Start();
        TMessageBoxes boxes("settings-not-saved");
        Close();
        QCOMPARE(boxes.Texts.size(), 1);
        const QStringList lines = boxes.Texts[0].split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("Could not save configuration settings."));
        // Two quotation marks, a colon and a space make the 4: a path of 30 characters gives a
        // prefix of 34, and the line must be longer, so some reason follows.
        QVERIFY2(lines[1].startsWith("\"" + QString::fromStdString(Own().string()) + "\": ") &&
                     lines[1].size() > int(Own().string().size()) + 4,
                 qPrintable(lines[1]));
        QCOMPARE(boxes.Icons[0], QMessageBox::Critical);
    }
};

}  // namespace mixalys

// Supplies a main that creates the QApplication widgets need and runs the private slots as tests.
QTEST_MAIN(mixalys::TSettingsWindowTest)
#include "SettingsWindowTest.moc"
