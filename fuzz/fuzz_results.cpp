// Results tables of a reference cohort: the CSV, the columns found by name,
// the cells read as numbers, and the gum built from them.
#include "app/settings/CalibrationGums.h"
#include "app/settings/CohortCalibration.h"
#include "common/ProgramConstants.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Aborting rather than returning is what makes the fuzzer stop and report the input as a crash.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mixalys;
    const std::vector<TResultsTable> tables = {{"f.csv", std::string(reinterpret_cast<const char*>(data), size)}};
    // The same bytes go through three choices: space and channel both left open, only the space
    // given, and both given.
    for (const TCohortChoice& choice : {TCohortChoice{"G", std::nullopt, std::nullopt},
                                        TCohortChoice{"G", csHSI, std::nullopt}, TCohortChoice{"G", csRGB, 1}}) {
        const TCohortBuild build = BuildGumFromResults(tables, choice);
        // A refused build is an accepted outcome for arbitrary input, so the checks below apply
        // only to builds without a refusal.
        if (!build.Refusal.empty()) continue;
        const TCohortCounts& n = build.Counts;
        // The four counts must split the rows without overlap: 10 rows may be 6 + 2 + 1 + 1, but a
        // sum of 9 or 11 fails.
        if (n.Used + n.Failed + n.OtherSpace + n.NotNumeric != n.Rows) Fail("a row was counted twice or not at all");
        if (build.Channel < 0 || build.Channel > 2 || build.Gum.Channel != build.Channel) Fail("no channel of three");
        if (build.Points.empty() || build.Points.size() != build.Gum.Points.size()) Fail("points missing");
        std::int32_t specimens = 0;
        for (std::size_t i = 0; i < build.Points.size(); ++i) {
            specimens += build.Points[i].Specimens;
            // Cycles must rise strictly, so 5, 10, 10 fails: rows with equal cycles belong in one
            // point.
            if (i > 0 && build.Points[i].Cycles <= build.Points[i - 1].Cycles) Fail("points out of order");
        }
        if (specimens != n.Used) Fail("the points do not hold the rows used");

        // A gum that passes the checks reads back from its section as built.
        if (HasRefusal(CheckGum(build.Gum))) continue;
        TIniFile ini;
        // The empty list of earlier gums makes this gum a new one in an empty file.
        WriteGumDrafts(ini, {}, {build.Gum});
        std::vector<TGumDraft> back = ReadGumDrafts(TIniFile::FromBytes(ini.ToBytes()));
        if (back.size() != 1) Fail("the gum's section did not read back");
        // The section is cleared so that the comparison covers only the gum's other fields.
        back[0].Section.reset();
        if (!(back[0] == build.Gum)) Fail("the gum did not read back as built");
    }
    return 0;
}
