/*
 * Appends a result's audit as one keyed object to the JSON object the caller already has open, and
 * leaves that one open.
 */
#include "cli/AuditOutput.h"

namespace mixalys::cli {

void WriteAuditJson(TJsonWriter& json, const TAudit& audit) {
    // Empty text becomes null, so the key stays present for a result without a gum or scribble
    // file.
    auto textOrNull = [&](const std::string& text) { text.empty() ? json.Null() : json.String(text); };
    json.Key("audit").BeginObject();
    json.Key("image_sha256").BeginArray();
    for (const auto& hash : audit.ImageSha256) textOrNull(hash);
    json.EndArray();
    json.Key("scribbles_sha256");
    textOrNull(audit.ScribblesSha256);
    json.Key("strokes").String(audit.StrokesProposed ? "proposed" : "file");
    json.Key("gum");
    textOrNull(audit.GumName);
    json.Key("gum_record_sha256");
    textOrNull(audit.GumRecordSha256);
    json.Key("program_version").String(audit.ProgramVersion);
    json.Key("analysed_at").String(audit.AnalysedAt);
    json.Key("image_dpi").BeginArray();
    // One entry per photograph, null where the optional holds nothing.
    for (const auto& dpi : audit.ImageDpi) dpi ? json.Double(*dpi) : json.Null();
    json.EndArray();
    json.Key("upright").Integer(audit.Upright ? 1 : 0);
    json.EndObject();
}

}  // namespace mixalys::cli
