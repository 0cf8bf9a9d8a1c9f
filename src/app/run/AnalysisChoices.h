#pragma once
// The choices of one specimen's analysis as the command-line tool and the
// study take them: texts as typed (an option, a manifest's cell), over the
// settings file. Turned into an analysis request by BuildRequest.

#include "app/run/Analysis.h"
#include "app/settings/Settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// Unset choices come from the layer below (see BuildRequest).
struct TSpecimenOptions {
    std::optional<std::string> ColourSpace;   // "RGB", "Normalised RGB", "HSI", "YCbCr", any letter case
    std::optional<std::string> Gum;           // a gum's name or number (1 = first), "0" or "<none>"
    std::optional<std::string> Cycles;        // a whole number >= 0
    std::optional<std::string> Constriction;  // radius in pixels
    std::optional<bool> Rescale;
    std::optional<bool> FullPath;
    std::optional<std::string> GraphType;     // "full" or "gauss"
    std::optional<bool> Upright;              // turn photographs by their camera's stored orientation
};

// The choices of one specimen that the settings, options and a manifest
// row's cells decide.
struct TSpecimenChoices {
    std::int32_t ColourSpace = csHSI;
    std::int32_t CalibrationIndex = 0;  // 0 none, k the gum k-1
    std::int32_t ErodeForeground = 0;
    std::string ChewCyclesText;         // "" when nothing gives cycles
    bool RescaleImage = true;
    bool ExportFullPath = false;
    std::int32_t GraphType = gtGaussCurve;
    bool TurnUpright = false;
    friend bool operator==(const TSpecimenChoices&, const TSpecimenChoices&) = default;
};

// The settings file's choices: its options and its first gum (as the window
// starts with them).
TSpecimenChoices SettingsChoices(const TSettings& settings);
// The one rule by which options, and a row's cells over them, decide: every
// choice `layer` sets replaces the one in `choices` (cycles normalised,
// "+7" gives "7"), the others stay. Throws std::invalid_argument for a value
// that cannot be taken; `choices` may then be changed in part.
void ApplySpecimenOptions(TSpecimenChoices& choices, const TSpecimenOptions& layer,
                          const std::vector<TGumCalibrationData>& gums);

// Interpretations of single values; each throws std::invalid_argument with a
// message that says what is accepted.
std::int32_t ColourSpaceIndexOf(const std::string& name);
std::int32_t GumIndexOf(const std::string& nameOrIndex, const std::vector<TGumCalibrationData>& gums);
std::int32_t ConstrictionOf(const std::string& text);  // a whole number >= 0
std::int32_t CyclesOf(const std::string& text);  // a whole number >= 0
std::int32_t GraphTypeOf(const std::string& text);

// The request for one specimen: the settings, then `options`, then the
// overrides of one manifest row (later ones win, ApplySpecimenOptions). Throws
// std::invalid_argument for a value that cannot be taken, and for the
// settings file's DefaultCycles when nothing above gives valid cycles.
TAnalysisRequest BuildRequest(const TSettings& settings, const TSpecimenOptions& options,
                              const TSpecimenOptions* rowOverrides, std::vector<std::filesystem::path> images,
                              std::filesystem::path scribbles);

}  // namespace mixalys
