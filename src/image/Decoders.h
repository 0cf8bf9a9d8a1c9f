#pragma once
// Decoders for the photograph formats: JPEG (libjpeg), PNG (libpng) and BMP
// (Qt's reader). Each yields 24-bit colour, bytes blue, green, red:
//  - JPEG: full size, accurate integer inverse DCT, smooth chroma upsampling;
//    grey becomes three equal bytes. CMYK / YCCK files are refused.
//  - PNG: every colour type and depth, interlaced too. Stored values are kept
//    (no gamma). 16-bit samples become round(v * 255 / 65535). An alpha channel
//    (grey + alpha, RGBA, palette with an alpha table) is composited over black
//    in one exact rounding at the source depth; a key-colour transparency
//    (grey or RGB with tRNS) is ignored, the stored colours stay.
//  - BMP: what Qt's BMP reader gives, alpha bytes dropped; channels narrower
//    than 8 bits (16-bit files) are stretched so that full scale is 255.
//
// Every failure throws EImageError whose message names the file and the
// problem, in the decoder's own words where it has them. Images with no
// pixels, or with more than MaxDecodedPixels, are refused after reading the
// header and before the pixels are allocated.

#include "common/Bitmap24.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

namespace mixalys {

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

TBitmap24 DecodeJpegFile(const std::filesystem::path& path);
void DecodeJpegFile(const std::filesystem::path& path, IRowSink& sink);

TBitmap24 DecodePngFile(const std::filesystem::path& path);
void DecodePngFile(const std::filesystem::path& path, IRowSink& sink);

TBitmap24 DecodeBmpFile(const std::filesystem::path& path);

}  // namespace mixalys
