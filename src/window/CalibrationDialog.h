#pragma once
// The calibration gum editor: the gums of the settings file, each with its
// name, colour space, reference channel and points, the checks that say
// what would be read back otherwise than shown, and a small graph. Saving
// writes the gum sections with the core's safe writer (app/CalibrationGums.h)
// and hands the gums as the file now reads them to the main window.

#include "app/settings/CalibrationGums.h"
#include "app/specimen/ProgramState.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace mixalys {

class TCalibrationDialog : public QDialog {
    Q_OBJECT
public:
    // `currentSpace` stands for a gum's colour space where the file names
    // none, as reading the settings does.
    TCalibrationDialog(TSettingsFileLocation file, std::int32_t currentSpace, QWidget* parent = nullptr);

    // Reads the gums; the message for the user when the file cannot be read.
    std::optional<TMessage> Load();

    // The gums as edited, and whether they differ from the file's.
    const std::vector<TGumDraft>& Gums() const { return m_gums; }
    bool Modified() const { return m_gums != m_opened.Gums; }
    // Adds a gum after the others and selects it (the builder's).
    void AddGum(TGumDraft gum);
    // Saves, first offering to sort points that are out of order; false
    // (the user told why) when nothing was saved.
    bool Save();

signals:
    // After a save: the gums as the settings file now reads them.
    void Saved(std::vector<TGumCalibrationData> gums);

protected:
    // Asks before unsaved changes are lost.
    void reject() override;

private:
    TGumDraft* Current();
    void SelectGum(int row);
    // Fills the list, and the controls of the selected gum, from the gums.
    void ShowGums();
    void ShowCurrentGum();
    // The checks of every gum: marks in the list, the selected gum's
    // problems, its cells and graph.
    void ShowChecks();
    void PointEdited(int row, int column);
    void GumEdited();
    void BuildFromResults();
    std::string UniqueName(const std::string& wanted) const;

    TSettingsFileLocation m_file;
    std::int32_t m_currentSpace;
    TGumFile m_opened;
    std::vector<TGumDraft> m_gums;
    int m_current = -1;
    bool m_filling = false;  // the controls are being filled, not edited

    QListWidget* m_list;
    QLineEdit* m_name;
    QComboBox* m_space;
    QComboBox* m_channel;
    QTableWidget* m_points;
    QLabel* m_cellNote;
    QLabel* m_graph;
    QListWidget* m_checks;
    QPushButton* m_save;
    std::vector<QWidget*> m_gumControls;  // enabled while a gum is selected
};

// Opens the editor on the window's settings file (the state's IniFileName
// and IniReadFileName), or tells the user why it cannot be opened. `saved`
// receives the gums after each save.
void OpenCalibrationDialog(QWidget* parent, const ProgramState& state,
                           std::function<void(std::vector<TGumCalibrationData>)> saved);

}  // namespace mixalys
