// Times a specimen's report (made from the analysis's state and written as
// PDF) against the tool's analysis of the same specimen: the example
// photograph (1600 x 1200, rescaled to 1000 x 750) with its strokes and gum.

#include "app/run/Analysis.h"
#include "app/report/ReportBuilder.h"
#include "cli/CliOptions.h"
#include "qtgui/QtGui.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

const TAnalysisRequest& ExampleRequest() {
    static const TAnalysisRequest request = [] {
        const fs::path examples = fs::path(MIXALYS_SOURCE_DIR) / "examples";
        const TSettings settings = cli::LoadSettings(examples / "mixalys.INI", examples / "mixalys-cli");
        return cli::BuildRequest(settings, {}, nullptr, {examples / "gum-photo.jpg"}, examples / "gum-scribbles.png");
    }();
    return request;
}

void Analyse_Example_1000x750(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RunAnalysis(ExampleRequest()));
}

void Report_Example_1000x750(benchmark::State& state) {
    // Analysed once ahead of the loop, so the times below hold the report alone: building it from
    // this outcome and writing the PDF.
    const TAnalysisOutcome outcome = RunAnalysis(ExampleRequest());
    const fs::path file = fs::temp_directory_path() / "mixalys-bench-report.pdf";
    TReportAudit audit;
    audit.ProgramVersion = "bench";
    audit.AnalysedAt = "2024-05-01T14:03:09+02:00";
    for (auto _ : state) {
        TAtomicFile out(file);
        WriteSpecimenReportPdf(BuildSpecimenReport(outcome, audit), out);
        out.Commit();
    }
    // With an error code the removal does not throw, so a file that cannot be deleted does not end
    // the run.
    std::error_code ec;
    fs::remove(file, ec);
}

BENCHMARK(Analyse_Example_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Report_Example_1000x750)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace mixalys

int main(int argc, char** argv) {
    // Qt reads this when the application is made, so it must come first; the 0 keeps a value the
    // user has set already.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt gets a count of its own, 1, and so sees just the program's name; argc still holds the
    // benchmark flags for Initialize. QGuiApplication keeps a reference to the count, which must
    // live as long as app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    mixalys::InstallQtGui();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
