#pragma once
// The settings file: the options of section General, read at start and
// written on every close, and the calibration gums, which the user writes
// by hand or with the gum editor (app/CalibrationGums.h).
//
//   [General]
//   RescaleImage=1            0 or 1
//   ErodeForeground=0         constriction radius in pixels
//   ThresholdThumbnail=1      0 or 1
//   ColourSpace=HSI           RGB, Normalised RGB, HSI or YCbCr (any letter case)
//   DefaultCycles=20          specimen chewing cycles
//   BorderColour=0            red + 256 x green + 65536 x blue
//   ExportFullPath=0          0 or 1: full paths of the photographs in the results
//   BrushRadius=7             the brush's radius in picture pixels, 1 to 60
//   ScaleBrush=0              0 or 1: on opening a large picture unscaled, the
//                             brush grows with it (7 per 1000 pixels)
//   ResultsPanelWidth=0       the window's results panel, in screen pixels
//                             (0: its smallest)
//   ProposeStrokes=0          0 or 1: an opened picture without strokes gets
//                             proposed strokes
//   TurnUpright=0             0 or 1: photographs are turned upright by the
//                             orientation their camera stored
//   RecentStudy1=...          the studies opened last, the latest first (up
//   ...                       to RecentStudy5; written only when there are)
//
//   [Calibration <anything>]  one section per gum, in file order
//   Name=...                  shown in the calibration box
//   Space=HSI                 colour space of the values below
//   Channel=0                 reference channel
//   Data1=5 0.25 0.125        cycles, expected spread, its standard deviation
//   Data2=...                 every key whose name begins with "Data"
//
// A gum with a Data line that is not three numbers with a positive spread
// and deviation cannot be used (FirstUnusablePoint): it gives no z score and
// no equivalent cycles, and the note names the line.
//
// "Calibration " and "Data" must be written with exactly that letter case.

#include "common/GumCalibrationData.h"
#include "app/settings/IniFile.h"
#include "app/specimen/ProgramState.h"
#include "common/Message.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

// The options of section General. A read keeps the present value of
// ErodeForeground, ColourSpace and BorderColour where the file has none;
// the others fall back to the fixed defaults below.
struct TGeneralSettings {
    bool RescaleImage = true;
    std::int32_t ErodeForeground = 0;
    bool ThresholdThumbnail = true;
    std::int32_t ColourSpace = csHSI;
    std::string ChewCyclesText = "20";
    std::array<std::uint8_t, 3> BorderColour{0, 0, 0};  // blue, green, red
    bool ExportFullPath = false;
    std::int32_t BrushRadius = DefaultBrushRadius;
    bool ScaleBrush = false;
    std::int32_t ResultsPanelWidth = 0;
    bool ProposeStrokes = false;
    std::vector<std::string> RecentStudies{};  // study files, the latest first
    bool TurnUpright = false;

    friend bool operator==(const TGeneralSettings&, const TGeneralSettings&) = default;
};

struct TSettings {
    TGeneralSettings General;
    std::vector<TGumCalibrationData> CalibrationGums;

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

// A colour value with red in the low byte, green next and blue in the third
// byte, as the stored bytes blue, green, red; the top byte is ignored.
// 255 (red) gives {0, 0, 255}.
std::array<std::uint8_t, 3> ColorToBGRTriple(std::int32_t colour);
// Exchanges the low and the third byte, keeps the middle one and clears the
// top one: 0x12345678 gives 0x00785634.
std::int32_t SwapRedBlue(std::int32_t value);
// The inverse of ColorToBGRTriple: {255, 0, 0} (blue) gives 16711680.
std::int32_t BGRTripleToColor(const std::array<std::uint8_t, 3>& triple);

// The calibration gums' sections and keys, letter case as written.
inline constexpr std::string_view CalibrationSectionPrefix = "Calibration ";
inline constexpr std::string_view DataKeyPrefix = "Data";
inline constexpr std::string_view GumNameKey = "Name";
inline constexpr std::string_view GumSpaceKey = "Space";
inline constexpr std::string_view GumChannelKey = "Channel";
bool IsCalibrationSection(std::string_view name);
bool IsDataKey(std::string_view name);

// Appends the point of one Data value to the gum: cycles, mean and
// deviation from its first three tokens. A token that cannot be read ends
// the assignments; what was not assigned stays 0 ("12" gives (12, 0, 0)).
void ReadDataValue(std::string_view value, TGumCalibrationData& gum);
// One calibration section (its place among all sections) by the rules
// above; a missing or unknown Space gives `currentSpace`. The gum's record
// is the section's text (TIniFile::SectionText), its lines the Data lines.
TGumCalibrationData ReadCalibrationGum(const TIniFile& ini, std::size_t section, std::int32_t currentSpace);
// Every calibration section, in file order.
std::vector<TGumCalibrationData> ReadCalibrationGums(const TIniFile& ini, std::int32_t currentSpace);

// The rules on content already parsed: General into settings.General (its
// present values serve as the defaults named above), every calibration
// section into settings.CalibrationGums, which is replaced. A General value
// that is there but cannot be used (not a whole number, a negative
// ErodeForeground, an unknown ColourSpace) takes its default, and the result
// holds a line for each: "[General] DefaultCycles=abc is not a whole number;
// 20 is used instead". Nothing throws.
std::vector<std::string> ReadSettings(const TIniFile& ini, TSettings& settings);
// Sets the General keys; DefaultCycles only when ChewCyclesText is a decimal
// integer, otherwise the key keeps what it had. A key whose value reads as
// what would be written stays as it stands: its spelling, and a value that
// could not be used and whose default was not changed.
void WriteGeneralSettings(TIniFile& ini, const TGeneralSettings& general);

// The settings file read whole, or why it cannot be.
struct TSettingsFileContent {
    TFileReadResult Result = TFileReadResult::Absent;
    TIniFile Ini;        // the content when Read, else empty
    std::string Reason;  // when Failed: why, in words
};
// A file that is there but cannot be opened or read, or whose content is not
// text (FirstNonTextLine: random bytes, say), is Failed.
TSettingsFileContent ReadSettingsFile(const std::filesystem::path& file, TFileStore& store);

// The lock of a settings file for one read-modify-write: every writer (the
// window's close, its gum editor, the calibrate command) reads the file,
// changes it and writes it while holding it, so that none loses what
// another wrote meanwhile. An advisory lock (flock) on "<file>.lock" beside
// the file that the settings file's links name, which the holder removes as
// it lets go. Taken again by the thread that holds it, it is held once more
// and let go with the outer one.
class TSettingsFileLock {
public:
    static constexpr int WaitSeconds = 3;
    // Waits up to `waitMilliseconds` for the lock, the folder being there.
    explicit TSettingsFileLock(const std::filesystem::path& settingsFile, int waitMilliseconds = WaitSeconds * 1000);
    ~TSettingsFileLock();
    TSettingsFileLock(const TSettingsFileLock&) = delete;
    TSettingsFileLock& operator=(const TSettingsFileLock&) = delete;

    bool Held() const { return m_held; }
    // Why it is not held, in words that follow the settings file's name.
    const std::string& Failure() const { return m_failure; }

private:
    std::string m_key;
    bool m_held = false;
    std::string m_failure;
};

// Where the settings file is read at start and written on close.
struct TSettingsFileLocation {
    std::filesystem::path ReadFrom;
    std::filesystem::path WriteTo;
    friend bool operator==(const TSettingsFileLocation&, const TSettingsFileLocation&) = default;
};

// Reads the file (UTF-8 name) into `settings`: its content, or the defaults
// when it is absent or cannot be read. For a file that is there but cannot
// be read the result is the message for the user, which names the file and
// why and says that it is kept: the caller then writes no settings on close,
// since that would lose what the user keeps in the file.
// `notUsed`, where given, receives the lines of values that cannot be used
// (ReadSettings).
std::optional<TMessage> ReadIniSettings(const std::string& iniFileName, TSettings& settings,
                                        std::vector<std::string>* notUsed = nullptr);
// The window's one message at start about those values; nothing when there
// are none.
std::optional<TMessage> SettingsNotUsedMessage(const std::string& iniFileName, const std::vector<std::string>& notUsed);
// Rewrites section General of file.WriteTo, keeping everything else in it;
// while it does not exist, everything else comes from file.ReadFrom (so the
// first close after settings were read from another file carries their
// calibration gums over), and a missing folder of it is created. On failure
// the old file is left as it was and the result is the message for the
// user: "Could not save configuration settings." and, on a line of its own,
// the file and why. An old file that is there but cannot be read is not
// written at all, since the rewrite would lose the calibration gums.
std::optional<TMessage> WriteIniSettings(const TSettingsFileLocation& file, const TGeneralSettings& general);
std::optional<TMessage> WriteIniSettings(const TSettingsFileLocation& file, const TGeneralSettings& general,
                                         TFileStore& store);
// The same for a file that is read and written (UTF-8 name).
std::optional<TMessage> WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general);

// What the settings file's place depends on.
struct TSettingsPlaces {
    std::filesystem::path Executable;        // the window's program
    std::filesystem::path CurrentFolder;
    std::filesystem::path UserConfigFolder;  // the program's folder among the user's configuration; empty: none
};

// The settings file, the first of:
//  1. beside the program, named as the program with the extension ".INI",
//     when that exists: a portable copy keeps its settings with it;
//  2. the user's own, UserSettingsFileName in UserConfigFolder, when that
//     exists;
//  3. a file of the name of 1 in the current folder, where earlier versions
//     kept the settings of a program they could not write beside: it is
//     read, and the user's own is written, so nobody's calibration gums go
//     missing on upgrade;
//  4. the user's own, which the first close creates.
// Without a UserConfigFolder, 2 to 4 are the file of the name of 1 in the
// current folder. "/usr/bin/mixalys" started in /home/u with no settings
// file anywhere gives "<UserConfigFolder>/mixalys.INI" for both.
TSettingsFileLocation LocateSettingsFile(const TSettingsPlaces& places,
                                         const std::function<bool(const std::filesystem::path&)>& fileExists);
// The same with the system's current folder and UserSettingsFolder().
TSettingsFileLocation LocateSettingsFile(const std::filesystem::path& executable);

inline constexpr const char* UserSettingsFileName = "mixalys.INI";
// "mixalys" in the user's configuration folder: on Linux
// $XDG_CONFIG_HOME/mixalys, or ~/.config/mixalys when that variable is not
// set. The same for the window and the command-line tool, whatever either
// calls itself. Empty when the system names no such folder.
std::filesystem::path UserSettingsFolder();

// Copies between the settings and the program state.
TGeneralSettings GeneralSettingsOf(const ProgramState& state);
void ApplyGeneralSettings(const TGeneralSettings& general, ProgramState& state);

// The calibration box's item at start: the first gum when there is one,
// else "<none>".
std::int32_t InitialCalibrationIndex(std::size_t gumCount);
// The constriction box's item for a radius: its place in ConstrictionRadii,
// or 0 ("<none>") for a radius that is none of them. The radius itself stays
// in force either way.
std::int32_t ConstrictionItemIndex(std::int32_t radius);

}  // namespace mixalys
