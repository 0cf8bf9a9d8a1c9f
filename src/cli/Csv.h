#pragma once
// The tool's CSV tables are read and written by the core's reader and
// writer (the window reads results tables too).

#include "common/Csv.h"

namespace mixalys::cli {
using mixalys::CsvLine;
using mixalys::ECsvError;
using mixalys::ParseCsv;
using mixalys::TCsvRecord;
}  // namespace mixalys::cli
