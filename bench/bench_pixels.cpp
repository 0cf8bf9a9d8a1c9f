// Colour conversion of a 1000 x 750 working picture, each space against the
// RGB case (reading the bitmap and writing the two grids).
#include "SyntheticPhoto.h"
#include "app/specimen/ImageCommands.h"

#include <benchmark/benchmark.h>

namespace {

using namespace mixalys;

ProgramState& Picture() {
    // Made by the lambda at the first call and shared by the three benchmarks, so the synthetic
    // photograph is built once. Later calls get the same object by reference, and changes to it
    // carry over to the next benchmark.
    static ProgramState state = [] {
        ProgramState s;
        s.SourceBitmap = bench::SyntheticGumPhoto(1000, 750);
        s.ImageWidth = 1000;
        s.ImageHeight = 750;
        s.PixelRGB.Resize(1000, 750);
        s.PixelColours.Resize(1000, 750);
        return s;
    }();
    return state;
}

void GetPixels(benchmark::State& bm, std::int32_t space) {
    // The first call builds the photograph here, ahead of the loop, so that work is not timed. The
    // space has to be set anew each time, since the shared state still holds the one used before.
    ProgramState& state = Picture();
    state.ColourSpace = space;
    for (auto _ : bm) {
        GetPixelsFromImage(state);
        benchmark::DoNotOptimize(state.PixelColours.Data());
    }
}

void GetPixelsFromImage_RGB_1000x750(benchmark::State& bm) { GetPixels(bm, csRGB); }
void GetPixelsFromImage_HSI_1000x750(benchmark::State& bm) { GetPixels(bm, csHSI); }
void GetPixelsFromImage_YCbCr_1000x750(benchmark::State& bm) { GetPixels(bm, csYCbCr); }

BENCHMARK(GetPixelsFromImage_RGB_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(GetPixelsFromImage_HSI_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(GetPixelsFromImage_YCbCr_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
