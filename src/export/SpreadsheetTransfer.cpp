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

TMessage TableFailureMessage(std::string_view reason) {
    return ErrorMessage(Format(StrRes::SpreadsheetTableFailedFormat, {reason}));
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

// The longest sheet name the programs take (Excel's limit, in UTF-16 units).
constexpr std::size_t kMaxSheetNameUnits = 31;

// One character of a sheet name: its UTF-8 bytes and its UTF-16 length.
struct TNameChar {
    std::string Bytes;
    std::size_t Units = 1;
};

bool IsBlankOrApostrophe(const TNameChar& c) { return c.Bytes == " " || c.Bytes == "'"; }

void TrimName(std::vector<TNameChar>& name) {
    while (!name.empty() && IsBlankOrApostrophe(name.back())) name.pop_back();
    const auto first = std::find_if_not(name.begin(), name.end(), IsBlankOrApostrophe);
    name.erase(name.begin(), first);
}

// `wanted` with what no sheet name may hold dropped or replaced.
std::vector<TNameChar> CleanSheetName(std::string_view wanted) {
    std::vector<TNameChar> name;
    for (std::size_t i = 0; i < wanted.size();) {
        char32_t cp = 0;
        const std::size_t length = Utf8SequenceLength(wanted, i, cp);
        if (length == 0) {
            ++i;
            continue;
        }
        if (cp >= 0x20 && cp != 0x7F) {
            const bool reserved = cp < 0x80 && std::string_view("[]:*?/\\").find(static_cast<char>(cp)) != std::string_view::npos;
            name.push_back({reserved ? std::string("_") : std::string(wanted.substr(i, length)), cp > 0xFFFF ? 2u : 1u});
        }
        i += length;
    }
    TrimName(name);
    return name;
}

// The name with `suffix` after it, the name cut so that both fit.
std::string ComposeSheetName(std::vector<TNameChar> name, const std::string& suffix) {
    std::size_t units = suffix.size();
    std::size_t kept = 0;
    while (kept < name.size() && units + name[kept].Units <= kMaxSheetNameUnits) units += name[kept++].Units;
    name.resize(kept);
    TrimName(name);  // a cut may end on a blank or an apostrophe
    std::string text;
    for (const TNameChar& c : name) text += c.Bytes;
    return text + suffix;
}

// Cells per block written at once: few calls into the program, and yet a stop
// request or a deadline is noticed between them.
constexpr std::size_t kCellsPerBlock = 8192;

// Names tried when the program refuses names that it spells differently from
// us (letter case beyond A-Z).
constexpr int kSheetNameAttempts = 100;

TSheetCell TableCell(const std::string& text, bool header) {
    if (text.empty()) return std::monostate();
    if (!header)
        if (const std::optional<double> number = SheetCellNumber(text)) return *number;
    return text;
}

// Adds the sheet and writes the table into it; `added` receives the sheet's
// name once it exists. Returns what the user should be told.
std::optional<TMessage> WriteTable(ISpreadsheetApplication& app, const TSheetTable& table, const std::string& wanted,
                                   const std::stop_token& stop, std::string& added) {
    std::vector<std::string> names = app.SheetNames();
    for (int attempt = 0; added.empty(); ++attempt) {
        if (attempt == kSheetNameAttempts) throw ESpreadsheetError(StrRes::SpreadsheetNoFreeSheetName);
        if (stop.stop_requested()) return std::nullopt;
        std::string name = NewSheetName(wanted, names);
        if (app.AddSheet(name)) added = name;
        else names.push_back(std::move(name));
    }
    if (stop.stop_requested()) return std::nullopt;

    // The header is always the first row, even when it has no cells.
    std::size_t width = table.Header.size();
    for (const auto& row : table.Rows) width = std::max(width, row.size());
    const std::size_t height = table.Rows.size() + 1;
    const TSheetSize size = app.SheetSize();
    const auto rows = static_cast<std::size_t>(std::clamp<std::int64_t>(size.Rows, 0, static_cast<std::int64_t>(height)));
    const auto columns = static_cast<std::size_t>(std::clamp<std::int64_t>(size.Columns, 0, static_cast<std::int64_t>(width)));
    std::vector<std::string> notes;
    if (rows < height)
        notes.push_back(Format(StrRes::SpreadsheetTableRowsCutFormat, {static_cast<int>(rows), static_cast<int>(height)}));
    if (columns < width)
        notes.push_back(Format(StrRes::SpreadsheetTableColumnsCutFormat, {static_cast<int>(columns), static_cast<int>(width)}));

    if (columns > 0) {
        const std::size_t rowsPerBlock = std::max<std::size_t>(1, kCellsPerBlock / columns);
        for (std::size_t first = 0; first < rows; first += rowsPerBlock) {
            if (stop.stop_requested()) return std::nullopt;
            TSheetCells block;
            for (std::size_t r = first; r < std::min(rows, first + rowsPerBlock); ++r) {
                const std::vector<std::string>& source = r == 0 ? table.Header : table.Rows[r - 1];
                std::vector<TSheetCell>& cells = block.emplace_back(columns);
                for (std::size_t c = 0; c < std::min(columns, source.size()); ++c) cells[c] = TableCell(source[c], r == 0);
            }
            app.WriteBlock(static_cast<std::int64_t>(first), 0, block);
        }
        if (stop.stop_requested()) return std::nullopt;
        app.Select({0, 0, 1, static_cast<std::int64_t>(columns)});
    }
    if (notes.empty()) return std::nullopt;
    return TMessage{TMessageKind::Information, TMessageButton::OK, JoinLines(notes)};
}

}  // namespace

bool ISpreadsheetApplication::AddSheet(const std::string&) {
    throw ESpreadsheetError(StrRes::SpreadsheetCannotAddSheet);
}

void ISpreadsheetApplication::WriteBlock(std::int64_t row, std::int64_t column, const TSheetCells& cells) {
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            const std::int64_t atRow = row + static_cast<std::int64_t>(r);
            const std::int64_t atColumn = column + static_cast<std::int64_t>(c);
            if (const auto* text = std::get_if<std::string>(&cells[r][c])) WriteText(atRow, atColumn, *text);
            else if (const auto* number = std::get_if<double>(&cells[r][c])) WriteNumber(atRow, atColumn, *number);
        }
    }
}

std::optional<double> SheetCellNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t integerStart = i;
    const std::size_t integerDigits = digits();
    if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return std::nullopt;
    if (i == text.size()) {
        // Longer integers are codes: as numbers they would lose digits.
        if (integerDigits > 15) return std::nullopt;
    } else {
        if (text[i++] != '.' || digits() == 0) return std::nullopt;
        if (i < text.size()) {
            if (integerDigits != 1 || text[i++] != 'E') return std::nullopt;
            if (i == text.size() || (text[i] != '+' && text[i] != '-')) return std::nullopt;
            ++i;
            if (digits() != 3 || i != text.size()) return std::nullopt;
        }
    }
    return ParseDecimalReal<double>(text);
}

std::string NewSheetName(std::string_view wanted, const std::vector<std::string>& existing) {
    std::vector<TNameChar> name = CleanSheetName(wanted);
    if (name.empty()) name = CleanSheetName(StrRes::SpreadsheetDefaultSheetName);
    const auto taken = [&](const std::string& candidate) {
        return SameTextIgnoringCase(candidate, "History") ||
               std::any_of(existing.begin(), existing.end(),
                           [&](const std::string& e) { return SameTextIgnoringCase(candidate, e); });
    };
    // Among n names at most n are taken: one of the first n + 2 is free.
    for (std::size_t n = 1;; ++n) {
        std::string candidate = ComposeSheetName(name, n == 1 ? std::string() : " " + std::to_string(n));
        if (!taken(candidate)) return candidate;
    }
}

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

std::optional<TMessage> SendTable(ISpreadsheetProgram& program, const TSheetTable& table,
                                  const std::string& sheetName, std::stop_token stop) {
    std::string added;
    try {
        const std::unique_ptr<ISpreadsheetApplication> app = program.Obtain(stop);
        if (stop.stop_requested()) return std::nullopt;
        const bool hasWorkbook = app->OpenActiveWorkbook();
        if (stop.stop_requested()) return std::nullopt;
        const std::optional<TMessage> result =
            hasWorkbook ? WriteTable(*app, table, sheetName, stop, added) : TableFailureMessage(StrRes::SpreadsheetNoWorkbook);
        if (stop.stop_requested()) return std::nullopt;
        try {
            app->ShowToUser();
        } catch (const ESpreadsheetError&) {
            // The table is in; a window that does not come forward changes nothing.
        }
        return result;
    } catch (const ESpreadsheetNotFound&) {
        return SpreadsheetNotFoundMessage(program);
    } catch (const ESpreadsheetError& e) {
        std::string text = Format(StrRes::SpreadsheetTableFailedFormat, {e.what()});
        if (!added.empty()) text += "\r\n" + Format(StrRes::SpreadsheetSheetIncompleteFormat, {added});
        return ErrorMessage(std::move(text));
    }
}

}  // namespace mixalys
