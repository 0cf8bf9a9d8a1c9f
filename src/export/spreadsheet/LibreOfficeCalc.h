#pragma once
// LibreOffice Calc as the spreadsheet program, driven over UNO through a
// named pipe. The office listening on the pipe is used; when none listens,
// soffice is started with the pipe in its --accept argument: a running office
// of the user takes that argument over (soffice hands it to the running
// instance and exits), otherwise a new office starts. The office is never
// closed by this program: it belongs to the user.

#include "export/SpreadsheetTransfer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mixalys {

struct TLibreOfficeOptions {
    // The program to start; empty: soffice of the LibreOffice this program
    // was built with, else soffice on the PATH.
    std::string Program;
    // Pipe names are per user already (the pipe lives under the user's id).
    std::string PipeName = "mixalys";
    // Added to the start (tests: --headless and a private profile).
    std::vector<std::string> ExtraArguments;
    // How long a started office may take before it answers on the pipe.
    std::chrono::milliseconds StartTimeout{15000};
    // Told the process id of every program started (tests stop their office by it).
    std::function<void(std::int64_t processId)> Started;
};

std::unique_ptr<ISpreadsheetProgram> MakeLibreOfficeCalc(TLibreOfficeOptions options = {});

// The program folder of the LibreOffice this program was built with.
std::string LibreOfficeProgramDir();

}  // namespace mixalys
