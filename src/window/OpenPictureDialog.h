#pragma once
// The dialog of "Open Images...": several files may be chosen, the picture
// under the cursor is previewed beside the list, and the filter choices are
// the program's own.

#include <QFileDialog>
#include <QStringList>

#include <filesystem>
#include <functional>

class QLabel;

namespace mixalys {

// Filter texts of the form "description|patterns|description|patterns",
// with patterns separated by ";", as name filters for a file dialog: each
// description as it stands, matching its patterns in either letter case.
QStringList DialogNameFilters(const QString& filters);

// A save dialog that offers `proposed` (if any), asks before replacing a
// file, and gives a name typed without an extension `suffix`, so that the
// question covers the name actually written. `fixName`, when given, turns
// the name chosen into the one written, before that question. Empty when
// cancelled.
std::filesystem::path AskSaveFileName(
    QWidget* parent, const QString& title, const char* filters, const char* suffix,
    const std::filesystem::path& proposed = {},
    const std::function<std::filesystem::path(const std::filesystem::path&)>& fixName = {});

class TOpenPictureDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenPictureDialog(QWidget* parent = nullptr);

private:
    void ShowPreview(const QString& file);

    QLabel* m_preview;
    QLabel* m_previewSize;
};

}  // namespace mixalys
