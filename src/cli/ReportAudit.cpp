/*
 * Gathers the report's origin details, with the time built by strftime and then adjusted to ISO
 * 8601's extended form.
 */
#include "cli/ReportAudit.h"

#include "image/ImageLoading.h"

#include <ctime>

namespace mixalys::cli {

std::string LocalTimeIso8601(std::time_t time) {
    std::tm local{};
    if (!::localtime_r(&time, &local)) return {};
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return {};
    // strftime writes the offset as +hhmm; ISO 8601's extended form has a colon.
    std::string iso(text);
    // The offset's minutes are the last two characters, so +0200 becomes +02:00; the size check
    // keeps the subtraction from wrapping.
    if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
    return iso;
}

TReportAudit ReportAuditOf(const TAnalyseOptions& options) {
    TReportAudit audit;
    audit.ProgramVersion = MIXALYS_VERSION;
    audit.AnalysedAt = LocalTimeIso8601(std::time(nullptr));
    if (!options.Scribbles.empty()) audit.ScribblesFile = AbsoluteFileName(options.Scribbles);
    return audit;
}

}  // namespace mixalys::cli
