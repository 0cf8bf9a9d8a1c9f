#pragma once
// Comma-separated values as RFC 4180 has them: fields separated by commas,
// records by line ends (CR LF, LF or CR), a field in double quotes may hold
// commas, line ends and doubled quotes. The batch tool's manifests and
// results, and the results tables a calibration gum is built from.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

using TCsvRecord = std::vector<std::string>;

class ECsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a whole text. A UTF-8 byte-order mark at the start is skipped; an
// empty last line adds no record. Throws ECsvError, naming the line, for a
// quote that is never closed or text after a closing quote. `startLines`,
// when given, receives the line on which each record starts (1 = first).
std::vector<TCsvRecord> ParseCsv(std::string_view text, std::vector<std::size_t>* startLines = nullptr);

// One record, quoting each field that needs it, ended by CR LF.
std::string CsvLine(const TCsvRecord& fields);

}  // namespace mixalys
