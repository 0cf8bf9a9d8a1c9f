#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mixalys {

// One calibration gum of the settings file.
struct TGumCalibrationData {
    std::string name;
    std::int32_t space = 0;    // index into ColourSpaceNames
    std::int32_t channel = 0;  // reference channel, normally 0, 1 or 2
    std::int32_t n = 0;        // kept for the record layout; never filled or used
    std::vector<std::int32_t> cycles;
    std::vector<float> means;
    std::vector<float> stdevs;

    friend bool operator==(const TGumCalibrationData&, const TGumCalibrationData&) = default;
};

}  // namespace mixalys
