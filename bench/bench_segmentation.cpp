// Calculate on a realistic working image, against one RGB extraction of the
// same image measured in the same run.
//
// The picture: a marbled two-colour gum disc on a plain light background,
// both with sensor noise; about 5000 pixels of foreground strokes on the gum
// and as many background strokes around it, painted with a round brush.

#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageCommands.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace mixalys;

constexpr int Width = 1000;
constexpr int Height = 750;

// Clamped before the cast, which would otherwise wrap: 260 becomes 255, not 4.
std::uint8_t ClampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Stamps a disc at each step along the line. The longer axis sets the number of steps, so the
// centre moves at most one pixel per axis and leaves no gaps: {380, 300} to {600, 305} takes 220
// steps, and step 110 lands on (490, 303).
void PaintStroke(ProgramState& state, std::pair<int, int> from, std::pair<int, int> to, int label, int radius = 7) {
    const int steps = std::max(std::abs(to.first - from.first), std::abs(to.second - from.second));
    for (int s = 0; s <= steps; ++s) {
        // A stroke that ends where it starts has no steps; t is then 0 instead of 0 / 0, and one
        // disc is painted.
        const double t = steps == 0 ? 0.0 : static_cast<double>(s) / steps;
        const int cx = static_cast<int>(std::lround(from.first + t * (to.first - from.first)));
        const int cy = static_cast<int>(std::lround(from.second + t * (to.second - from.second)));
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = cx + dx, y = cy + dy;
                // With radius 7 the offset (7, 0) is painted (49 <= 49) and (5, 5) is not (50).
                // Pixels beyond the picture are skipped, so a stroke may run over its edge.
                if (dx * dx + dy * dy <= radius * radius && x >= 0 && y >= 0 && x < Width && y < Height)
                    state.ScribbleMap(x, y) = label;
            }
    }
}

// The fixed seed gives the same picture at each call, and each benchmark gets a state of its own.
// The colour grids are sized here but not filled: choose ColourSpace and call GetPixelsFromImage
// before Calculate.
ProgramState MakeSpecimen() {
    ProgramState state;
    state.ImageWidth = Width;
    state.ImageHeight = Height;
    state.SourceBitmap.SetSize(Width, Height);
    std::mt19937 rng(20240611);
    // Sensor noise from the generator's raw output, the same on every platform.
    auto noise = [&rng](int amplitude) { return static_cast<int>(rng() % (2 * amplitude + 1)) - amplitude; };
    const double cx = 500, cy = 375, radius = 290;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* px = state.SourceBitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x, px += 3) {
            double r, g, b;
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                // Marbling: two colours folded into each other with a soft seam.
                const double f = std::sin(0.035 * x + 3.0 * std::sin(0.021 * y) + 2.0 * std::sin(0.013 * (x + y)));
                // The seam lies where f is between -0.3 and 0.3: f = 0 gives t = 0.5, an even mix,
                // and beyond either end one colour stands alone.
                const double t = std::clamp((f + 0.3) / 0.6, 0.0, 1.0);
                r = 220 * t + 60 * (1 - t);
                g = 70 * t + 110 * (1 - t);
                b = 120 * t + 200 * (1 - t);
                // One draw from -10 to 10 shifts the three channels together, as brightness; the
                // draws of up to 4 then vary them singly. Adding or reordering draws changes the
                // pixels that follow.
                const int n = noise(10);
                r += n + noise(4);
                g += n + noise(4);
                b += n + noise(4);
            } else {
                // The background darkens down the picture, from 1.0 at the top to about 0.92 in
                // the last row.
                const double shade = 1.0 - 0.08 * (static_cast<double>(y) / Height);
                const int n = noise(6);
                r = 205 * shade + n;
                g = 210 * shade + n;
                b = 214 * shade + n + noise(2);
            }
            // The bitmap's bytes run blue, green, red.
            px[0] = ClampByte(b);
            px[1] = ClampByte(g);
            px[2] = ClampByte(r);
        }
    }
    state.PixelRGB.Resize(Width, Height);
    state.PixelColours.Resize(Width, Height);
    state.ScribbleMap.Resize(Width, Height, 0);
    state.ForegroundMask.Resize(Width, Height, 0);

    // Label 1 marks gum and 2 background. The first two strokes must stay within the disc and the
    // other three outside it.
    PaintStroke(state, {380, 300}, {600, 305}, 1);
    PaintStroke(state, {440, 450}, {535, 465}, 1);
    PaintStroke(state, {60, 80}, {200, 70}, 2);
    PaintStroke(state, {150, 680}, {265, 715}, 2);
    PaintStroke(state, {890, 190}, {915, 280}, 2);
    return state;
}

void CountStrokes(const ProgramState& state, benchmark::State& bench) {
    const std::int32_t* labels = state.ScribbleMap.Data();
    const auto n = static_cast<std::ptrdiff_t>(state.ScribbleMap.Size());
    bench.counters["fg_pixels"] = static_cast<double>(std::count(labels, labels + n, 1));
    bench.counters["bg_pixels"] = static_cast<double>(std::count(labels, labels + n, 2));
}

void GetPixelsFromImage_RGB_1000x750(benchmark::State& bench) {
    ProgramState state = MakeSpecimen();
    state.ColourSpace = csRGB;
    for (auto _ : bench) {
        GetPixelsFromImage(state);
        benchmark::DoNotOptimize(state.PixelColours.Data());
        benchmark::ClobberMemory();
    }
}

void Calculate_1000x750_r15(benchmark::State& bench) {
    ProgramState state = MakeSpecimen();
    state.ColourSpace = csHSI;  // the program's default space
    GetPixelsFromImage(state);
    state.ErodeForeground = 15;
    // Kept outside the loop so that the last round's mask counts can be reported after it.
    TSegmentationResult result;
    for (auto _ : bench) {
        result = Calculate(state);
        benchmark::DoNotOptimize(state.ForegroundMask.Data());
        benchmark::ClobberMemory();
    }
    CountStrokes(state, bench);
    bench.counters["specimen"] = static_cast<double>(result.MaskCounts[1]);
    bench.counters["rim"] = static_cast<double>(result.MaskCounts[2]);
}

BENCHMARK(GetPixelsFromImage_RGB_1000x750)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Calculate_1000x750_r15)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
