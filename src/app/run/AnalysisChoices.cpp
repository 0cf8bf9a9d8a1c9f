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

std::int32_t GumIndexOf(const std::string& nameOrIndex, const std::vector<TGumCalibrationData>& gums) {
    if (nameOrIndex == StrRes::None) return 0;
    if (const auto index = ParseDecimalInteger(nameOrIndex)) {
        if (*index >= 0 && static_cast<std::size_t>(*index) <= gums.size()) return *index;
        throw std::invalid_argument(
            Format(StrRes::NoSuchGumNumberFormat, {nameOrIndex, static_cast<long long>(gums.size())}));
    }
    for (std::size_t i = 0; i < gums.size(); ++i)
        if (gums[i].name == nameOrIndex) return static_cast<std::int32_t>(i + 1);
    std::int32_t found = -1;
    for (std::size_t i = 0; i < gums.size(); ++i)
        if (SameTextIgnoringCase(gums[i].name, nameOrIndex)) {
            if (found >= 0) throw std::invalid_argument(Format(StrRes::AmbiguousGumFormat, {nameOrIndex}));
            found = static_cast<std::int32_t>(i + 1);
        }
    if (found >= 0) return found;
    throw std::invalid_argument(Format(StrRes::UnknownGumFormat, {nameOrIndex}));
}

std::int32_t ConstrictionOf(const std::string& text) {
    const auto radius = ParseDecimalInteger(text);
    if (!radius) throw std::invalid_argument(Format(StrRes::ConstrictionNotANumberFormat, {text}));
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

TAnalysisRequest BuildRequest(const TSettings& settings, const TSpecimenOptions& options,
                              const TSpecimenOptions* rowOverrides, std::vector<std::filesystem::path> images,
                              std::filesystem::path scribbles) {
    TAnalysisRequest request;
    request.Images = std::move(images);
    request.Scribbles = std::move(scribbles);
    request.General = settings.General;
    request.CalibrationGums = settings.CalibrationGums;
    request.CalibrationIndex = InitialCalibrationIndex(settings.CalibrationGums.size());
    request.ExportFullPath = settings.General.ExportFullPath;
    for (const TSpecimenOptions* o : {&options, rowOverrides}) {
        if (!o) continue;
        if (o->ColourSpace) request.General.ColourSpace = ColourSpaceIndexOf(*o->ColourSpace);
        if (o->Gum) request.CalibrationIndex = GumIndexOf(*o->Gum, settings.CalibrationGums);
        if (o->Cycles) request.General.ChewCyclesText = std::to_string(CyclesOf(*o->Cycles));
        if (o->Constriction) request.General.ErodeForeground = ConstrictionOf(*o->Constriction);
        if (o->Rescale) request.General.RescaleImage = *o->Rescale;
        if (o->GraphType) request.GraphType = GraphTypeOf(*o->GraphType);
        if (o->FullPath) request.ExportFullPath = *o->FullPath;
    }
    // The settings file's default is held to the same rule as the option.
    if (const std::string refusal = ChewingCyclesRefusal(request.General.ChewCyclesText); !refusal.empty())
        throw std::invalid_argument(Format(StrRes::DefaultCyclesRefusedFormat, {refusal}));
    return request;
}

}  // namespace mixalys
