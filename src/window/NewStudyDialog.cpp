/*
 * Turns a list of photograph file names into an editable table of study rows and writes that table
 * as a CSV study in the same folder. The constructor builds the controls and ends with a first
 * Redraft; later changes of the pattern or the pairing box run Redraft again, which drafts rows
 * from the stored names and hands them to ShowRows. From then on the table holds the rows: Rows
 * reads them back from its cells, corrections included, and accept checks the file name, asks
 * before replacing a file and writes what Rows returns.
 */
#include "window/NewStudyDialog.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "window/QtText.h"
#include "window/WindowUserInterface.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mixalys {

namespace {

// Columns are matched by position alone, so this order must agree with the header labels in the
// constructor and with the cells arrays in ShowRows and Rows. kDraftColumns comes last and so
// equals the number of columns, 6.
enum TDraftColumn { kIdCol, kSideCol, kImageCol, kImage2Col, kScribblesCol, kCyclesCol, kDraftColumns };

}  // namespace

TNewStudyDialog::TNewStudyDialog(std::filesystem::path folder, std::vector<std::string> photographs, QWidget* parent)
    : QDialog(parent), m_folder(std::move(folder)), m_photographs(std::move(photographs)) {
    setObjectName(QStringLiteral("NewStudyDialog"));
    setWindowTitle(Text(StrRes::NewStudyTitle));
    auto* layout = new QVBoxLayout(this);
    // Kept as a member because Redraft hides and shows the problem label's row through the form.
    auto* form = m_form = new QFormLayout;
    auto* folderLbl = new QLabel(Text(Utf8FromPath(m_folder)), this);
    folderLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(Text(StrRes::NewStudyFolderLabel), folderLbl);
    m_pattern = new QLineEdit(Text(kDefaultNamePattern), this);
    m_pattern->setObjectName(QStringLiteral("NamePatternEd"));
    m_pattern->setToolTip(Text(StrRes::NewStudyPatternHint));
    m_pattern->setAccessibleName(Text(StrRes::NewStudyPatternLabel).remove(':'));
    form->addRow(Text(StrRes::NewStudyPatternLabel), m_pattern);
    m_patternProblem = new QLabel(this);
    m_patternProblem->setWordWrap(true);
    QPalette red = m_patternProblem->palette();
    red.setColor(QPalette::WindowText, QColor(160, 0, 0));
    m_patternProblem->setPalette(red);
    form->addRow(QString(), m_patternProblem);
    m_pairSides = new QCheckBox(Text(StrRes::NewStudyPairSides), this);
    m_pairSides->setObjectName(QStringLiteral("PairSidesCB"));
    m_pairSides->setChecked(true);
    form->addRow(QString(), m_pairSides);
    layout->addLayout(form);

    m_table = new QTableWidget(0, kDraftColumns, this);
    m_table->setObjectName(QStringLiteral("DraftTable"));
    m_table->setAccessibleName(Text(StrRes::NewStudyRowsName));
    m_table->setHorizontalHeaderLabels({"id", "side", "image", "image2", "scribbles", "cycles"});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);
    m_summary = new QLabel(this);
    layout->addWidget(m_summary);

    auto* nameForm = new QFormLayout;
    m_fileName = new QLineEdit(QStringLiteral("study.csv"), this);
    m_fileName->setObjectName(QStringLiteral("StudyFileNameEd"));
    m_fileName->setAccessibleName(Text(StrRes::NewStudyFileLabel).remove(':'));
    nameForm->addRow(Text(StrRes::NewStudyFileLabel), m_fileName);
    layout->addLayout(nameForm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(StrRes::NewStudyCreate));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TNewStudyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only now that the widgets Redraft touches exist. The initial pattern and check
    // mark were set before this and triggered nothing, hence the explicit Redraft at the end.
    connect(m_pattern, &QLineEdit::textChanged, this, &TNewStudyDialog::Redraft);
    connect(m_pairSides, &QCheckBox::toggled, this, &TNewStudyDialog::Redraft);
    resize(760, 480);
    Redraft();
}

// Drafts from m_photographs, not from the table, so a successful run replaces corrections typed
// into the cells. A pattern can fail in the check up front or by an exception while drafting;
// either way the previous rows stay and the reason appears under the pattern.
void TNewStudyDialog::Redraft() {
    const std::string pattern = m_pattern->text().toStdString();
    const std::string problem = NamePatternProblem(pattern);
    m_patternProblem->setText(Text(problem.empty() ? std::string() : AsSentence(problem)));
    // The whole row, or its spacing would stay.
    m_form->setRowVisible(m_patternProblem, !problem.empty());
    if (!problem.empty()) return;  // the rows read with the last good pattern stay
    try {
        // The rows are drafted in full before ShowRows is entered, so an ENamePatternError thrown
        // by the drafting leaves the table untouched.
        ShowRows(DraftStudyRows(m_photographs, pattern, m_pairSides->isChecked()));
    } catch (const ENamePatternError& e) {
        m_patternProblem->setText(Text(AsSentence(e.what())));
        m_form->setRowVisible(m_patternProblem, true);
    }
}

void TNewStudyDialog::ShowRows(const std::vector<TStudyDraftRow>& rows) {
    // Surplus rows go here. Rows that remain get new items from setItem below, which deletes the
    // old ones, so no colour or tool tip of an earlier draft survives.
    m_table->setRowCount(static_cast<int>(rows.size()));
    // Counted by file name: a row of two sides holds two.
    std::size_t unread = 0, partial = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TStudyDraftRow& row = rows[r];
        const std::size_t names = row.Image2.empty() ? 1 : 2;
        const char* mark = nullptr;
        QColor colour;
        // Tested before Partial, so a row with neither flag in its favour counts once, as unread.
        // A row read completely leaves mark null and its cells plain.
        if (!row.Recognised) {
            mark = StrRes::NewStudyNameNotRead;
            colour = QColor(255, 215, 180);
            unread += names;
        } else if (row.Partial) {
            mark = StrRes::NewStudyNameReadInPart;
            colour = QColor(255, 248, 200);
            partial += names;
        }
        const std::string* cells[kDraftColumns] = {&row.Id, &row.Side, &row.Image, &row.Image2, &row.Scribbles,
                                                   &row.Cycles};
        for (int c = 0; c < kDraftColumns; ++c) {
            auto* item = new QTableWidgetItem(Text(*cells[c]));
            // The reason is also given as text, to the tool tip and to screen readers, so that it
            // does not depend on seeing the colour.
            if (mark) {
                item->setBackground(colour);
                item->setToolTip(Text(mark));
                item->setData(Qt::AccessibleDescriptionRole, Text(mark));
            }
            m_table->setItem(static_cast<int>(r), c, item);
        }
    }
    m_table->resizeColumnsToContents();
    // Photographs and rows differ once sides are paired: 10 photographs in 5 rows, one of them an
    // unread pair, give 10, 5, 2 and 0. The figures describe the draft and are not recomputed when
    // a cell is edited.
    m_summary->setText(Text(Format(StrRes::NewStudySummaryFormat,
                                   {std::to_string(m_photographs.size()), std::to_string(rows.size()),
                                    std::to_string(unread), std::to_string(partial)})));
}

// A cell without an item leaves its field at the default, and spaces around a text are dropped.
std::vector<TStudyDraftRow> TNewStudyDialog::Rows() const {
    std::vector<TStudyDraftRow> rows(static_cast<std::size_t>(m_table->rowCount()));
    for (int r = 0; r < m_table->rowCount(); ++r) {
        TStudyDraftRow& row = rows[static_cast<std::size_t>(r)];
        std::string* cells[kDraftColumns] = {&row.Id, &row.Side, &row.Image, &row.Image2, &row.Scribbles, &row.Cycles};
        for (int c = 0; c < kDraftColumns; ++c)
            if (const QTableWidgetItem* item = m_table->item(r, c)) *cells[c] = item->text().trimmed().toStdString();
        // The user has seen and may have corrected every cell.
        row.Recognised = true;
        row.Partial = false;
    }
    return rows;
}

std::filesystem::path TNewStudyDialog::StudyFile() const {
    QString name = m_fileName->text().trimmed();
    // "study" becomes "study.csv", while "Study.CSV" keeps its ending. An empty name would come
    // out as ".csv", which is why accept refuses it before calling StudyFile.
    if (!name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) name += QStringLiteral(".csv");
    return m_folder / PathFromUtf8(name.toStdString());
}

void TNewStudyDialog::accept() {
    const QString name = m_fileName->text().trimmed();
    // A name, not a path: the study lives in the folder of its photographs.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..") {
        QMessageBox::warning(this, windowTitle(), Text(StrRes::NewStudyBadFileName));
        return;
    }
    if (m_table->rowCount() == 0) {
        QMessageBox::warning(this, windowTitle(), Text(StrRes::NewStudyNoRows));
        return;
    }
    const std::filesystem::path file = StudyFile();
    std::error_code error;
    // With an error code, exists answers false instead of throwing when the lookup fails. Cancel
    // is the default button, so a hasty Enter does not replace the file.
    if (std::filesystem::exists(file, error) &&
        QMessageBox::question(this, windowTitle(), Text(Format(StrRes::NewStudyReplaceFormat, {Utf8FromPath(file)})),
                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    try {
        // Written while the dialog is still open, so after an EFileError the table and the file
        // name are intact for another try.
        WriteStudyDraft(file, Rows());
    } catch (const EFileError& e) {
        QMessageBox::warning(this, windowTitle(),
                             Text(Format(StrRes::CouldNotWriteFileFormat, {Utf8FromPath(e.File)}) + " (" + e.Reason + ")"));
        return;
    }
    // Reached only when the write has succeeded; the earlier returns skip it, and that is what
    // keeps the dialog open.
    QDialog::accept();
}

}  // namespace mixalys
