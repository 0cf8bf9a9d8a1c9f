#pragma once
// The builder of the gum editor: results tables of a reference cohort in,
// one calibration gum out (app/CohortCalibration.h). The tables it shows
// say why the channel was chosen and how many specimens each point rests on.

#include "app/settings/CohortCalibration.h"

#include <QDialog>

#include <filesystem>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace mixalys {

class TBuildGumDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBuildGumDialog(QWidget* parent = nullptr);

    // Adds results tables and builds again; a file that cannot be read is
    // named in a message and left out.
    void AddFiles(const std::vector<std::filesystem::path>& files);
    // The build for the tables and choices shown; its gum is what the
    // editor takes. It can be added only when saving would take it as it
    // is (BuiltGumRefusals), which the notes otherwise explain.
    const TCohortBuild& Build() const { return m_build; }

private:
    void ChooseFiles();
    void RemoveFile();
    void Rebuild();

    std::vector<TResultsTable> m_tables;
    TCohortBuild m_build;

    QListWidget* m_files;
    QComboBox* m_space;
    QComboBox* m_channel;
    QLineEdit* m_name;
    QLabel* m_choice;
    QTableWidget* m_channels;
    QTableWidget* m_points;
    QLabel* m_notes;
    QPushButton* m_add;
};

}  // namespace mixalys
