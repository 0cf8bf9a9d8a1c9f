/*
 * Chooses the spreadsheet program at compile time, so only one platform's header and factory enter
 * a build.
 */
#include "export/spreadsheet/SystemSpreadsheet.h"

#ifdef _WIN32
#include "export/spreadsheet/ExcelAutomation.h"
#else
#include "export/spreadsheet/LibreOfficeCalc.h"
#endif

namespace mixalys {

std::shared_ptr<ISpreadsheetProgram> SystemSpreadsheetProgram() {
#ifdef _WIN32
    return MakeExcelAutomation();
#else
    return MakeLibreOfficeCalc();
#endif
}

}  // namespace mixalys
