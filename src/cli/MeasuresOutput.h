#pragma once
// The measures beside the results (app/MeasureCommands.h) as the tool
// writes them: a JSON object; their texts come from app/MeasureFields.h.

#include "app/specimen/MeasureFields.h"
#include "app/specimen/MeasureCommands.h"
#include "cli/Json.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace mixalys::cli {

using mixalys::AddMeasureNotes;
using mixalys::CyclesBoundName;
using mixalys::kMeasureColumns;
using mixalys::MeasureColumns;
using mixalys::MeasureFields;

// Writes the key "measures" and its object; numbers as JSON numbers, null
// where there is none or it is not finite. `state` names the photographs.
void WriteMeasuresJson(TJsonWriter& json, const TSpecimenMeasures& measures, const ProgramState& state);

}  // namespace mixalys::cli
