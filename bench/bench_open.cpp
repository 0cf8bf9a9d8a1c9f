// Opening a 4000 x 3000 JPEG photograph the way the open command does with
// rescaling on (decode, reduce to 1000 x 750, convert to HSI), against
// libjpeg's own decode of the same file in the same run; and going to a
// study's next specimen as the window opens it (the study's own road): that
// open, its photograph's SHA-256, its strokes loaded from their file or
// proposed, the view painted.
#include "BenchJpeg.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/ImageViewCommands.h"
#include "app/study/StudySession.h"
#include "image/ScribbleFile.h"

#include <filesystem>
#include <fstream>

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

// A study of two rows of the photograph, in a folder of its own; with
// `strokes`, each row has a scribble file.
struct TBenchStudy {
    std::filesystem::path Folder = std::filesystem::temp_directory_path() / "mixalys-bench-study";
    TSettings Settings;

    explicit TBenchStudy(bool strokes) {
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        std::filesystem::copy_file(bench::MakePhoto(), Folder / "photo.jpg");
        std::string study = "id,image,scribbles,cycles\r\n";
        for (const char* id : {"P1", "P2"})
            study += std::string(id) + ",photo.jpg," + (strokes ? std::string(id) + ".png" : "") + ",20\r\n";
        std::ofstream(Folder / "study.csv", std::ios::binary) << study;
        if (!strokes) return;
        T2DIntegerArray labels(1000, 750, 0);
        for (int y = 300; y < 450; ++y)
            for (int x = 400; x < 600; ++x) labels(x, y) = 1;
        for (int y = 10; y < 740; ++y) labels(10, y) = 2, labels(990, y) = 2;
        for (const char* file : {"P1.png", "P2.png"}) SaveScribbleFile(Folder / file, labels);
    }
    ~TBenchStudy() { std::filesystem::remove_all(Folder); }
    TStudySession Open() const { return TStudySession::Open(Folder / "study.csv", Settings, SettingsChoices(Settings)); }
};

// The window's state for a study's rows: rescaled HSI pictures in a view of
// the window's size.
void PrepareWindowState(ProgramState& program, TImageViewState& view) {
    program.RescaleImage = true;
    program.ColourSpace = csHSI;
    program.ViewBitmap.emplace(700, 560, 255);
    FormResize(program, view, {700, 560});
}

// The next row opened as the window opens it (the row before left, its
// strokes compared with its file), its strokes loaded from their file.
void NextSpecimen_4000x3000_StrokesLoaded(benchmark::State& state) {
    const TBenchStudy study(true);
    TStudySession session = study.Open();
    ProgramState program;
    TImageViewState view;
    PrepareWindowState(program, view);
    std::size_t row = 0;
    for (auto _ : state) {
        const TRowOpened opened = session.OpenRow(row, program, view, TViewSize{700, 560});
        if (opened.Strokes != TRowStrokes::File) state.SkipWithError("the row's strokes were not loaded");
        row = 1 - row;
    }
}

void NextSpecimen_4000x3000_StrokesProposed(benchmark::State& state) {
    const TBenchStudy study(false);
    ProgramState program;
    TImageViewState view;
    PrepareWindowState(program, view);
    program.ProposeStrokesOnOpening = true;
    for (auto _ : state) {
        // A study opened afresh, so that no strokes were kept for the row.
        state.PauseTiming();
        TStudySession session = study.Open();
        state.ResumeTiming();
        const TRowOpened opened = session.OpenRow(0, program, view, TViewSize{700, 560});
        if (opened.Strokes != TRowStrokes::Proposed && opened.StrokesProblem.empty())
            state.SkipWithError("the proposal was not run");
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
