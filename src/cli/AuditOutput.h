#pragma once
// A result's audit (app/Audit.h) in the tool's JSON.

#include "app/run/Audit.h"
#include "cli/Json.h"

namespace mixalys::cli {

// Writes the key "audit" and its object: image_sha256 (one per photograph),
// scribbles_sha256, strokes ("file" or "proposed"), gum and
// gum_record_sha256 (null without a gum), program_version, analysed_at.
void WriteAuditJson(TJsonWriter& json, const TAudit& audit);

}  // namespace mixalys::cli
