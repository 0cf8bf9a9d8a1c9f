// JPEG decoding of a 4000 x 3000 photo-like picture: the program's decoder
// (streaming into a sink, and into a bitmap) against a bare libjpeg decode
// loop with the same settings over the same file. The ratios printed at the
// end compare each with the bare loop measured in the same run. The bitmap
// form also pays for a fresh 36 MB buffer (page faults on first touch).

#include "BenchJpeg.h"
#include "image/Decoders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>


namespace {

using mixalys::bench::BareLibjpegDecode;
using mixalys::bench::MakePhoto;

class TTouchSink : public mixalys::IRowSink {
public:
    void Begin(int, int) override {}
    void Row(int, const std::uint8_t* bgr) override { m_sum += bgr[0]; }
    unsigned m_sum = 0;
};

void BM_BareLibjpegDecode(benchmark::State& state) {
    const auto path = MakePhoto();
    for (auto _ : state) BareLibjpegDecode(path);
}
BENCHMARK(BM_BareLibjpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeJpegFileToSink(benchmark::State& state) {
    const auto path = MakePhoto();
    for (auto _ : state) {
        TTouchSink sink;
        mixalys::DecodeJpegFile(path, sink);
        benchmark::DoNotOptimize(sink.m_sum);
    }
}
BENCHMARK(BM_DecodeJpegFileToSink)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeJpegFileToBitmap(benchmark::State& state) {
    const auto path = MakePhoto();
    for (auto _ : state) {
        mixalys::TDecodedImage image = mixalys::DecodeJpegFile(path);
        if (!image.Picture) {
            state.SkipWithError(image.Failure.Message.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.Picture->Data());
    }
}
BENCHMARK(BM_DecodeJpegFileToBitmap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints as usual, then each benchmark's time relative to the bare loop.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: the run itself, or the median of repetitions.
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                m_times[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto bare = std::find_if(m_times.begin(), m_times.end(),
                                       [](const auto& t) { return t.first.rfind("BM_BareLibjpegDecode", 0) == 0; });
        if (bare == m_times.end()) return;
        std::cout << "Ratio to the bare libjpeg decode (real time, CPU time):\n";
        for (const auto& [name, time] : m_times)
            std::cout << "  " << name << ": " << time.first / bare->second.first << ", "
                      << time.second / bare->second.second << "\n";
    }

private:
    std::map<std::string, std::pair<double, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    mixalys::bench::RemovePhoto();
}
