#include "export/PixelExports.h"

#include "common/AtomicFile.h"
#include "common/Rounding.h"
#include "image/ImageLoading.h"
#include "image/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace mixalys {

namespace {

std::uint8_t ChannelByte(float v) { return static_cast<std::uint8_t>(RoundToInt<int>(static_cast<double>(v) * 255.0)); }

// "255\t255\t255\r\n": the longest line of the RGB values file.
constexpr std::size_t kLongestLine = 13;

// The decimal digits of each byte value, without leading zeros.
struct TDecimal {
    char Digits[3];
    std::uint8_t Count;
};
constexpr std::array<TDecimal, 256> kDecimals = [] {
    std::array<TDecimal, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        TDecimal& d = table[v];
        if (v >= 100) d.Digits[d.Count++] = static_cast<char>('0' + v / 100);
        if (v >= 10) d.Digits[d.Count++] = static_cast<char>('0' + v / 10 % 10);
        d.Digits[d.Count++] = static_cast<char>('0' + v % 10);
    }
    return table;
}();

char* PutDecimal(char* out, std::uint8_t v) {
    const TDecimal& d = kDecimals[v];
    std::memcpy(out, d.Digits, sizeof d.Digits);  // the room is there; only Count bytes stay
    return out + d.Count;
}

// The lines of row y, written at `out`, which has room for kLongestLine
// bytes a pixel; returns their end.
char* PutRGBValueLines(char* out, const T2DV3Array& pixelRGB, const T2DByteArray& mask, int y) {
    const std::uint8_t* m = mask.Row(y);
    const vector3* rgb = pixelRGB.Row(y);
    for (int x = 0; x < mask.Width(); ++x) {
        if (m[x] != 1) continue;
        out = PutDecimal(out, ChannelByte(rgb[x][0]));
        *out++ = '\t';
        out = PutDecimal(out, ChannelByte(rgb[x][1]));
        *out++ = '\t';
        out = PutDecimal(out, ChannelByte(rgb[x][2]));
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

// Row y of the masked PNG: RGBA, transparent black outside the specimen.
void PutMaskedRow(std::uint8_t* out, const T2DV3Array& pixelRGB, const T2DByteArray& mask, int y) {
    const std::uint8_t* m = mask.Row(y);
    const vector3* rgb = pixelRGB.Row(y);
    for (int x = 0; x < mask.Width(); ++x, out += 4) {
        const bool specimen = m[x] == 1;
        out[0] = specimen ? ChannelByte(rgb[x][0]) : 0;
        out[1] = specimen ? ChannelByte(rgb[x][1]) : 0;
        out[2] = specimen ? ChannelByte(rgb[x][2]) : 0;
        out[3] = specimen ? 255 : 0;
    }
}

}  // namespace

void SaveRGBValues(TAtomicFile& file, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    // Written in pieces through one small buffer: the whole text would be
    // several megabytes of fresh memory.
    const std::size_t rowRoom = static_cast<std::size_t>(mask.Width()) * kLongestLine;
    std::vector<char> buffer(std::max<std::size_t>(rowRoom, 64 * 1024));
    char* end = buffer.data();
    for (int y = 0; y < mask.Height(); ++y) {
        if (static_cast<std::size_t>(buffer.data() + buffer.size() - end) < rowRoom) {
            file.Write(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
            end = buffer.data();
        }
        end = PutRGBValueLines(end, pixelRGB, mask, y);
    }
    file.Write(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void SaveRGBValues(const std::filesystem::path& fileName, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    TAtomicFile file(fileName);
    SaveRGBValues(file, pixelRGB, mask);
    file.Commit();
}

// Made row by row as the encoder asks: the whole picture would be several
// megabytes of fresh memory.
TPngRowSource MaskedRows(const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    return [rgb = &pixelRGB, m = &mask](int y, std::uint8_t* scratch) {
        PutMaskedRow(scratch, *rgb, *m, y);
        return scratch;
    };
}

void SaveMaskedPng(TAtomicFile& file, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    WritePng(file, mask.Width(), mask.Height(), TPngColour::RGBA, MaskedRows(pixelRGB, mask));
}

void SaveMaskedPng(const std::filesystem::path& fileName, const T2DV3Array& pixelRGB, const T2DByteArray& mask) {
    WritePng(fileName, mask.Width(), mask.Height(), TPngColour::RGBA, MaskedRows(pixelRGB, mask));
}

void SaveGreyPng(TAtomicFile& file, const T2DByteArray& values) {
    WritePng(file, values.Width(), values.Height(), TPngColour::Grey, values.Data());
}

void SaveGreyPng(const std::filesystem::path& fileName, const T2DByteArray& values) {
    WritePng(fileName, values.Width(), values.Height(), TPngColour::Grey, values.Data());
}

std::filesystem::path MaskedPngFileName(const std::filesystem::path& typed) {
    std::filesystem::path name = typed;
    switch (ImageKindOfFileName(typed)) {
        case TImageFileKind::Png:
            return name;
        case TImageFileKind::Unknown:
            return name += name.native().ends_with('.') ? "png" : ".png";
        default:
            return name.replace_extension(".png");
    }
}

}  // namespace mixalys
