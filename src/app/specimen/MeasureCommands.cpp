/*
 * Turns the statistics of a result into the specimen's measures, then into a table and
 * tab-separated text. CalcMeasures takes the hue first, then the selected gum's equivalent cycles
 * and mixing ratio with notes on what limits them, then the two sides of a picture made of two
 * photographs, and the areas last, since they build on the sides. MeasuresTable makes columns from
 * these measures, and MeasuresTableText joins the cells. With no specimen pixels the measures keep
 * their defaults, and table and text stay empty. The program state is only read.
 */
#include "app/specimen/MeasureCommands.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace mixalys {

namespace {

// Gives the clause that completes the "no equivalent cycles" note. It is empty for None, which
// CalcMeasures does not ask about.
std::string EquivalentReason(const TGumCalibrationData& gum, TEquivalentProblem problem,
                             const TSpecimenMeasures& measures) {
    switch (problem) {
        case TEquivalentProblem::None:
            break;
        case TEquivalentProblem::TooFewPoints:
            return Format(StrRes::EquivalentTooFewPointsFormat, {gum.name});
        case TEquivalentProblem::Uneven:
            return Format(StrRes::CalibrationUnevenFormat, {gum.name});
        case TEquivalentProblem::UnusablePoint:
            return UnusablePointProblem(gum);
        case TEquivalentProblem::BadChannel:
            return Format(StrRes::CalibrationBadChannelFormat, {gum.name, gum.channel});
        case TEquivalentProblem::NotMonotone:
            return Format(StrRes::EquivalentNotMonotoneFormat, {gum.name});
        case TEquivalentProblem::NoSpread: {
            // Reads N and Hue, so CalcMeasures must have filled both before it asks for a reason.
            const std::string cause = NotANumberCause(measures);
            return cause.empty() ? std::string(StrRes::SpreadNotANumber)
                                 : Format(StrRes::WithCauseFormat, {StrRes::SpreadNotANumber, cause});
        }
    }
    return {};
}

// Said beside a mixing ratio taken from the end of the gum's points: the
// figure alone would read as exact.
std::optional<std::string> RatioBoundNote(const TGumCalibrationData& gum, const TSpecimenMeasures& measures) {
    if (!measures.MixingRatio) return std::nullopt;
    // The bound carries over to the ratio: if the true cycles lie above the last usable figure,
    // the ratio is at least the one shown, so Above gives the lower-bound note and Below the
    // upper-bound one.
    switch (measures.Equivalent.Bound) {
        case TCyclesBound::Above:
            return Format(StrRes::RatioLowerBoundFormat, {gum.name});
        case TCyclesBound::Below:
            return Format(StrRes::RatioUpperBoundFormat, {gum.name});
        case TCyclesBound::None:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::string NotANumberCause(const TSpecimenMeasures& measures) {
    // Tested first, so a single pixel that also lacks a hue is explained by being alone. With no
    // pixels at all neither cause applies and the text is empty.
    if (measures.N == 1) return StrRes::CauseOnePixel;
    if (measures.N > 1 && measures.Hue.Pixels == 0) return StrRes::CauseNoHue;
    return {};
}

namespace {

// `pixels` working pixels of the photograph `photograph` in square millimetres.
std::optional<double> AreaMm2(const ProgramState& state, std::int64_t pixels, std::size_t photograph) {
    if (photograph >= state.Photographs.size()) return std::nullopt;
    const std::optional<double> dpi = state.Photographs[photograph].Facts.Dpi;
    if (!dpi) return std::nullopt;
    // 25.4 millimetres to the inch. At 254 dpi a photograph pixel is 0.1 mm wide; with 2 x 2
    // photograph pixels to a working pixel, 1000 working pixels make 1000 x 4 x 0.01 = 40 square
    // millimetres. Without a resolution there is no area, not an area of 0.
    const double millimetres = 25.4 / *dpi;
    return static_cast<double>(pixels) * state.PhotographPixelsPerWorkingX * state.PhotographPixelsPerWorkingY *
           millimetres * millimetres;
}

void MeasureAreas(const ProgramState& state, TSpecimenMeasures& measures) {
    if (measures.Sides.empty()) {
        // One photograph: the last opened is it (the only one may be the second).
        if (!state.Photographs.empty()) measures.AreaMm2 = AreaMm2(state, measures.N, state.Photographs.size() - 1);
        return;
    }
    // Side i belongs to photograph i, so each area uses its own photograph's resolution.
    for (std::size_t i = 0; i < measures.Sides.size(); ++i)
        measures.SideAreasMm2.push_back(AreaMm2(state, measures.Sides[i].Channels.N, i));
    // If one side's area is unknown the total stays unset, because the other side alone would pass
    // for the whole specimen.
    if (measures.SideAreasMm2[0] && measures.SideAreasMm2[1])
        measures.AreaMm2 = *measures.SideAreasMm2[0] + *measures.SideAreasMm2[1];
}

}  // namespace

TSpecimenMeasures CalcMeasures(const ProgramState& state, const TResultStatistics& statistics) {
    TSpecimenMeasures measures;
    if (statistics.N == 0) return measures;
    measures.N = statistics.N;

    const T2DByteArray& mask = state.ForegroundMask;
    // Hue sums that came with the statistics are used as they are; otherwise the masked pixels are
    // summed here. This precedes the calibration part, whose notes look at the hue.
    measures.Hue = MeasureHue(statistics.HueSums ? *statistics.HueSums : SumHuesOfRGB(mask, state.PixelRGB));

    // Without a selected gum the equivalent and the ratio stay unset and no note is written.
    if (const TGumCalibrationData* gum = SelectedCalibrationGum(state.CalibrationGums, state.CalibrationIndex)) {
        measures.Equivalent = EquivalentCycles(*gum, statistics.StDevs);
        measures.MixingRatio = MixingRatio(measures.Equivalent, statistics.Cycles);
        if (measures.Equivalent.Problem != TEquivalentProblem::None)
            measures.Notes.push_back(Format(StrRes::NoEquivalentCyclesFormat,
                                            {EquivalentReason(*gum, measures.Equivalent.Problem, measures)}));
        if (auto note = RatioBoundNote(*gum, measures)) measures.Notes.push_back(std::move(*note));
    }

    if (state.PhotographPlaces.size() == 2) {
        // The second photograph's left edge is the column that divides the working picture into
        // its sides.
        const auto sides =
            MeasureSides(mask, state.PixelColours, state.PixelRGB, state.ColourSpace, state.PhotographPlaces[1].Left);
        measures.Sides.assign(sides.begin(), sides.end());
        measures.MeanOfSides = MeanOfSides(sides, state.ColourSpace == csHSI);
    }
    // Comes after the sides are filled in: while Sides is empty the specimen is taken to lie on
    // one photograph.
    MeasureAreas(state, measures);
    return measures;
}

namespace {

// Marks a figure that does not exist. A 0 would read as a measured average or spread.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Fixed(double value, int decimals) { return FormatFixed(value, decimals); }

// A count of pixels, or the mean of two, which may end in a half.
std::string Count(double value) { return Fixed(value, value == std::floor(value) ? 0 : 1); }

// One column of the table: the figures of the specimen, a side or their mean.
struct TColumn {
    double N;
    std::array<double, 3> Averages, StDevs;
    double HueMeanDeg, HueVoh, HueSdDeg;
};

TColumn ColumnOf(const TSpecimenMeasure& channels, const THueMeasure& hue) {
    // The hue figures are passed on as they are; only the channel figures depend on the pixel
    // count below.
    TColumn c{static_cast<double>(channels.N), {}, {}, hue.MeanDeg, hue.Voh, hue.SdDeg};
    for (std::size_t i = 0; i < 3; ++i) {
        // A side without specimen pixels has no channel figures.
        c.Averages[i] = channels.N > 0 ? channels.Averages[i] : kNaN;
        c.StDevs[i] = channels.N > 0 ? channels.StDevs[i] : kNaN;
    }
    return c;
}

// "< figure" or "> figure" beyond the calibration points, else the figure.
std::string BoundText(const std::string& figure, TCyclesBound bound) {
    switch (bound) {
        case TCyclesBound::Below:
            return Format(StrRes::MeasureBelowFormat, {figure});
        case TCyclesBound::Above:
            return Format(StrRes::MeasureAboveFormat, {figure});
        case TCyclesBound::None:
            break;
    }
    return figure;
}

}  // namespace

std::string EquivalentCyclesText(const TEquivalentCycles& e) {
    // A figure of 12.34 above the calibration points reads "> 12.3"; without a figure the cell is
    // empty.
    return e.Cycles ? BoundText(Fixed(*e.Cycles, 1), e.Bound) : std::string();
}

TMeasuresTable MeasuresTable(const TSpecimenMeasures& measures, const TResultStatistics& statistics) {
    TMeasuresTable table;
    if (measures.N == 0) return table;

    std::vector<TColumn> columns{ColumnOf(statistics, measures.Hue)};
    table.Header = {StrRes::MeasuresColumnMeasure, StrRes::MeasuresColumnSpecimen};
    // Columns and header grow together here: four columns of figures and the label make the five
    // header cells.
    if (measures.Sides.size() == 2 && measures.MeanOfSides) {
        for (const TSideMeasure& side : measures.Sides) columns.push_back(ColumnOf(side.Channels, side.Hue));
        const TMeanOfSides& m = *measures.MeanOfSides;
        columns.push_back({m.N, m.Averages, m.StDevs, m.HueMeanDeg, m.HueVoh, m.HueSdDeg});
        table.Header.insert(table.Header.end(), {StrRes::MeasuresColumnSide1, StrRes::MeasuresColumnSide2,
                                                 StrRes::MeasuresColumnMeanOfSides});
    }

    // Runs `cell` on each column after the label, so a row comes out as wide as the header with or
    // without sides.
    auto addRow = [&](std::string label, auto cell) {
        std::vector<std::string> row{std::move(label)};
        for (const TColumn& c : columns) row.push_back(cell(c));
        table.Rows.push_back(std::move(row));
    };
    addRow(StrRes::MeasurePixels, [](const TColumn& c) { return Count(c.N); });
    for (int ch = 0; ch < 3; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        addRow(Format(StrRes::MeasureChannelAverageFormat, {ch}),
               [i](const TColumn& c) { return Fixed(c.Averages[i], 5); });
        addRow(Format(StrRes::MeasureChannelStDevFormat, {ch}),
               [i](const TColumn& c) { return Fixed(c.StDevs[i], 5); });
    }
    addRow(StrRes::MeasureHueMean, [](const TColumn& c) { return Fixed(c.HueMeanDeg, 3); });
    addRow(StrRes::MeasureVoh, [](const TColumn& c) { return Fixed(c.HueVoh, 5); });
    addRow(StrRes::MeasureSdHue, [](const TColumn& c) { return Fixed(c.HueSdDeg, 3); });

    // The calibration's figures belong to the whole specimen only.
    auto specimenOnly = [&](std::string label, std::string text) {
        std::vector<std::string> row{std::move(label), std::move(text)};
        // Fills up with empty cells to the header's width: three of them when the sides are shown,
        // none otherwise.
        row.resize(table.Header.size());
        table.Rows.push_back(std::move(row));
    };
    // Both rows are added even when their text is empty, so a table that is not empty has the same
    // twelve rows with or without a calibration.
    specimenOnly(StrRes::MeasureEquivalentCycles, EquivalentCyclesText(measures.Equivalent));
    // A ratio taken from a bound of the cycles is a bound too, and says so as they do.
    specimenOnly(StrRes::MeasureMixingRatio,
                 measures.MixingRatio ? BoundText(Fixed(*measures.MixingRatio, 3), measures.Equivalent.Bound)
                                      : std::string());
    return table;
}

std::string MeasuresTableText(const TMeasuresTable& table) {
    std::string text;
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
        text += "\r\n";
    };
    // Without this an empty table would still give one bare line end.
    if (table.Header.empty()) return text;
    line(table.Header);
    for (const auto& row : table.Rows) line(row);
    return text;
}

}  // namespace mixalys
