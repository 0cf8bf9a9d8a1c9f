/*
 * Cuts a hint at its first bar only; later bars stay in the long part.
 */
#include "window/Hints.h"

namespace mixalys {

THint SplitHint(std::string_view hint) {
    const std::size_t bar = hint.find('|');
    if (bar == std::string_view::npos) return {std::string(hint), std::string(hint)};
    return {std::string(hint.substr(0, bar)), std::string(hint.substr(bar + 1))};
}

}  // namespace mixalys
