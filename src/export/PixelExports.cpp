#include "export/PixelExports.h"

#include "common/AtomicFile.h"
#include "common/Rounding.h"
#include "image/PngWriter.h"

#include <array>
#include <cstdint>

namespace mixalys {

namespace {

std::uint8_t ChannelByte(float v) { return static_cast<std::uint8_t>(RoundToInt<int>(static_cast<double>(v) * 255.0)); }

void AppendDecimal(std::string& out, unsigned v) {
    char digits[3];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out += digits[--n];
}

}  // namespace

std::string RGBValuesText(const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    std::string text;
    for (int y = 0; y < mask.Height(); ++y) {
        const std::uint8_t* m = mask.Row(y);
        const vector3* rgb = pixelRGB.Row(y);
        for (int x = 0; x < mask.Width(); ++x) {
            if (m[x] != 1) continue;
            AppendDecimal(text, ChannelByte(rgb[x][0]));
            text += '\t';
            AppendDecimal(text, ChannelByte(rgb[x][1]));
            text += '\t';
            AppendDecimal(text, ChannelByte(rgb[x][2]));
            text += "\r\n";
        }
    }
    return text;
}

void SaveRGBValues(TAtomicFile& file, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    const std::string text = RGBValuesText(pixelRGB, mask);
    file.Write(text.data(), text.size());
}

void SaveRGBValues(const std::filesystem::path& fileName, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    TAtomicFile file(fileName);
    SaveRGBValues(file, pixelRGB, mask);
    file.Commit();
}

std::vector<std::uint8_t> MaskedPngPixels(const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    const int w = mask.Width(), h = mask.Height();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = mask.Row(y);
        const vector3* rgb = pixelRGB.Row(y);
        for (int x = 0; x < w; ++x, out += 4) {
            if (m[x] != 1) continue;
            out[0] = ChannelByte(rgb[x][0]);
            out[1] = ChannelByte(rgb[x][1]);
            out[2] = ChannelByte(rgb[x][2]);
            out[3] = 255;
        }
    }
    return rgba;
}

void SaveMaskedPng(TAtomicFile& file, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    WritePng(file, mask.Width(), mask.Height(), TPngColour::RGBA, MaskedPngPixels(pixelRGB, mask).data());
}

void SaveMaskedPng(const std::filesystem::path& fileName, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    WritePng(fileName, mask.Width(), mask.Height(), TPngColour::RGBA, MaskedPngPixels(pixelRGB, mask).data());
}

void SaveGreyPng(TAtomicFile& file, const T2DByteArray& values) {
    WritePng(file, values.Width(), values.Height(), TPngColour::Grey, values.Data());
}

void SaveGreyPng(const std::filesystem::path& fileName, const T2DByteArray& values) {
    WritePng(fileName, values.Width(), values.Height(), TPngColour::Grey, values.Data());
}

}  // namespace mixalys
