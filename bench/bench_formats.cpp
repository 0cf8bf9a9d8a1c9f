// Opening what scanners and phones write, 4000 x 3000: an LZW TIFF through
// the program's TIFF road (own reader's look, then libtiff, to 24-bit
// colour) against libtiff's own strip decode of the same file; a HEIC
// through the program against libheif's own decode to interleaved RGB.
// Both files are made once per run from the synthetic gum photograph.
#include "SyntheticPhoto.h"
#include "image/Decoders.h"

#include <benchmark/benchmark.h>
#include <libheif/heif.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace mixalys;
namespace fs = std::filesystem;

constexpr int Width = 4000, Height = 3000;

// Names the folder without making it; each maker creates it, and main deletes it at the end.
fs::path Folder() { return fs::temp_directory_path() / "mixalys-bench-formats"; }

// Drawn on first use and then shared by both makers, so the TIFF and the HEIC start from the same
// pixels.
const TBitmap24& Photo() {
    static const TBitmap24 photo = bench::SyntheticGumPhoto(Width, Height);
    return photo;
}

// RGB rows of the photograph (it is stored blue, green, red).
std::vector<std::uint8_t> RgbRow(int y) {
    // A pixel stored as 110, 60, 210 comes out as 210, 60, 110. The caller gets a new vector that
    // it may alter.
    std::vector<std::uint8_t> row(3 * Width);
    const std::uint8_t* in = Photo().ScanLine(y);
    for (int x = 0; x < Width; ++x) {
        row[3 * x] = in[3 * x + 2];
        row[3 * x + 1] = in[3 * x + 1];
        row[3 * x + 2] = in[3 * x];
    }
    return row;
}

// Writes the file on the first call and returns the remembered path afterwards, so the repetitions
// of both TIFF benchmarks read one file.
fs::path MakeLzwTiff() {
    static const fs::path path = [] {
        fs::create_directories(Folder());
        const fs::path p = Folder() / "scan.tif";
        TIFF* tif = TIFFOpen(p.c_str(), "w");
        if (!tif) std::abort();
        // Size, sample layout and compression have to be fixed before the first scanline, since
        // libtiff sizes its strips and sets up the codec from them.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // Choosing LZW is what makes the predictor tag known to libtiff, so this line has to stay
        // ahead of the predictor.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);  // as scanners write it
        // The 3000 rows make 188 strips: 187 of 16 rows, 192000 bytes each once decoded, and a
        // last one of 8 rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        for (int y = 0; y < Height; ++y) {
            // The horizontal predictor may difference the row in place, so libtiff gets a writable
            // copy and the shared photograph stays intact.
            std::vector<std::uint8_t> row = RgbRow(y);
            if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0) std::abort();
        }
        // Closing writes out the last strip and the directory, without which the file can't be
        // read back.
        TIFFClose(tif);
        return p;
    }();
    return path;
}

// Copies the photograph into a libheif image, encodes that as HEVC and saves it, once per process.
// The encoding is lossy, so decoded pixels differ somewhat from those of the TIFF.
fs::path MakeHeic() {
    static const fs::path path = [] {
        fs::create_directories(Folder());
        const fs::path p = Folder() / "photo.heic";
        heif_image* image = nullptr;
        heif_image_create(Width, Height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, Width, Height, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < Height; ++y) {
            const std::vector<std::uint8_t> row = RgbRow(y);
            // Rows are placed by the stride libheif reports, which may exceed the 12000 bytes of
            // pixels because of padding.
            std::copy(row.begin(), row.end(), plane + static_cast<std::ptrdiff_t>(y) * stride);
        }
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
        heif_encoder_set_lossy_quality(encoder, 85);
        // Encoding only adds the compressed image to the context; the file appears with the write
        // that follows.
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code != heif_error_Ok) std::abort();
        heif_context_write_to_file(context, p.c_str());
        heif_encoder_release(encoder);
        heif_image_release(image);
        heif_context_free(context);
        return p;
    }();
    return path;
}

void LibtiffDecode_Lzw_4000x3000(benchmark::State& state) {
    const fs::path path = MakeLzwTiff();
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        // Each strip overwrites the one before, so no whole picture is assembled here. The buffer
        // holds a full strip, which also fits the shorter last one; the -1 below asks for all of a
        // strip's data.
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) TIFFReadEncodedStrip(tif, s, strip.data(), -1);
        benchmark::DoNotOptimize(strip.data());
        TIFFClose(tif);
    }
}

void OpenTiff_Lzw_4000x3000(benchmark::State& state) {
    const fs::path path = MakeLzwTiff();
    for (auto _ : state) {
        // The image is built and freed within each iteration, so allocating and releasing the
        // picture count towards the time.
        TDecodedImage image = DecodeTiffFile(path);
        if (!image.Picture) state.SkipWithError(image.Failure.Message.c_str());
        benchmark::DoNotOptimize(image.Picture);
    }
}

void LibheifDecode_4000x3000(benchmark::State& state) {
    const fs::path path = MakeHeic();
    for (auto _ : state) {
        // The context is made anew each time, so reading and parsing the file are timed together
        // with the decode.
        heif_context* context = heif_context_alloc();
        heif_context_read_from_file(context, path.c_str(), nullptr);
        heif_image_handle* handle = nullptr;
        heif_context_get_primary_image_handle(context, &handle);
        heif_image* image = nullptr;
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
        benchmark::DoNotOptimize(image);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

void OpenHeic_4000x3000(benchmark::State& state) {
    // The first call encodes the file, which is slow, so it stays outside the timed loop.
    const fs::path path = MakeHeic();
    for (auto _ : state) {
        TDecodedImage image = DecodeHeifFile(path);
        if (!image.Picture) state.SkipWithError(image.Failure.Message.c_str());
        benchmark::DoNotOptimize(image.Picture);
    }
}

// Wall time also covers decoding that a library hands to other threads. Only the aggregates of the
// five repetitions are printed.
BENCHMARK(LibtiffDecode_Lzw_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OpenTiff_Lzw_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(LibheifDecode_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OpenHeic_4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Runs after the last benchmark, because the makers' remembered paths point into this folder.
    // With ec, a failed removal doesn't throw.
    fs::remove_all(Folder(), ec);
}
