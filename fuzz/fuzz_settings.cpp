// The settings file: the INI reader in every text encoding, the General
// options and the calibration gums, and the rewrite made on closing.
#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mixalys;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TIniFile ini = TIniFile::FromBytes(bytes);
    TSettings settings;
    ReadSettings(ini, settings);

    // A file rewritten once is rewritten to the same bytes again.
    const std::string once = ini.ToBytes();
    const TIniFile reread = TIniFile::FromBytes(once);
    if (reread.ToBytes() != once) Fail("rewriting a rewritten file changed it");
    // A close never turns a settings file that can be read into one that
    // the next start refuses.
    if (!FirstNonTextLine(bytes) && FirstNonTextLine(once)) Fail("rewriting a text file made it no text");

    // Closing writes the options; they must read back as they were written,
    // and the calibration gums must not change.
    TIniFile written = reread;
    WriteGeneralSettings(written, settings.General);
    TSettings back;
    ReadSettings(TIniFile::FromBytes(written.ToBytes()), back);
    if (!(back == settings)) Fail("the settings did not read back as written");
    return 0;
}
