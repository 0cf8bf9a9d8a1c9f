// Times the results command on a working image of the usual size against one
// pass of pixel extraction over the same image, and the measures beside the
// results (hue on the usual wheel, equivalent cycles, the sides of two
// photographs) against the results command on the same image.
//
// The picture is made here: a marbled two-colour gum disc (blue and pink
// swirled into each other) on a plain light background, with sensor noise;
// the specimen mask covers the disc, about 40 % of the picture.

#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/MeasureCommands.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace mixalys {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 750;

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

ProgramState MakeSpecimen(std::int32_t colourSpace) {
    ProgramState state;
    state.ImageWidth = kWidth;
    state.ImageHeight = kHeight;
    state.SourceBitmap.SetSize(kWidth, kHeight);
    state.PixelRGB.Resize(kWidth, kHeight);
    state.PixelColours.Resize(kWidth, kHeight);
    state.ForegroundMask.Resize(kWidth, kHeight);
    state.ColourSpace = colourSpace;

    std::mt19937 rng(20240611);
    std::normal_distribution<double> noise(0.0, 4.0);
    const double blue[3] = {40, 80, 190};
    const double pink[3] = {230, 95, 150};
    const double background[3] = {226, 228, 221};
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, radius = 309.0;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = state.SourceBitmap.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = std::hypot(x - cx, y - cy) <= radius;
            double rgb[3];
            if (inside) {
                // Swirled stripes with soft edges where the colours mixed.
                const double phase = 0.035 * x + 3.0 * std::sin(0.02 * y) + 2.0 * std::cos(0.015 * (x + y));
                const double t = std::clamp(0.5 + 1.5 * std::sin(phase), 0.0, 1.0);
                for (int c = 0; c < 3; ++c) rgb[c] = blue[c] + (pink[c] - blue[c]) * t;
            } else {
                for (int c = 0; c < 3; ++c) rgb[c] = background[c];
            }
            row[3 * x + 0] = Clamp(rgb[2] + noise(rng));
            row[3 * x + 1] = Clamp(rgb[1] + noise(rng));
            row[3 * x + 2] = Clamp(rgb[0] + noise(rng));
            state.ForegroundMask(x, y) = inside ? 1 : 0;
        }
    }
    GetPixelsFromImage(state);

    TGumCalibrationData gum;
    gum.name = "Bench";
    gum.space = colourSpace;
    gum.channel = 0;
    gum.cycles = {5, 10, 20, 50};
    gum.means = {0.30f, 0.22f, 0.15f, 0.08f};
    gum.stdevs = {0.03f, 0.025f, 0.02f, 0.015f};
    state.CalibrationGums = {gum};
    state.CalibrationIndex = 1;
    state.ChewCyclesText = "20";
    state.ImageFileName1 = "specimen.jpg";
    return state;
}

void CalcResultsBench(benchmark::State& bs, std::int32_t colourSpace) {
    ProgramState state = MakeSpecimen(colourSpace);
    for (auto _ : bs) {
        const TResultStatistics stats = CalcResults(state);
        benchmark::DoNotOptimize(stats.N);
    }
}

void BM_CalcResults_HSI(benchmark::State& bs) { CalcResultsBench(bs, csHSI); }
void BM_CalcResults_RGB(benchmark::State& bs) { CalcResultsBench(bs, csRGB); }

// The measures after the CalcResults they follow; `twoPhotographs` takes the
// picture's halves for the photographs of the two sides.
void CalcMeasuresBench(benchmark::State& bs, std::int32_t colourSpace, bool twoPhotographs) {
    ProgramState state = MakeSpecimen(colourSpace);
    if (twoPhotographs) state.PhotographPlaces = {{0, kWidth / 2, kHeight}, {kWidth / 2, kWidth, kHeight}};
    const TResultStatistics stats = CalcResults(state);
    for (auto _ : bs) {
        const TSpecimenMeasures measures = CalcMeasures(state, stats);
        benchmark::DoNotOptimize(measures.Hue.Voh);
    }
}

void BM_CalcMeasures_HSI(benchmark::State& bs) { CalcMeasuresBench(bs, csHSI, false); }
void BM_CalcMeasures_RGB(benchmark::State& bs) { CalcMeasuresBench(bs, csRGB, false); }
void BM_CalcMeasures_TwoSides_HSI(benchmark::State& bs) { CalcMeasuresBench(bs, csHSI, true); }

void BM_GetPixelsFromImage_RGB(benchmark::State& bs) {
    ProgramState state = MakeSpecimen(csRGB);
    for (auto _ : bs) {
        GetPixelsFromImage(state);
        benchmark::DoNotOptimize(state.PixelColours.Data());
        benchmark::ClobberMemory();
    }
}

}  // namespace
}  // namespace mixalys

BENCHMARK(mixalys::BM_CalcResults_HSI)
    ->Name("CalcResults_HSI_1000x750")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(mixalys::BM_CalcResults_RGB)
    ->Name("CalcResults_RGB_1000x750")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(mixalys::BM_CalcMeasures_HSI)
    ->Name("CalcMeasures_HSI_1000x750")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(mixalys::BM_CalcMeasures_RGB)
    ->Name("CalcMeasures_RGB_1000x750")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(mixalys::BM_CalcMeasures_TwoSides_HSI)
    ->Name("CalcMeasures_TwoSides_HSI_1000x750")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(mixalys::BM_GetPixelsFromImage_RGB)
    ->Name("GetPixelsFromImage_RGB_1000x750")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The results graph draws text, which needs a (window-less) application.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
