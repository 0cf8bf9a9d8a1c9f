// The batch manifest: CSV, then the columns and cells of each row; the same
// text as a study file, read and written again; and as a new study's
// file-name pattern.
#include "app/run/Manifest.h"
#include "app/study/Study.h"
#include "app/study/StudyFromFolder.h"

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
    } catch (const mixalys::EStudyError&) {
    }
    try {
        mixalys::ReadFileName("P01_20_side1.jpg", text);
    } catch (const mixalys::ENamePatternError&) {
    }
    return 0;
}
