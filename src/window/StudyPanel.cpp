/*
 * Fills a table with one line per study row and turns the user's choice of a line into signals.
 * The constructor builds the label and the table and connects the handlers; ShowStudy rewrites the
 * cells, reusing items already there, and Clear drops the rows. Both set m_filling while they
 * work, because the table reports a current cell changed by code just as one changed by the user,
 * and the handlers stay silent while it is set.
 */
#include "window/StudyPanel.h"

#include "app/run/ResultsTable.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "window/QtText.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mixalys {

namespace {

// The header labels in the constructor and the cells in ShowStudy follow this order, so the three
// must change together. The last name is the number of columns.
enum TPanelColumn { kIdCol, kSideCol, kCyclesCol, kStatusCol, kZCol, kPhotographsCol, kNoteCol, kPanelColumns };

}  // namespace

TStudyPanel::TStudyPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StudyPanel"));
    QWidget* body = this;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    m_progress = new QLabel(body);
    m_progress->setObjectName(QStringLiteral("StudyProgressLbl"));
    m_table = new QTableWidget(0, kPanelColumns, body);
    m_table->setObjectName(QStringLiteral("StudyTable"));
    m_table->setAccessibleName(Text(StrRes::StudyPanelTitle));
    m_table->setHorizontalHeaderLabels({Text(StrRes::StudyColumnId), Text(StrRes::StudyColumnSide),
                                        Text(StrRes::StudyColumnCycles), Text(StrRes::StudyColumnStatus),
                                        Text(StrRes::StudyColumnZ), Text(StrRes::StudyColumnPhotographs),
                                        Text(StrRes::StudyColumnNote)});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_progress);
    layout->addWidget(m_table, 1);
    // A click (or the keys) on a line opens its specimen.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // A move to another column of the same line is no new choice. The row is -1 when no cell
        // is current, which must not reach the unsigned cast.
        if (!m_filling && row >= 0 && row != previous) emit RowChosen(static_cast<std::size_t>(row));
    });
    connect(m_table, &QTableWidget::itemActivated, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item) emit RowActivated(static_cast<std::size_t>(item->row()));
    });
}

// Needs one status for each row of the study, as they are read by the same index. The results may
// be fewer.
void TStudyPanel::ShowStudy(const TStudy& study, const std::vector<TStudyRowStatus>& statuses,
                            const TStudyResults& results, std::optional<std::size_t> current) {
    m_filling = true;
    m_progress->setText(Text(StudyProgressText(statuses)));
    // Rows that remain keep their items, so a refresh changes texts in place and only new lines
    // need new items.
    m_table->setRowCount(static_cast<int>(study.Rows.size()));
    for (std::size_t r = 0; r < study.Rows.size(); ++r) {
        const TStudyRowStatus& status = statuses[r];
        std::string z;
        // A row that is not done, or has no result yet, leaves the z score cell empty.
        if (status.Status == TStudyStatus::Done && r < results.size() && results[r])
            z = (*results[r])[kZScoreColumn];
        const TManifestRow& row = study.Rows[r].Manifest;
        // The photographs by name: enough to tell them apart, short enough to read.
        std::string photographs = Utf8FromPath(PathFromUtf8(row.Image).filename());
        if (!row.Image2.empty()) photographs += " + " + Utf8FromPath(PathFromUtf8(row.Image2).filename());
        const std::string cells[kPanelColumns] = {row.Id,
                                                  row.Side,
                                                  row.Overrides.Cycles.value_or(std::string()),
                                                  StudyStatusName(status.Status),
                                                  z,
                                                  photographs,
                                                  status.Reason};
        for (int c = 0; c < kPanelColumns; ++c) {
            QTableWidgetItem* item = m_table->item(static_cast<int>(r), c);
            if (!item) {
                item = new QTableWidgetItem;
                m_table->setItem(static_cast<int>(r), c, item);
            }
            QString text = Text(cells[c]);
            // The z score as the results show it: a few digits.
            if (c == kZCol && !text.isEmpty()) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                // A score of "1.23456" becomes "1.23"; a text that is no number stays as it is.
                if (ok) text = QString::number(value, 'f', 2);
            }
            item->setText(text);
            item->setToolTip(status.Reason.empty() ? QString() : Text(status.Reason));
            // Both colours are set, since a reused item would otherwise stay red after its row's
            // error is gone.
            if (c == kStatusCol)
                item->setForeground(status.Status == TStudyStatus::Error ? QColor(160, 0, 0) : palette().text().color());
        }
    }
    if (current && *current < study.Rows.size()) {
        m_table->setCurrentCell(static_cast<int>(*current), 0);
        m_table->scrollToItem(m_table->item(static_cast<int>(*current), 0));
    } else {
        m_table->clearSelection();
        // With no current cell, the next click on a line, even the one shown before, counts as a
        // change and is reported.
        m_table->setCurrentCell(-1, -1);
    }
    m_filling = false;
}

void TStudyPanel::Clear() {
    // Removing the rows can change the current cell, which must not be taken for the user's
    // choice.
    m_filling = true;
    m_table->setRowCount(0);
    m_progress->clear();
    m_filling = false;
}

}  // namespace mixalys
