#pragma once
// Microsoft Excel as the spreadsheet program, through OLE automation (late
// binding on "Excel.Application"). Windows only.

#include "export/SpreadsheetTransfer.h"

#include <memory>

namespace mixalys {

std::unique_ptr<ISpreadsheetProgram> MakeExcelAutomation();

}  // namespace mixalys
