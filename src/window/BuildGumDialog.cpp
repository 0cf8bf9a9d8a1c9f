/*
 * Turns results tables picked by the user into one gum and shows what the result rests on. Every
 * change of input, be it a file added or removed or another name, space or channel, ends in
 * Rebuild, which computes m_build afresh from m_tables and the controls and then refills both
 * grids, the notes and the state of the add button. m_tables and the rows of m_files run in
 * parallel, so one index serves both. The dialog saves nothing: its caller reads Build() once exec
 * has returned Accepted.
 */
#include "window/BuildGumDialog.h"

#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "window/OpenPictureDialog.h"
#include "window/WindowUserInterface.h"
#include "window/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mixalys {

namespace {

// Derives the name for assistive technology from a label's text: "&Name:" gives "Name". Each '&'
// goes, wherever it stands, but at most one colon at the end.
QString AccessibleNameOf(const char* label) {
    QString name = Text(label).remove('&');
    if (name.endsWith(':')) name.chop(1);
    return name;
}

// Setting the buddy lets the label's mnemonic move the focus to the control, so the control has to
// exist before its label. Placing the label in a layout is left to the caller.
QLabel* BuddyLabel(const char* text, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(Text(text), parent);
    label->setBuddy(control);
    control->setAccessibleName(AccessibleNameOf(text));
    return label;
}

// The headers come as one string with tabs between them, and their number fixes the column count,
// which FillTable and the loops in Rebuild then go by.
QTableWidget* ReadOnlyTable(const char* columns, const char* objectName, QWidget* parent) {
    const QStringList headers = Text(columns).split('\t');
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of stepping through the cells.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    return table;
}

// Makes the grid hold just these rows; an empty vector empties it. Values beyond the last column
// are dropped, while a short row leaves its remaining cells without a new item.
void FillTable(QTableWidget* table, const std::vector<std::vector<std::string>>& rows) {
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount() && c < static_cast<int>(rows[r].size()); ++c) {
            auto* item = new QTableWidgetItem(Text(rows[r][static_cast<std::size_t>(c)]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces, so bold type and colours of
            // an earlier build disappear with it.
            table->setItem(r, c, item);
        }
}

// Background of the point rows whose Few flag is set.
const QColor kFewColour(255, 240, 160);

}  // namespace

TBuildGumDialog::TBuildGumDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("BuildGumDialog");
    setWindowTitle(Text(StrRes::BuildGumTitle));

    m_files = new QListWidget(this);
    m_files->setObjectName("ResultsFilesList");
    m_files->setMaximumHeight(90);
    auto* addFiles = new QPushButton(Text(StrRes::ButtonAddResults), this);
    addFiles->setObjectName("AddResultsBut");
    addFiles->setAccessibleName(AccessibleNameOf(StrRes::ButtonAddResults));
    auto* removeFile = new QPushButton(Text(StrRes::ButtonRemoveResults), this);
    removeFile->setObjectName("RemoveResultsBut");
    removeFile->setAccessibleName(AccessibleNameOf(StrRes::ButtonRemoveResults));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the name box
    // could then press one of these.
    for (QPushButton* b : {addFiles, removeFile}) b->setAutoDefault(false);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(addFiles);
    fileButtons->addWidget(removeFile);
    fileButtons->addStretch(1);
    auto* files = new QHBoxLayout;
    files->addWidget(m_files, 1);
    files->addLayout(fileButtons);

    m_space = new QComboBox(this);
    m_space->setObjectName("BuildSpaceCB");
    // Entry 0 leaves the space to the results, so the named spaces start at index 1 and Rebuild
    // subtracts one. The channel box below works the same way: its entry 3 is channel 2.
    m_space->addItem(Text(StrRes::BuildSpaceFromResults));
    for (const char* name : ColourSpaceNames) m_space->addItem(Text(name));
    m_channel = new QComboBox(this);
    m_channel->setObjectName("BuildChannelCB");
    m_channel->addItem(Text(StrRes::BuildChannelLargestRatio));
    for (int c = 0; c < 3; ++c) m_channel->addItem(QString::number(c));
    m_name = new QLineEdit(Text(StrRes::BuiltGumName), this);
    m_name->setObjectName("BuildNameEd");
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(StrRes::LabelGumName, m_name, this), m_name);
    form->addRow(BuddyLabel(StrRes::LabelGumSpace, m_space, this), m_space);
    form->addRow(BuddyLabel(StrRes::LabelGumChannel, m_channel, this), m_channel);

    m_choice = new QLabel(this);
    m_choice->setObjectName("BuildChoiceLbl");
    m_choice->setWordWrap(true);
    m_channels = ReadOnlyTable(StrRes::CohortChannelColumns, "BuildChannelsGrid", this);
    m_channels->setFixedHeight(120);
    m_points = ReadOnlyTable(StrRes::CohortPointColumns, "BuildPointsGrid", this);
    m_notes = new QLabel(this);
    m_notes->setObjectName("BuildNotesLbl");
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_notes->setAccessibleName(Text(StrRes::AccessibleBuildNotes));

    auto* buttons = new QDialogButtonBox(this);
    m_add = buttons->addButton(Text(StrRes::ButtonAddBuiltGum), QDialogButtonBox::AcceptRole);
    m_add->setObjectName("AddBuiltGumBut");
    m_add->setAccessibleName(Text(StrRes::ButtonAddBuiltGum));
    QPushButton* cancel = buttons->addButton(Text(StrRes::ButtonCancel), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(Text(StrRes::ButtonCancel));
    // The add button has the accept role, so disabling it in Rebuild is what keeps a refused gum
    // from being accepted here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addWidget(BuddyLabel(StrRes::LabelResultsTables, m_files, this));
    all->addLayout(files);
    all->addLayout(form);
    all->addWidget(m_choice);
    all->addWidget(BuddyLabel(StrRes::LabelChannelTable, m_channels, this));
    all->addWidget(m_channels);
    all->addWidget(BuddyLabel(StrRes::LabelPointTable, m_points, this));
    all->addWidget(m_points, 1);
    all->addWidget(m_notes);
    all->addWidget(buttons);

    // The signals are connected only now because filling the combo boxes changes their index, and
    // Rebuild would then run before the grids, labels and add button exist.
    connect(addFiles, &QPushButton::clicked, this, &TBuildGumDialog::ChooseFiles);
    connect(removeFile, &QPushButton::clicked, this, &TBuildGumDialog::RemoveFile);
    connect(m_space, &QComboBox::currentIndexChanged, this, &TBuildGumDialog::Rebuild);
    connect(m_channel, &QComboBox::currentIndexChanged, this, &TBuildGumDialog::Rebuild);
    connect(m_name, &QLineEdit::textChanged, this, &TBuildGumDialog::Rebuild);
    resize(620, 640);
    // Runs once without any tables, so that the notes and the add button have a defined state
    // before the first file arrives.
    Rebuild();
}

// Several files can be picked at once, and cancelling changes nothing. Reading them is left to
// AddFiles.
void TBuildGumDialog::ChooseFiles() {
    QFileDialog dialog(this, Text(StrRes::ResultsDialogTitle));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(DialogNameFilters(Text(StrRes::ResultsFileFilter)));
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::filesystem::path> files;
    for (const QString& file : dialog.selectedFiles()) files.push_back(PathFromUtf8(file.toStdString()));
    AddFiles(files);
}

// Keeps the whole text of each file in m_tables, so later rebuilds do not read the disk again. A
// file given twice is added twice. The rebuild comes once, after the last file, not once per file.
void TBuildGumDialog::AddFiles(const std::vector<std::filesystem::path>& files) {
    TFileStore store;
    for (const auto& file : files) {
        TResultsTable table{Utf8FromPath(file), {}};
        std::string reason;
        const TFileReadResult read = store.ReadAll(file, table.Text, reason);
        if (read != TFileReadResult::Read) {
            // An absent file gets its own wording; for other failures the message also carries the
            // reason from ReadAll. The loop then goes on with the next file, having touched
            // neither the list nor m_tables.
            ShowMessageBox(this, TMessageKind::Error, TMessageButton::Close,
                           Text(AsSentence(read == TFileReadResult::Absent
                                               ? Format(StrRes::CalibrateNoSuchFileFormat, {table.Name})
                                               : Format(StrRes::CalibrateUnreadableFormat, {table.Name, reason}))));
            continue;
        }
        // Passing m_files as parent appends the item to the list, and the push_back below adds its
        // table at the same index. The name is used here before the table is moved from.
        auto* item = new QListWidgetItem(QFileInfo(Text(table.Name)).fileName(), m_files);
        item->setToolTip(Text(table.Name));
        m_tables.push_back(std::move(table));
    }
    Rebuild();
}

void TBuildGumDialog::RemoveFile() {
    const int row = m_files->currentRow();
    // The row is -1 when the list has no current item.
    if (row < 0 || row >= static_cast<int>(m_tables.size())) return;
    m_tables.erase(m_tables.begin() + row);
    // takeItem gives up ownership, so the item must be deleted here. The same row leaves both
    // containers, which keeps them parallel.
    delete m_files->takeItem(row);
    Rebuild();
}

// Replaces m_build even when the build is refused, so whoever reads Build() has to look at Refusal
// first.
void TBuildGumDialog::Rebuild() {
    TCohortChoice choice;
    choice.Name = m_name->text().toStdString();
    // Index 0 leaves the field as it was constructed, which hands the decision to
    // BuildGumFromResults; index 3, for example, asks for space 2.
    if (m_space->currentIndex() > 0) choice.Space = m_space->currentIndex() - 1;
    if (m_channel->currentIndex() > 0) choice.Channel = m_channel->currentIndex() - 1;
    m_build = BuildGumFromResults(m_tables, choice);

    const bool built = m_build.Refusal.empty();
    m_choice->setText(built ? Text(Format(StrRes::CohortSpaceFormat, {ColourSpaceName(m_build.Space)}) + "\n" +
                                   ChannelChoiceText(m_build))
                                  .replace('\t', ": ")
                            : QString());
    FillTable(m_channels, built ? ChannelTableRows(m_build) : std::vector<std::vector<std::string>>{});
    // The chosen channel's row is found by its text, so the first column of ChannelTableRows has
    // to be the plain channel number. Each row must also fill every column, since the items are
    // used without a null check.
    for (int r = 0; r < m_channels->rowCount(); ++r)
        if (m_channels->item(r, 0)->text() == QString::number(m_build.Channel))
            for (int c = 0; c < m_channels->columnCount(); ++c) {
                QFont bold = m_channels->item(r, c)->font();
                bold.setBold(true);
                m_channels->item(r, c)->setFont(bold);
            }
    FillTable(m_points, built ? PointTableRows(m_build) : std::vector<std::vector<std::string>>{});
    // Row r of the grid stands for m_build.Points[r], so PointTableRows must keep the order and
    // number of the points. After a refused build the grid has no rows and Points is not read.
    for (int r = 0; r < m_points->rowCount(); ++r)
        if (m_build.Points[static_cast<std::size_t>(r)].Few)
            for (int c = 0; c < m_points->columnCount(); ++c) m_points->item(r, c)->setBackground(kFewColour);

    // A gum that saving would refuse (a point of one specimen has no
    // standard deviation) is not added: the reasons come first.
    const std::vector<std::string> refusals = built ? BuiltGumRefusals(m_build) : std::vector<std::string>{};
    QStringList notes;
    // The notes begin with what blocks the gum, first the refusal of the build or those of saving,
    // and end with remarks that do not block it.
    if (!built) notes << Text(AsSentence(m_build.Refusal));
    for (const std::string& refusal : refusals) notes << Text(AsSentence(refusal));
    for (const std::string& note : m_build.Notes) notes << Text(AsSentence(note));
    m_notes->setText(notes.join('\n'));
    m_add->setEnabled(built && refusals.empty());
}

}  // namespace mixalys
