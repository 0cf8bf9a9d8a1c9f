#pragma once

#include <cstdint>

namespace mixalys {

// A colour as red, green and blue bytes.
struct TRgb {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};

}  // namespace mixalys
