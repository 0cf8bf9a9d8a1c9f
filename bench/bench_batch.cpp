// A batch of 20 specimens (the example photograph, 1600 x 1200, rescaled)
// with one job and with two, in the same run.
#include "cli/Commands.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Fills the folder on the first call only: the example files, then a manifest of 20 rows that
// differ only in cycles, 3 * i, so 3, 6 and on up to 60. The manifest stream closes as the lambda
// returns, before a batch reads it.
fs::path Folder() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "mixalys-bench-batch";
        fs::create_directories(dir);
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        for (const char* name : {"gum-photo.jpg", "gum-scribbles.png", "mixalys.INI"})
            fs::copy_file(examples / name, dir / name, fs::copy_options::overwrite_existing);
        std::ofstream manifest(dir / "manifest.csv");
        manifest << "image,image2,scribbles,cycles\n";
        for (int i = 1; i <= 20; ++i) manifest << "gum-photo.jpg,,gum-scribbles.png," << 3 * i << "\n";
        return dir;
    }();
    return folder;
}

void RunBatch(benchmark::State& state, const char* jobs) {
    // Fetched ahead of the loop so that copying the files isn't timed.
    const fs::path dir = Folder();
    // Progress lines would only clutter the report.
    std::FILE* saved = std::freopen("/dev/null", "w", stderr);
    (void)saved;
    for (auto _ : state) {
        const int status = mixalys::cli::RunBatchCommand(
            {(dir / "manifest.csv").string(), "--out", (dir / "results.csv").string(), "--settings",
             (dir / "mixalys.INI").string(), "--jobs", jobs},
            dir / "mixalys-cli");
        if (status != 0) state.SkipWithError("the batch failed");
    }
}

void Batch20_Jobs1(benchmark::State& state) { RunBatch(state, "1"); }
void Batch20_Jobs2(benchmark::State& state) { RunBatch(state, "2"); }

// Wall time, because CPU time by default counts the main thread alone and would miss work done on
// others. Each repetition is one whole batch.
BENCHMARK(Batch20_Jobs1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(Batch20_Jobs2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. This must precede
    // QGuiApplication, which loads the platform plugin as it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt sees the program name alone, which leaves the benchmark flags to Initialize. It keeps a
    // reference to this count, so the variable has to outlive app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / "mixalys-bench-batch", ec);
}
