#include "image/PngWriter.h"

#include "common/AtomicFile.h"

#include <png.h>

#include <csetjmp>
#include <string>

namespace mixalys {

namespace {

struct TPngWriteContext {
    TAtomicFile* File;
    std::string Error;
};

// libpng leaves through longjmp, which must never start inside a catch
// block: the exception would stay active for ever. The error is recorded,
// the handler left, and only then is libpng told.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<TPngWriteContext*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        ctx->File->Write(data, length);
    } catch (const EFileError& e) {
        ctx->Error = e.Reason;
        failed = true;
    } catch (const std::exception& e) {
        ctx->Error = e.what();
        failed = true;
    }
    if (failed) png_error(png, "write failed");
}

void FlushData(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<TPngWriteContext*>(png_get_error_ptr(png));
    if (ctx->Error.empty()) ctx->Error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

// No local is changed between setjmp and a longjmp, so none is clobbered.
#pragma GCC diagnostic ignored "-Wclobbered"

void WritePng(const std::filesystem::path& fileName, int width, int height, TPngColour colour,
              const std::uint8_t* pixels) {
    if (width <= 0 || height <= 0) throw EFileError(fileName, "a picture without pixels cannot be saved as PNG");
    TAtomicFile file(fileName);
    WritePng(file, width, height, colour, pixels);
    file.Commit();
}

void WritePng(TAtomicFile& file, int width, int height, TPngColour colour, const std::uint8_t* pixels) {
    const std::filesystem::path& fileName = file.Target();
    if (width <= 0 || height <= 0) throw EFileError(fileName, "a picture without pixels cannot be saved as PNG");
    const int channels = colour == TPngColour::Grey ? 1 : colour == TPngColour::RGB ? 3 : 4;
    const int type = colour == TPngColour::Grey  ? PNG_COLOR_TYPE_GRAY
                     : colour == TPngColour::RGB ? PNG_COLOR_TYPE_RGB
                                                 : PNG_COLOR_TYPE_RGB_ALPHA;
    TPngWriteContext ctx{&file, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    if (!png) throw EFileError(fileName, "out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw EFileError(fileName, "out of memory");
    }
    // Nothing with a destructor may be created between here and the end of
    // the libpng calls: an error comes back through longjmp.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw EFileError(fileName, ctx.Error);
    }
    png_set_write_fn(png, &ctx, WriteData, FlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

}  // namespace mixalys
