/*
 * Writes a specimen's measures as one "measures" member of a JSON object that the caller has
 * already opened. The figures go out in a fixed order: the whole specimen, each side, the mean of
 * the sides, then the total area. A figure that is absent is written as null and its key is kept,
 * so readers find the same keys for each measured specimen. Only a specimen with N of 0 has null
 * in place of the whole object.
 */
#include "cli/MeasuresOutput.h"

#include "common/NumberFormat.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace mixalys::cli {

namespace {

void JsonHueFigures(TJsonWriter& json, const THueMeasure& hue) {
    json.Key("hue_mean_deg").Double(hue.MeanDeg);
    json.Key("hue_voh").Double(hue.Voh);
    json.Key("hue_sd_deg").Double(hue.SdDeg);
    json.Key("hue_pixels").Integer(hue.Pixels);
}

// Without data the array still has three entries, all null, so positions keep their meaning. The
// type test sends floats to Float, which keeps their short text.
template <class T>
void JsonArray(TJsonWriter& json, const char* key, const std::array<T, 3>& values, bool present) {
    json.Key(key).BeginArray();
    for (T v : values) {
        if (!present) json.Null();
        else if constexpr (std::is_same_v<T, float>) json.Float(v);
        else json.Double(v);
    }
    json.EndArray();
}

}  // namespace

void WriteMeasuresJson(TJsonWriter& json, const TSpecimenMeasures& m, const ProgramState& state) {
    json.Key("measures");
    if (m.N == 0) {
        json.Null();
        return;
    }
    json.BeginObject();
    JsonHueFigures(json, m.Hue);
    json.Key("equivalent_cycles");
    m.Equivalent.Cycles ? json.Double(*m.Equivalent.Cycles) : json.Null();
    json.Key("equivalent_cycles_bound");
    // The name may be a null pointer, which must not reach String, as a string_view cannot be
    // built from one.
    const char* bound = CyclesBoundName(m.Equivalent.Bound);
    bound ? json.String(bound) : json.Null();
    json.Key("mixing_ratio");
    m.MixingRatio ? json.Double(*m.MixingRatio) : json.Null();
    json.Key("sides").BeginArray();
    for (std::size_t i = 0; i < m.Sides.size(); ++i) {
        const TSideMeasure& s = m.Sides[i];
        json.BeginObject();
        json.Key("image").String(i == 0 ? state.ImageFileName1 : state.ImageFileName2);
        json.Key("n").Integer(s.Channels.N);
        JsonArray(json, "averages", s.Channels.Averages, s.Channels.N > 0);
        JsonArray(json, "stdevs", s.Channels.StDevs, s.Channels.N > 0);
        JsonHueFigures(json, s.Hue);
        json.Key("area_mm2");
        // The list of areas may be shorter than the list of sides, so the index is checked before
        // the entry is read.
        i < m.SideAreasMm2.size() && m.SideAreasMm2[i] ? json.Double(*m.SideAreasMm2[i]) : json.Null();
        json.EndObject();
    }
    json.EndArray();
    json.Key("mean_of_sides");
    if (const auto& mean = m.MeanOfSides) {
        json.BeginObject();
        // Written with Double, unlike the sides' own counts, so a fractional value such as 100.5
        // is kept; the same holds for hue_pixels below.
        json.Key("n").Double(mean->N);
        JsonArray(json, "averages", mean->Averages, true);
        JsonArray(json, "stdevs", mean->StDevs, true);
        json.Key("hue_mean_deg").Double(mean->HueMeanDeg);
        json.Key("hue_voh").Double(mean->HueVoh);
        json.Key("hue_sd_deg").Double(mean->HueSdDeg);
        json.Key("hue_pixels").Double(mean->HuePixels);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("area_mm2");
    m.AreaMm2 ? json.Double(*m.AreaMm2) : json.Null();
    json.EndObject();
}

}  // namespace mixalys::cli
