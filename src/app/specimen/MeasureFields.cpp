#include "app/specimen/MeasureFields.h"

#include "common/NumberFormat.h"

#include <algorithm>
#include <optional>

namespace mixalys {

namespace {

std::string Number(std::optional<double> value) { return value ? FormatScientific(*value) : std::string(); }

// The figures shared by a side and the mean of the sides, under `prefix`.
void AddFigures(std::vector<std::pair<std::string, std::string>>& fields, const std::string& prefix,
                std::string pixels, bool hasChannels, const std::array<double, 3>& averages,
                const std::array<double, 3>& stdevs, double hueMean, double voh, double sd, std::string huePixels) {
    fields.emplace_back(prefix + "pixels", std::move(pixels));
    for (std::size_t c = 0; c < 3; ++c) {
        const std::string ch = prefix + "ch" + std::to_string(c);
        fields.emplace_back(ch + "_average", hasChannels ? FormatScientific(averages[c]) : "");
        fields.emplace_back(ch + "_stdev", hasChannels ? FormatScientific(stdevs[c]) : "");
    }
    fields.emplace_back(prefix + "hue_mean_deg", FormatScientific(hueMean));
    fields.emplace_back(prefix + "hue_voh", FormatScientific(voh));
    fields.emplace_back(prefix + "hue_sd_deg", FormatScientific(sd));
    fields.emplace_back(prefix + "hue_pixels", std::move(huePixels));
}

std::array<double, 3> Widened(const std::array<float, 3>& values) { return {values[0], values[1], values[2]}; }

}  // namespace

const char* CyclesBoundName(TCyclesBound bound) {
    switch (bound) {
        case TCyclesBound::Below:
            return "below";
        case TCyclesBound::Above:
            return "above";
        case TCyclesBound::None:
            break;
    }
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> MeasureFields(const TSpecimenMeasures& m) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (m.N == 0) return fields;
    fields.emplace_back("hue_mean_deg", FormatScientific(m.Hue.MeanDeg));
    fields.emplace_back("hue_voh", FormatScientific(m.Hue.Voh));
    fields.emplace_back("hue_sd_deg", FormatScientific(m.Hue.SdDeg));
    fields.emplace_back("hue_pixels", std::to_string(m.Hue.Pixels));
    fields.emplace_back("equivalent_cycles", Number(m.Equivalent.Cycles));
    const char* bound = CyclesBoundName(m.Equivalent.Bound);
    fields.emplace_back("equivalent_cycles_bound", bound ? bound : "");
    fields.emplace_back("mixing_ratio", Number(m.MixingRatio));
    for (std::size_t i = 0; i < m.Sides.size(); ++i) {
        const TSideMeasure& s = m.Sides[i];
        AddFigures(fields, "side" + std::to_string(i + 1) + "_", std::to_string(s.Channels.N), s.Channels.N > 0,
                   Widened(s.Channels.Averages), Widened(s.Channels.StDevs), s.Hue.MeanDeg, s.Hue.Voh, s.Hue.SdDeg,
                   std::to_string(s.Hue.Pixels));
    }
    if (const auto& mean = m.MeanOfSides)
        AddFigures(fields, "mean_of_sides_", FormatScientific(mean->N), true, mean->Averages, mean->StDevs,
                   mean->HueMeanDeg, mean->HueVoh, mean->HueSdDeg, FormatScientific(mean->HuePixels));
    return fields;
}

std::vector<std::string> MeasureColumns(const TSpecimenMeasures& measures) {
    const auto fields = MeasureFields(measures);
    std::vector<std::string> cells;
    for (const char* name : kMeasureColumns) {
        const auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
        cells.push_back(it == fields.end() ? std::string() : it->second);
    }
    return cells;
}

void AddMeasureNotes(std::vector<std::string>& notes, const TSpecimenMeasures& measures) {
    for (const std::string& note : measures.Notes)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

}  // namespace mixalys
