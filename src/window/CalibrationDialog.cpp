/*
 * Edits the calibration gums of the settings file on a working copy. Load keeps the content as
 * read in m_opened and copies its gums to m_gums; the controls change the draft that Current()
 * returns, and ShowChecks then marks problems, redraws the graph and updates the save button. Save
 * passes both states to SaveGumFile, takes the result as the new starting point and emits Saved.
 * m_current is the index of the selected draft and its row in m_list, or -1 for none. While
 * m_filling is set, the handlers that test it ignore changes made by the code itself.
 */
#include "window/CalibrationDialog.h"

#include "analysis/GumGraph.h"
#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "qtgui/QtGui.h"
#include "window/BuildGumDialog.h"
#include "window/Pictures.h"
#include "window/WindowUserInterface.h"
#include "window/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mixalys {

namespace {

// The name a label gives its control, for assistive technology: its text
// without the mnemonic and the colon.
QString AccessibleNameOf(const char* label) {
    QString name = Text(label).remove('&');
    if (name.endsWith(':')) name.chop(1);
    return name;
}

// Ties the label's mnemonic to the control and gives the control the label's text as its
// accessible name, so each control needs to be created before its label.
QLabel* BuddyLabel(const char* text, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(Text(text), parent);
    label->setBuddy(control);
    control->setAccessibleName(AccessibleNameOf(text));
    return label;
}

// Auto-default is switched off so that Enter in a text box does not press one of these buttons.
QPushButton* Button(const char* text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(Text(text), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(AccessibleNameOf(text));
    button->setAutoDefault(false);
    return button;
}

// The label and the bitmap painted for it share this size, and the height also sets that of the
// list of checks beside it.
constexpr int kGraphWidth = 300;
constexpr int kGraphHeight = 190;
// Cell backgrounds in the points table: red for a problem that is a refusal, yellow for one that
// is only a warning.
const QColor kRefusalColour(255, 190, 190);
const QColor kWarningColour(255, 240, 160);

}  // namespace

// Only builds the controls; the list and both combo boxes are still empty afterwards. Load has to
// follow before the dialog is opened, as in OpenCalibrationDialog.
TCalibrationDialog::TCalibrationDialog(TSettingsFileLocation file, std::int32_t currentSpace, QWidget* parent)
    : QDialog(parent), m_file(std::move(file)), m_currentSpace(currentSpace) {
    setObjectName("CalibrationDialog");
    setWindowTitle(Text(StrRes::GumsDialogTitle));

    // The gums.
    m_list = new QListWidget(this);
    m_list->setObjectName("GumList");
    m_list->setMinimumWidth(220);
    m_list->setIconSize(QSize(16, 16));
    auto* addGum = Button(StrRes::ButtonAddGum, "AddGumBut", this);
    auto* duplicate = Button(StrRes::ButtonDuplicateGum, "DuplicateGumBut", this);
    auto* rename = Button(StrRes::ButtonRenameGum, "RenameGumBut", this);
    auto* remove = Button(StrRes::ButtonDeleteGum, "DeleteGumBut", this);
    auto* build = Button(StrRes::ButtonBuildGum, "BuildGumBut", this);
    auto* gumButtons = new QGridLayout;
    gumButtons->addWidget(addGum, 0, 0);
    gumButtons->addWidget(duplicate, 0, 1);
    gumButtons->addWidget(rename, 1, 0);
    gumButtons->addWidget(remove, 1, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(BuddyLabel(StrRes::LabelGums, m_list, this));
    left->addWidget(m_list, 1);
    left->addLayout(gumButtons);
    left->addWidget(build);

    // The selected gum.
    m_name = new QLineEdit(this);
    m_name->setObjectName("GumNameEd");
    m_space = new QComboBox(this);
    m_space->setObjectName("GumSpaceCB");
    m_channel = new QComboBox(this);
    m_channel->setObjectName("GumChannelCB");
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(StrRes::LabelGumName, m_name, this), m_name);
    form->addRow(BuddyLabel(StrRes::LabelGumSpace, m_space, this), m_space);
    form->addRow(BuddyLabel(StrRes::LabelGumChannel, m_channel, this), m_channel);

    // The column order is cycles, spread, standard deviation. ShowCurrentGum, ShowChecks and
    // PointEdited all rely on these positions.
    m_points = new QTableWidget(0, 3, this);
    m_points->setObjectName("GumPointsGrid");
    m_points->setHorizontalHeaderLabels(Text(StrRes::GumPointColumns).split('\t'));
    m_points->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_points->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_points->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_points->setTabKeyNavigation(false);  // Tab leaves the table; the arrows move within it
    m_points->setMinimumHeight(150);
    auto* addPoint = Button(StrRes::ButtonAddPoint, "AddPointBut", this);
    auto* deletePoint = Button(StrRes::ButtonDeletePoint, "DeletePointBut", this);
    auto* sort = Button(StrRes::ButtonSortPoints, "SortPointsBut", this);
    auto* pointButtons = new QHBoxLayout;
    pointButtons->addWidget(addPoint);
    pointButtons->addWidget(deletePoint);
    pointButtons->addWidget(sort);
    pointButtons->addStretch(1);
    m_cellNote = new QLabel(this);
    m_cellNote->setObjectName("GumCellNoteLbl");
    m_cellNote->setWordWrap(true);
    // Stays hidden until PointEdited turns down an entry.
    m_cellNote->hide();

    m_graph = new QLabel(this);
    m_graph->setObjectName("GumGraph");
    m_graph->setFixedSize(kGraphWidth, kGraphHeight);
    m_graph->setAccessibleName(Text(StrRes::AccessibleGumGraph));
    m_graph->setFrameShape(QFrame::StyledPanel);
    m_checks = new QListWidget(this);
    m_checks->setObjectName("GumChecksList");
    m_checks->setWordWrap(true);
    m_checks->setIconSize(QSize(16, 16));
    m_checks->setMinimumWidth(280);
    m_checks->setFixedHeight(kGraphHeight);
    auto* checks = new QVBoxLayout;
    checks->addWidget(BuddyLabel(StrRes::LabelGumChecks, m_checks, this));
    checks->addWidget(m_checks);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_graph, 0, Qt::AlignBottom);
    lower->addLayout(checks, 1);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(BuddyLabel(StrRes::LabelGumPoints, m_points, this));
    right->addWidget(m_points, 1);
    right->addLayout(pointButtons);
    right->addWidget(m_cellNote);
    right->addLayout(lower);

    auto* buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(Text(StrRes::ButtonSave), QDialogButtonBox::AcceptRole);
    m_save->setObjectName("SaveBut");
    m_save->setAccessibleName(AccessibleNameOf(StrRes::ButtonSave));
    QPushButton* close = buttons->addButton(Text(StrRes::ButtonClose), QDialogButtonBox::RejectRole);
    close->setObjectName("CloseBut");
    close->setAccessibleName(Text(StrRes::ButtonClose));

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addWidget(buttons);

    // These make sense only with a gum selected, and ShowCurrentGum switches them together. Adding
    // and building are left out because they must also work on an empty list.
    m_gumControls = {m_name, m_space, m_channel, m_points, addPoint, deletePoint, sort, duplicate, rename, remove};

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling) SelectGum(row);
    });
    connect(addGum, &QPushButton::clicked, this, [this] {
        // A new gum starts without points, in the program's current colour space and with channel
        // 0. Its name is then selected, so typing replaces it.
        AddGum({UniqueName(StrRes::NewGumName), ColourSpaceName(m_currentSpace), 0, {}, {}});
        m_name->setFocus();
        m_name->selectAll();
    });
    connect(duplicate, &QPushButton::clicked, this, [this] {
        if (!Current()) return;
        TGumDraft copy = *Current();
        // Otherwise the copy would claim the same Section as the gum it was made from.
        copy.Section.reset();
        copy.Name = UniqueName(Format(StrRes::DuplicateGumNameFormat, {copy.Name}));
        // The copy goes right behind its source and becomes the selected gum: with m_current at 1
        // it is inserted at 2, and m_current follows.
        m_gums.insert(m_gums.begin() + m_current + 1, copy);
        ++m_current;
        ShowGums();
    });
    // Renaming happens in the name box; the button only takes the user there.
    connect(rename, &QPushButton::clicked, this, [this] {
        m_name->setFocus();
        m_name->selectAll();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (!Current()) return;
        m_gums.erase(m_gums.begin() + m_current);
        // Keeps the selection in range: deleting index 2 of three gums selects 1, and deleting the
        // only gum gives -1, which means none.
        m_current = std::min<int>(m_current, static_cast<int>(m_gums.size()) - 1);
        ShowGums();
    });
    connect(build, &QPushButton::clicked, this, &TCalibrationDialog::BuildFromResults);

    // textEdited reports typing only, not setText, so filling the box from ShowCurrentGum does not
    // come back here and no test of m_filling is needed.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!Current()) return;
        Current()->Name = text.toStdString();
        m_list->currentItem()->setText(text);
        GumEdited();
    });
    // Blanks at either end would not survive the file: they go when the
    // user leaves the box.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!Current()) return;
        const std::string trimmed(TrimBlanks(Current()->Name));
        // The signal also comes when the box is left without a change. Going on to GumEdited then
        // would hide a note about a refused cell for no reason.
        if (trimmed == Current()->Name) return;
        Current()->Name = trimmed;
        m_name->setText(Text(trimmed));
        m_list->currentItem()->setText(Text(trimmed));
        GumEdited();
    });
    connect(m_space, &QComboBox::currentIndexChanged, this, [this](int index) {
        // ShowCurrentGum may append an entry for a name it does not know. Its index lies past the
        // end of ColourSpaceNames and must not be used to read from it.
        if (m_filling || !Current() || index < 0 || index >= static_cast<int>(ColourSpaceNames.size())) return;
        Current()->Space = ColourSpaceNames[static_cast<std::size_t>(index)];
        GumEdited();
    });
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 3 is the extra entry for a channel outside 0 to 2, not a channel number.
        if (m_filling || !Current() || index < 0 || index > 2) return;
        Current()->Channel = index;
        GumEdited();
    });
    connect(m_points, &QTableWidget::cellChanged, this, &TCalibrationDialog::PointEdited);
    connect(addPoint, &QPushButton::clicked, this, [this] {
        if (!Current()) return;
        // A point after the last, as a start for the user to edit.
        auto& points = Current()->Points;
        TGumPoint point = points.empty() ? TGumPoint{10, 0.0f, 0.0f} : points.back();
        // After a last point at 30 cycles the new one gets 40, with the same spread and standard
        // deviation; a gum without points starts at 10.
        if (!points.empty()) point.Cycles += 10;
        points.push_back(point);
        // The table has to be refilled first, as the new row cannot become current before it
        // exists.
        ShowCurrentGum();
        m_points->setCurrentCell(static_cast<int>(points.size()) - 1, 0);
        m_points->setFocus();
        GumEdited();
    });
    connect(deletePoint, &QPushButton::clicked, this, [this] {
        if (!Current()) return;
        std::vector<int> rows;
        for (const QModelIndex& index : m_points->selectionModel()->selectedRows()) rows.push_back(index.row());
        // Without a selected row, the row of the current cell is the one deleted.
        if (rows.empty() && m_points->currentRow() >= 0) rows.push_back(m_points->currentRow());
        // Sorts in descending order, because erasing a point moves the later ones up: for rows 1
        // and 3, row 3 goes first and row 1 still means the same point.
        std::sort(rows.rbegin(), rows.rend());
        for (const int row : rows)
            if (row < static_cast<int>(Current()->Points.size()))
                Current()->Points.erase(Current()->Points.begin() + row);
        ShowCurrentGum();
        GumEdited();
    });
    connect(sort, &QPushButton::clicked, this, [this] {
        if (!Current()) return;
        SortPointsByCycles(*Current());
        ShowCurrentGum();
        GumEdited();
    });
    connect(m_save, &QPushButton::clicked, this, &TCalibrationDialog::Save);
    // Goes through the overridden reject, so closing asks about unsaved changes just as Escape
    // does.
    connect(close, &QPushButton::clicked, this, &TCalibrationDialog::reject);
    // Save keeps the dialog open, and Enter in a box neither saves nor closes.
    m_save->setAutoDefault(false);
    close->setAutoDefault(false);
    // At least 860 by 600, and larger where the controls ask for more.
    resize(sizeHint().expandedTo(QSize(860, 600)));
}

// Returns the message for the caller to show when the file cannot be read; the drafts and controls
// are then left untouched. On success the first gum is selected.
std::optional<TMessage> TCalibrationDialog::Load() {
    TFileStore store;
    TGumFileRead read = ReadGumFile(m_file, store);
    if (read.Failure) return read.Failure;
    m_opened = std::move(read.Content);
    // A copy, not a move: m_opened must keep the state of the file, against which GumsToWrite and
    // SaveGumFile set the drafts.
    m_gums = m_opened.Gums;
    m_current = m_gums.empty() ? -1 : 0;
    ShowGums();
    return std::nullopt;
}

// Null when no gum is selected. The pointer leads into m_gums, so it must be fetched again after
// gums are added or removed.
TGumDraft* TCalibrationDialog::Current() {
    if (m_current < 0 || m_current >= static_cast<int>(m_gums.size())) return nullptr;
    return &m_gums[static_cast<std::size_t>(m_current)];
}

// Takes both blank and built gums. Section is cleared so that the gum does not pass for one
// already in the file; it goes to the end and becomes the selected one.
void TCalibrationDialog::AddGum(TGumDraft gum) {
    gum.Section.reset();
    m_gums.push_back(std::move(gum));
    m_current = static_cast<int>(m_gums.size()) - 1;
    ShowGums();
}

// A row of -1 is allowed and shows the dialog without a gum.
void TCalibrationDialog::SelectGum(int row) {
    m_current = row;
    ShowCurrentGum();
}

// Names that differ only in case count as the same. The search ends because the number of gums is
// finite.
std::string TCalibrationDialog::UniqueName(const std::string& wanted) const {
    const auto taken = [&](const std::string& name) {
        return std::any_of(m_gums.begin(), m_gums.end(),
                           [&](const TGumDraft& g) { return SameTextIgnoringCase(g.Name, name); });
    };
    if (!taken(wanted)) return wanted;
    // Counting starts at 2, the name without a number being the first: if "A" and "A 2" are taken,
    // the result is "A 3". The standard name for new gums has a format of its own.
    for (int n = 2;; ++n) {
        const std::string name =
            wanted == StrRes::NewGumName ? Format(StrRes::NewGumNameFormat, {n}) : wanted + " " + std::to_string(n);
        if (!taken(name)) return name;
    }
}

// Must follow each change to the number or order of the gums, with m_current already set to the
// row to select.
void TCalibrationDialog::ShowGums() {
    {
        m_filling = true;
        // Clearing the list reports a changed row, which would otherwise reach SelectGum and
        // overwrite m_current before it is used below.
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const TGumDraft& gum : m_gums) m_list->addItem(Text(gum.Name));
        m_list->setCurrentRow(m_current);
        m_filling = false;
    }
    // The blocked signals selected nothing, so the gum is shown by a direct call.
    ShowCurrentGum();
}

// Refills all controls from the draft. The combo boxes are built anew each time because the gum
// shown before may have left an extra entry in them.
void TCalibrationDialog::ShowCurrentGum() {
    const TGumDraft* gum = Current();
    for (QWidget* control : m_gumControls) control->setEnabled(gum != nullptr);
    m_filling = true;
    {
        const QSignalBlocker blockSpace(m_space);
        const QSignalBlocker blockChannel(m_channel);
        const QSignalBlocker blockPoints(m_points);
        m_name->setText(gum ? Text(gum->Name) : QString());
        m_space->clear();
        for (const char* name : ColourSpaceNames) m_space->addItem(Text(name));
        m_channel->clear();
        for (int c = 0; c < 3; ++c) m_channel->addItem(QString::number(c));
        // Dropping all rows deletes their items, and with them the colours and tooltips of the gum
        // shown before.
        m_points->setRowCount(0);
        if (gum) {
            // What the file says stays visible, even where it is wrong.
            const auto space = ColourSpaceIndexOfName(gum->Space);
            if (!space) m_space->addItem(gum->Space.empty() ? Text(StrRes::GumSpaceNoneNamed) : Text(gum->Space));
            // An unknown or empty name was just appended, so the last entry is the one to select.
            m_space->setCurrentIndex(space ? *space : m_space->count() - 1);
            if (gum->Channel < 0 || gum->Channel > 2) m_channel->addItem(QString::number(gum->Channel));
            // A channel of 7, say, is appended behind 0, 1 and 2 and therefore selected at index
            // 3.
            m_channel->setCurrentIndex(gum->Channel >= 0 && gum->Channel <= 2 ? gum->Channel : 3);
            m_points->setRowCount(static_cast<int>(gum->Points.size()));
            for (int row = 0; row < m_points->rowCount(); ++row) {
                const TGumPoint& p = gum->Points[static_cast<std::size_t>(row)];
                const QString cells[] = {QString::number(p.Cycles), Text(GumNumberText(p.Spread)),
                                         Text(GumNumberText(p.StDev))};
                for (int column = 0; column < 3; ++column) {
                    auto* item = new QTableWidgetItem(cells[column]);
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    m_points->setItem(row, column, item);
                }
            }
        }
    }
    m_filling = false;
    ShowChecks();
}

// Checks all gums after each edit, not just the selected one, so the marks in the list stay
// current for the others too. Entry i of the result belongs to m_gums[i] and to row i of the list.
void TCalibrationDialog::ShowChecks() {
    const std::vector<std::vector<TGumProblem>> problems = CheckGums(m_gums);
    const QIcon refused = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warned = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int row = 0; row < m_list->count() && row < static_cast<int>(problems.size()); ++row) {
        const auto& own = problems[static_cast<std::size_t>(row)];
        QStringList texts;
        for (const TGumProblem& p : own) texts << Text(AsSentence(p.Text));
        QListWidgetItem* item = m_list->item(row);
        // One refusal outweighs any number of warnings; the empty icon removes a mark that no
        // longer applies.
        item->setIcon(HasRefusal(own) ? refused : own.empty() ? QIcon() : warned);
        item->setToolTip(texts.join('\n'));
    }

    m_checks->clear();
    const TGumDraft* gum = Current();
    if (!gum) {
        m_graph->clear();
        // An empty list does not by itself rule out saving; that depends on Modified() alone.
        m_save->setEnabled(Modified());
        return;
    }
    const auto& own = problems[static_cast<std::size_t>(m_current)];
    for (const TGumProblem& p : own)
        m_checks->addItem(new QListWidgetItem(p.Refusal ? refused : warned, Text(AsSentence(p.Text))));
    if (own.empty()) m_checks->addItem(Text(StrRes::GumChecksPassed));

    // The cells that a problem concerns, coloured by its kind.
    const QSignalBlocker block(m_points);
    for (int row = 0; row < m_points->rowCount(); ++row)
        for (int column = 0; column < 3; ++column)
            if (QTableWidgetItem* item = m_points->item(row, column)) item->setBackground(QBrush());
    for (const TGumProblem& p : own) {
        // A problem without a row of its own, such as one with a negative Point, appears in the
        // list of checks but colours no cell.
        if (p.Point < 0 || p.Point >= m_points->rowCount()) continue;
        // Problems of the standard deviation belong to column 2, those of the spread and its rise
        // to column 1, and the rest to the cycles in column 0.
        const int column = p.Check == TGumCheck::StDev                                         ? 2
                           : p.Check == TGumCheck::Spread || p.Check == TGumCheck::SpreadsRise ? 1
                                                                                               : 0;
        if (QTableWidgetItem* item = m_points->item(p.Point, column)) {
            // A refusal always takes the cell, a warning only one without a colour yet, so red
            // wins in whatever order the problems come.
            if (p.Refusal || item->background().style() == Qt::NoBrush)
                item->setBackground(p.Refusal ? kRefusalColour : kWarningColour);
            item->setToolTip(Text(AsSentence(p.Text)));
        }
    }

    TBitmap24 graph(kGraphWidth, kGraphHeight, 255);
    // Drawn from the draft, so the graph follows edits that are not saved yet.
    RenderDrawing(GumGraphDrawing(GumOfDraft(*gum, m_currentSpace)), graph);
    m_graph->setPixmap(QPixmap::fromImage(ToQImage(graph)));
    m_save->setEnabled(Modified());
}

// The common end of the handlers that change a draft. It hides the cell note, which concerned an
// earlier entry, so PointEdited has to show a new one after this call.
void TCalibrationDialog::GumEdited() {
    m_cellNote->hide();
    ShowChecks();
}

// Changes the draft only if the text can be read as a number. If "abc" is typed over 30 cycles,
// the point keeps 30, the cell shows 30 again and the note quotes "abc".
void TCalibrationDialog::PointEdited(int row, int column) {
    TGumDraft* gum = Current();
    // Changes made while the table is being filled are not input from the user.
    if (m_filling || !gum || row < 0 || row >= static_cast<int>(gum->Points.size())) return;
    TGumPoint& point = gum->Points[static_cast<std::size_t>(row)];
    QTableWidgetItem* item = m_points->item(row, column);
    const std::string text(TrimBlanks(item->text().toStdString()));
    bool taken = false;
    if (column == 0) {
        if (const auto cycles = ParseDecimalInteger(text)) point.Cycles = *cycles, taken = true;
    } else if (const auto value = ReadGumNumber(text)) {
        (column == 1 ? point.Spread : point.StDev) = *value;
        taken = true;
    }
    {
        // The cell shows what the gum holds now.
        const QSignalBlocker block(m_points);
        // Also after an accepted entry, so that the number appears in the dialog's own format.
        // Without the blocker, setText would call this method again.
        item->setText(column == 0 ? QString::number(point.Cycles)
                                  : Text(GumNumberText(column == 1 ? point.Spread : point.StDev)));
    }
    GumEdited();
    if (!taken) {
        m_cellNote->setText(Text(Format(StrRes::GumCellRefusedFormat, {text})));
        m_cellNote->show();
    }
}

// The built gum becomes a draft like any other and reaches the file only through Save.
void TCalibrationDialog::BuildFromResults() {
    TBuildGumDialog builder(this);
    if (builder.exec() != QDialog::Accepted || !builder.Build().Refusal.empty()) return;
    AddGum(builder.Build().Gum);
}

// Returns false when the user declines to sort or the file cannot be saved; nothing is adopted as
// saved then, and the drafts remain in the dialog. A gum already sorted before a later question is
// declined stays sorted.
bool TCalibrationDialog::Save() {
    // Points out of order are mended by sorting, once the user agrees.
    const std::vector<bool> write = GumsToWrite(m_opened, m_gums);
    for (std::size_t i = 0; i < m_gums.size(); ++i) {
        const auto problems = CheckGum(m_gums[i]);
        const bool unsorted = std::any_of(problems.begin(), problems.end(),
                                          [](const TGumProblem& p) { return p.Check == TGumCheck::OutOfOrder; });
        // A gum that is not going to be written raises no question, even if its points are out of
        // order.
        if (!write[i] || !unsorted) continue;
        if (!AskToGoOn(this, Text(Format(StrRes::GumsSortQuestionFormat, {m_gums[i].Name})),
                       Text(StrRes::ButtonSortAndSave)))
            return false;
        SortPointsByCycles(m_gums[i]);
        ShowCurrentGum();
    }
    TFileStore store;
    TGumFileSave save = SaveGumFile(m_file, m_opened, m_gums, store);
    if (save.Failure) {
        ShowMessageBox(this, save.Failure->Kind, save.Failure->Button, Text(save.Failure->Text));
        return false;
    }
    m_opened = std::move(save.Saved);
    // The drafts are taken from the saved content, so later comparisons start from what was
    // written and not from what was loaded.
    m_gums = m_opened.Gums;
    ShowGums();
    // The receiver gets the gums as ReadCalibrationGums finds them in the saved content, not the
    // drafts themselves.
    emit Saved(ReadCalibrationGums(m_opened.Ini, m_currentSpace));
    return true;
}

// The Close button, Escape and the window's own close control all arrive here. If the user does
// not agree to discard, the dialog stays open.
void TCalibrationDialog::reject() {
    if (Modified() && !AskToGoOn(this, Text(StrRes::GumsDiscardQuestion), Text(StrRes::ButtonDiscard))) return;
    QDialog::reject();
}

// Returns as soon as the dialog is open; the saved gums arrive later through the callback, once
// for each successful save.
void OpenCalibrationDialog(QWidget* parent, const ProgramState& state,
                           std::function<void(std::vector<TGumCalibrationData>)> saved) {
    // A file that could not be read at start is kept as it is.
    if (state.IniFileName.empty()) {
        ShowMessageBox(parent, TMessageKind::Error, TMessageButton::Close, Text(StrRes::GumsSettingsKept));
        return;
    }
    auto* dialog = new TCalibrationDialog({PathFromUtf8(state.IniReadFileName), PathFromUtf8(state.IniFileName)},
                                          state.ColourSpace, parent);
    // Nobody holds the dialog after this function returns, so it deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (const auto failure = dialog->Load()) {
        // The dialog was never shown, so closing will not delete it and it has to be done by hand.
        delete dialog;
        ShowMessageBox(parent, failure->Kind, failure->Button, Text(failure->Text));
        return;
    }
    // With parent as the context object the callback is dropped when the parent is destroyed. The
    // connection needs a parent that is not null.
    QObject::connect(dialog, &TCalibrationDialog::Saved, parent, std::move(saved));
    dialog->open();
}

}  // namespace mixalys
