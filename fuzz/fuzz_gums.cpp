// The calibration gums written into a settings file: unchanged gums leave
// the file as it is, edited ones (removed, added, copied, their points,
// channel and space changed) read back as edited, and every other section
// keeps its lines.
#include "app/settings/CalibrationGums.h"
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The name and lines of every section that holds no gum, in file order.
std::vector<std::pair<std::string, std::string>> OtherSections(const mixalys::TIniFile& ini) {
    std::vector<std::pair<std::string, std::string>> sections;
    for (std::size_t i = 0; i < ini.SectionCount(); ++i)
        if (!mixalys::IsCalibrationSection(ini.SectionName(i)))
            sections.emplace_back(ini.SectionName(i), ini.SectionText(i));
    return sections;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mixalys;
    const TIniFile ini = TIniFile::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<TGumDraft> before = ReadGumDrafts(ini);
    TIniFile same = ini;
    WriteGumDrafts(same, before, before);
    if (same.ToBytes() != ini.ToBytes()) Fail("saving unchanged gums changed the file");

    std::vector<TGumDraft> after = before;
    for (TGumDraft& gum : after) {
        SortPointsByCycles(gum);
        gum.Points.push_back({7, 0.5f, 0.25f});
        gum.Channel = gum.Channel == 1 ? 2 : 1;
        gum.Space = "RGB";
    }
    if (!after.empty()) after.erase(after.begin());
    if (!after.empty()) {
        TGumDraft copy = after.back();
        copy.Section.reset();
        copy.Name = "Copy";
        after.push_back(copy);
    }
    after.insert(after.begin(), TGumDraft{"New", "HSI", 0, {{5, 1.5f, 0.125f}, {10, 1e-7f, 3e38f}}, {}});
    TIniFile edited = ini;
    WriteGumDrafts(edited, before, after);

    const TIniFile reread = TIniFile::FromBytes(edited.ToBytes());
    std::vector<TGumDraft> back = ReadGumDrafts(reread);
    if (back.size() != after.size()) Fail("a gum went missing or came twice");
    for (std::size_t i = 0; i < back.size(); ++i) {
        back[i].Section.reset();
        after[i].Section.reset();
        if (!(back[i] == after[i])) Fail("a gum did not read back as it was written");
    }
    if (OtherSections(reread) != OtherSections(ini)) Fail("a section that holds no gum changed");
    return 0;
}
