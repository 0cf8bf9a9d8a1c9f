/*
 * Turns the computed measures into named texts. MeasureValues builds one list of names, each with
 * an unformatted figure or a ready text; MeasureFields writes the whole list, while MeasureColumns
 * picks cells out of it by name and leaves figures that are not finite empty. The names of the
 * cells so emptied collect in a TEmptiedCells that the caller passes in, so AddEmptiedCellsNotes
 * has something to report only after the cells have been made. Formatting comes last, which lets
 * both outputs share the list and still treat NaN and infinity differently.
 */
#include "app/specimen/MeasureFields.h"

#include "common/StrRes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mixalys {

namespace {

// A measure as it was computed: a figure (written as %e), or a text taken
// as it is (a count, a bound's name, or empty for no figure).
struct TMeasureValue {
    std::string Name;
    // When this is set, Text is ignored: both readers of the list test Figure first.
    std::optional<double> Figure;
    std::string Text;
};

using TMeasureValues = std::vector<TMeasureValue>;

void AddFigure(TMeasureValues& values, std::string name, std::optional<double> figure) {
    values.push_back({std::move(name), figure, {}});
}

void AddText(TMeasureValues& values, std::string name, std::string text) {
    values.push_back({std::move(name), std::nullopt, std::move(text)});
}

// The figures shared by a side and the mean of the sides, under `prefix`;
// `pixels` and `huePixels` are a side's counts (texts) or the mean's figures.
void AddFigures(TMeasureValues& values, const std::string& prefix, const TMeasureValue& pixels, bool hasChannels,
                const std::array<double, 3>& averages, const std::array<double, 3>& stdevs, double hueMean, double voh,
                double sd, const TMeasureValue& huePixels) {
    // Takes over whichever of Figure and Text the caller filled. The Name inside `pixels` and
    // `huePixels` is not used, because the name is made from the prefix here, as in side1_pixels.
    values.push_back({prefix + "pixels", pixels.Figure, pixels.Text});
    for (std::size_t c = 0; c < 3; ++c) {
        const std::string ch = prefix + "ch" + std::to_string(c);
        // Without channels the names still enter the list, with no figure, so the fields keep
        // their places and their texts come out empty.
        AddFigure(values, ch + "_average", hasChannels ? std::optional(averages[c]) : std::nullopt);
        AddFigure(values, ch + "_stdev", hasChannels ? std::optional(stdevs[c]) : std::nullopt);
    }
    AddFigure(values, prefix + "hue_mean_deg", hueMean);
    AddFigure(values, prefix + "hue_voh", voh);
    AddFigure(values, prefix + "hue_sd_deg", sd);
    values.push_back({prefix + "hue_pixels", huePixels.Figure, huePixels.Text});
}

std::array<double, 3> Widened(const std::array<float, 3>& values) { return {values[0], values[1], values[2]}; }

TMeasureValues MeasureValues(const TSpecimenMeasures& m) {
    TMeasureValues values;
    // With no specimen pixel the list is empty: MeasureFields then returns nothing, while
    // MeasureColumns still returns one empty cell per column.
    if (m.N == 0) return values;
    AddFigure(values, "hue_mean_deg", m.Hue.MeanDeg);
    AddFigure(values, "hue_voh", m.Hue.Voh);
    AddFigure(values, "hue_sd_deg", m.Hue.SdDeg);
    AddText(values, "hue_pixels", std::to_string(m.Hue.Pixels));
    AddFigure(values, "equivalent_cycles", m.Equivalent.Cycles);
    // nullptr stands for None, and a std::string must not be built from it, hence the test below.
    const char* bound = CyclesBoundName(m.Equivalent.Bound);
    AddText(values, "equivalent_cycles_bound", bound ? bound : "");
    AddFigure(values, "mixing_ratio", m.MixingRatio);
    for (std::size_t i = 0; i < m.Sides.size(); ++i) {
        const TSideMeasure& s = m.Sides[i];
        // Names count sides from 1, so index 0 gives side1_pixels. The counts go in as texts to
        // stay whole numbers.
        AddFigures(values, "side" + std::to_string(i + 1) + "_", {{}, {}, std::to_string(s.Channels.N)},
                   s.Channels.N > 0, Widened(s.Channels.Averages), Widened(s.Channels.StDevs), s.Hue.MeanDeg,
                   s.Hue.Voh, s.Hue.SdDeg, {{}, {}, std::to_string(s.Hue.Pixels)});
    }
    // Here the two counts go in as figures, since a mean of counts need not be whole (3 and 4 give
    // 3.5); they are therefore written by FormatScientific like the averages.
    if (const auto& mean = m.MeanOfSides)
        AddFigures(values, "mean_of_sides_", {{}, mean->N, {}}, true, mean->Averages, mean->StDevs, mean->HueMeanDeg,
                   mean->HueVoh, mean->HueSdDeg, {{}, mean->HuePixels, {}});
    AddFigure(values, "area_mm2", m.AreaMm2);
    for (std::size_t i = 0; i < m.SideAreasMm2.size(); ++i)
        AddFigure(values, "side" + std::to_string(i + 1) + "_area_mm2", m.SideAreasMm2[i]);
    return values;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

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

std::vector<std::pair<std::string, std::string>> MeasureFields(const TSpecimenMeasures& measures,
                                                               const TFormatSettings& numbers) {
    std::vector<std::pair<std::string, std::string>> fields;
    // NaN and infinity reach FormatScientific here as well; only the path through DataCell empties
    // such figures.
    for (const TMeasureValue& v : MeasureValues(measures))
        fields.emplace_back(v.Name, v.Figure ? FormatScientific(*v.Figure, numbers) : v.Text);
    return fields;
}

// NaN and infinity are recorded in separate lists because each kind gets a note of its own in
// AddEmptiedCellsNotes.
std::string DataCell(double value, const TFormatSettings& numbers, const std::string& column,
                     TEmptiedCells& emptied) {
    if (std::isfinite(value)) return FormatScientific(value, numbers);
    (std::isnan(value) ? emptied.NotANumber : emptied.Infinite).push_back(column);
    return {};
}

std::vector<std::string> MeasureColumns(const TSpecimenMeasures& measures, const TFormatSettings& numbers,
                                        TEmptiedCells& emptied, std::span<const char* const> columns) {
    const TMeasureValues values = MeasureValues(measures);
    std::vector<std::string> cells;
    // Each requested name adds exactly one cell, found or not, so the cells stay aligned with
    // `columns`. With no sides measured, side1_pixels is not in the list and its cell is empty,
    // without an entry in `emptied`.
    for (const char* name : columns) {
        const auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.Name == name; });
        if (it == values.end()) cells.emplace_back();
        else cells.push_back(it->Figure ? DataCell(*it->Figure, numbers, name, emptied) : it->Text);
    }
    return cells;
}

void AddMeasureNotes(std::vector<std::string>& notes, const TSpecimenMeasures& measures) {
    // Notes just added are searched too, so a note that occurs twice in measures.Notes is added
    // once.
    for (const std::string& note : measures.Notes)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

void AddEmptiedCellsNotes(std::vector<std::string>& notes, const TEmptiedCells& emptied,
                          const TSpecimenMeasures& measures) {
    if (!emptied.NotANumber.empty()) {
        const std::string note = Format(StrRes::CellsNotANumberFormat, {Joined(emptied.NotANumber)});
        // A cause is looked up for NaN alone; the note on infinite figures is added without one.
        const std::string cause = NotANumberCause(measures);
        notes.push_back(cause.empty() ? note : Format(StrRes::WithCauseFormat, {note, cause}));
    }
    if (!emptied.Infinite.empty()) notes.push_back(Format(StrRes::CellsInfiniteFormat, {Joined(emptied.Infinite)}));
}

}  // namespace mixalys
