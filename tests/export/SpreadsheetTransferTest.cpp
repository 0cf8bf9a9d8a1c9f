/*
 * Checks how a row of results and a whole study table reach a spreadsheet program, using a fake
 * program held in memory. TFakeProgram hands out TFakeApplication objects that work on one
 * TFakeSpreadsheet, whose switches arrange failures and whose Log records the operations in order.
 * Tests set the switches, call SendResultRow, SendTable or TSpreadsheetSender, then compare cells,
 * selection, log and returned message; no message means success or a requested stop. The sender
 * tests also hold the fake's writes to run past a deadline. Further tables of cases cover number
 * recognition and sheet names.
 */
#include "common/StrRes.h"
#include "export/SpreadsheetSender.h"
#include "export/SpreadsheetTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <variant>

namespace mixalys {

// Failures show the message's text.
void PrintTo(const TMessage& message, std::ostream* os) { *os << '"' << message.Text << '"'; }

namespace {

using TCellValue = std::variant<std::string, double>;
using TCellPos = std::pair<std::int64_t, std::int64_t>;  // row, column

// A spreadsheet program in memory. Its state outlives the application objects
// that the transfers obtain, as a real program's sheet does.
struct TFakeSpreadsheet {
    bool Installed = true;
    bool HasWorkbook = true;
    bool CanAddWorkbook = true;
    bool HasSheet = true;
    // Rows and columns of the sheet. Tests shrink it to reach the edges without filling a million
    // rows.
    TSheetSize Size{1048576, 16384};
    // A block is its first row, first column, row count and column count, with positions counted
    // from 0; row 2, column 1 is therefore B3.
    std::optional<TCellBlock> SelectionBlock = TCellBlock{2, 1, 1, 1};  // B3
    // The map sorts by row and then by column, and RowsWithContent relies on that order.
    std::map<TCellPos, TCellValue> Cells;
    std::set<TCellPos> Refusing;        // cells whose writes fail
    std::optional<TCellPos> LostAt;     // the connection breaks when this cell is written
    std::vector<std::string> Log;       // the operations in order
    // Atomic, and counted apart from the log, so that a test can read it while a transfer is still
    // stuck in another thread.
    std::atomic<int> Obtained = 0;

    // The workbook's sheets: the active one (Cells) and those added since.
    std::vector<std::string> Sheets = {"Sheet1"};
    std::map<std::string, std::map<TCellPos, TCellValue>> Added;
    // AddSheet sets this, and from then on writes go to that added sheet instead of the active
    // one.
    std::string Current;                   // the sheet written into; empty: the active one
    bool CanAddSheets = true;              // false: the interface's default, which cannot
    // Stands for a program whose comparison of names is looser than a comparison of bytes:
    // AddSheet refuses these although SheetNames does not show them.
    std::set<std::string> SpelledAsTaken;  // names the program finds taken though not listed
    bool WritesBlocks = true;              // false: the interface's default, cell by cell
    std::function<void()> AfterBlock;      // called after each block written

    // Holds the first write until Release(), like a program that stops answering.
    bool Hold = false;
    std::mutex Mutex;
    std::condition_variable Released;
    // The flag changes under the mutex that the waiting write checks it with; otherwise the
    // wake-up could fall between that check and the wait, and be lost.
    void Release() {
        const std::lock_guard lock(Mutex);
        Hold = false;
        Released.notify_all();
    }
};

// Column letters count in base 26 without a zero, hence the c - 1 in both places. Column 59 gives
// c = 60: 59 % 26 = 7 is H, then c = 2 gives B, so the name is BH. Rows are shown from 1.
std::string CellName(std::int64_t row, std::int64_t column) {
    std::string letters;
    for (std::int64_t c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The far corner is inclusive, so 1 is taken off: 136 rows and 60 columns from the origin give
// A1:BH136.
std::string BlockName(const TCellBlock& b) {
    return CellName(b.Row, b.Column) + ":" + CellName(b.Row + b.Rows - 1, b.Column + b.Columns - 1);
}

// One connection to the fake program. It keeps nothing but a reference to the shared state, so a
// second transfer with a new object finds the cells, selection and sheets that the first one left.
class TFakeApplication final : public ISpreadsheetApplication {
public:
    explicit TFakeApplication(TFakeSpreadsheet& s) : m_s(s) {}
    bool OpenActiveWorkbook() override {
        // A workbook is added when none is open and adding is allowed; otherwise the answer just
        // tells whether one is open.
        if (!m_s.HasWorkbook && m_s.CanAddWorkbook) {
            m_s.HasWorkbook = true;
            m_s.Log.push_back("new workbook");
        }
        return m_s.HasWorkbook;
    }
    bool OpenActiveSheet() override { return m_s.HasSheet; }
    TSheetSize SheetSize() override { return m_s.Size; }
    std::optional<TCellBlock> Selection() override { return m_s.SelectionBlock; }
    // Reports each row of the block that has content, once and in ascending order. It looks at the
    // active sheet's cells, not at those of added sheets. A cell holding an empty text counts as
    // empty.
    std::vector<std::int64_t> RowsWithContent(const TCellBlock& block) override {
        std::vector<std::int64_t> rows;
        for (const auto& [at, value] : m_s.Cells) {
            const auto [row, column] = at;
            const bool empty = std::holds_alternative<std::string>(value) && std::get<std::string>(value).empty();
            // Cells arrive sorted by row, so comparing with the last row reported is enough to
            // avoid duplicates.
            if (!empty && row >= block.Row && row < block.Row + block.Rows && column >= block.Column &&
                column < block.Column + block.Columns && (rows.empty() || rows.back() != row))
                rows.push_back(row);
        }
        return rows;
    }
    void WriteText(std::int64_t row, std::int64_t column, const std::string& text) override {
        Write(row, column, text);
    }
    void WriteNumber(std::int64_t row, std::int64_t column, double value) override { Write(row, column, value); }
    void Select(const TCellBlock& block) override {
        m_s.SelectionBlock = block;
        // A single cell is logged as B4 and a larger block as A1:F1, the form that the expected
        // logs use.
        m_s.Log.push_back("select " + (block.Rows * block.Columns == 1 ? CellName(block.Row, block.Column) : BlockName(block)));
    }
    void ShowToUser() override { m_s.Log.push_back("show"); }

    std::vector<std::string> SheetNames() override { return m_s.Sheets; }
    bool AddSheet(const std::string& name) override {
        // Calling the interface's own version exercises its default, which a program that does not
        // override AddSheet would get.
        if (!m_s.CanAddSheets) return ISpreadsheetApplication::AddSheet(name);
        // The comparison is exact to the byte; names that differ in case count as taken here only
        // if a test lists them in SpelledAsTaken.
        if (std::find(m_s.Sheets.begin(), m_s.Sheets.end(), name) != m_s.Sheets.end() || m_s.SpelledAsTaken.count(name)) {
            m_s.Log.push_back("taken " + name);
            return false;
        }
        m_s.Sheets.push_back(name);
        // Creates the sheet's entry even if no cell follows, so that looking it up distinguishes
        // an empty sheet from one that was not added.
        m_s.Added[name];
        m_s.Current = name;
        m_s.Log.push_back("add sheet " + name);
        return true;
    }
    void WriteBlock(std::int64_t row, std::int64_t column, const TSheetCells& cells) override {
        // The interface's default goes cell by cell and comes back through WriteText and
        // WriteNumber, so both routes end in the same cells.
        if (!m_s.WritesBlocks) return ISpreadsheetApplication::WriteBlock(row, column, cells);
        // The wait comes before any check or store, so a held block leaves no cells and no log
        // entry until Release().
        WaitWhileHeld();
        // The width is taken from the first line, so a block must have at least one row.
        const auto columns = static_cast<std::int64_t>(cells.front().size());
        const TCellBlock block{row, column, static_cast<std::int64_t>(cells.size()), columns};
        // Each line has to be as wide as the first: a short data row must be padded with empty
        // cells before it gets here.
        for (const auto& line : cells) EXPECT_EQ(static_cast<std::int64_t>(line.size()), columns);
        // Tests the row alone, not the column, and throws before storing anything. A block
        // therefore arrives whole or not at all.
        if (m_s.LostAt && m_s.LostAt->first >= row && m_s.LostAt->first < row + block.Rows)
            throw ESpreadsheetConnectionLost("the connection broke");
        for (std::size_t r = 0; r < cells.size(); ++r) {
            for (std::size_t c = 0; c < cells[r].size(); ++c) {
                const TCellPos at{row + static_cast<std::int64_t>(r), column + static_cast<std::int64_t>(c)};
                // A cell that holds neither text nor number is skipped and stays untouched, which
                // is how empty fields of a table look afterwards.
                if (const auto* text = std::get_if<std::string>(&cells[r][c])) Sheet()[at] = *text;
                else if (const auto* number = std::get_if<double>(&cells[r][c])) Sheet()[at] = *number;
            }
        }
        m_s.Log.push_back("block " + BlockName(block));
        // Runs after the block is stored and logged, so a stop requested here can affect the next
        // block but not this one.
        if (m_s.AfterBlock) m_s.AfterBlock();
    }

private:
    std::map<TCellPos, TCellValue>& Sheet() { return m_s.Current.empty() ? m_s.Cells : m_s.Added[m_s.Current]; }

    // Blocks while Hold is set and returns at once otherwise. WriteBlock and Write call it; Select
    // and AddSheet do not, so these still reach the log while the program is held.
    void WaitWhileHeld() {
        std::unique_lock lock(m_s.Mutex);
        m_s.Released.wait(lock, [&] { return !m_s.Hold; });
    }

    // Stores one value in the current sheet. The two failures differ in type: a lost connection
    // ends the transfer, while a refused cell is passed over and the row goes on. Both throw
    // before the store and the log entry, so the log lists successful writes.
    void Write(std::int64_t row, std::int64_t column, const TCellValue& value) {
        WaitWhileHeld();
        if (m_s.LostAt == TCellPos{row, column}) throw ESpreadsheetConnectionLost("the connection broke");
        if (m_s.Refusing.count({row, column})) throw ESpreadsheetError("refused");
        Sheet()[{row, column}] = value;
        m_s.Log.push_back("write " + CellName(row, column));
    }
    TFakeSpreadsheet& m_s;
};

// Each Obtain gives a new application object on the same state and counts it, after the check for
// an installed program. A missing program therefore leaves the count as it was.
class TFakeProgram final : public ISpreadsheetProgram {
public:
    explicit TFakeProgram(TFakeSpreadsheet& s) : m_s(s) {}
    std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token) override {
        if (!m_s.Installed) throw ESpreadsheetNotFound();
        ++m_s.Obtained;
        return std::make_unique<TFakeApplication>(m_s);
    }
    std::string LookedFor() const override { return "Looked for: a fake"; }

private:
    TFakeSpreadsheet& m_s;
};

// One result row of eleven fields. The first and third are texts, the others numbers written with
// a point; starting at column B they fill B to L.
const TResultRow kRow = {"gum.jpg", "20", "HSI", "204231", "0.25909", "0.61071",
                         "0.50000", "0.12500", "2.50000000000000E-001", "-1.00000", "3"};
const TFormatSettings kPoint{"."};

// A cell that was not written gives a marker text, so a test can tell it from a cell into which an
// empty text was written.
TCellValue At(const TFakeSpreadsheet& s, std::int64_t row, std::int64_t column) {
    const auto found = s.Cells.find({row, column});
    return found == s.Cells.end() ? TCellValue(std::string("<untouched>")) : found->second;
}

class SpreadsheetTransfer : public ::testing::Test {
protected:
    // Each call makes a new program object on the fixture's one sheet, so successive sends see
    // each other's results.
    std::optional<TMessage> Send(const TResultRow& row = kRow, const TFormatSettings& fs = kPoint) {
        TFakeProgram program(sheet);
        return SendResultRow(program, row, fs);
    }
    TFakeSpreadsheet sheet;
};

TEST_F(SpreadsheetTransfer, MovesTheSelectionDownThenWritesTextsAndNumbersFromItsOldPlaceAndShowsTheProgram) {
    EXPECT_EQ(Send(), std::nullopt);
    const std::vector<TCellValue> expected = {std::string("gum.jpg"), 20.0, std::string("HSI"), 204231.0, 0.25909,
                                              0.61071, 0.5, 0.125, 0.25, -1.0, 3.0};
    for (std::int64_t i = 0; i < 11; ++i) EXPECT_EQ(At(sheet, 2, 1 + i), expected[i]) << CellName(2, 1 + i);
    // Eleven cells in total: nothing was written beside the row.
    EXPECT_EQ(sheet.Cells.size(), 11u);
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 1, 1}));
    // The selection moves first: that ends an edit the user may have open in
    // the cell, which would otherwise land on the first value afterwards.
    const std::vector<std::string> order = {"select B4", "write B3", "write C3", "write D3", "write E3", "write F3",
                                            "write G3", "write H3", "write I3", "write J3", "write K3", "write L3",
                                            "show"};
    EXPECT_EQ(sheet.Log, order);
}

// No position is passed between the two sends; the second finds its row through the selection that
// the first one moved.
TEST_F(SpreadsheetTransfer, SuccessiveSpecimensFillSuccessiveRows) {
    Send();
    TResultRow second = kRow;
    second[0] = "second.jpg";
    Send(second);
    EXPECT_EQ(At(sheet, 2, 1), TCellValue(std::string("gum.jpg")));
    EXPECT_EQ(At(sheet, 3, 1), TCellValue(std::string("second.jpg")));
    EXPECT_EQ(At(sheet, 3, 11), TCellValue(3.0));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{4, 1, 1, 1}));
}

TEST_F(SpreadsheetTransfer, ABlockSelectionStartsTheRowAtItsTopLeftAndMovesDownKeepingItsSize) {
    sheet.SelectionBlock = TCellBlock{2, 1, 3, 2};  // B3:C5
    Send();
    EXPECT_EQ(At(sheet, 2, 1), TCellValue(std::string("gum.jpg")));
    // The second row of the selected block stays free: the block's size does not repeat the row.
    EXPECT_EQ(At(sheet, 3, 1), TCellValue(std::string("<untouched>")));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 3, 2}));  // B4:C6
}

// The fields are parsed with the separator they were formatted with, and the sheet receives real
// numbers rather than texts with commas.
TEST_F(SpreadsheetTransfer, CommaDecimalFieldsArriveAsNumbers) {
    const TResultRow row = {"gum.jpg", "20", "HSI", "204231", "0,25909", "0,61071",
                            "0,50000", "0,12500", "2,50000000000000E-001", "-1,00000", "3"};
    Send(row, TFormatSettings{","});
    EXPECT_EQ(At(sheet, 2, 5), TCellValue(0.25909));
    EXPECT_EQ(At(sheet, 2, 9), TCellValue(0.25));
    EXPECT_EQ(At(sheet, 2, 10), TCellValue(-1.0));
}

// All eleven fields are empty. The two text fields, columns 1 and 3, are still written as empty
// texts; the number fields cannot be read and are skipped. No message results, because a skipped
// field is not a refused cell.
TEST_F(SpreadsheetTransfer, FieldsThatAreNoNumbersLeaveTheirCellsEmptyAndTheSelectionMoves) {
    EXPECT_EQ(Send(TResultRow{}), std::nullopt);
    EXPECT_EQ(At(sheet, 2, 1), TCellValue(std::string()));
    EXPECT_EQ(At(sheet, 2, 3), TCellValue(std::string()));
    for (std::int64_t c : {2, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(At(sheet, 2, c), TCellValue(std::string("<untouched>"))) << c;
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 1, 1}));
}

// Nothing the user has in the sheet is written over: the row goes to the
// first row from the selection down whose eleven cells are empty, and the
// selection below it.
struct TOccupiedCase {
    const char* Name;
    // Row and column pairs counted from 0, as is the expected row; the selection is at row 2,
    // column 1.
    std::vector<TCellPos> Filled;
    std::int64_t ExpectedRow;
};

class SpreadsheetTransferOccupied : public ::testing::TestWithParam<TOccupiedCase> {};

TEST_P(SpreadsheetTransferOccupied, WritesIntoTheFirstEmptyRowAndSelectsTheOneBelow) {
    TFakeSpreadsheet sheet;  // selection B3, row index 2
    for (const TCellPos& at : GetParam().Filled) sheet.Cells[at] = std::string("kept");
    TFakeProgram program(sheet);
    EXPECT_EQ(SendResultRow(program, kRow, kPoint), std::nullopt);
    const std::int64_t row = GetParam().ExpectedRow;
    EXPECT_EQ(At(sheet, row, 1), TCellValue(std::string("gum.jpg")));
    EXPECT_EQ(At(sheet, row, 11), TCellValue(3.0));
    // Checks that the occupied cells kept their content, including those in rows that the search
    // passed over.
    for (const TCellPos& at : GetParam().Filled) EXPECT_EQ(sheet.Cells[at], TCellValue(std::string("kept")));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{row + 1, 1, 1, 1}));
}

// The end is excluded: from 2 to 600 fills rows 2 to 599.
std::vector<TCellPos> RowsFilled(std::int64_t from, std::int64_t to, std::int64_t column) {
    std::vector<TCellPos> cells;
    for (std::int64_t r = from; r < to; ++r) cells.push_back({r, column});
    return cells;
}

// The eleven cells are columns 1 to 11, so content in 0 or 12 does not make a row occupied. In the
// gap case rows 2, 3 and 5 have content, so the row goes to 4, even though the table continues
// below it. The long case fills 598 rows, so the search must reach beyond a short look ahead.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetTransferOccupied,
    ::testing::Values(TOccupiedCase{"EmptyRowAtTheSelection", {}, 2},
                      TOccupiedCase{"TheSelectedCellHoldsText", {{2, 1}}, 3},
                      TOccupiedCase{"TheLastOfTheElevenCellsHoldsSomething", {{2, 11}}, 3},
                      TOccupiedCase{"CellsBesideTheElevenDoNotCount", {{2, 0}, {2, 12}}, 2},
                      TOccupiedCase{"RowsAboveTheSelectionDoNotCount", {{1, 1}, {0, 5}}, 2},
                      TOccupiedCase{"AGapIsFilled", {{2, 4}, {3, 2}, {5, 1}}, 4},
                      TOccupiedCase{"ALongTableIsPassed", RowsFilled(2, 600, 6), 600}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SpreadsheetTransfer, WhenNoRowDownToTheLastIsEmptyNothingIsWritten) {
    // Ten rows with the selection at index 2 leave rows 2 to 9, and the loop fills all eight of
    // them.
    sheet.Size = TSheetSize{10, 100};
    for (std::int64_t r = 2; r < 10; ++r) sheet.Cells[{r, 3}] = 1.0;
    const auto message = Send();
    EXPECT_EQ(message, (TMessage{TMessageKind::Error, TMessageButton::Close, StrRes::SpreadsheetNoEmptyRow}));
    // The eight cells are the ones put there by the test, so the row was neither written nor
    // squeezed in.
    EXPECT_EQ(sheet.Cells.size(), 8u);
    EXPECT_EQ(sheet.Log.back(), "show");
}

// Two of the number cells refuse. The message gives their count, the fields after them still
// arrive, and the selection moves as after a full success.
TEST_F(SpreadsheetTransfer, ACellThatRefusesKeepsItsContentTheRowGoesOnAndTheUserIsTold) {
    sheet.Refusing.insert({2, 2});
    sheet.Refusing.insert({2, 3});
    EXPECT_EQ(Send(), (TMessage{TMessageKind::Error, TMessageButton::Close,
                                Format(StrRes::SpreadsheetCellsRefusedFormat, {2})}));
    EXPECT_EQ(At(sheet, 2, 2), TCellValue(std::string("<untouched>")));
    EXPECT_EQ(At(sheet, 2, 4), TCellValue(204231.0));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 1, 1}));
}

// The connection breaks at E3, after B3, C3 and D3. Unlike a refused cell this ends the row: three
// cells remain, and no further write or "show" follows in the log.
TEST_F(SpreadsheetTransfer, ALostConnectionEndsTheTransferWithItsReason) {
    sheet.LostAt = TCellPos{2, 4};
    const auto message = Send();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, TMessageKind::Error);
    EXPECT_EQ(message->Text, Format(StrRes::SpreadsheetFailedFormat, {"the connection broke"}));
    EXPECT_EQ(sheet.Cells.size(), 3u);
    EXPECT_EQ(sheet.Log.back(), "write D3");
}

TEST_F(SpreadsheetTransfer, NoProgramGivesTheNotFoundMessageWithWhatWasLookedFor) {
    sheet.Installed = false;
    const auto message = Send();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (TMessage{TMessageKind::Error, TMessageButton::Close,
                                  std::string(StrRes::ExcelNotFound) + "\r\nLooked for: a fake"}));
    // Without a program there is no application object, so nothing could be logged, not even
    // "show".
    EXPECT_TRUE(sheet.Log.empty());
}

TEST_F(SpreadsheetTransfer, NoWorkbookOpenGetsANewOne) {
    sheet.HasWorkbook = false;
    EXPECT_EQ(Send(), std::nullopt);
    EXPECT_EQ(sheet.Log.front(), "new workbook");
    EXPECT_EQ(At(sheet, 2, 1), TCellValue(std::string("gum.jpg")));
}

// Failures before the row: nothing is written, the user is told why, and the
// program still comes forward so that they can see it.
struct TBeforeRowCase {
    const char* Name;
    // A plain function pointer, so the cases can use lambdas without captures, which change the
    // fresh sheet before the transfer starts.
    void (*Arrange)(TFakeSpreadsheet&);
    std::string Text;
};

class SpreadsheetTransferBeforeRow : public ::testing::TestWithParam<TBeforeRowCase> {};

TEST_P(SpreadsheetTransferBeforeRow, WritesNothingSaysWhyAndShowsTheProgram) {
    TFakeSpreadsheet sheet;
    GetParam().Arrange(sheet);
    TFakeProgram program(sheet);
    const auto message = SendResultRow(program, kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, TMessageKind::Error);
    EXPECT_EQ(message->Text, GetParam().Text);
    EXPECT_TRUE(sheet.Cells.empty());
    EXPECT_EQ(sheet.Log.back(), "show");
}

// A workbook that cannot be added and a missing sheet give the same text here. The reset selection
// stands for a selected object that is not a range of cells, and its message is used as it is,
// without the surrounding failure format.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetTransferBeforeRow,
    ::testing::Values(
        TBeforeRowCase{"NoWorkbookCanBeAdded",
                       [](TFakeSpreadsheet& s) { s.HasWorkbook = s.CanAddWorkbook = false; },
                       Format(StrRes::SpreadsheetFailedFormat, {StrRes::SpreadsheetNoActiveSheet})},
        TBeforeRowCase{"NoActiveSheet", [](TFakeSpreadsheet& s) { s.HasSheet = false; },
                       Format(StrRes::SpreadsheetFailedFormat, {StrRes::SpreadsheetNoActiveSheet})},
        TBeforeRowCase{"SelectionIsNoCellRange", [](TFakeSpreadsheet& s) { s.SelectionBlock.reset(); },
                       StrRes::SpreadsheetSelectionNotCells}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SpreadsheetTransfer, OnTheLastRowTheRowIsWrittenButNothingMovesBeyondTheSheet) {
    // Index 1048575 is the last of 1048576 rows. The row itself still fits, but the selection has
    // nowhere to go, so it stays and the user gets an information rather than an error.
    sheet.SelectionBlock = TCellBlock{1048575, 0, 1, 1};
    const auto message = Send();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (TMessage{TMessageKind::Information, TMessageButton::OK, StrRes::SpreadsheetLastRow}));
    EXPECT_EQ(At(sheet, 1048575, 10), TCellValue(3.0));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{1048575, 0, 1, 1}));

    // A block whose lower edge is on the last row cannot move either.
    sheet.SelectionBlock = TCellBlock{1048574, 0, 2, 1};
    // The block covers rows 1048574 and 1048575. Its upper row is free and takes the data, but
    // moving down by one would push the lower edge off the sheet, so the message is the same as
    // before.
    EXPECT_EQ(Send(), message);
}

// Columns 5, 6 and 7 are left of the sheet's eight, so three of the eleven fields are written. The
// message's number is the count that was written, not the eight that were dropped, and the
// selection still moves down.
TEST_F(SpreadsheetTransfer, FieldsBeyondTheLastColumnAreNotWritten) {
    sheet.Size = TSheetSize{100, 8};
    sheet.SelectionBlock = TCellBlock{0, 5, 1, 1};  // three columns left: F, G, H
    const auto message = Send();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, Format(StrRes::SpreadsheetColumnsCutFormat, {3}));
    EXPECT_EQ(sheet.Cells.size(), 3u);
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{1, 5, 1, 1}));
}

TEST_F(SpreadsheetTransfer, AFailureToObtainTheProgramIsReportedWithItsReason) {
    // A program whose Obtain fails with the general error instead of ESpreadsheetNotFound: the
    // user then gets the failure's own reason, not the text about a missing program.
    struct TFailing final : ISpreadsheetProgram {
        std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token) override {
            throw ESpreadsheetError("it did not start");
        }
    } program;
    const auto message = SendResultRow(program, kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, Format(StrRes::SpreadsheetFailedFormat, {"it did not start"}));
}

struct TNumberCase {
    const char* Name;
    const char* Text;
    const char* Separator;
    // Empty means that the text is not to be taken as a number.
    std::optional<double> Expected;
};

class SpreadsheetNumberCases : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(SpreadsheetNumberCases, ReadsOnlyNumbersInTheUsersFormat) {
    EXPECT_EQ(SpreadsheetNumber(GetParam().Text, TFormatSettings{GetParam().Separator}), GetParam().Expected);
}

// The whole text has to be a finite number with the given separator. With a comma as the
// separator, 1.234 is refused instead of being guessed as 1234 or 1.234. The spellings of NaN and
// infinity, a leading blank, an unfinished exponent and a value too large for a double are refused
// too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetNumberCases,
    ::testing::Values(TNumberCase{"Fixed", "0.25909", ".", 0.25909}, TNumberCase{"Integer", "204231", ".", 204231.0},
                      TNumberCase{"Scientific", "2.50000000000000E-001", ".", 0.25},
                      TNumberCase{"NegativeComma", "-1,50000", ",", -1.5},
                      TNumberCase{"ScientificComma", "2,50000000000000E+003", ",", 2500.0},
                      TNumberCase{"PlusSign", "+7", ".", 7.0},
                      TNumberCase{"MultiByteSeparator", "1\xd9\xab" "5", "\xd9\xab", 1.5},
                      TNumberCase{"Empty", "", ".", std::nullopt}, TNumberCase{"NaN", "NAN", ".", std::nullopt},
                      TNumberCase{"MinusNaN", "-NAN", ".", std::nullopt},
                      TNumberCase{"Infinity", "INF", ".", std::nullopt},
                      TNumberCase{"PointWhereCommaIsTheSeparator", "1.234", ",", std::nullopt},
                      TNumberCase{"CommaWhereThePointIsTheSeparator", "1,5", ".", std::nullopt},
                      TNumberCase{"Blank", " 1", ".", std::nullopt},
                      TNumberCase{"BareExponent", "1e", ".", std::nullopt},
                      TNumberCase{"Overflow", "1e999", ".", std::nullopt},
                      TNumberCase{"Word", "abc", ".", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// The deadline: a program that stops answering must not hold the caller.
TEST(SpreadsheetSender, PastTheDeadlineItStopsWaitingAndTheLateTransferStopsAtItsNextStep) {
    // Declared before the sender and so destroyed after it: the fake program holds a plain
    // reference to the sheet and does not keep it alive.
    auto sheet = std::make_shared<TFakeSpreadsheet>();
    sheet->Hold = true;
    TSpreadsheetSender sender(std::make_shared<TFakeProgram>(*sheet), std::chrono::milliseconds(200));
    // The limit is 200 milliseconds, yet the message is expected to say 1 and not 0.
    const TMessage noAnswer{TMessageKind::Error, TMessageButton::Close,
                            Format(StrRes::SpreadsheetNoAnswerFormat, {1})};

    EXPECT_EQ(sender.Send(kRow, kPoint), noAnswer);
    // A second send while the first is still stuck starts no second transfer.
    EXPECT_EQ(sender.Send(kRow, kPoint), noAnswer);
    // The second send gave up as well, but without obtaining the program again.
    EXPECT_EQ(sheet->Obtained, 1);

    // The program answers again: the late transfer finishes the cell it was
    // writing and stops; the next send writes a whole row at the selection,
    // which the late one had moved already.
    sheet->Release();
    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    EXPECT_EQ(sheet->Obtained, 2);
    // The late transfer contributes "select B4" and "write B3" and no "show". Its selection had
    // moved before the first write was held, so the next send starts at B4, selects B5 and writes
    // the whole row B4 to L4.
    const std::vector<std::string> log = {"select B4", "write B3", "select B5", "write B4", "write C4",
                                          "write D4", "write E4", "write F4", "write G4", "write H4",
                                          "write I4", "write J4", "write K4", "write L4", "show"};
    // The log can be read without a lock here, because the last send returned after its transfer
    // had finished.
    EXPECT_EQ(sheet->Log, log);
}

// The sender returns the transfer's own message unchanged when the answer comes in time.
TEST(SpreadsheetSender, PassesTheTransfersMessageOn) {
    auto sheet = std::make_shared<TFakeSpreadsheet>();
    sheet->Installed = false;
    TSpreadsheetSender sender(std::make_shared<TFakeProgram>(*sheet));
    const auto message = sender.Send(kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, std::string(StrRes::ExcelNotFound) + "\r\nLooked for: a fake");
}


// ---- A study's table into a new sheet ----------------------------------------

// A study's results as the results file has them: identifiers, file names,
// integers, fixed and scientific numbers, texts and empty cells.
const TSheetTable kStudy = {
    {"id", "side", "file", "cycles", "z_score", "notes"},
    {{"P01", "1", "P01_20_side1.jpg", "20", "5.88232755661011E-001", ""},
     {"007", "2", "007_5.png", "-3", "-1.00000", "low; check"},
     {"P03"}}};

// A table of `rows` data rows of `columns` cells each, cell (r, c) = "r.c".
TSheetTable WideTable(std::size_t rows, std::size_t columns) {
    // With 500 rows and 60 columns the sheet gets 501 rows, the header included. Each data cell
    // reads as a number that tells its place: 135.59 is data row 135, column 59.
    TSheetTable table;
    for (std::size_t c = 0; c < columns; ++c) table.Header.push_back("h" + std::to_string(c));
    for (std::size_t r = 0; r < rows; ++r) {
        auto& row = table.Rows.emplace_back();
        for (std::size_t c = 0; c < columns; ++c) row.push_back(std::to_string(r + 1) + "." + std::to_string(c));
    }
    return table;
}

// Throws if the sheet was not added, so a wrong sheet name fails the test instead of looking like
// untouched cells.
TCellValue AtSheet(const TFakeSpreadsheet& s, const std::string& sheet, std::int64_t row, std::int64_t column) {
    const auto& cells = s.Added.at(sheet);
    const auto found = cells.find({row, column});
    return found == cells.end() ? TCellValue(std::string("<untouched>")) : found->second;
}

class SpreadsheetTable : public SpreadsheetTransfer {
protected:
    // The default stop token belongs to no stop source, so a transfer called without one cannot be
    // stopped.
    std::optional<TMessage> SendStudy(const TSheetTable& table = kStudy, const std::string& name = "Study",
                                      std::stop_token stop = {}) {
        TFakeProgram program(sheet);
        return SendTable(program, table, name, std::move(stop));
    }

    // Compares a sheet cell by cell with what kStudy should become. Identifiers such as 007 stay
    // texts, plain and scientific numbers become doubles, and empty or absent fields leave their
    // cells untouched.
    void ExpectStudyIn(const std::string& name) {
        const std::vector<std::vector<TCellValue>> expected = {
            {std::string("id"), std::string("side"), std::string("file"), std::string("cycles"), std::string("z_score"),
             std::string("notes")},
            {std::string("P01"), 1.0, std::string("P01_20_side1.jpg"), 20.0, 0.588232755661011, std::string("<untouched>")},
            {std::string("007"), 2.0, std::string("007_5.png"), -3.0, -1.0, std::string("low; check")},
            {std::string("P03"), std::string("<untouched>"), std::string("<untouched>"), std::string("<untouched>"),
             std::string("<untouched>"), std::string("<untouched>")}};
        for (std::int64_t r = 0; r < 4; ++r)
            for (std::int64_t c = 0; c < 6; ++c)
                EXPECT_EQ(AtSheet(sheet, name, r, c), expected[r][c]) << name << " " << CellName(r, c);
        // Six header cells, five of P01, six of 007 and one of P03 make 18; a stray cell outside
        // the compared area would raise the count.
        EXPECT_EQ(sheet.Added.at(name).size(), 18u) << name;
    }
};

TEST_F(SpreadsheetTable, GoesIntoANewSheetFromA1WithTheHeaderSelectedAndTheUsersSheetUntouched) {
    sheet.Cells[{0, 0}] = std::string("the user's");
    EXPECT_EQ(SendStudy(), std::nullopt);
    ExpectStudyIn("Study");
    // The active sheet still has the one cell put there by the test: the table went to the added
    // sheet.
    EXPECT_EQ(sheet.Cells.size(), 1u);
    EXPECT_EQ(sheet.Sheets, (std::vector<std::string>{"Sheet1", "Study"}));
    const std::vector<std::string> log = {"add sheet Study", "block A1:F4", "select A1:F1", "show"};
    EXPECT_EQ(sheet.Log, log);

    // Sent again, the same study goes into a sheet of its own.
    sheet.Log.clear();
    EXPECT_EQ(SendStudy(), std::nullopt);
    // The second copy is checked in full too, so the numbered sheet is not just added but filled.
    ExpectStudyIn("Study 2");
    EXPECT_EQ(sheet.Log.front(), "add sheet Study 2");
}

TEST_F(SpreadsheetTable, CellByCellTheSameCellsArriveWhereTheProgramCannotWriteBlocks) {
    // ExpectStudyIn also counts the cells, so this route must skip empty fields just as a block
    // does.
    sheet.WritesBlocks = false;
    EXPECT_EQ(SendStudy(), std::nullopt);
    ExpectStudyIn("Study");
}

TEST_F(SpreadsheetTable, ANameTheProgramFindsTakenUnderAnotherSpellingGetsTheNextNumber) {
    sheet.Sheets = {"\xc3\x89tude"};  // "Étude"; the program ignores the case of "é" too
    // The taken spelling is missing from the listed names, so the first choice looks free and
    // AddSheet has to refuse it. The transfer then goes on with the next number instead of
    // failing, as the two log entries show.
    sheet.SpelledAsTaken = {"\xc3\xa9tude"};
    EXPECT_EQ(SendStudy(kStudy, "\xc3\xa9tude"), std::nullopt);
    EXPECT_EQ(sheet.Log[0], "taken \xc3\xa9tude");
    EXPECT_EQ(sheet.Log[1], "add sheet \xc3\xa9tude 2");
}

TEST_F(SpreadsheetTable, NoWorkbookOpenGetsANewOne) {
    sheet.HasWorkbook = false;
    EXPECT_EQ(SendStudy(), std::nullopt);
    EXPECT_EQ(sheet.Log.front(), "new workbook");
    ExpectStudyIn("Study");
}

// A long table goes over in blocks; a connection lost midway ends the
// transfer at once, and the user hears that the new sheet is not whole.
TEST_F(SpreadsheetTable, ALostConnectionEndsTheTransferAndSaysTheNewSheetMayBeIncomplete) {
    // Row 200 lies in the second block, rows 136 to 271 counted from 0. That block throws before
    // storing, so the first one is complete and nothing of the second exists.
    sheet.LostAt = TCellPos{200, 0};
    const auto message = SendStudy(WideTable(500, 60));
    ASSERT_TRUE(message);
    // The message has two lines: the reason, then the name of the sheet left incomplete. The
    // second line makes sense only once a sheet has been added.
    EXPECT_EQ(*message, (TMessage{TMessageKind::Error, TMessageButton::Close,
                                  Format(StrRes::SpreadsheetTableFailedFormat, {"the connection broke"}) + "\r\n" +
                                      Format(StrRes::SpreadsheetSheetIncompleteFormat, {"Study"})}));
    // 8192 cells a block: 136 rows of 60.
    EXPECT_EQ(sheet.Log, (std::vector<std::string>{"add sheet Study", "block A1:BH136"}));
    // The header takes sheet row 0, so sheet row 135 is data row 135, the last one in the first
    // block.
    EXPECT_EQ(AtSheet(sheet, "Study", 135, 59), TCellValue(135.59));
    EXPECT_TRUE(sheet.Cells.empty());
}

TEST_F(SpreadsheetTable, AWholeStudyGoesInBlocksAndItsLastCellLandsInPlace) {
    EXPECT_EQ(SendStudy(WideTable(500, 60)), std::nullopt);
    // The table has 501 rows: three blocks of 136 make 408 and the fourth takes the remaining 93,
    // up to row 501. The header is selected after the last block, and the program is shown at the
    // end.
    const std::vector<std::string> log = {"add sheet Study", "block A1:BH136",   "block A137:BH272", "block A273:BH408",
                                          "block A409:BH501", "select A1:BH1", "show"};
    EXPECT_EQ(sheet.Log, log);
    EXPECT_EQ(AtSheet(sheet, "Study", 0, 59), TCellValue(std::string("h59")));
    EXPECT_EQ(AtSheet(sheet, "Study", 500, 59), TCellValue(500.59));
}

TEST_F(SpreadsheetTable, AStopRequestEndsTheTransferBeforeItsNextBlockWithoutShowingTheProgram) {
    std::stop_source stop;
    // The request arrives once the first block is stored; the transfer notices it before the
    // second. It returns no message, and neither the selection nor "show" follows.
    sheet.AfterBlock = [&] { stop.request_stop(); };
    EXPECT_EQ(SendStudy(WideTable(500, 60), "Study", stop.get_token()), std::nullopt);
    EXPECT_EQ(sheet.Log, (std::vector<std::string>{"add sheet Study", "block A1:BH136"}));
}

TEST_F(SpreadsheetTable, RowsAndColumnsBeyondTheSheetAreLeftOutAndTheUserIsTold) {
    // The table needs four rows, the header included, and six columns. The messages name what
    // fitted and what was there: 3 of 4 rows and 4 of 6 columns.
    sheet.Size = TSheetSize{3, 4};
    const auto message = SendStudy();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (TMessage{TMessageKind::Information, TMessageButton::OK,
                                  Format(StrRes::SpreadsheetTableRowsCutFormat, {3, 4}) + "\r\n" +
                                      Format(StrRes::SpreadsheetTableColumnsCutFormat, {4, 6})}));
    EXPECT_EQ(sheet.Log, (std::vector<std::string>{"add sheet Study", "block A1:D3", "select A1:D1", "show"}));
    // The last cell that fits is the cycles value of 007, in the third row and fourth column.
    EXPECT_EQ(AtSheet(sheet, "Study", 2, 3), TCellValue(-3.0));
}

// Failures before any sheet is added: nothing is written and no sheet is
// said to be incomplete.
struct TBeforeSheetCase {
    const char* Name;
    void (*Arrange)(TFakeSpreadsheet&);
    std::string Text;
    // Whether the program is brought forward at the end of the failed transfer.
    bool Shown;
};

class SpreadsheetTableBeforeSheet : public ::testing::TestWithParam<TBeforeSheetCase> {};

TEST_P(SpreadsheetTableBeforeSheet, WritesNothingAndSaysWhy) {
    TFakeSpreadsheet sheet;
    GetParam().Arrange(sheet);
    TFakeProgram program(sheet);
    const auto message = SendTable(program, kStudy, "Study");
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (TMessage{TMessageKind::Error, TMessageButton::Close, GetParam().Text}));
    EXPECT_TRUE(sheet.Added.empty());
    EXPECT_TRUE(sheet.Cells.empty());
    // An empty log counts as not shown; the first test keeps back() from being called on it.
    EXPECT_EQ(!sheet.Log.empty() && sheet.Log.back() == "show", GetParam().Shown);
}

// The program comes forward when it has no workbook, but not when it cannot add sheets at all or
// is not installed. Clearing both workbook flags matters, since otherwise the fake would open a
// new one and the transfer would succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpreadsheetTableBeforeSheet,
    ::testing::Values(
        TBeforeSheetCase{"NotInstalled", [](TFakeSpreadsheet& s) { s.Installed = false; },
                         std::string(StrRes::ExcelNotFound) + "\r\nLooked for: a fake", false},
        TBeforeSheetCase{"NoWorkbookCanBeAdded", [](TFakeSpreadsheet& s) { s.HasWorkbook = s.CanAddWorkbook = false; },
                         Format(StrRes::SpreadsheetTableFailedFormat, {StrRes::SpreadsheetNoWorkbook}), true},
        TBeforeSheetCase{"TheProgramCannotAddSheets", [](TFakeSpreadsheet& s) { s.CanAddSheets = false; },
                         Format(StrRes::SpreadsheetTableFailedFormat, {StrRes::SpreadsheetCannotAddSheet}), false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TCellNumberCase {
    const char* Name;
    const char* Text;
    std::optional<double> Expected;
};

class SheetCellNumberCases : public ::testing::TestWithParam<TCellNumberCase> {};

TEST_P(SheetCellNumberCases, ReadsTheNumbersOfTheResultsFileAndNothingElse) {
    EXPECT_EQ(SheetCellNumber(GetParam().Text), GetParam().Expected);
}

// Stricter than SpreadsheetNumber, because a study has identifiers that look like numbers. 007 and
// -01 would lose their zeros and a code of sixteen digits could lose its last ones, so these stay
// texts; fifteen digits still pass. An exponent is accepted in the form that FormatScientific
// writes: one digit before the point, a capital E, a sign and three digits. A plus sign, accepted
// for a row's fields, is refused here.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetCellNumberCases,
    ::testing::Values(TCellNumberCase{"Integer", "20", 20.0}, TCellNumberCase{"Zero", "0", 0.0},
                      TCellNumberCase{"NegativeInteger", "-3", -3.0},
                      TCellNumberCase{"FifteenDigits", "123456789012345", 123456789012345.0},
                      TCellNumberCase{"Fixed", "0.25909", 0.25909}, TCellNumberCase{"NegativeFixed", "-1.00000", -1.0},
                      TCellNumberCase{"Scientific", "5.88232755661011E-001", 0.588232755661011},
                      TCellNumberCase{"ScientificPositiveExponent", "-2.50000000000000E+003", -2500.0},
                      TCellNumberCase{"Identifier", "P01", std::nullopt},
                      TCellNumberCase{"LeadingZero", "007", std::nullopt},
                      TCellNumberCase{"NegativeLeadingZero", "-01", std::nullopt},
                      TCellNumberCase{"LeadingZeroFixed", "00.5", std::nullopt},
                      TCellNumberCase{"SixteenDigitCode", "1234567890123456", std::nullopt},
                      TCellNumberCase{"ShortExponent", "1E5", std::nullopt},
                      TCellNumberCase{"LowerCaseExponent", "1.5e-001", std::nullopt},
                      TCellNumberCase{"TwoDigitsBeforeAnExponent", "12.5E-001", std::nullopt},
                      TCellNumberCase{"TwoDigitExponent", "1.5E-01", std::nullopt},
                      TCellNumberCase{"PlusSign", "+7", std::nullopt}, TCellNumberCase{"BarePoint", "1.", std::nullopt},
                      TCellNumberCase{"NoIntegerPart", ".5", std::nullopt},
                      TCellNumberCase{"Comma", "0,5", std::nullopt}, TCellNumberCase{"Blank", " 1", std::nullopt},
                      TCellNumberCase{"TrailingBlank", "1 ", std::nullopt},
                      TCellNumberCase{"MinusAlone", "-", std::nullopt}, TCellNumberCase{"Empty", "", std::nullopt},
                      TCellNumberCase{"NaN", "-NAN", std::nullopt}, TCellNumberCase{"Infinity", "INF", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TSheetNameCase {
    const char* Name;
    std::string Wanted;
    // The names already in the workbook, against which the new one must be unique whatever the
    // case of its letters.
    std::vector<std::string> Existing;
    std::string Expected;
};

class NewSheetNameCases : public ::testing::TestWithParam<TSheetNameCase> {};

TEST_P(NewSheetNameCases, IsValidAndUnique) {
    EXPECT_EQ(NewSheetName(GetParam().Wanted, GetParam().Existing), GetParam().Expected);
}

// Thirty-one characters, the longest name that Excel allows for a sheet.
const std::string k31(31, 'x');

// Reserved characters become underscores, while control characters and invalid UTF-8 are dropped.
// The first free number from 2 is used. The number counts towards the limit: 29 letters, a blank
// and a 2 make 31. Length is measured in UTF-16 units, so a character of two units fits after 29
// letters but is dropped whole after 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewSheetNameCases,
    ::testing::Values(
        TSheetNameCase{"Free", "Study", {"Sheet1"}, "Study"},
        TSheetNameCase{"Taken", "Study", {"Sheet1", "Study"}, "Study 2"},
        TSheetNameCase{"TakenInAnotherCase", "Study", {"study", "STUDY 2"}, "Study 3"},
        TSheetNameCase{"AGapIsUsed", "Study", {"Study", "Study 3"}, "Study 2"},
        TSheetNameCase{"Empty", "", {}, "Study"},
        TSheetNameCase{"EmptyAndTaken", "", {"Study"}, "Study 2"},
        TSheetNameCase{"OnlyBlanksAndApostrophes", " ' '' ", {}, "Study"},
        TSheetNameCase{"ReservedCharacters", "2024/05 [a]: b*c?d\\e", {}, "2024_05 _a__ b_c_d_e"},
        TSheetNameCase{"ApostrophesAndBlanksAtTheEnds", " 'Quoted' ", {}, "Quoted"},
        TSheetNameCase{"ApostropheInside", "Mary's study", {}, "Mary's study"},
        TSheetNameCase{"ControlCharacters", "Tab\there\nand\x7f", {}, "Tabhereand"},
        TSheetNameCase{"NoUtf8", "ab\xff\xc3", {}, "ab"},
        TSheetNameCase{"ReservedByExcel", "history", {}, "history 2"},
        TSheetNameCase{"LongIsCut", k31 + "yyy", {}, k31},
        TSheetNameCase{"LongAndTakenIsCutForItsNumber", k31 + "yyy", {k31}, std::string(29, 'x') + " 2"},
        TSheetNameCase{"ACutEndingOnABlankDropsIt", std::string(30, 'x') + " yy", {}, std::string(30, 'x')},
        TSheetNameCase{"TwoUnitCharacterFits", std::string(29, 'x') + "\xf0\x9f\x98\x80", {},
                       std::string(29, 'x') + "\xf0\x9f\x98\x80"},
        TSheetNameCase{"TwoUnitCharacterIsNeverSplit", std::string(30, 'x') + "\xf0\x9f\x98\x80", {},
                       std::string(30, 'x')},
        TSheetNameCase{"AccentedKept", "\xc3\x89tude", {"\xc3\x89tude"}, "\xc3\x89tude 2"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The deadline as for a row: the caller is free at once, the late transfer
// stops before its next block, and the next send fills a sheet of its own.
TEST(SpreadsheetSender, ATableLateForItsDeadlineIsLeftAndTheNextGoesIntoASheetOfItsOwn) {
    auto sheet = std::make_shared<TFakeSpreadsheet>();
    sheet->Hold = true;
    TSpreadsheetSender sender(std::make_shared<TFakeProgram>(*sheet), std::chrono::milliseconds(200));
    // The late transfer has added its sheet by now, since adding does not wait, and is held before
    // its first block.
    EXPECT_EQ(sender.SendTable(WideTable(500, 60), "Study"),
              (TMessage{TMessageKind::Error, TMessageButton::Close, Format(StrRes::SpreadsheetTableNoAnswerFormat, {1})}));
    sheet->Release();
    EXPECT_EQ(sender.SendTable(WideTable(500, 60), "Study"), std::nullopt);
    // Once released, the late transfer writes the block it was held at and stops without selecting
    // or showing anything. Its sheet keeps the name Study, so the next send takes Study 2 and
    // writes all four blocks there.
    const std::vector<std::string> log = {"add sheet Study",   "block A1:BH136",   "add sheet Study 2",
                                          "block A1:BH136",    "block A137:BH272", "block A273:BH408",
                                          "block A409:BH501",  "select A1:BH1",    "show"};
    EXPECT_EQ(sheet->Log, log);
    // No field of this table is empty, so each of its 501 rows, the header included, has 60 cells.
    EXPECT_EQ(sheet->Added.at("Study 2").size(), 501u * 60u);
}

}  // namespace
}  // namespace mixalys
