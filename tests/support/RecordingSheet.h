#pragma once
// A spreadsheet program for the window's tests: it keeps what it is sent,
// one cell per entry, so that a test reads back every row the window wrote.

#include "export/SpreadsheetTransfer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mixalys::test {

// A spreadsheet program that keeps what it is sent, one cell per entry.
struct TSheetRecord {
    int Obtained = 0;
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> Cells;
    TCellBlock Selection{0, 0, 1, 1};
    std::vector<std::string> Sheets;  // sheets added, in order (the cells are the last one's)
    // The file name cell of every row written, top down.
    QStringList FirstCells() const {
        QStringList names;
        for (const auto& [at, text] : Cells)
            if (at.second == 0) names << QString::fromStdString(text);
        return names;
    }
};

class TRecordingSheet final : public ISpreadsheetProgram, public ISpreadsheetApplication {
public:
    explicit TRecordingSheet(std::shared_ptr<TSheetRecord> record) : m_record(std::move(record)) {}
    std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token) override {
        ++m_record->Obtained;
        return std::make_unique<TRecordingSheet>(m_record);
    }
    bool OpenActiveWorkbook() override { return true; }
    bool OpenActiveSheet() override { return true; }
    TSheetSize SheetSize() override { return {1000, 100}; }
    std::optional<TCellBlock> Selection() override { return m_record->Selection; }
    std::vector<std::int64_t> RowsWithContent(const TCellBlock& block) override {
        std::vector<std::int64_t> rows;
        for (const auto& [at, text] : m_record->Cells)
            if (at.first >= block.Row && at.first < block.Row + block.Rows && (rows.empty() || rows.back() != at.first))
                rows.push_back(at.first);
        return rows;
    }
    void WriteText(std::int64_t row, std::int64_t column, const std::string& text) override {
        m_record->Cells[{row, column}] = text;
    }
    void WriteNumber(std::int64_t row, std::int64_t column, double value) override {
        m_record->Cells[{row, column}] = std::to_string(value);
    }
    void Select(const TCellBlock& block) override { m_record->Selection = block; }
    void ShowToUser() override {}
    std::vector<std::string> SheetNames() override { return m_record->Sheets; }
    bool AddSheet(const std::string& name) override {
        m_record->Sheets.push_back(name);
        m_record->Cells.clear();
        return true;
    }

private:
    std::shared_ptr<TSheetRecord> m_record;
};

}  // namespace mixalys::test
