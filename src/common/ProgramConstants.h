#pragma once
// The program's fixed lists and built-in values, shared by every layer.

#include "common/StrRes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

// Indices of ColourSpace.
enum TColourSpace : std::int32_t { csRGB = 0, csNormalisedRGB = 1, csHSI = 2, csYCbCr = 3 };

inline constexpr std::array<const char*, 4> ColourSpaceNames = {
    StrRes::ColourSpaceRGB, StrRes::ColourSpaceNormalisedRGB, StrRes::ColourSpaceHSI, StrRes::ColourSpaceYCbCr};
inline constexpr std::array<std::int32_t, 7> ConstrictionRadii = {0, 1, 3, 5, 7, 11, 15};

// The name of a colour-space index, or an empty text for an index out of range.
std::string ColourSpaceName(std::int32_t space);
// The index of a colour-space name in any letter case ("hsi" gives 2).
std::optional<std::int32_t> ColourSpaceIndexOfName(std::string_view name);
// The constriction box's item texts: "<none>", "1 pixels", ... "15 pixels".
std::vector<std::string> ConstrictionItemTexts();

inline constexpr int RescaleSize = 1000;
inline constexpr int DefaultChewingCycles = 20;
inline constexpr int MinWindowWidth = 1006;
inline constexpr int MinWindowHeight = 692;
inline constexpr int ResultsGraphWidth = 246;
inline constexpr int ResultsGraphHeight = 214;

// The scribble brush's radius in picture pixels: the default and the range
// the user may choose from.
inline constexpr int DefaultBrushRadius = 7;
inline constexpr int MinBrushRadius = 1;
inline constexpr int MaxBrushRadius = 60;
// The radius offered for a picture opened at full size when the brush grows
// with the picture: DefaultBrushRadius per 1000 pixels of its longer side,
// rounded, within the range.
int BrushRadiusForPicture(int width, int height);

// Results graph type (item index of the graph-type radio group).
enum TGraphType : std::int32_t { gtFullCycleRange = 0, gtGaussCurve = 1 };

}  // namespace mixalys
