#pragma once
// What the tool's report says of where its results come from.

#include "cli/CliOptions.h"
#include "export/Report.h"

#include <ctime>
#include <string>

namespace mixalys::cli {

// The program's version, the local time now (ISO 8601 with its offset, as
// LocalTimeIso8601) and the scribble file's name; the files' hashes are not
// computed here and stay empty.
TReportAudit ReportAuditOf(const TAnalyseOptions& options);

// The local time `time` as "2024-05-01T14:03:09+02:00".
std::string LocalTimeIso8601(std::time_t time);

}  // namespace mixalys::cli
