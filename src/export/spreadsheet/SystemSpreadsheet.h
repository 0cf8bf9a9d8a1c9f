#pragma once
// The spreadsheet program of this system: Excel on Windows, LibreOffice Calc
// elsewhere. The window sends its rows, and a study's table, through it:
//
//     TSpreadsheetSender sender(SystemSpreadsheetProgram());
//     if (auto message = sender.Send(state.ResultNumbers)) ui.ShowMessage(*message);
//     if (auto message = sender.SendTable(table, studyName)) ui.ShowMessage(*message);

#include "export/SpreadsheetSender.h"

#include <memory>

namespace mixalys {

std::shared_ptr<ISpreadsheetProgram> SystemSpreadsheetProgram();

}  // namespace mixalys
