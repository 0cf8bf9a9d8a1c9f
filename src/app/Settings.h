#pragma once
// The settings file: the options of section General, read at start and
// written on every close, and the calibration gums, which the user authors
// in the file and the program only reads.
//
//   [General]
//   RescaleImage=1            0 or 1
//   ErodeForeground=0         constriction radius in pixels
//   ThresholdThumbnail=1      0 or 1
//   ColourSpace=HSI           RGB, Normalised RGB, HSI or YCbCr (any letter case)
//   DefaultCycles=20          specimen chewing cycles
//   BorderColour=0            red + 256 x green + 65536 x blue
//
//   [Calibration <anything>]  one section per gum, in file order
//   Name=...                  shown in the calibration box
//   Space=HSI                 colour space of the values below
//   Channel=0                 reference channel
//   Data1=5 0.25 0.125        cycles, expected spread, its standard deviation
//   Data2=...                 every key whose name begins with "Data"
//
// "Calibration " and "Data" must be written with exactly that letter case.

#include "common/GumCalibrationData.h"
#include "app/IniFile.h"
#include "app/ProgramState.h"
#include "app/UserInterface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mixalys {

// The options of section General. A read keeps the present value of
// ErodeForeground, ColourSpace and BorderColour where the file has none;
// the other three fall back to the fixed defaults below.
struct TGeneralSettings {
    bool RescaleImage = true;
    std::int32_t ErodeForeground = 0;
    bool ThresholdThumbnail = true;
    std::int32_t ColourSpace = csHSI;
    std::string ChewCyclesText = "20";
    std::array<std::uint8_t, 3> BorderColour{0, 0, 0};  // blue, green, red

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

// The rules on content already parsed: General into settings.General (its
// present values serve as the defaults named above), every calibration
// section into settings.CalibrationGums, which is replaced. Bad values take
// their defaults; nothing throws.
void ReadSettings(const TIniFile& ini, TSettings& settings);
// Sets the General keys; DefaultCycles only when ChewCyclesText is a decimal
// integer, otherwise the key keeps what it had.
void WriteGeneralSettings(TIniFile& ini, const TGeneralSettings& general);

// Reads the file (UTF-8 name) with the busy cursor on. A missing or
// unreadable file reads as empty.
void ReadIniSettings(const std::string& iniFileName, TSettings& settings, IUserInterface& ui);
// Rewrites section General of the file, keeping everything else, with the
// busy cursor on. On failure the old file is left as it was, the user is
// told "Could not save configuration settings." and the result is false.
// An old file that exists but cannot be read is not written at all, since
// the rewrite would lose the calibration gums.
bool WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general, IUserInterface& ui);
bool WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general, IUserInterface& ui,
                      TFileStore& store);

// Where the settings file lives: beside the executable with the extension
// ".INI" if such a file exists there, otherwise the bare file name, so that
// it is read and created in the current folder. "/opt/mixalys/mixalys"
// gives "/opt/mixalys/mixalys.INI" or "mixalys.INI". UTF-8.
std::string SettingsFilePath(const std::filesystem::path& executable,
                             const std::function<bool(const std::filesystem::path&)>& fileExists);
std::string SettingsFilePath(const std::filesystem::path& executable);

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
