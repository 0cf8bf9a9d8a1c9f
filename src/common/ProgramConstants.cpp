/*
 * Turns the program's fixed lists into checked lookups and item texts and scales the brush radius;
 * nothing here keeps state.
 */
#include "common/ProgramConstants.h"

#include "common/NumberFormat.h"
#include "common/Text.h"

#include <algorithm>
#include <cmath>

namespace mixalys {

std::string ColourSpaceName(std::int32_t space) {
    // The sign is tested before the cast: a negative index would become a huge size_t.
    if (space < 0 || space >= static_cast<std::int32_t>(ColourSpaceNames.size())) return {};
    return ColourSpaceNames[static_cast<std::size_t>(space)];
}

std::optional<std::int32_t> ColourSpaceIndexOfName(std::string_view name) {
    for (std::size_t i = 0; i < ColourSpaceNames.size(); ++i)
        if (SameTextIgnoringCase(name, ColourSpaceNames[i])) return static_cast<std::int32_t>(i);
    return std::nullopt;
}

std::vector<std::string> ConstrictionItemTexts() {
    std::vector<std::string> items;
    for (const std::int32_t r : ConstrictionRadii)
        items.push_back(r == 0 ? StrRes::None : Format(StrRes::PixelsFormat, {r}));
    return items;
}

int BrushRadiusForPicture(int width, int height) {
    const double longer = std::max(width, height);
    // In the default rounding mode halves go to the even neighbour: 1500 pixels give 10.5, hence
    // 10; 4000 give 28.
    const double radius = std::nearbyint(DefaultBrushRadius * longer / RescaleSize);
    return static_cast<int>(std::clamp(radius, static_cast<double>(MinBrushRadius), static_cast<double>(MaxBrushRadius)));
}

}  // namespace mixalys
