// JPEG decoding of a 4000 x 3000 photo-like picture: the program's decoder
// (streaming into a sink, and into a bitmap) against a bare libjpeg decode
// loop with the same settings over the same file. The ratios printed at the
// end compare each with the bare loop measured in the same run. The bitmap
// form also pays for a fresh 36 MB buffer (page faults on first touch).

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

#include <jpeglib.h>

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;

// Smooth shading, fine texture and noise, so the entropy-coded data are
// about as dense as a camera's at quality 90.
std::filesystem::path MakePhoto() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / "mixalys-bench-photo.jpg";
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> noise(-6, 6);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(Width) * 3);
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) std::abort();
        jpeg_stdio_dest(&c, f);
        c.image_width = Width;
        c.image_height = Height;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const double shade = 0.5 + 0.5 * std::sin(x * 0.003) * std::cos(y * 0.004);
                const double texture = 20 * std::sin(x * 0.21 + y * 0.17);
                const int r = static_cast<int>(200 * shade + texture) + noise(rng);
                const int g = static_cast<int>(120 * shade + 60 - texture) + noise(rng);
                const int b = static_cast<int>(80 + 100 * (1 - shade)) + noise(rng);
                row[3 * x] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
                row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
                row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
            }
            JSAMPROW p = row.data();
            jpeg_write_scanlines(&c, &p, 1);
        }
        jpeg_finish_compress(&c);
        std::fclose(f);
        jpeg_destroy_compress(&c);
        return file;
    }();
    return path;
}

// libjpeg's own decode: accurate integer IDCT, smooth upsampling, RGB rows
// into one reused buffer, several rows per call.
void BareLibjpegDecode(const std::filesystem::path& path) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(d.output_width) * 3 * 16);
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = buffer.data() + static_cast<std::size_t>(d.output_width) * 3 * i;
    while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 16);
    benchmark::DoNotOptimize(buffer.data());
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
}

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
        mixalys::TBitmap24 image = mixalys::DecodeJpegFile(path);
        benchmark::DoNotOptimize(image.Data());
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
    std::error_code ec;
    std::filesystem::remove(std::filesystem::temp_directory_path() / "mixalys-bench-photo.jpg", ec);
}
