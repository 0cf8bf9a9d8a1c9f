#pragma once
// Sending the eleven result fields of one specimen to a spreadsheet program
// as one row. The transfer is written once, here, against the few operations
// it needs of the program; LibreOffice Calc (Linux) and Excel (Windows)
// provide them in export/spreadsheet/.
//
// One transfer: obtain the program (started if need be), its active workbook
// (a new one when none is open), the workbook's active sheet and the
// selection's top-left cell; select the block one row lower, same size (first,
// because that ends an edit the user may have open in the cell); find the
// first row at or below the old top-left cell whose eleven target cells are
// all empty, as nothing the user has in the sheet is ever written over; write
// fields 0 and 2 there as texts and the others as numbers, read with the
// user's decimal separator (a field that is no number leaves its cell as it
// was); select the block below that row, so that the next transfer fills the
// next row; show the program to the user and leave it to them.
//
// A whole table (a study's results) goes into a sheet of its own instead,
// added to the active workbook, so that it never meets the user's cells:
// see SendTable.

#include "common/Message.h"
#include "common/NumberFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mixalys {

// The fields in the order of the row: file name, chewing cycles, colour space
// name, number of pixels, three pairs of channel average and standard
// deviation, constriction radius.
using TResultRow = std::array<std::string, 11>;

// A block of cells; rows and columns count from 0 (row 0 is the sheet's row
// "1", column 0 its column "A").
struct TCellBlock {
    std::int64_t Row = 0;
    std::int64_t Column = 0;
    std::int64_t Rows = 1;
    std::int64_t Columns = 1;
    friend bool operator==(const TCellBlock&, const TCellBlock&) = default;
};

struct TSheetSize {
    std::int64_t Rows = 0;
    std::int64_t Columns = 0;
};

// A failure reported by the spreadsheet program or its connection. The text
// completes the sentence "The row could not be sent to the spreadsheet: ...".
class ESpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The connection to the program broke off (the program was closed): the
// transfer stops at once instead of trying every remaining cell.
class ESpreadsheetConnectionLost : public ESpreadsheetError {
public:
    using ESpreadsheetError::ESpreadsheetError;
};

// The spreadsheet program is not installed (or lacks its spreadsheet part).
class ESpreadsheetNotFound : public ESpreadsheetError {
public:
    ESpreadsheetNotFound() : ESpreadsheetError("not found") {}
};

// One cell of a block to write: nothing (the cell stays empty), a text
// (kept as it is, never read as a number, date or formula) or a number.
using TSheetCell = std::variant<std::monostate, std::string, double>;
// Rows of cells, all of the same length.
using TSheetCells = std::vector<std::vector<TSheetCell>>;

// One spreadsheet application, held for one transfer and released at its end.
// Any call may throw ESpreadsheetError.
class ISpreadsheetApplication {
public:
    virtual ~ISpreadsheetApplication() = default;
    // Makes the active workbook current, or a new one when none is open;
    // false when there is neither.
    virtual bool OpenActiveWorkbook() = 0;
    // Makes that workbook's active sheet current; false when there is none.
    virtual bool OpenActiveSheet() = 0;
    virtual TSheetSize SheetSize() = 0;
    // The selection on the current sheet (its first area when it has
    // several); nothing when the selection is not cells (a picture, a chart).
    virtual std::optional<TCellBlock> Selection() = 0;
    // The rows of `block` (in increasing order, each once) that hold
    // anything in their cells of the block: a value, a text or a formula.
    virtual std::vector<std::int64_t> RowsWithContent(const TCellBlock& block) = 0;
    virtual void WriteText(std::int64_t row, std::int64_t column, const std::string& text) = 0;
    virtual void WriteNumber(std::int64_t row, std::int64_t column, double value) = 0;
    virtual void Select(const TCellBlock& block) = 0;
    // Visible, in front, and left under the user's control.
    virtual void ShowToUser() = 0;

    // The names of the sheets of the workbook made current by
    // OpenActiveWorkbook, in their order.
    virtual std::vector<std::string> SheetNames() { return {}; }
    // Adds an empty sheet named `name` to that workbook, after its last
    // sheet, and makes it both the current sheet and the one the user sees.
    // False, with nothing added, when the workbook has a sheet of that name
    // already (as the program compares names: letter case ignored). The
    // default cannot add sheets and throws ESpreadsheetError.
    virtual bool AddSheet(const std::string& name);
    // Writes `cells` into the current sheet with its first cell at (row,
    // column); the block lies inside the sheet. The default writes cell by
    // cell (WriteText / WriteNumber); the programs write the block at once.
    virtual void WriteBlock(std::int64_t row, std::int64_t column, const TSheetCells& cells);
};

// A spreadsheet program that can be reached or started.
class ISpreadsheetProgram {
public:
    virtual ~ISpreadsheetProgram() = default;
    // The running application, or a newly started one. Throws
    // ESpreadsheetNotFound when the program is not installed and
    // ESpreadsheetError when it cannot be reached; gives up waiting for a
    // start when `stop` is requested.
    virtual std::unique_ptr<ISpreadsheetApplication> Obtain(std::stop_token stop) = 0;
    // A line for the not-found message naming what was looked for, so that
    // the user knows what to install; empty when the first line says it all.
    virtual std::string LookedFor() const { return {}; }
};

// The number in a numeric field: the user's decimal separator as the point,
// an optional sign and exponent ("0,25909" with ",", "2.5E-001" with ".");
// nothing for anything else: an empty text, blanks, the other separator,
// "NAN" or "INF".
std::optional<double> SpreadsheetNumber(std::string_view text, const TFormatSettings& fs);

// One transfer; returns the message to show, if any: the program was not
// found (an error with a Close button), the row could not be written (no
// empty row down to the sheet's last one among them), or it was written but
// not all of it fitted or the selection could not move below the sheet's
// last row. Fields whose cells would lie right of the
// sheet's last column are not written. When `stop` is requested the transfer
// ends before its next step, without showing the program.
std::optional<TMessage> SendResultRow(ISpreadsheetProgram& program, const TResultRow& values,
                                      const TFormatSettings& fs = UserFormatSettings(),
                                      std::stop_token stop = {});

// A table for a sheet of its own: the header row, then the data rows. Rows
// may be shorter than others (or than the header): their missing cells stay
// empty.
struct TSheetTable {
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
};

// The number a cell of a results file holds, written as that file writes its
// numbers (the "C" locale's point): an integer of at most 15 digits without
// leading zeros ("20", "-3", "204231"), a fixed-point number ("0.25909",
// "-1.00000") or the scientific form of one digit, a point, digits and a
// three-digit exponent ("5.88232755661011E-001"). Nothing for every other
// text, so that identifiers keep their spelling: "P01", "007", "1e5",
// "1234567890123456" (a long code would lose digits as a number), "NAN",
// "INF", " 1", "".
std::optional<double> SheetCellNumber(std::string_view text);

// The name of a new sheet for `wanted` among the workbook's `existing` sheet
// names: control characters dropped, each of [ ] : * ? / \ made "_", blanks
// and apostrophes at either end removed (the programs refuse those), and
// "Study" (StrRes::SpreadsheetDefaultSheetName) for what is left empty; then,
// when that name is taken (letter case of A-Z ignored; Excel's reserved
// "History" counts as taken), " 2", " 3", ... added. The name is cut to fit
// 31 UTF-16 units with its number ("A long study name ... 2"), never
// inside a character. Bytes that are no UTF-8 are dropped.
std::string NewSheetName(std::string_view wanted, const std::vector<std::string>& existing);

// Sends a table into a new sheet of the spreadsheet program. One transfer:
// obtain the program (started if need be) and its active workbook (a new one
// when none is open); add a sheet named NewSheetName(sheetName, the
// workbook's sheets) after the last one and show it; write the header row
// from A1 as texts and each data row below it, a cell that SheetCellNumber
// reads as a number and every other cell as a text, an empty cell left
// empty; select the header row; show the program to the user and leave it
// to them. Nothing is written into an existing sheet.
//
// Returns the message to show, if any: the program was not found (an error
// with a Close button), the table could not be sent (with the reason, and a
// line that the new sheet may be incomplete when it failed after adding the
// sheet: a lost connection ends it at once), or it was written but rows or
// columns beyond the sheet's last were left out (information). When `stop`
// is requested the transfer ends before its next step (the rows are written
// in blocks of a few thousand cells), without showing the program.
std::optional<TMessage> SendTable(ISpreadsheetProgram& program, const TSheetTable& table,
                                  const std::string& sheetName, std::stop_token stop = {});

// The message for a program that is not installed: the program's fixed
// sentence and, on its own line, what was looked for.
TMessage SpreadsheetNotFoundMessage(const ISpreadsheetProgram& program);

}  // namespace mixalys
