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
    // The record's text as the settings file gave it (its section's header
    // and key lines), which results name by its SHA-256 so that a later edit
    // of the file shows; empty for a gum not read from a file. Not compared:
    // two gums of the same values calculate the same.
    std::string record = {};

    friend bool operator==(const TGumCalibrationData& a, const TGumCalibrationData& b) {
        return a.name == b.name && a.space == b.space && a.channel == b.channel && a.n == b.n &&
               a.cycles == b.cycles && a.means == b.means && a.stdevs == b.stdevs;
    }
};

}  // namespace mixalys
