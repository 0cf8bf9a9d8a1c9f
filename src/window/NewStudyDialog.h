#pragma once
// "New Study from Folder...": the rows that the photographs of a folder
// make, read from their file names with a pattern the user may edit, shown
// in a table the user may correct before the study file is written.

#include "app/study/StudyFromFolder.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace mixalys {

class TNewStudyDialog : public QDialog {
    Q_OBJECT
public:
    TNewStudyDialog(std::filesystem::path folder, std::vector<std::string> photographs, QWidget* parent = nullptr);

    // The rows as the table shows them now.
    std::vector<TStudyDraftRow> Rows() const;
    // The study file to write, in the folder.
    std::filesystem::path StudyFile() const;

    // Controls, for tests.
    QLineEdit* PatternEdit() const { return m_pattern; }
    QCheckBox* PairSidesBox() const { return m_pairSides; }
    QLineEdit* FileNameEdit() const { return m_fileName; }
    QTableWidget* Table() const { return m_table; }

public slots:
    // Writes the study file (asking before one is replaced) and closes;
    // stays open, the user told why, when it cannot be written.
    void accept() override;

private:
    // Reads the file names again with the pattern and the pairing.
    void Redraft();
    void ShowRows(const std::vector<TStudyDraftRow>& rows);

    std::filesystem::path m_folder;
    std::vector<std::string> m_photographs;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_pattern = nullptr;
    QLabel* m_patternProblem = nullptr;
    QCheckBox* m_pairSides = nullptr;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLabel* m_summary = nullptr;
};

}  // namespace mixalys
