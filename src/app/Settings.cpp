/*
 * Moves settings between the INI file, the settings structures and the program state. Reading
 * parses the file's bytes and fills in defaults for what is absent, turning each calibration
 * section into a gum. Writing reads the file again, changes only keys of the General section and
 * replaces the file, so the calibration sections are kept. A failed save is reported to the user
 * and in the return value.
 */
#include "app/Settings.h"

#include "common/StrRes.h"

#include <exception>
#include <optional>
#include <system_error>

namespace mixalys {

namespace {

constexpr std::string_view kGeneral = "General";
constexpr std::string_view kRescaleImage = "RescaleImage";
constexpr std::string_view kErodeForeground = "ErodeForeground";
constexpr std::string_view kThresholdThumbnail = "ThresholdThumbnail";
constexpr std::string_view kColourSpace = "ColourSpace";
constexpr std::string_view kDefaultCycles = "DefaultCycles";
constexpr std::string_view kBorderColour = "BorderColour";

// The blank at the end belongs to the prefix, so a section named just "Calibration" is not taken
// as a gum.
constexpr std::string_view kCalibrationPrefix = "Calibration ";
constexpr std::string_view kDataPrefix = "Data";
constexpr std::string_view kName = "Name";
constexpr std::string_view kSpace = "Space";
constexpr std::string_view kChannel = "Channel";

// Cycles, mean and deviation from the tokens of one Data value. A token that
// cannot be read ends the assignments; what was not assigned stays 0.
void ReadDataValue(std::string_view value, TGumCalibrationData& gum) {
    // All three lists grow before anything is parsed, so they stay equally long and one index
    // means the same point in each.
    gum.cycles.push_back(0);
    gum.means.push_back(0.0f);
    gum.stdevs.push_back(0.0f);
    // For example, "20 3 x" gives 20 cycles, mean 3 and deviation 0, while "x 3 1" leaves all
    // three at 0.
    const std::vector<std::string_view> tokens = SplitAtBlanks(value);
    if (tokens.empty()) return;
    const auto cycles = ParseIniInteger(tokens[0]);
    if (!cycles) return;
    gum.cycles.back() = *cycles;
    if (tokens.size() < 2) return;
    const auto mean = ParseSettingsNumber(tokens[1]);
    if (!mean) return;
    gum.means.back() = *mean;
    if (tokens.size() < 3) return;
    const auto stdev = ParseSettingsNumber(tokens[2]);
    if (!stdev) return;
    gum.stdevs.back() = *stdev;
}

// A missing or unknown space name falls back to the current colour space, and a missing or
// unreadable channel does not stop the gum from being read.
TGumCalibrationData ReadGum(const TIniFile& ini, std::size_t section, std::int32_t currentSpace) {
    TGumCalibrationData gum;
    gum.name = ini.FindValueIn(section, kName).value_or(StrRes::GenericGumName);
    gum.space = currentSpace;
    if (const auto space = ini.FindValueIn(section, kSpace))
        gum.space = ColourSpaceIndexOfName(*space).value_or(currentSpace);
    if (const auto channel = ini.FindValueIn(section, kChannel)) gum.channel = ParseIniInteger(*channel).value_or(0);
    // Each Data line gives its own point, even where two carry the same name.
    for (const TIniKey& key : ini.SectionKeys(section))
        if (key.Name.starts_with(kDataPrefix)) ReadDataValue(key.Value, gum);
    return gum;
}

// A file that exists but cannot be read is left alone, because replacing it would lose its
// calibration sections. An absent file is created from the general settings alone.
bool SaveGeneral(const std::string& iniFileName, const TGeneralSettings& general, TFileStore& store) {
    const std::filesystem::path path = PathFromUtf8(iniFileName);
    std::string bytes;
    TIniFile ini;
    switch (store.ReadAll(path, bytes)) {
        case TFileReadResult::Failed:
            return false;
        case TFileReadResult::Read:
            ini = TIniFile::FromBytes(bytes);
            break;
        case TFileReadResult::Absent:
            break;
    }
    WriteGeneralSettings(ini, general);
    return store.Replace(path, ini.ToBytes());
}

}  // namespace

// Takes the bytes from high to low and drops the top one: 0x123456 becomes {0x12, 0x34, 0x56}.
std::array<std::uint8_t, 3> ColorToBGRTriple(std::int32_t colour) {
    const auto v = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::int32_t SwapRedBlue(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

std::int32_t BGRTripleToColor(const std::array<std::uint8_t, 3>& triple) {
    // The triple is first packed with its first byte lowest, {0x12, 0x34, 0x56} giving 0x563412,
    // and the swap turns that into 0x123456, the inverse of ColorToBGRTriple.
    return SwapRedBlue(triple[0] | (triple[1] << 8) | (triple[2] << 16));
}

// When their keys are absent, the erosion, colour space and border colour keep the values passed
// in, but the two flags become true and the cycles DefaultChewingCycles.
void ReadSettings(const TIniFile& ini, TSettings& settings) {
    TGeneralSettings& g = settings.General;
    g.RescaleImage = ini.ReadBool(kGeneral, kRescaleImage, true);
    g.ErodeForeground = ini.ReadInteger(kGeneral, kErodeForeground, g.ErodeForeground);
    g.ThresholdThumbnail = ini.ReadBool(kGeneral, kThresholdThumbnail, true);
    if (const auto space = ini.FindValue(kGeneral, kColourSpace))
        g.ColourSpace = ColourSpaceIndexOfName(*space).value_or(g.ColourSpace);
    g.ChewCyclesText = std::to_string(ini.ReadInteger(kGeneral, kDefaultCycles, DefaultChewingCycles));
    g.BorderColour = ColorToBGRTriple(ini.ReadInteger(kGeneral, kBorderColour, BGRTripleToColor(g.BorderColour)));

    // The old gums are dropped so that a second read replaces the list. This comes after the
    // General section because ReadGum needs the colour space read there.
    settings.CalibrationGums.clear();
    for (std::size_t i = 0; i < ini.SectionCount(); ++i)
        if (ini.SectionName(i).starts_with(kCalibrationPrefix))
            settings.CalibrationGums.push_back(ReadGum(ini, i, g.ColourSpace));
}

void WriteGeneralSettings(TIniFile& ini, const TGeneralSettings& general) {
    ini.WriteBool(kGeneral, kRescaleImage, general.RescaleImage);
    ini.WriteInteger(kGeneral, kErodeForeground, general.ErodeForeground);
    ini.WriteBool(kGeneral, kThresholdThumbnail, general.ThresholdThumbnail);
    ini.WriteString(kGeneral, kColourSpace, ColourSpaceName(general.ColourSpace));
    // Text that is not a whole number leaves the stored cycles as they were.
    if (const auto cycles = ParseDecimalInteger(general.ChewCyclesText))
        ini.WriteInteger(kGeneral, kDefaultCycles, *cycles);
    ini.WriteInteger(kGeneral, kBorderColour, BGRTripleToColor(general.BorderColour));
}

void ReadIniSettings(const std::string& iniFileName, TSettings& settings, IUserInterface& ui) {
    const TBusyScope busy(ui);
    TFileStore store;
    std::string bytes;
    TIniFile ini;
    // If the file is absent or cannot be read, the empty TIniFile is used and the defaults apply,
    // with no message.
    if (store.ReadAll(PathFromUtf8(iniFileName), bytes) == TFileReadResult::Read) ini = TIniFile::FromBytes(bytes);
    ReadSettings(ini, settings);
}

bool WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general, IUserInterface& ui) {
    TFileStore store;
    return WriteIniSettings(iniFileName, general, ui, store);
}

bool WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general, IUserInterface& ui,
                      TFileStore& store) {
    bool saved = false;
    {
        // The inner block ends the busy state before the error message waits for the user.
        const TBusyScope busy(ui);
        // Called while the window closes, which must go on whatever happens.
        try {
            saved = SaveGeneral(iniFileName, general, store);
        } catch (const std::exception&) {
            saved = false;
        }
    }
    if (!saved) ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, StrRes::CouldNotSaveSettings);
    return saved;
}

// Gives the INI path beside the executable if that file exists, otherwise the bare file name:
// "dir/tool.exe" leads to "dir/tool.INI" or just "tool.INI".
std::string SettingsFilePath(const std::filesystem::path& executable,
                             const std::function<bool(const std::filesystem::path&)>& fileExists) {
    std::filesystem::path path = executable;
    path.replace_extension(".INI");
    if (fileExists(path)) return Utf8FromPath(path);
    return Utf8FromPath(path.filename());
}

std::string SettingsFilePath(const std::filesystem::path& executable) {
    return SettingsFilePath(executable, [](const std::filesystem::path& p) {
        std::error_code ec;
        // The overload with an error code does not throw for a failed lookup; such a file counts
        // as absent.
        return std::filesystem::exists(p, ec);
    });
}

// Counterpart of ApplyGeneralSettings: a new general setting has to be added to both, and to the
// INI reading and writing, to survive a restart.
TGeneralSettings GeneralSettingsOf(const ProgramState& state) {
    TGeneralSettings g;
    g.RescaleImage = state.RescaleImage;
    g.ErodeForeground = state.ErodeForeground;
    g.ThresholdThumbnail = state.ThresholdThumbnail;
    g.ColourSpace = state.ColourSpace;
    g.ChewCyclesText = state.ChewCyclesText;
    g.BorderColour = state.BorderColour;
    return g;
}

void ApplyGeneralSettings(const TGeneralSettings& general, ProgramState& state) {
    state.RescaleImage = general.RescaleImage;
    state.ErodeForeground = general.ErodeForeground;
    state.ThresholdThumbnail = general.ThresholdThumbnail;
    state.ColourSpace = general.ColourSpace;
    state.ChewCyclesText = general.ChewCyclesText;
    state.BorderColour = general.BorderColour;
}

// No gums give 0 and any other count gives 1, so three gums also start at 1.
std::int32_t InitialCalibrationIndex(std::size_t gumCount) { return gumCount >= 1 ? 1 : 0; }

// A radius that is not in the table selects item 0.
std::int32_t ConstrictionItemIndex(std::int32_t radius) {
    for (std::size_t i = 0; i < ConstrictionRadii.size(); ++i)
        if (ConstrictionRadii[i] == radius) return static_cast<std::int32_t>(i);
    return 0;
}

}  // namespace mixalys
