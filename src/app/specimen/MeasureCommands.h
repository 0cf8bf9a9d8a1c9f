#pragma once
// The measures beside the results: the hue's circular mean, variance (VOH)
// and standard deviation on the usual hue wheel whatever the colour space,
// each side's figures when two photographs are open, and the equivalent
// chewing cycles of the selected calibration gum. The results text and
// ResultNumbers are not touched; the window shows these in a table of their
// own and the command-line tool writes them beside its results.

#include "analysis/Measures.h"
#include "analysis/Statistics.h"
#include "app/specimen/ProgramState.h"

#include <optional>
#include <string>
#include <vector>

namespace mixalys {

struct TSpecimenMeasures {
    std::int32_t N = 0;  // the specimen's pixels; 0: nothing else was measured
    THueMeasure Hue;     // over the whole specimen
    // Of the selected gum at the specimen's spread of its reference channel;
    // no Cycles (and no Problem) when no gum is selected.
    TEquivalentCycles Equivalent;
    std::optional<double> MixingRatio;  // Equivalent.Cycles per specimen chewing cycle
    // Side 1 and side 2 when the picture holds two photographs, else empty.
    std::vector<TSideMeasure> Sides;
    std::optional<TMeanOfSides> MeanOfSides;  // with the sides only
    // The specimen's area in square millimetres, in the photographs' own
    // pixels at the resolution their files state: the whole specimen (with
    // two photographs the sum of the sides), then each side's with two;
    // none where a photograph states no resolution.
    std::optional<double> AreaMm2;
    std::vector<std::optional<double>> SideAreasMm2;
    // For the user: why there are no equivalent cycles, or that the mixing
    // ratio is a bound (taken from beyond the gum's points); empty otherwise.
    std::vector<std::string> Notes;
};

// Why the specimen's figures are not numbers, where one cause explains it:
// a single pixel (no spread), or no pixel with a hue (all grey: no hue
// figures, and in HSI no spread of channel 0). Empty otherwise.
std::string NotANumberCause(const TSpecimenMeasures& measures);

// Every measure of the state as CalcResults left it; `statistics` is what
// that CalcResults returned (its N, spreads and cycles, and in HSI its hue
// sums, so that the whole specimen's hue needs no second pass). Reads
// ForegroundMask, PixelColours, PixelRGB, ColourSpace, PhotographPlaces,
// CalibrationGums, CalibrationIndex, Photographs and the photograph pixels
// per working pixel; changes nothing. With no specimen
// pixel (statistics.N = 0) nothing is measured.
//
// Throws std::logic_error when the grids do not have the mask's size.
TSpecimenMeasures CalcMeasures(const ProgramState& state, const TResultStatistics& statistics);

// The measures as a table of texts for the window to show and copy: a
// header row ("Measure", "Specimen", and with two photographs "Side 1",
// "Side 2", "Mean of sides"), then one row per measure, its label first:
// pixels; each channel's average and standard deviation; the hue's mean, VOH
// and SDHue; equivalent cycles ("< 5.0" and "> 40.0" beyond the calibration
// points) and mixing ratio (the specimen's column only; "> 2.000" when it
// rests on such a bound). Numbers in the
// user's number format: averages, spreads and VOH with five decimals,
// degrees and the ratio with three, cycles with one; an empty cell where
// there is no figure. No rows (and no header) when nothing was measured.
struct TMeasuresTable {
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;  // each as long as Header
};
TMeasuresTable MeasuresTable(const TSpecimenMeasures& measures, const TResultStatistics& statistics);

// The equivalent cycles as the table writes them: one decimal, "< " or "> "
// before the end's count beyond the calibration points; empty when none.
std::string EquivalentCyclesText(const TEquivalentCycles& equivalent);

// The table as Copy puts it on the clipboard: the header row and then every
// row, cells separated by tabs, each line ended by CR LF. Empty for an empty
// table.
std::string MeasuresTableText(const TMeasuresTable& table);

}  // namespace mixalys
