// The window's settings file as a user meets it: where it is found, what is
// said when it cannot be read or written, and the options it keeps.
#include "ui_MainForm.h"

#include "support/TestSupport.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <random>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

// Saves a picture of a widget when MIXALYS_SCREENSHOTS names a folder.
void Screenshot(QWidget& widget, const QString& name) {
    const QByteArray folder = qgetenv("MIXALYS_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromUtf8(folder));
    widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// Every message box shown while it lives, each closed with its button as the
// user would.
class TMessageBoxes : public QObject {
public:
    explicit TMessageBoxes(QString screenshot = {}) : m_screenshot(std::move(screenshot)) {
        connect(&m_timer, &QTimer::timeout, this, &TMessageBoxes::CloseShown);
        m_timer.start(20);
    }
    QStringList Texts;
    QList<QMessageBox::Icon> Icons;

private:
    void CloseShown() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("seen").toBool() || !box->isVisible()) return;
        box->setProperty("seen", true);
        Texts << box->text();
        Icons << box->icon();
        if (!m_screenshot.isEmpty()) Screenshot(*box, m_screenshot);
        box->buttons().at(0)->click();
    }

    QTimer m_timer;
    QString m_screenshot;
};

}  // namespace

class TSettingsWindowTest : public QObject {
    Q_OBJECT

private:
    // bin/ holds the program, work/ is the folder it is started from,
    // config/ the user's configuration folder.
    std::unique_ptr<test::TTempDir> m_dir;
    std::unique_ptr<TMainForm> m_window;

    fs::path Bin() const { return m_dir->Path() / "bin"; }
    fs::path Work() const { return m_dir->Path() / "work"; }
    fs::path Own() const { return m_dir->Path() / "config" / "mixalys" / "mixalys.INI"; }

    TMainForm& Start() {
        m_window.reset();
        m_window = std::make_unique<TMainForm>(TStartOptions{Bin() / "mixalys", {}, {}, {}, {}});
        m_window->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_window.get());
        return *m_window;
    }
    void Close() {
        m_window->close();
        m_window.reset();
    }
    Ui::TMainForm& Controls() { return m_window->Controls(); }

private slots:
    void init() {
        m_dir = std::make_unique<test::TTempDir>();
        fs::create_directories(Bin());
        fs::create_directories(Work());
        QDir::setCurrent(QString::fromStdString(Work().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_dir->Path() / "config").string()));
    }

    void cleanup() {
        if (m_window) Close();
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    // An installed program with the settings an earlier version kept in the
    // folder it was started from: they are read, and from the first close on
    // they are the user's own, found from any folder.
    void settingsInTheCurrentFolderMoveToTheUsersOwn() {
        const std::string old = "[General]\nDefaultCycles=35\n\n[Calibration 1]\nName=Lab gum\nData1=10 0.3 0.02\n";
        test::WriteFileBytes(Work() / "mixalys.INI", old);
        Start();
        QCOMPARE(Controls().ChewCyclesEd->text(), QString("35"));
        QCOMPARE(Controls().CalibrationCB->currentText(), QString("Lab gum"));
        Close();
        QCOMPARE(test::ReadFileBytes(Work() / "mixalys.INI"), old);
        QVERIFY(fs::exists(Own()));

        fs::remove(Work() / "mixalys.INI");
        Start();
        QCOMPARE(Controls().ChewCyclesEd->text(), QString("35"));
        QCOMPARE(Controls().CalibrationCB->currentText(), QString("Lab gum"));
    }

    void showFullPathIsSavedAndRestoredLikeTheOtherMarks() {
        Start();
        QVERIFY(!Controls().ActionExportFullPath->isChecked());
        Controls().ActionExportFullPath->trigger();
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
        QCOMPARE(test::FilesIn(Bin()), std::vector<std::string>{"mixalys.INI"});
        QVERIFY(!fs::exists(Own()));
    }

    void aFailedSaveNamesTheFileAndWhy() {
        // A plain file where the user's configuration folder should be.
        test::WriteFileBytes(m_dir->Path() / "config", "not a folder");
        Start();
        TMessageBoxes boxes("settings-not-saved");
        Close();
        QCOMPARE(boxes.Texts.size(), 1);
        const QStringList lines = boxes.Texts[0].split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("Could not save configuration settings."));
        QVERIFY2(lines[1].startsWith("\"" + QString::fromStdString(Own().string()) + "\": ") &&
                     lines[1].size() > int(Own().string().size()) + 4,
                 qPrintable(lines[1]));
        QCOMPARE(boxes.Icons[0], QMessageBox::Critical);
    }
};

}  // namespace mixalys

QTEST_MAIN(mixalys::TSettingsWindowTest)
#include "SettingsWindowTest.moc"
