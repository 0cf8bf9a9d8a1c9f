#pragma once
// Decoders for the photograph formats: JPEG (libjpeg), PNG (libpng), TIFF
// (the program's own reader, and libtiff for what it leaves aside), HEIF
// (libheif) and BMP (Qt's reader, in the Qt GUI part: see QtGuiFunctions.h).
// Each yields 24-bit colour, bytes blue, green, red:
//  - JPEG: full size, accurate integer inverse DCT, smooth chroma upsampling;
//    grey becomes three equal bytes. CMYK / YCCK files are refused.
//  - PNG: every colour type and depth, interlaced too. Stored values are kept
//    (no gamma). 16-bit samples become round(v * 255 / 65535). An alpha channel
//    (grey + alpha, RGBA, palette with an alpha table) is composited over black
//    in one exact rounding at the source depth; a key-colour transparency
//    (grey or RGB with tRNS) is ignored, the stored colours stay.
//  - BMP: what Qt's BMP reader gives, alpha bytes dropped; channels narrower
//    than 8 bits (16-bit files) are stretched so that full scale is 255.
//  - TIFF: RGB or palette colour of 8 or 16 bits, in strips or tiles, samples
//    interleaved or in planes, uncompressed or in any compression libtiff
//    decodes (LZW, Deflate, PackBits, JPEG, ...); extra samples (alpha) are
//    dropped, 16-bit samples become round(v * 255 / 65535). Uncompressed
//    strips are read by the own reader (Tiff.h), byte for byte as before;
//    grey-scale, other colour models and a palette without colour map are
//    refused; a damaged file is refused after "Could not load Tiff file".
//  - HEIF / HEIC: the primary image as stored (no rotation or mirroring
//    applied), alpha dropped, samples of more than 8 bits rounded by
//    round(v * 255 / (2^bits - 1)). Where libheif has no decoder for the
//    file's coding, the reason names the coding.
//
// A file that cannot be read or decoded is an outcome, not an exception: the
// decoder says why (TImageFailure), in its own words where it has them, and
// frees what it held. Images with no pixels, or with more than
// MaxDecodedPixels, are refused after reading the header and before the
// pixels are allocated. Running out of memory still throws std::bad_alloc.

#include "common/Bitmap24.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace mixalys {

// Why a file gives no picture. Message is what the user reads: the file's
// name and the problem ("\"/photos/a.png\": the file is empty"); Reason is
// the problem alone, in plain words ("the file is empty").
struct TImageFailure {
    std::string Message;
    std::string Reason;
    friend bool operator==(const TImageFailure&, const TImageFailure&) = default;
};

// The one home of that wording. With a headline (such as "Could not load
// Tiff file") the message reads "headline (reason)" after the file's name.
TImageFailure ImageFailure(const std::filesystem::path& file, const std::string& reason,
                           const char* headline = nullptr);

// What decoding one file gave: its picture, or why there is none (Failure is
// empty exactly when there is a picture).
struct TDecodedImage {
    std::optional<TBitmap24> Picture;
    TImageFailure Failure;

    TDecodedImage() = default;
    TDecodedImage(TBitmap24 picture) : Picture(std::move(picture)) {}
    TDecodedImage(TImageFailure failure) : Failure(std::move(failure)) {}
};

// Receives a decoded image row by row, top row first.
class IRowSink {
public:
    virtual ~IRowSink() = default;
    // Called once, before any row, with the image's size. May throw to refuse
    // the image; the decoder then frees what it holds and lets it through.
    virtual void Begin(int width, int height) = 0;
    // Row y (0 = top), `width` pixels of blue, green, red; y = 0 .. height-1 in
    // order. The bytes are valid only during the call.
    virtual void Row(int y, const std::uint8_t* bgr) = 0;
    // A sink that keeps the rows may say where row y is to be stored (width * 3
    // bytes); the decoder then writes it there directly, possibly before the
    // rows above it are delivered, and Row(y, ...) receives that same pointer.
    // Only asked after Begin. nullptr: the decoder uses a buffer of its own.
    virtual std::uint8_t* RowTarget(int /*y*/) { return nullptr; }
};

// Collects the rows into a TBitmap24 without copying them twice.
class TBitmapRowSink : public IRowSink {
public:
    void Begin(int width, int height) override { m_bitmap.SetSize(width, height); }
    void Row(int y, const std::uint8_t* bgr) override {
        if (bgr != m_bitmap.ScanLine(y)) std::memcpy(m_bitmap.ScanLine(y), bgr, m_bitmap.RowBytes());
    }
    std::uint8_t* RowTarget(int y) override { return m_bitmap.ScanLine(y); }

    TBitmap24& Bitmap() { return m_bitmap; }
    TBitmap24 TakeBitmap() { return std::move(m_bitmap); }

private:
    TBitmap24 m_bitmap;
};

// The row-by-row forms return nothing when every row went to the sink. A
// failure may come after some rows were delivered; what the sink throws
// passes through.
TDecodedImage DecodeJpegFile(const std::filesystem::path& path);
std::optional<TImageFailure> DecodeJpegFile(const std::filesystem::path& path, IRowSink& sink);

TDecodedImage DecodePngFile(const std::filesystem::path& path);
std::optional<TImageFailure> DecodePngFile(const std::filesystem::path& path, IRowSink& sink);

TDecodedImage DecodeTiffFile(const std::filesystem::path& path);
TDecodedImage DecodeHeifFile(const std::filesystem::path& path);

// The readers behind those two, on a file held whole in memory; `fileName`
// names it in the failure. DecodeTiffWithLibTiff is libtiff's road alone,
// whatever the own reader would make of the file.
TDecodedImage DecodeTiffWithLibTiff(std::span<const std::uint8_t> bytes, const std::filesystem::path& fileName);
TDecodedImage DecodeHeifBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& fileName);

}  // namespace mixalys
