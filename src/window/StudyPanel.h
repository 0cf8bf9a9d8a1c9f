#pragma once
// The Specimens panel: the rows of the open study, one line each (id, side,
// cycles, status and the z score when done) under a progress line. It is a
// tab of its own beside the Image tab, which so keeps all its room at the
// window's smallest size. Choosing a line asks for its specimen; the main
// window opens it.

#include "app/study/Study.h"

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

class QLabel;
class QTableWidget;

namespace mixalys {

class TStudyPanel : public QWidget {
    Q_OBJECT
public:
    explicit TStudyPanel(QWidget* parent = nullptr);

    // Shows the study's rows with their statuses and results; `current` is
    // the row open in the window (none: no row).
    void ShowStudy(const TStudy& study, const std::vector<TStudyRowStatus>& statuses, const TStudyResults& results,
                   std::optional<std::size_t> current);
    // Empties the panel (no study).
    void Clear();

signals:
    // The user chose the row (a place in TStudy::Rows): a click or the keys.
    void RowChosen(std::size_t row);
    // The user activated the row (a double click or Enter): to be seen.
    void RowActivated(std::size_t row);

private:
    QLabel* m_progress = nullptr;
    QTableWidget* m_table = nullptr;
    bool m_filling = false;  // rows are being filled: selection changes are the program's
};

}  // namespace mixalys
