/*
 * Gives the window tests their surroundings: folders of their own, a window started in them,
 * message boxes answered by a polling timer, and pictures saved on request. The fixture's
 * constructor sets the process's current directory and XDG_CONFIG_HOME before Start creates a
 * window. Close answers the window's question with the discard button, so that a modal box cannot
 * hold up the test.
 */
#include "support/WindowFixture.h"

#include "common/StrRes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QtTest>

namespace mixalys::test {

void Screenshot(QWidget& widget, const QString& name) {
    const QByteArray folder = qgetenv("MIXALYS_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromUtf8(folder));
    widget.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

TMessageBoxes::TMessageBoxes(QString answer, QString screenshot)
    : m_answer(std::move(answer)), m_screenshot(std::move(screenshot)) {
    connect(&m_timer, &QTimer::timeout, this, &TMessageBoxes::AnswerShown);
    m_timer.start(20);
}

void TMessageBoxes::AnswerShown() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The 20 ms timer also fires inside a box's own event loop and can meet the same box twice;
    // the property keeps it from being recorded again.
    if (!box || box->property("seen").toBool() || !box->isVisible()) return;
    box->setProperty("seen", true);
    Texts << box->text();
    Icons << box->icon();
    if (!m_screenshot.isEmpty()) Screenshot(*box, m_screenshot);
    QAbstractButton* chosen = box->buttons().value(0);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == m_answer) chosen = button;
    if (chosen) chosen->click();
}

TWindowFixture::TWindowFixture() {
    std::filesystem::create_directories(Bin());
    std::filesystem::create_directories(Work());
    QDir::setCurrent(QString::fromStdString(Work().string()));
    // The user's own settings file of this test alone.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Config().string()));
}

TWindowFixture::~TWindowFixture() {
    if (m_window) Close();
    // Leaves the test's folder, the current directory until now, before m_dir is destroyed after
    // this body.
    QDir::setCurrent(QDir::tempPath());
}

TMainForm& TWindowFixture::Start(TStartOptions options) {
    if (m_window) Close();
    if (options.Executable.empty()) options.Executable = Bin() / "mixalys";
    m_window = std::make_unique<TMainForm>(std::move(options));
    m_window->show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_window.get());
    return *m_window;
}

void TWindowFixture::Close() {
    // Work kept only in memory is let go: the test has looked at it already.
    const TMessageBoxes discard(QString::fromUtf8(StrRes::ButtonDiscard));
    m_window->close();
    m_window.reset();
}

}  // namespace mixalys::test
