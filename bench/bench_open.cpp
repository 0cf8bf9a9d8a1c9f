// Opening a 4000 x 3000 JPEG photograph the way the open command does with
// rescaling on (decode, reduce to 1000 x 750, convert to HSI), against
// libjpeg's own decode of the same file in the same run.
#include "BenchJpeg.h"
#include "app/ImageCommands.h"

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

BENCHMARK(LibjpegDecode_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OpenImage_4000x3000_Rescaled_HSI)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mixalys::bench::RemovePhoto();
}
