/*
 * Synthesises an RGB picture row by row, compresses it with libjpeg under a fixed name in the temp
 * directory, and can decode such a file again, discarding the pixels. MakePhoto does its work on
 * the first call and afterwards returns the remembered path, so call it before a timed loop.
 * RemovePhoto builds the same path on its own, so a new file name has to go into both. Call it
 * last, since MakePhoto won't write the file a second time in the same process.
 */
#pragma once
// A 4000 x 3000 photo-like JPEG made once per run, and libjpeg's own decode
// of it: the reference that the program's JPEG paths are measured against.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include <jpeglib.h>

namespace mixalys::bench {

inline constexpr int Width = 4000;
inline constexpr int Height = 3000;

// Smooth shading, fine texture and noise, so the entropy-coded data are
// about as dense as a camera's at quality 90.
inline std::filesystem::path MakePhoto() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / "mixalys-bench-photo.jpg";
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> noise(-6, 6);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(Width) * 3);
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        // The standard handler ends the process on a fatal libjpeg error. It has to be in place
        // before the compressor is created, which can already report one.
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) std::abort();
        jpeg_stdio_dest(&c, f);
        c.image_width = Width;
        c.image_height = Height;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space and reset the quantisation tables, so this goes
        // after the one and before jpeg_set_quality.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // shade stays within 0 to 1. At x = 0, y = 0 it is 0.5 and texture is 0, so r, g
                // and b are 100, 120 and 130 before noise. Where shade nears 0, r can fall below
                // 0, hence the clamp.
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
inline void BareLibjpegDecode(const std::filesystem::path& path) {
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
    // jpeg_start_decompress has set output_width by now. Sixteen rows of 4000 pixels take 192000
    // bytes; a call may return fewer rows, so the loop goes by output_scanline.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(d.output_width) * 3 * 16);
    JSAMPROW rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = buffer.data() + static_cast<std::size_t>(d.output_width) * 3 * i;
    while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows, 16);
    benchmark::DoNotOptimize(buffer.data());
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
}

inline void RemovePhoto() {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::temp_directory_path() / "mixalys-bench-photo.jpg", ec);
}

}  // namespace mixalys::bench
