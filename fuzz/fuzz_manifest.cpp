// The batch manifest: CSV, then the columns and cells of each row; the same
// text as a study file, read and written again, and as the study file that
// another program left while the window changed cells of its own; and as a
// new study's file-name pattern.
#include "app/run/Manifest.h"
#include "app/study/Study.h"
#include "app/study/StudyFromFolder.h"
#include "app/study/StudyMerge.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        mixalys::ParseManifest(text);
    } catch (const mixalys::EManifestError&) {
    }
    try {
        const mixalys::TStudy study = mixalys::StudyOfText(text, "study.csv");
        mixalys::StudyOfText(mixalys::StudyText(study), "study.csv");
        static const mixalys::TStudy base =
            mixalys::StudyOfText("id,image,cycles\nP1,a.png,20\nP2,b.png,20\n", "study.csv");
        mixalys::TStudy ours = base;
        mixalys::SetStudyCell(ours, 0, "cycles", "30");
        mixalys::SetStudyCell(ours, 1, "gum", "G");
        for (const auto rule : {mixalys::TConflictRule::Refuse, mixalys::TConflictRule::KeepOurs})
            mixalys::StudyText(mixalys::MergeStudyEdits(base, ours, study, rule).Merged);
        if (!study.Rows.empty()) {
            mixalys::TStudy edited = study;
            mixalys::SetStudyCell(edited, study.Rows.size() - 1, "cycles", "7");
            mixalys::MergeStudyEdits(study, edited, base, mixalys::TConflictRule::KeepTheirs);
        }
    } catch (const mixalys::EStudyError&) {
    }
    try {
        mixalys::ReadFileName("P01_20_side1.jpg", text);
    } catch (const mixalys::ENamePatternError&) {
    }
    return 0;
}
