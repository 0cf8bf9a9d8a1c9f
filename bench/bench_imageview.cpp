// Drawing the image view: PaintDisplay of a 1000 x 750 working picture with
// strokes and a segmented specimen (the outline drawn), shown in a 700 x 525
// view, against one RGB extraction of the same picture measured in the same
// run. A mouse move while scribbling redraws only what it changed.

#include "SyntheticPhoto.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/ImageViewCommands.h"
#include "image/Rescale.h"
#include "image/Scribbles.h"
#include "image/ViewComposition.h"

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

// The brush step as it was before strokes were joined and thin details
// marked: one disc at the position, its pixels composed and stretched.
void BrushDiscStep_Fit_1000x750(benchmark::State& bm) {
    TScene& scene = Scene();
    ActionZoomFitExecute(scene.State, scene.View);
    PaintDisplay(scene.State, scene.View);
    ProgramState& st = scene.State;
    const TPixelRect area = scene.View.Shown.Area;
    int step = 0;
    for (auto _ : bm) {
        const int x = 150 + step % 400, y = 200 + (step / 400) % 100;
        const TPixelPoint centre = BrushCentre(x, y, st.ZoomFactor, 0, 0);
        const TPixelRect changed = PaintBrushDisc(st.ScribbleMap, centre, st.ScribbleRadius, step % 2 == 0 ? 2 : 1);
        ComposeViewPixels(*st.ViewBitmap, st.SourceBitmap, st.ScribbleMap, st.ForegroundMask, st.BorderColour, changed);
        const TPixelRect window = StretchedPixelsOf(changed, area, scene.View.Screen.Width(), scene.View.Screen.Height());
        if (!window.Empty()) StretchAreaAverage(*st.ViewBitmap, area, scene.View.Screen, window);
        benchmark::DoNotOptimize(scene.View.Screen.Data());
        ++step;
    }
}

// A Ctrl+wheel step on a 4000 x 3000 picture opened at full size, shown in
// a 700 x 525 view: in and out about a point in turn.
void ZoomAboutStep_4000x3000(benchmark::State& bm) {
    static TScene scene = [] {
        TScene s;
        ProgramState& st = s.State;
        constexpr int w = 4000, h = 3000;
        st.SourceBitmap = bench::SyntheticGumPhoto(w, h);
        st.ImageWidth = w;
        st.ImageHeight = h;
        st.ScribbleMap.Resize(w, h, 0);
        st.ForegroundMask.Resize(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) st.ForegroundMask(x, y) = std::hypot(x - 2000.0, y - 1500.0) < 1100 ? 1 : 0;
        for (int i = 0; i < 200; ++i) PaintBrushDisc(st.ScribbleMap, {1000 + 10 * i, 1500}, 28, 1);
        st.ViewBitmap.emplace(700, 525);
        FormResize(st, s.View, {700, 525});
        return s;
    }();
    bool in = true;
    for (auto _ : bm) {
        ZoomAbout(scene.State, scene.View, 350, 260, in);
        benchmark::DoNotOptimize(scene.View.Screen.Data());
        in = !in;
    }
}

void PaintDisplay_Fit_1000x750(benchmark::State& bm) { PaintDisplay(bm, false); }
void PaintDisplay_Quarter_1000x750(benchmark::State& bm) { PaintDisplay(bm, true); }

BENCHMARK(GetPixelsFromImage_RGB_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PaintDisplay_Fit_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PaintDisplay_Quarter_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MainImageMouseMove_Fit_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BrushDiscStep_Fit_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ZoomAboutStep_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
