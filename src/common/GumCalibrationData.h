#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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
    // Each point's line as the settings file gives it ("Data1=5 0.76 0.05"),
    // for messages; empty for a gum not read from a file.
    std::vector<std::string> lines = {};

    friend bool operator==(const TGumCalibrationData& a, const TGumCalibrationData& b) {
        return a.name == b.name && a.space == b.space && a.channel == b.channel && a.n == b.n &&
               a.cycles == b.cycles && a.means == b.means && a.stdevs == b.stdevs;
    }
};

// The one rule for a calibration point, which the gum editor, the z score,
// the equivalent cycles and the graphs keep alike: its expected spread and
// that spread's standard deviation are positive finite numbers. A point
// whose line is not three numbers breaks it too, as reading leaves what
// could not be read 0.
inline bool IsUsableGumSpread(float value) { return std::isfinite(value) && value > 0.0f; }

// The first point (from 0) that breaks the rule; nothing when none does.
inline std::optional<std::size_t> FirstUnusablePoint(const TGumCalibrationData& gum) {
    const std::size_t count = std::min(gum.means.size(), gum.stdevs.size());
    for (std::size_t i = 0; i < count; ++i)
        if (!IsUsableGumSpread(gum.means[i]) || !IsUsableGumSpread(gum.stdevs[i])) return i;
    return std::nullopt;
}

}  // namespace mixalys
