/*
 * Turns the choices for one specimen, typed as text, into the numbers and flags of an analysis
 * request. BuildRequest drives it: SettingsChoices gives the lowest layer, ApplySpecimenOptions
 * lays the options and then a row's cells over it, and the outcome is written over a copy of the
 * general settings. The single-value functions hold no state and refuse a bad text by throwing
 * std::invalid_argument, so a request comes back only when the texts of both layers were accepted.
 */
#include "app/run/AnalysisChoices.h"

#include "analysis/Statistics.h"
#include "app/specimen/CommandRules.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <stdexcept>

namespace mixalys {

std::int32_t ColourSpaceIndexOf(const std::string& name) {
    if (const auto index = ColourSpaceIndexOfName(name)) return *index;
    throw std::invalid_argument(Format(StrRes::UnknownColourSpaceFormat, {name}));
}

// The forms are tried in a fixed order: the word for none, a number, the exact name, then the name
// in another letter case. A text that parses as a number is therefore never looked up as a name.
std::int32_t GumIndexOf(const std::string& nameOrIndex, const std::vector<TGumCalibrationData>& gums) {
    if (nameOrIndex == StrRes::None) return 0;
    if (const auto index = ParseDecimalInteger(nameOrIndex)) {
        // Numbers count from 1 and 0 means none, so the size itself is allowed: with three gums 0
        // to 3 pass and 4 is refused. The sign is tested first because the cast would make a
        // negative number huge.
        if (*index >= 0 && static_cast<std::size_t>(*index) <= gums.size()) return *index;
        throw std::invalid_argument(
            Format(StrRes::NoSuchGumNumberFormat, {nameOrIndex, static_cast<long long>(gums.size())}));
    }
    // An exact match wins before letter case is ignored, so two gums named "Mint" and "mint" can
    // both still be chosen.
    for (std::size_t i = 0; i < gums.size(); ++i)
        if (gums[i].name == nameOrIndex) return static_cast<std::int32_t>(i + 1);
    std::int32_t found = -1;
    for (std::size_t i = 0; i < gums.size(); ++i)
        if (SameTextIgnoringCase(gums[i].name, nameOrIndex)) {
            // A second match that differs only in letter case is refused, since taking the first
            // would silently calibrate against a gum the user may not mean.
            if (found >= 0) throw std::invalid_argument(Format(StrRes::AmbiguousGumFormat, {nameOrIndex}));
            found = static_cast<std::int32_t>(i + 1);
        }
    if (found >= 0) return found;
    throw std::invalid_argument(Format(StrRes::UnknownGumFormat, {nameOrIndex}));
}

std::int32_t ConstrictionOf(const std::string& text) {
    const auto radius = ParseDecimalInteger(text);
    if (!radius) throw std::invalid_argument(Format(StrRes::ConstrictionNotANumberFormat, {text}));
    if (*radius < 0) throw std::invalid_argument(Format(StrRes::NegativeConstrictionFormat, {text}));
    return *radius;
}

std::int32_t CyclesOf(const std::string& text) {
    const auto cycles = ValidChewingCycles(text);
    if (!cycles) throw std::invalid_argument(ChewingCyclesRefusal(text));
    return *cycles;
}

std::int32_t GraphTypeOf(const std::string& text) {
    if (SameTextIgnoringCase(text, "full")) return gtFullCycleRange;
    if (SameTextIgnoringCase(text, "gauss")) return gtGaussCurve;
    throw std::invalid_argument(Format(StrRes::UnknownGraphTypeFormat, {text}));
}

// GraphType is not taken from the settings: it keeps the default of TSpecimenChoices until an
// option sets it.
TSpecimenChoices SettingsChoices(const TSettings& settings) {
    TSpecimenChoices choices;
    choices.ColourSpace = settings.General.ColourSpace;
    choices.CalibrationIndex = InitialCalibrationIndex(settings.CalibrationGums.size());
    choices.ErodeForeground = settings.General.ErodeForeground;
    choices.ChewCyclesText = settings.General.ChewCyclesText;
    choices.RescaleImage = settings.General.RescaleImage;
    choices.ExportFullPath = settings.General.ExportFullPath;
    choices.TurnUpright = settings.General.TurnUpright;
    return choices;
}

void ApplySpecimenOptions(TSpecimenChoices& choices, const TSpecimenOptions& layer,
                          const std::vector<TGumCalibrationData>& gums) {
    if (layer.ColourSpace) choices.ColourSpace = ColourSpaceIndexOf(*layer.ColourSpace);
    if (layer.Gum) choices.CalibrationIndex = GumIndexOf(*layer.Gum, gums);
    if (layer.Cycles) choices.ChewCyclesText = std::to_string(CyclesOf(*layer.Cycles));
    if (layer.Constriction) choices.ErodeForeground = ConstrictionOf(*layer.Constriction);
    if (layer.Rescale) choices.RescaleImage = *layer.Rescale;
    if (layer.GraphType) choices.GraphType = GraphTypeOf(*layer.GraphType);
    if (layer.FullPath) choices.ExportFullPath = *layer.FullPath;
    if (layer.Upright) choices.TurnUpright = *layer.Upright;
}

TAnalysisRequest BuildRequest(const TSettings& settings, const TSpecimenOptions& options,
                              const TSpecimenOptions* rowOverrides, std::vector<std::filesystem::path> images,
                              std::filesystem::path scribbles) {
    TSpecimenChoices choices = SettingsChoices(settings);
    ApplySpecimenOptions(choices, options, settings.CalibrationGums);
    if (rowOverrides) ApplySpecimenOptions(choices, *rowOverrides, settings.CalibrationGums);
    // The settings file's default is held to the same rule as the option.
    if (const std::string refusal = ChewingCyclesRefusal(choices.ChewCyclesText); !refusal.empty())
        throw std::invalid_argument(Format(StrRes::DefaultCyclesRefusedFormat, {refusal}));
    TAnalysisRequest request;
    request.Images = std::move(images);
    request.Scribbles = std::move(scribbles);
    // The whole general settings are copied first, so those that no option can change still reach
    // the analysis; the decided choices then replace their fields. ProposeStrokes stays false here
    // and is the caller's to set.
    request.General = settings.General;
    request.General.ColourSpace = choices.ColourSpace;
    request.General.ErodeForeground = choices.ErodeForeground;
    request.General.ChewCyclesText = choices.ChewCyclesText;
    request.General.RescaleImage = choices.RescaleImage;
    request.General.TurnUpright = choices.TurnUpright;
    request.CalibrationGums = settings.CalibrationGums;
    request.CalibrationIndex = choices.CalibrationIndex;
    request.ExportFullPath = choices.ExportFullPath;
    request.GraphType = choices.GraphType;
    return request;
}

}  // namespace mixalys
