// Proposing strokes against Calculate on the same picture with those
// strokes, both measured in the same run: on a 1000 x 750 working picture,
// and on a 4000 x 3000 photograph analysed at full size (rescaling off).
//
// The picture: a synthetic blue and pink specimen, half mixed, on grey card
// with a written label beside it, a soft shadow and light falling off by
// 10 % across the picture (tests/support/SyntheticSpecimen).

#include "analysis/StrokeProposal.h"
#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageCommands.h"
#include "support/SyntheticSpecimen.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace mixalys;

ProgramState MakeState(int width, int height) {
    synthetic::TSpecimenRecipe recipe;
    recipe.Seed = 2024;
    recipe.Pair = synthetic::TGumPair::BluePink;
    recipe.Mixing = 0.5;
    recipe.Backdrop = synthetic::TBackdrop::GreyCard;
    recipe.Clutter = synthetic::TClutter::Label;
    recipe.Shadow = true;
    recipe.Gradient = 0.1;
    recipe.Width = width;
    recipe.Height = height;
    ProgramState state;
    state.SourceBitmap = synthetic::MakeSpecimen(recipe).Photographs[0].Picture;
    state.ImageWidth = width;
    state.ImageHeight = height;
    state.PixelRGB.Resize(width, height);
    state.PixelColours.Resize(width, height);
    state.ForegroundMask.Resize(width, height, 0);
    state.ColourSpace = csHSI;  // the program's default space
    GetPixelsFromImage(state);
    const TStrokeProposal proposal = ProposeStrokes(state.SourceBitmap, {}, state.ScribbleRadius);
    if (!proposal.Made()) std::abort();
    state.ScribbleMap = proposal.Strokes;
    return state;
}

// Made once, at its first use: the 1000 x 750 picture, or the 4000 x 3000.
ProgramState& State(int width, int height) {
    if (width == 1000) {
        static ProgramState small = MakeState(width, height);
        return small;
    }
    static ProgramState large = MakeState(width, height);
    return large;
}

void Propose(benchmark::State& bench, int width, int height) {
    const ProgramState& state = State(width, height);
    for (auto _ : bench) {
        TStrokeProposal proposal = ProposeStrokes(state.SourceBitmap, {}, state.ScribbleRadius);
        benchmark::DoNotOptimize(proposal.Strokes.Data());
        benchmark::ClobberMemory();
    }
    const auto* labels = state.ScribbleMap.Data();
    const auto n = static_cast<std::ptrdiff_t>(state.ScribbleMap.Size());
    bench.counters["gum_pixels"] = static_cast<double>(std::count(labels, labels + n, 1));
    bench.counters["background_pixels"] = static_cast<double>(std::count(labels, labels + n, 2));
}

void CalculateProposed(benchmark::State& bench, int width, int height) {
    ProgramState& state = State(width, height);
    for (auto _ : bench) {
        Calculate(state);
        benchmark::DoNotOptimize(state.ForegroundMask.Data());
        benchmark::ClobberMemory();
    }
}

void ProposeStrokes_1000x750(benchmark::State& bench) { Propose(bench, 1000, 750); }
void Calculate_1000x750_proposed(benchmark::State& bench) { CalculateProposed(bench, 1000, 750); }
void ProposeStrokes_4000x3000(benchmark::State& bench) { Propose(bench, 4000, 3000); }
void Calculate_4000x3000_proposed(benchmark::State& bench) { CalculateProposed(bench, 4000, 3000); }

BENCHMARK(ProposeStrokes_1000x750)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Calculate_1000x750_proposed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ProposeStrokes_4000x3000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(Calculate_4000x3000_proposed)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
