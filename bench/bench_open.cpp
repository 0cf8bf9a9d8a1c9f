// Opening a 4000 x 3000 JPEG photograph the way the open command does with
// rescaling on (decode, reduce to 1000 x 750, convert to HSI), against
// libjpeg's own decode of the same file in the same run; and going to a
// study's next specimen: that open, its strokes loaded from their file or
// proposed, the view painted.
#include "BenchJpeg.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/ImageViewCommands.h"
#include "image/ScribbleFile.h"

#include <filesystem>

namespace {

using namespace mixalys;

void LibjpegDecode_4000x3000(benchmark::State& state) {
    const auto path = bench::MakePhoto();
    for (auto _ : state) bench::BareLibjpegDecode(path);
}

void OpenImage_4000x3000_Rescaled_HSI(benchmark::State& state) {
    const auto path = bench::MakePhoto();
    for (auto _ : state) {
        ProgramState program;
        program.RescaleImage = true;
        program.ColourSpace = csHSI;
        OpenImages(program, {path}, TViewSize{700, 560});
        benchmark::DoNotOptimize(program.PixelColours.Data());
    }
}

// The picture opened as a study's row opens it, in a view of the window's size.
void OpenForStudy(ProgramState& program, TImageViewState& view, const std::filesystem::path& photo) {
    program.RescaleImage = true;
    program.ColourSpace = csHSI;
    OpenImages(program, {photo}, TViewSize{700, 560});
    FormResize(program, view, {700, 560});
    AfterImageOpened(program, view);
}

void NextSpecimen_4000x3000_StrokesLoaded(benchmark::State& state) {
    const auto path = bench::MakePhoto();
    const auto strokes = std::filesystem::temp_directory_path() / "mixalys-bench-next.scribbles.png";
    {
        T2DIntegerArray labels(1000, 750, 0);
        for (int y = 300; y < 450; ++y)
            for (int x = 400; x < 600; ++x) labels(x, y) = 1;
        for (int y = 10; y < 740; ++y) labels(10, y) = 2, labels(990, y) = 2;
        SaveScribbleFile(strokes, labels);
    }
    for (auto _ : state) {
        ProgramState program;
        TImageViewState view;
        OpenForStudy(program, view, path);
        benchmark::DoNotOptimize(LoadScribbles(program, view, strokes));
    }
    std::filesystem::remove(strokes);
}

void NextSpecimen_4000x3000_StrokesProposed(benchmark::State& state) {
    const auto path = bench::MakePhoto();
    for (auto _ : state) {
        ProgramState program;
        TImageViewState view;
        OpenForStudy(program, view, path);
        benchmark::DoNotOptimize(ActionProposeStrokes(program, view));
    }
}

BENCHMARK(LibjpegDecode_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OpenImage_4000x3000_Rescaled_HSI)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(NextSpecimen_4000x3000_StrokesLoaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(NextSpecimen_4000x3000_StrokesProposed)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mixalys::bench::RemovePhoto();
}
