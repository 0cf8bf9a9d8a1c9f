// BMP through Qt's reader, asked for BMP whatever the file holds. Two things
// are added around it, both from a look at the file's own header:
//  - Qt fills the rows it cannot read from a file cut short with black or
//    whatever the memory held, and reports success; a file whose pixel data
//    end past the end of the file is refused instead.
//  - Qt widens a channel narrower than 8 bits by shifting it left (31 of 5
//    bits becomes 248); such channels are stretched so that full scale is
//    255: round(v * 255 / (2^n - 1)).

#include "qtgui/QtGui.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/DecoderSupport.h"
#include "image/ImageLimits.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace mixalys {
namespace {

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;

// The few header fields needed here. Layouts not listed are left to Qt alone.
struct TBmpHeader {
    std::int64_t DataOffset = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;  // as stored: negative for rows stored top down
    int BitCount = 0;
    std::uint32_t Compression = BiRgb;
    std::uint32_t SizeImage = 0;
    std::array<std::uint32_t, 3> Masks{};  // red, green, blue; zero when not given
};

std::uint32_t Le32(const QByteArray& b, int at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::uint16_t Le16(const QByteArray& b, int at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// File header (14 bytes), then the info header whose first field is its size.
std::optional<TBmpHeader> ParseBmpHeader(const QByteArray& b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    TBmpHeader h;
    h.DataOffset = Le32(b, 10);
    const std::uint32_t infoSize = Le32(b, 14);
    if (infoSize == 12) {  // the old layout with 16-bit sides, read as signed like Qt does
        h.Width = static_cast<std::int16_t>(Le16(b, 18));
        h.Height = static_cast<std::int16_t>(Le16(b, 20));
        h.BitCount = Le16(b, 24);
        return h;
    }
    if (infoSize != 40 && infoSize != 108 && infoSize != 124) return std::nullopt;
    if (b.size() < 14 + 40) return std::nullopt;
    h.Width = static_cast<std::int32_t>(Le32(b, 18));
    h.Height = static_cast<std::int32_t>(Le32(b, 22));
    h.BitCount = Le16(b, 28);
    h.Compression = Le32(b, 30);
    h.SizeImage = Le32(b, 34);
    // The masks follow the 40-byte part, inside the larger headers or right after the small one.
    if (h.Compression == BiBitfields && b.size() >= 14 + 40 + 12)
        h.Masks = {Le32(b, 54), Le32(b, 58), Le32(b, 62)};
    else if (h.Compression == BiRgb && h.BitCount == 16)
        h.Masks = {0x7c00, 0x03e0, 0x001f};
    return h;
}

// Bytes the header says the file holds up to the end of its pixel data, or 0
// when that cannot be told (run-length data of unstated size, unknown layouts).
std::int64_t PromisedFileSize(const TBmpHeader& h) {
    const std::int64_t rows = std::llabs(h.Height);
    switch (h.Compression) {
    case BiRgb:
    case BiBitfields: {
        const std::int64_t stride = (h.Width * h.BitCount + 31) / 32 * 4;
        return h.DataOffset + stride * rows;
    }
    case BiRle8:
    case BiRle4:
        return h.SizeImage ? h.DataOffset + h.SizeImage : 0;
    default:
        return 0;
    }
}

// For each channel, what Qt's value becomes; identity for 8-bit channels.
// Qt's value for a channel of n bits holds v in its top n bits whatever the
// widening (shift, bit copy or rounding), so v = q >> (8 - n).
std::array<std::array<std::uint8_t, 256>, 3> NarrowChannelTables(const TBmpHeader& h) {
    std::array<std::array<std::uint8_t, 256>, 3> tables{};
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t mask = h.Masks[c];
        const int bits = std::popcount(mask);
        const bool contiguous = mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1);
        for (unsigned q = 0; q < 256; ++q) {
            unsigned out = q;
            if (contiguous && bits < 8) {
                const unsigned max = (1u << bits) - 1u;
                out = ((q >> (8 - bits)) * 255u + max / 2) / max;  // max is odd: no ties
            }
            tables[c][q] = static_cast<std::uint8_t>(out);
        }
    }
    return tables;
}

QString ToQString(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

// Qt refuses images above its own allocation limit (128 MB by default); the
// program's limit is checked before, so Qt's is raised to cover it: at most
// four bytes per pixel for anything Qt makes of a BMP file.
void RaiseQtAllocationLimit() {
    static const bool raised = [] {
        const int needMb = static_cast<int>((MaxDecodedPixels * 4 + (1 << 20) - 1) >> 20) + 1;
        const int current = QImageReader::allocationLimit();
        if (current != 0 && current < needMb) QImageReader::setAllocationLimit(needMb);
        return true;
    }();
    (void)raised;
}

}  // namespace

TDecodedImage DecodeBmpFile(const std::filesystem::path& path) {
    if (const std::string problem = detail::FileKindProblem(path); !problem.empty()) return ImageFailure(path, problem);
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return ImageFailure(path, Format(StrRes::CannotOpenImageFormat, {file.errorString().toStdString()}));
    const std::optional<TBmpHeader> header = ParseBmpHeader(file.peek(14 + 124));

    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    // Qt's size reads the header only. Where Qt rejects the header as a whole,
    // its sides as stored still tell a zero-sized or huge image apart.
    const QSize size = reader.size();
    std::string problem;
    if (size.width() != -1 || size.height() != -1)
        problem = detail::DecodedSizeProblem(size.width(), std::llabs(static_cast<std::int64_t>(size.height())));
    else if (header)
        problem = detail::DecodedSizeProblem(header->Width, std::llabs(header->Height));
    if (!problem.empty()) return ImageFailure(path, problem);
    if (header && header->Width == size.width() && header->Height == size.height()) {
        const std::int64_t promised = PromisedFileSize(*header);
        if (promised > file.size())
            return ImageFailure(path, Format(StrRes::BmpTruncatedFormat,
                                             {static_cast<long long>(promised), static_cast<long long>(file.size())}));
    }

    RaiseQtAllocationLimit();
    QImage image;
    if (!reader.read(&image)) return ImageFailure(path, reader.errorString().toStdString());
    if (problem = detail::DecodedSizeProblem(image.width(), image.height()); !problem.empty())
        return ImageFailure(path, problem);

    // Alpha bytes are dropped, not composited: read the stored channels as they are.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
    const auto tables = header ? NarrowChannelTables(*header) : NarrowChannelTables(TBmpHeader{});

    TBitmap24 bitmap(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* dst = bitmap.ScanLine(y);
        for (int x = 0; x < image.width(); ++x, dst += 3) {
            dst[0] = tables[2][qBlue(src[x])];
            dst[1] = tables[1][qGreen(src[x])];
            dst[2] = tables[0][qRed(src[x])];
        }
    }
    return bitmap;
}

}  // namespace mixalys
