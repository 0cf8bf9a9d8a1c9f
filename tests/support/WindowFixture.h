#pragma once
// What every test of the window needs: a folder laid out as an installed
// program's, the window started there as the program entry starts it,
// message boxes answered as a user would, and pictures of what was shown.

#include "support/TestSupport.h"
#include "window/MainForm.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace Ui {
class TMainForm;
}

namespace mixalys::test {

// Saves a picture of a widget as NAME.png when MIXALYS_SCREENSHOTS names a
// folder.
void Screenshot(QWidget& widget, const QString& name);

// Answers every message box shown while it lives, once each, with the button
// whose text is `answer` (the first button when none has it), keeping the
// texts and icons it saw; with `screenshot`, a picture of each box first.
class TMessageBoxes : public QObject {
public:
    explicit TMessageBoxes(QString answer = {}, QString screenshot = {});
    QStringList Texts;
    QList<QMessageBox::Icon> Icons;

private:
    void AnswerShown();
    QTimer m_timer;
    QString m_answer, m_screenshot;
};

// One test's folder: bin/ holds the program (and a settings file beside it,
// the portable copy), work/ is the folder it is started from, config/ the
// user's configuration folder (XDG_CONFIG_HOME). The window is closed and
// the folder removed when the fixture goes.
class TWindowFixture {
public:
    TWindowFixture();
    ~TWindowFixture();
    TWindowFixture(const TWindowFixture&) = delete;
    TWindowFixture& operator=(const TWindowFixture&) = delete;

    std::filesystem::path Bin() const { return m_dir.Path() / "bin"; }
    std::filesystem::path Work() const { return m_dir.Path() / "work"; }
    std::filesystem::path Config() const { return m_dir.Path() / "config"; }
    // The settings file beside the program.
    std::filesystem::path SettingsFile() const { return Bin() / "mixalys.INI"; }

    // A window started as the program would be from work/ (the program in
    // bin/), shown and exposed; one started before is closed first.
    TMainForm& Start(TStartOptions options = {});
    // Closes the window as the user would (its close event runs).
    void Close();
    TMainForm& Window() { return *m_window; }
    Ui::TMainForm& Controls() { return m_window->Controls(); }
    bool Started() const { return m_window != nullptr; }

private:
    TTempDir m_dir;
    std::unique_ptr<TMainForm> m_window;
};

}  // namespace mixalys::test
