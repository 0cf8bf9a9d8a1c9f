#include "export/SpreadsheetTransfer.h"

#include "common/StrRes.h"
#include "common/Text.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace mixalys {

namespace {

bool IsTextField(std::size_t index) { return index == 0 || index == 2; }

TMessage ErrorMessage(std::string text) { return {TMessageKind::Error, TMessageButton::Close, std::move(text)}; }

TMessage FailureMessage(std::string_view reason) {
    return ErrorMessage(Format(StrRes::SpreadsheetFailedFormat, {reason}));
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// Rows asked about at a time while looking for an empty one.
constexpr std::int64_t kRowsPerQuery = 256;

// The first row at or below `row` (up to the sheet's last) whose cells from
// `column` on, `columns` of them, are all empty; nothing when there is none.
std::optional<std::int64_t> FirstEmptyRow(ISpreadsheetApplication& app, std::int64_t row, std::int64_t column,
                                          std::int64_t columns, std::int64_t sheetRows, const std::stop_token& stop) {
    if (columns <= 0) return row;
    while (row < sheetRows && !stop.stop_requested()) {
        const std::int64_t rows = std::min(kRowsPerQuery, sheetRows - row);
        const std::vector<std::int64_t> filled = app.RowsWithContent({row, column, rows, columns});
        for (std::int64_t r = row; r < row + rows; ++r)
            if (!std::binary_search(filled.begin(), filled.end(), r)) return r;
        row += rows;
    }
    return std::nullopt;
}

// Writes the row at the first empty row from the selection down and moves
// the selection below it; returns what the user should be told.
std::optional<TMessage> WriteRow(ISpreadsheetApplication& app, const TResultRow& values, const TFormatSettings& fs,
                                 const std::stop_token& stop) {
    const std::optional<TCellBlock> selection = app.Selection();
    if (!selection) return ErrorMessage(StrRes::SpreadsheetSelectionNotCells);
    const TSheetSize size = app.SheetSize();
    const auto fitting = static_cast<std::size_t>(
        std::clamp<std::int64_t>(size.Columns - selection->Column, 0, static_cast<std::int64_t>(values.size())));
    std::vector<std::string> notes;
    if (fitting < values.size()) notes.push_back(Format(StrRes::SpreadsheetColumnsCutFormat, {static_cast<int>(fitting)}));

    // The selection moves before the cells are looked at: moving it ends an
    // edit that the user has open in the selected cell, whose text then
    // counts as content instead of landing on the first value afterwards.
    // False when the block below `row` would pass the sheet's last row.
    const auto selectBelow = [&](std::int64_t row) {
        TCellBlock below = *selection;
        below.Row = row + 1;
        if (below.Row + below.Rows > size.Rows) return false;
        app.Select(below);
        return true;
    };
    bool moved = selectBelow(selection->Row);
    if (stop.stop_requested()) return std::nullopt;
    const std::optional<std::int64_t> target =
        FirstEmptyRow(app, selection->Row, selection->Column, static_cast<std::int64_t>(fitting), size.Rows, stop);
    if (stop.stop_requested()) return std::nullopt;
    if (!target) return ErrorMessage(StrRes::SpreadsheetNoEmptyRow);
    if (*target != selection->Row) moved = selectBelow(*target);
    if (!moved) notes.push_back(StrRes::SpreadsheetLastRow);

    // A field that is no number leaves its cell as it was (empty), silently.
    int refused = 0;
    for (std::size_t i = 0; i < fitting; ++i) {
        if (stop.stop_requested()) return std::nullopt;
        const std::int64_t column = selection->Column + static_cast<std::int64_t>(i);
        try {
            if (IsTextField(i)) {
                app.WriteText(*target, column, values[i]);
            } else if (const std::optional<double> number = SpreadsheetNumber(values[i], fs)) {
                app.WriteNumber(*target, column, *number);
            }
        } catch (const ESpreadsheetConnectionLost&) {
            throw;
        } catch (const ESpreadsheetError&) {
            // A cell that refuses its value keeps its content; the row goes on,
            // and the user hears of it (a protected sheet refuses them all).
            ++refused;
        }
    }

    if (refused > 0) notes.insert(notes.begin(), Format(StrRes::SpreadsheetCellsRefusedFormat, {refused}));
    if (notes.empty()) return std::nullopt;
    if (refused > 0) return ErrorMessage(JoinLines(notes));
    return TMessage{TMessageKind::Information, TMessageButton::OK, JoinLines(notes)};
}

}  // namespace

std::optional<double> SpreadsheetNumber(std::string_view text, const TFormatSettings& fs) {
    std::string plain(text);
    const std::string& separator = fs.DecimalSeparator;
    if (separator != ".") {
        // Where "." is not the decimal point it may group thousands: "1.234" is no 1.234.
        if (text.find('.') != std::string_view::npos) return std::nullopt;
        const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
        if (at != std::string_view::npos)
            plain = std::string(text.substr(0, at)) + '.' + std::string(text.substr(at + separator.size()));
    }
    return ParseDecimalReal<double>(plain);
}

TMessage SpreadsheetNotFoundMessage(const ISpreadsheetProgram& program) {
    std::string text = StrRes::ExcelNotFound;
    const std::string lookedFor = program.LookedFor();
    if (!lookedFor.empty()) text += "\r\n" + lookedFor;
    return ErrorMessage(std::move(text));
}

std::optional<TMessage> SendResultRow(ISpreadsheetProgram& program, const TResultRow& values, const TFormatSettings& fs,
                                      std::stop_token stop) {
    try {
        const std::unique_ptr<ISpreadsheetApplication> app = program.Obtain(stop);
        if (stop.stop_requested()) return std::nullopt;
        bool hasSheet = app->OpenActiveWorkbook();
        if (stop.stop_requested()) return std::nullopt;
        hasSheet = hasSheet && app->OpenActiveSheet();
        if (stop.stop_requested()) return std::nullopt;
        const std::optional<TMessage> result =
            hasSheet ? WriteRow(*app, values, fs, stop) : FailureMessage(StrRes::SpreadsheetNoActiveSheet);
        if (stop.stop_requested()) return std::nullopt;
        // Shown even when nothing was written: a newly started program must
        // not stay hidden, and the user may want to look at it.
        try {
            app->ShowToUser();
        } catch (const ESpreadsheetError&) {
            // The row is in; a window that does not come forward changes nothing.
        }
        return result;
    } catch (const ESpreadsheetNotFound&) {
        return SpreadsheetNotFoundMessage(program);
    } catch (const ESpreadsheetError& e) {
        return FailureMessage(e.what());
    }
}

}  // namespace mixalys
