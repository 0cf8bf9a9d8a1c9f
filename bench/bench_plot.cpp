// One frame of the 3D plot at the window's usual plot size (982 x 549) with
// the full sample of a 1000 x 750 working picture whose mask is mostly
// specimen, on Mesa's software renderer: the plot's drawing (the prepared
// sample from vertex arrays) against one glBegin/glEnd per point drawn anew
// from the grids (the plain reading), normal and anaglyph. Both give the same
// picture, checked before timing. "points" counts the points of one pass.
//
// Needs an X display (scripts/run-bench runs the benchmarks under xvfb-run).

#include "OffscreenPlot.h"
#include "SyntheticPhoto.h"

#include "analysis/ColourSpaces.h"
#include "plot/PlotSample.h"

#include <QGuiApplication>
#include <QOpenGLContext>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <GL/gl.h>

namespace mixalys {
namespace {

constexpr int kWidth = 1000, kHeight = 750;
constexpr int kPanelWidth = 982, kPanelHeight = 549;

struct TPicture {
    T2DV3Array Colours{kWidth, kHeight}, Rgb{kWidth, kHeight};
    T2DByteArray Mask{kWidth, kHeight};
    TPicture() {
        ConvertPixels(bench::SyntheticGumPhoto(kWidth, kHeight), csHSI, Rgb, Colours);
        // An ellipse cut by the picture's edges: about 85 % specimen, with a
        // sprinkling of constricted pixels.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double u = (x - kWidth / 2.0) / 600.0, v = (y - kHeight / 2.0) / 440.0;
                Mask(x, y) = u * u + v * v > 1 ? 0 : (x * 7 + y * 3) % 23 == 0 ? 2 : 1;
            }
    }
};

const TPicture& Picture() {
    static const TPicture picture;
    return picture;
}

void Configure(TPlotScene& scene, bool anaglyph) {
    scene.State.AnaglyphOn = anaglyph;
    scene.State.PlotCamera->Orbit(-35, 20);
}

std::unique_ptr<TPlotScene> MakeScene(bool onePerPoint) {
    const TPicture& p = Picture();
    if (onePerPoint) return std::make_unique<test::TLiteralPlotScene>(p.Colours, p.Rgb, p.Mask);
    auto scene = std::make_unique<TPlotScene>();
    scene->SetSample(BuildPlotSample(p.Colours, p.Rgb, p.Mask));
    return scene;
}

void Frame(benchmark::State& bm, bool onePerPoint, bool anaglyph) {
    std::unique_ptr<TPlotScene> scene = MakeScene(onePerPoint);
    Configure(*scene, anaglyph);
    test::TOffscreenPlot plot(*scene, kPanelWidth, kPanelHeight);
    for (auto _ : bm) plot.DrawFinished();
    const TPicture& p = Picture();
    bm.counters["points"] = static_cast<double>(
        onePerPoint ? SamplePlotPoints(p.Colours, p.Rgb, p.Mask).Count() : scene->Sample().Count());
}

void PlotFrame_982x549(benchmark::State& bm) { Frame(bm, false, false); }
void PlotFrameOnePerPoint_982x549(benchmark::State& bm) { Frame(bm, true, false); }
void PlotFrameAnaglyph_982x549(benchmark::State& bm) { Frame(bm, false, true); }
void PlotFrameAnaglyphOnePerPoint_982x549(benchmark::State& bm) { Frame(bm, true, true); }

BENCHMARK(PlotFrame_982x549)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PlotFrameOnePerPoint_982x549)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PlotFrameAnaglyph_982x549)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PlotFrameAnaglyphOnePerPoint_982x549)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The two drawings must agree before their times mean anything.
bool SamePictures(bool anaglyph) {
    QImage pictures[2];
    for (bool onePerPoint : {false, true}) {
        std::unique_ptr<TPlotScene> scene = MakeScene(onePerPoint);
        Configure(*scene, anaglyph);
        test::TOffscreenPlot plot(*scene, kPanelWidth, kPanelHeight);
        pictures[onePerPoint] = plot.Frame();
    }
    return pictures[0] == pictures[1];
}

}  // namespace
}  // namespace mixalys

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "bench_plot draws with OpenGL and needs a display: run it under xvfb-run -a.\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        mixalys::TPlotScene probe;
        mixalys::test::TOffscreenPlot plot(probe, 16, 16);
        mixalys::TGLContextScope scope(plot.Surface(), plot.Context());
        benchmark::AddCustomContext("renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
    for (bool anaglyph : {false, true})
        if (!mixalys::SamePictures(anaglyph)) {
            std::fprintf(stderr, "bench_plot: the two drawings differ (%s)\n", anaglyph ? "anaglyph" : "normal");
            return 1;
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
