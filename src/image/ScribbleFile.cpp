/*
 * Turns PNG strokes into a label grid and back, refusing pixels that match no label exactly.
 * Reading checks the file kind and signature, then DecodeRGBA brings the PNG to 8-bit RGBA and
 * ReadScribbleFile maps each pixel to 0, 1 or 2; ReadScribbleFileFor adds the size check. A libpng
 * failure jumps back into DecodeRGBA, its text kept in a TReadContext, and leaves as EImageError.
 * Saving builds the whole RGBA buffer first and hands it to WritePng.
 */
#include "image/ScribbleFile.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/PngWriter.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mixalys {

namespace {

struct TReadContext {
    std::string Error;
};

// libpng requires that its error handler not return, so this one copies the message into the
// context and jumps to the setjmp in DecodeRGBA.
void OnError(png_structp png, png_const_charp message) {
    static_cast<TReadContext*>(png_get_error_ptr(png))->Error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// No local is changed between setjmp and a longjmp, so none is clobbered.
#pragma GCC diagnostic ignored "-Wclobbered"

// Decodes any PNG into 8-bit RGBA rows; false with ctx.Error on failure.
bool DecodeRGBA(std::FILE* file, TReadContext& ctx, std::vector<std::uint8_t>& rgba, png_uint_32& width,
                png_uint_32& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    if (!png) {
        ctx.Error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Every libpng error raised below lands here a second time, with ctx.Error set by OnError. A
    // null info arrives without a message, hence the fallback text.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (ctx.Error.empty()) ctx.Error = "out of memory";
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    // Only the image chunks are used; any other chunk is skipped unread
    // rather than held whole in memory, however long it claims to be.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Tested before the buffer is allocated, and in 64 bits: 65536 x 65536 would wrap to 0 in 32
    // bits and pass.
    if (static_cast<std::uint64_t>(width) * height > static_cast<std::uint64_t>(MaxWorkingPixels)) {
        ctx.Error = "its " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels are more than any working picture has";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_expand(png);  // palette, grey below 8 bits and tRNS to RGBA
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Adds opacity 255 only where the picture has no alpha by now, so each pixel ends up as the
    // four bytes that rowBytes counts on.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    rgba.assign(rowBytes * height, 0);
    // An interlaced PNG takes seven passes, each filling in more pixels of the same rows, so the
    // buffer must persist between passes; other files take one.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rgba.data() + y * rowBytes, nullptr);
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

T2DIntegerArray ReadScribbleFile(const std::filesystem::path& fileName) {
    std::error_code ec;
    // A missing file passes this test and is reported by the failed fopen below; a directory or
    // pipe stops here, before it is opened.
    if (std::filesystem::exists(fileName, ec) && !std::filesystem::is_regular_file(fileName, ec))
        throw EImageError(Quoted(fileName) + ": cannot open the scribble file: " + StrRes::NotARegularFile);
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw EImageError(Quoted(fileName) + ": cannot open the scribble file");
    png_byte signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw EImageError(Quoted(fileName) + ": a scribble file must be a PNG picture");
    // DecodeRGBA lets libpng read the signature itself, so the eight bytes taken above must be
    // given back.
    std::rewind(file.get());

    TReadContext ctx;
    std::vector<std::uint8_t> rgba;
    png_uint_32 width = 0, height = 0;
    if (!DecodeRGBA(file.get(), ctx, rgba, width, height))
        throw EImageError(Quoted(fileName) + ": the scribble file cannot be read: " + ctx.Error);

    T2DIntegerArray labels(static_cast<int>(width), static_cast<int>(height), 0);
    const std::uint8_t* p = rgba.data();
    for (int y = 0; y < labels.Height(); ++y)
        for (int x = 0; x < labels.Width(); ++x, p += 4) {
            // The colour under zero opacity is ignored, since editors may leave any value there.
            if (p[3] == 0) continue;
            // Exact match only: a soft brush edge such as (255, 255, 0) at opacity 128 is refused
            // below. Green alone tells label 1 from 2.
            if (p[3] == 255 && p[0] == 255 && p[2] == 0 && (p[1] == 255 || p[1] == 0)) {
                labels(x, y) = p[1] == 255 ? 1 : 2;
                continue;
            }
            throw EImageError(Quoted(fileName) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") has the colour (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                              std::to_string(p[2]) + ") with opacity " + std::to_string(p[3]) +
                              "; a scribble file holds only transparent pixels, opaque yellow (255, 255, 0) "
                              "for the gum and opaque red (255, 0, 0) for the background");
        }
    return labels;
}

T2DIntegerArray ReadScribbleFileFor(const std::filesystem::path& fileName, int width, int height) {
    T2DIntegerArray labels = ReadScribbleFile(fileName);
    if (labels.Width() != width || labels.Height() != height)
        throw EImageError(Format(StrRes::ScribbleFileSizeFormat,
                                 {fileName.string(), labels.Width(), labels.Height(), width, height}));
    return labels;
}

namespace {

// Labels 1 and 2 as opaque yellow and red, everything else transparent.
std::vector<std::uint8_t> ScribblePixels(const T2DIntegerArray& scribbles) {
    // Zero filling already gives transparent pixels and the blue of both colours. Label 1 at index
    // 5 sets bytes 20, 21 and 23 to 255 and leaves 22 at 0.
    std::vector<std::uint8_t> rgba(scribbles.Size() * 4, 0);
    for (std::size_t i = 0; i < scribbles.Size(); ++i) {
        const std::int32_t label = scribbles.Data()[i];
        if (label != 1 && label != 2) continue;
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = label == 1 ? 255 : 0;
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

}  // namespace

void SaveScribbleFile(const std::filesystem::path& fileName, const T2DIntegerArray& scribbles) {
    // The temporary pixel vector lives until the full expression ends, so its pointer stays valid
    // throughout WritePng.
    WritePng(fileName, scribbles.Width(), scribbles.Height(), TPngColour::RGBA, ScribblePixels(scribbles).data());
}

void SaveScribbleFile(TAtomicFile& file, const T2DIntegerArray& scribbles) {
    WritePng(file, scribbles.Width(), scribbles.Height(), TPngColour::RGBA, ScribblePixels(scribbles).data());
}

}  // namespace mixalys
