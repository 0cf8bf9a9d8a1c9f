#include "common/StrRes.h"
#include "export/SpreadsheetSender.h"
#include "export/SpreadsheetTransfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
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
    TSheetSize Size{1048576, 16384};
    std::optional<TCellBlock> SelectionBlock = TCellBlock{2, 1, 1, 1};  // B3
    std::map<TCellPos, TCellValue> Cells;
    std::set<TCellPos> Refusing;        // cells whose writes fail
    std::optional<TCellPos> LostAt;     // the connection breaks when this cell is written
    std::vector<std::string> Log;       // the operations in order
    std::atomic<int> Obtained = 0;

    // Holds the first write until Release(), like a program that stops answering.
    bool Hold = false;
    std::mutex Mutex;
    std::condition_variable Released;
    void Release() {
        const std::lock_guard lock(Mutex);
        Hold = false;
        Released.notify_all();
    }
};

std::string CellName(std::int64_t row, std::int64_t column) {
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

class TFakeApplication final : public ISpreadsheetApplication {
public:
    explicit TFakeApplication(TFakeSpreadsheet& s) : m_s(s) {}
    bool OpenActiveWorkbook() override {
        if (!m_s.HasWorkbook && m_s.CanAddWorkbook) {
            m_s.HasWorkbook = true;
            m_s.Log.push_back("new workbook");
        }
        return m_s.HasWorkbook;
    }
    bool OpenActiveSheet() override { return m_s.HasSheet; }
    TSheetSize SheetSize() override { return m_s.Size; }
    std::optional<TCellBlock> Selection() override { return m_s.SelectionBlock; }
    std::vector<std::int64_t> RowsWithContent(const TCellBlock& block) override {
        std::vector<std::int64_t> rows;
        for (const auto& [at, value] : m_s.Cells) {
            const auto [row, column] = at;
            const bool empty = std::holds_alternative<std::string>(value) && std::get<std::string>(value).empty();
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
        m_s.Log.push_back("select " + CellName(block.Row, block.Column));
    }
    void ShowToUser() override { m_s.Log.push_back("show"); }

private:
    void Write(std::int64_t row, std::int64_t column, const TCellValue& value) {
        {
            std::unique_lock lock(m_s.Mutex);
            m_s.Released.wait(lock, [&] { return !m_s.Hold; });
        }
        if (m_s.LostAt == TCellPos{row, column}) throw ESpreadsheetConnectionLost("the connection broke");
        if (m_s.Refusing.count({row, column})) throw ESpreadsheetError("refused");
        m_s.Cells[{row, column}] = value;
        m_s.Log.push_back("write " + CellName(row, column));
    }
    TFakeSpreadsheet& m_s;
};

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

const TResultRow kRow = {"gum.jpg", "20", "HSI", "204231", "0.25909", "0.61071",
                         "0.50000", "0.12500", "2.50000000000000E-001", "-1.00000", "3"};
const TFormatSettings kPoint{"."};

TCellValue At(const TFakeSpreadsheet& s, std::int64_t row, std::int64_t column) {
    const auto found = s.Cells.find({row, column});
    return found == s.Cells.end() ? TCellValue(std::string("<untouched>")) : found->second;
}

class SpreadsheetTransfer : public ::testing::Test {
protected:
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
    EXPECT_EQ(sheet.Cells.size(), 11u);
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 1, 1}));
    // The selection moves first: that ends an edit the user may have open in
    // the cell, which would otherwise land on the first value afterwards.
    const std::vector<std::string> order = {"select B4", "write B3", "write C3", "write D3", "write E3", "write F3",
                                            "write G3", "write H3", "write I3", "write J3", "write K3", "write L3",
                                            "show"};
    EXPECT_EQ(sheet.Log, order);
}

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
    EXPECT_EQ(At(sheet, 3, 1), TCellValue(std::string("<untouched>")));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 3, 2}));  // B4:C6
}

TEST_F(SpreadsheetTransfer, CommaDecimalFieldsArriveAsNumbers) {
    const TResultRow row = {"gum.jpg", "20", "HSI", "204231", "0,25909", "0,61071",
                            "0,50000", "0,12500", "2,50000000000000E-001", "-1,00000", "3"};
    Send(row, TFormatSettings{","});
    EXPECT_EQ(At(sheet, 2, 5), TCellValue(0.25909));
    EXPECT_EQ(At(sheet, 2, 9), TCellValue(0.25));
    EXPECT_EQ(At(sheet, 2, 10), TCellValue(-1.0));
}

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
    for (const TCellPos& at : GetParam().Filled) EXPECT_EQ(sheet.Cells[at], TCellValue(std::string("kept")));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{row + 1, 1, 1, 1}));
}

std::vector<TCellPos> RowsFilled(std::int64_t from, std::int64_t to, std::int64_t column) {
    std::vector<TCellPos> cells;
    for (std::int64_t r = from; r < to; ++r) cells.push_back({r, column});
    return cells;
}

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
    sheet.Size = TSheetSize{10, 100};
    for (std::int64_t r = 2; r < 10; ++r) sheet.Cells[{r, 3}] = 1.0;
    const auto message = Send();
    EXPECT_EQ(message, (TMessage{TMessageKind::Error, TMessageButton::Close, StrRes::SpreadsheetNoEmptyRow}));
    EXPECT_EQ(sheet.Cells.size(), 8u);
    EXPECT_EQ(sheet.Log.back(), "show");
}

TEST_F(SpreadsheetTransfer, ACellThatRefusesKeepsItsContentTheRowGoesOnAndTheUserIsTold) {
    sheet.Refusing.insert({2, 2});
    sheet.Refusing.insert({2, 3});
    EXPECT_EQ(Send(), (TMessage{TMessageKind::Error, TMessageButton::Close,
                                Format(StrRes::SpreadsheetCellsRefusedFormat, {2})}));
    EXPECT_EQ(At(sheet, 2, 2), TCellValue(std::string("<untouched>")));
    EXPECT_EQ(At(sheet, 2, 4), TCellValue(204231.0));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{3, 1, 1, 1}));
}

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
    sheet.SelectionBlock = TCellBlock{1048575, 0, 1, 1};
    const auto message = Send();
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (TMessage{TMessageKind::Information, TMessageButton::OK, StrRes::SpreadsheetLastRow}));
    EXPECT_EQ(At(sheet, 1048575, 10), TCellValue(3.0));
    EXPECT_EQ(sheet.SelectionBlock, (TCellBlock{1048575, 0, 1, 1}));

    // A block whose lower edge is on the last row cannot move either.
    sheet.SelectionBlock = TCellBlock{1048574, 0, 2, 1};
    EXPECT_EQ(Send(), message);
}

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
    std::optional<double> Expected;
};

class SpreadsheetNumberCases : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(SpreadsheetNumberCases, ReadsOnlyNumbersInTheUsersFormat) {
    EXPECT_EQ(SpreadsheetNumber(GetParam().Text, TFormatSettings{GetParam().Separator}), GetParam().Expected);
}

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
    auto sheet = std::make_shared<TFakeSpreadsheet>();
    sheet->Hold = true;
    TSpreadsheetSender sender(std::make_shared<TFakeProgram>(*sheet), std::chrono::milliseconds(200));
    const TMessage noAnswer{TMessageKind::Error, TMessageButton::Close,
                            Format(StrRes::SpreadsheetNoAnswerFormat, {1})};

    EXPECT_EQ(sender.Send(kRow, kPoint), noAnswer);
    // A second send while the first is still stuck starts no second transfer.
    EXPECT_EQ(sender.Send(kRow, kPoint), noAnswer);
    EXPECT_EQ(sheet->Obtained, 1);

    // The program answers again: the late transfer finishes the cell it was
    // writing and stops; the next send writes a whole row at the selection,
    // which the late one had moved already.
    sheet->Release();
    EXPECT_EQ(sender.Send(kRow, kPoint), std::nullopt);
    EXPECT_EQ(sheet->Obtained, 2);
    const std::vector<std::string> log = {"select B4", "write B3", "select B5", "write B4", "write C4",
                                          "write D4", "write E4", "write F4", "write G4", "write H4",
                                          "write I4", "write J4", "write K4", "write L4", "show"};
    EXPECT_EQ(sheet->Log, log);
}

TEST(SpreadsheetSender, PassesTheTransfersMessageOn) {
    auto sheet = std::make_shared<TFakeSpreadsheet>();
    sheet->Installed = false;
    TSpreadsheetSender sender(std::make_shared<TFakeProgram>(*sheet));
    const auto message = sender.Send(kRow, kPoint);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, std::string(StrRes::ExcelNotFound) + "\r\nLooked for: a fake");
}

}  // namespace
}  // namespace mixalys
