/*
 * Supplies display texts: one per constriction radius, in table order with a separate text for 0,
 * and the name of a colour space.
 */
#include "app/ProgramState.h"

#include "app/StrRes.h"
#include "common/NumberFormat.h"

namespace mixalys {

std::vector<std::string> ConstrictionItemTexts() {
    std::vector<std::string> items;
    for (const std::int32_t r : ConstrictionRadii) items.push_back(r == 0 ? StrRes::None : Format(StrRes::PixelsFormat, {r}));
    return items;
}

std::string ColourSpaceName(std::int32_t space) {
    // An index outside the table gives an empty name.
    if (space < 0 || space >= static_cast<std::int32_t>(ColourSpaceNames.size())) return {};
    return ColourSpaceNames[static_cast<std::size_t>(space)];
}

}  // namespace mixalys
