// Drawing the image view: PaintDisplay of a 1000 x 750 working picture with
// strokes and a segmented specimen (the outline drawn), shown in a 700 x 525
// view, against one RGB extraction of the same picture measured in the same
// run. A mouse move while scribbling redraws only what it changed.

#include "SyntheticPhoto.h"
#include "app/ImageCommands.h"
#include "app/ImageViewCommands.h"
#include "image/Scribbles.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace mixalys;

constexpr int Width = 1000;
constexpr int Height = 750;

struct TScene {
    ProgramState State;
    TImageViewState View;
};

TScene& Scene() {
    static TScene scene = [] {
        TScene s;
        ProgramState& st = s.State;
        st.SourceBitmap = bench::SyntheticGumPhoto(Width, Height);
        st.ImageWidth = Width;
        st.ImageHeight = Height;
        st.PixelRGB.Resize(Width, Height);
        st.PixelColours.Resize(Width, Height);
        st.ScribbleMap.Resize(Width, Height, 0);
        // The specimen as Calculate leaves it with a constriction of 3: a
        // disc of 1 inside a band of 2.
        st.ForegroundMask.Resize(Width, Height, 0);
        const double cx = Width * 0.5, cy = Height * 0.5, r = Height * 0.36;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                st.ForegroundMask(x, y) = d <= r - 3 ? 1 : d <= r ? 2 : 0;
            }
        // Strokes on the gum and around it, a disc every few pixels.
        for (int i = 0; i < 120; ++i) {
            PaintBrushDisc(st.ScribbleMap, {static_cast<int>(cx - 150 + 2.5 * i), static_cast<int>(cy + 40 * std::sin(i * 0.1))}, 7, 1);
            PaintBrushDisc(st.ScribbleMap, {40 + 7 * i, 60}, 7, 2);
        }
        st.ViewBitmap.emplace(700, 525);
        FormResize(st, s.View, {700, 525});
        return s;
    }();
    return scene;
}

void GetPixelsFromImage_RGB_1000x750(benchmark::State& bm) {
    ProgramState& state = Scene().State;
    state.ColourSpace = csRGB;
    for (auto _ : bm) {
        GetPixelsFromImage(state);
        benchmark::DoNotOptimize(state.PixelColours.Data());
    }
}

void PaintDisplay(benchmark::State& bm, bool zoomIn) {
    TScene& scene = Scene();
    ActionZoomFitExecute(scene.State, scene.View);
    if (zoomIn)
        while (scene.State.ZoomFactor > ZoomTable[0]) ActionZoomExecute(scene.State, scene.View, true);
    for (auto _ : bm) {
        PaintDisplay(scene.State, scene.View);
        benchmark::DoNotOptimize(scene.View.Screen.Data());
    }
}

// A drag across the gum at the fit: after the stroke's first move, each move
// redraws only what its disc changed.
void MainImageMouseMove_Fit_1000x750(benchmark::State& bm) {
    TScene& scene = Scene();
    ActionZoomFitExecute(scene.State, scene.View);
    MainImageMouseDown(scene.State, scene.View, 150, 200, {});
    int step = 0;
    for (auto _ : bm) {
        const int x = 150 + step % 400, y = 200 + (step / 400) % 100;
        MainImageMouseMove(scene.State, scene.View, x, y, {step % 2 == 0, false});
        benchmark::DoNotOptimize(scene.View.Screen.Data());
        ++step;
    }
    MainImageMouseUp(scene.State, scene.View, 150, 200, {});
}

void PaintDisplay_Fit_1000x750(benchmark::State& bm) { PaintDisplay(bm, false); }
void PaintDisplay_Quarter_1000x750(benchmark::State& bm) { PaintDisplay(bm, true); }

BENCHMARK(GetPixelsFromImage_RGB_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PaintDisplay_Fit_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PaintDisplay_Quarter_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MainImageMouseMove_Fit_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
