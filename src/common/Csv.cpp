/*
 * Turns comma-separated text into records and a record back into a line. The parser makes one pass
 * over the characters, gathering a field, then a record, and moving each on at its comma, line end
 * or the end of the text. It counts lines as it goes, for the messages and for startLines. The
 * writer quotes fields holding a comma, a quote or a line end, so that the parser gives them back
 * whole.
 */
#include "common/Csv.h"

namespace mixalys {

std::vector<TCsvRecord> ParseCsv(std::string_view text, std::vector<std::size_t>* startLines) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<TCsvRecord> records;
    TCsvRecord record;
    std::string field;
    bool fieldStarted = false;  // something of this record has been read
    std::size_t line = 1;
    std::size_t recordLine = 1;  // where the record being read starts
    std::size_t i = 0;
    auto endField = [&] {
        record.push_back(std::move(field));
        // A moved-from string has no fixed contents, and the test for an opening quote needs it
        // empty.
        field.clear();
    };
    auto endRecord = [&] {
        endField();
        records.push_back(std::move(record));
        if (startLines) startLines->push_back(recordLine);
        record.clear();
        fieldStarted = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field just at the field's start; in a"b it is an ordinary
        // character.
        if (c == '"' && field.empty()) {
            const std::size_t startLine = line;
            ++i;
            for (;;) {
                if (i >= text.size()) throw ECsvError("line " + std::to_string(startLine) + ": a quote is never closed");
                if (text[i] == '"') {
                    // Two quotes inside stand for one: "a""b" gives a"b.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n') ++line;
                field += text[i++];
            }
            fieldStarted = true;
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                throw ECsvError("line " + std::to_string(line) + ": text after a closing quote");
            continue;
        }
        if (c == ',') {
            endField();
            fieldStarted = true;
            ++i;
        } else if (c == '\r' || c == '\n') {
            // An empty line ended here gives a record of one empty field.
            endRecord();
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            recordLine = ++line;
        } else {
            field += c;
            fieldStarted = true;
            ++i;
        }
    }
    // Text without a final line end still has a record open; for "a," fieldStarted keeps the empty
    // second field.
    if (fieldStarted || !field.empty()) endRecord();
    return records;
}

std::string CsvLine(const TCsvRecord& fields) {
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) line += ',';
        const std::string& f = fields[k];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (const char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

}  // namespace mixalys
