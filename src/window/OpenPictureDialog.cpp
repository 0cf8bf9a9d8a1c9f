/*
 * Adapts Qt's file dialog for opening pictures with a preview and for saving under a name that a
 * callback may correct. Both uses choose the widget-based dialog over the platform's and take
 * their filters from DialogNameFilters. For saving, AskSaveFileName runs a TSaveDialog, whose
 * accept rewrites the chosen name before the base class handles it, and returns the resulting
 * path. For opening, TOpenPictureDialog adds a pane to the dialog's grid, and ShowPreview refills
 * it when the current file changes.
 */
#include "window/OpenPictureDialog.h"

#include "common/StrRes.h"
#include "image/ImageLoading.h"
#include "window/Pictures.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include <new>

namespace mixalys {

namespace {

// 64 MiB, or 67,108,864 bytes. A file of exactly this size is still previewed, and only the TIFF
// branch of ShowPreview applies the limit.
constexpr qint64 MaxPreviewFileBytes = 64 << 20;

// A save dialog whose chosen name may be corrected before the dialog asks
// whether to replace the file of that name.
class TSaveDialog : public QFileDialog {
public:
    TSaveDialog(QWidget* parent, const QString& title,
                std::function<std::filesystem::path(const std::filesystem::path&)> fixName)
        : QFileDialog(parent, title), m_fixName(std::move(fixName)) {}

    // If the user declines to replace a file, the dialog stays open and the next accept passes the
    // corrected name through m_fixName again. The callback must therefore leave its own results
    // unchanged.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (m_fixName && !chosen.isEmpty()) {
            const QString fixed = QString::fromStdString(m_fixName(chosen.front().toStdString()).string());
            // Must come before the base accept, which reads the selection again and asks about the
            // name it finds there.
            if (fixed != chosen.front()) selectFile(fixed);
        }
        QFileDialog::accept();
    }

private:
    std::function<std::filesystem::path(const std::filesystem::path&)> m_fixName;
};

}  // namespace

QStringList DialogNameFilters(const QString& filters) {
    const QStringList parts = filters.split('|');
    QStringList result;
    // Takes description and patterns in pairs; a last description without patterns is dropped.
    // "Images|*.png;*.jpg" gives "Images (*.png *.PNG *.jpg *.JPG)", while "*.*" has no letters to
    // change and is listed once.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            patterns << pattern;
            if (pattern.toUpper() != pattern) patterns << pattern.toUpper();
        }
        // The dialog hides the part in the last parentheses and matches by it.
        result << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return result;
}

std::filesystem::path AskSaveFileName(
    QWidget* parent, const QString& title, const char* filters, const char* suffix, const std::filesystem::path& proposed,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& fixName) {
    TSaveDialog dialog(parent, title, fixName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog goes through the virtual accept when the user confirms, which the name
    // correction relies on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(DialogNameFilters(QString::fromUtf8(filters)));
    dialog.setDefaultSuffix(QString::fromUtf8(suffix));
    dialog.setSizeGripEnabled(true);
    if (!proposed.empty()) {
        // The folder is set first, since the bare file name selected next does not carry one.
        dialog.setDirectory(QString::fromStdString(proposed.parent_path().string()));
        dialog.selectFile(QString::fromStdString(proposed.filename().string()));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent) : QFileDialog(parent) {
    // The platform's dialog has no room for a preview.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    // Keeps the dialog from renaming, deleting or creating anything while the user browses.
    setOption(QFileDialog::ReadOnly);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(QString::fromUtf8(StrRes::OpenDialogTitle));
    // Joined into one filter text, so each constant must hold complete description and patterns
    // pairs; an odd part would shift the pairs after it.
    setNameFilters(DialogNameFilters(QString::fromUtf8(StrRes::OpenFilterAll) + "|" +
                                     QString::fromUtf8(StrRes::OpenFilterTypes) + "|" +
                                     QString::fromUtf8(StrRes::OpenFilterAnyFile)));
    selectNameFilter(nameFilters().value(0));
    setSizeGripEnabled(true);

    auto* pane = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(6, 0, 0, 0);
    m_preview = new QLabel(pane);
    m_preview->setFixedSize(220, 180);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_preview->setAccessibleName(QString::fromUtf8(StrRes::AccessiblePreview));
    m_previewSize = new QLabel(pane);
    m_previewSize->setAlignment(Qt::AlignHCenter);
    paneLayout->addWidget(m_preview);
    paneLayout->addWidget(m_previewSize);
    paneLayout->addStretch();
    // A column index equal to columnCount() opens a new column on the right. The pane starts below
    // the first row and spans the rest: in a grid of 3 columns and 4 rows it takes column 3, rows
    // 1 to 3.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    connect(this, &QFileDialog::currentChanged, this, &TOpenPictureDialog::ShowPreview);
}

void TOpenPictureDialog::ShowPreview(const QString& file) {
    // Cleared before anything can return, so a folder, an unreadable file or a failed decode does
    // not leave the previous picture showing.
    m_preview->clear();
    m_previewSize->clear();
    if (!QFileInfo(file).isFile()) return;
    // Leaves two pixels a side for the frame: 216 x 176 within the 220 x 180 label.
    const QSize box = m_preview->size() - QSize(4, 4);
    QImage picture;
    QSize size;
    if (ImageKindOfFileName(file.toStdString()) == TImageFileKind::Tiff) {
        // Read by the program's own reader, as opening will; a preview is
        // not worth decoding a huge file for.
        if (QFileInfo(file).size() > MaxPreviewFileBytes) return;
        try {
            const TDecodedImage decoded = MainOpenImage(file.toStdString());
            if (!decoded.Picture) return;
            picture = ToQImage(*decoded.Picture);
            // Taken before scaling, because the caption gives the picture's real size. A 4000 x
            // 2000 picture is shown at 216 x 108 but captioned "4000 x 2000".
            size = picture.size();
            picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } catch (const std::bad_alloc&) {
            return;  // no preview is worth failing for
        }
    } else {
        QImageReader reader(file);
        size = reader.size();
        if (!size.isValid()) return;
        // Only as many pixels as the preview shows are decoded where the format allows.
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
        picture = reader.read();
    }
    if (picture.isNull()) return;
    m_preview->setPixmap(QPixmap::fromImage(picture));
    m_previewSize->setText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

}  // namespace mixalys
