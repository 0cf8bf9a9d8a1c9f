/*
 * Finds the orientation a camera stored and undoes it. StoredOrientation picks a path by
 * extension: a TIFF file is parsed directly, while a JPEG is walked segment by segment to its Exif
 * block, which is itself a TIFF structure. Both end in OrientationOfTiff, which sees its bytes
 * only through a TReadAt, so one parser serves files and memory. Whatever is missing or malformed
 * gives 1, which callers take as nothing to turn.
 */
#include "image/Orientation.h"

#include "image/DecoderSupport.h"
#include "image/ImageLoading.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace mixalys {
namespace {

constexpr std::uint16_t TagOrientation = 0x0112;
constexpr std::uint16_t TypeShort = 3;
// A directory of more entries than this is damage, not a photograph's.
constexpr std::uint32_t MaxEntries = 4096;

// Reads `count` bytes at `offset` into `out`; false where they are not there.
using TReadAt = std::function<bool(std::uint64_t offset, std::size_t count, std::uint8_t* out)>;

// The orientation entry of the first directory of a TIFF structure.
int OrientationOfTiff(const TReadAt& read) {
    std::array<std::uint8_t, 8> header{};
    if (!read(0, header.size(), header.data())) return 1;
    // The first two bytes give the byte order of every later number: "II" is low byte first, "MM"
    // high byte first. The tag 0x0112 is thus stored as 12 01 or as 01 12, and u16 gives the same
    // value for both.
    const bool le = header[0] == 'I' && header[1] == 'I';
    if (!le && !(header[0] == 'M' && header[1] == 'M')) return 1;
    const auto u16 = [le](const std::uint8_t* p) {
        return static_cast<std::uint16_t>(le ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]);
    };
    const auto u32 = [le](const std::uint8_t* p) {
        return le ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                        (std::uint32_t{p[3]} << 24)
                  : (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    };
    if (u16(header.data() + 2) != 42) return 1;
    const std::uint64_t directory = u32(header.data() + 4);
    std::uint8_t countBytes[2];
    if (!read(directory, 2, countBytes)) return 1;
    const std::uint32_t entries = u16(countBytes);
    if (entries > MaxEntries) return 1;
    // Each entry takes 12 bytes: tag, type, count and a four-byte value field. The limit above
    // keeps this table to 48 KB at most, whatever the file claims.
    std::vector<std::uint8_t> table(12 * std::size_t{entries});
    if (!read(directory + 2, table.size(), table.data())) return 1;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = table.data() + 12 * std::size_t{i};
        if (u16(entry) != TagOrientation) continue;
        // A single SHORT fits in the value field and lies in its first two bytes in either byte
        // order, so it is read at entry + 8 with no offset to follow. With another type or count
        // those bytes would mean something else, so the search ends with 1.
        if (u16(entry + 2) != TypeShort || u32(entry + 4) != 1) return 1;
        const int value = u16(entry + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

TReadAt ReadFromFile(std::FILE* file) {
    return [file](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        // fseek takes a long, which is 32 bits on some platforms; a larger offset would change
        // value in the cast below.
        if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
        return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, count, file) == count;
    };
}

// A JPEG's segments up to its first scan: the orientation of the first Exif
// block (APP1 beginning "Exif\0\0").
int OrientationOfJpeg(std::FILE* file) {
    std::uint8_t soi[2];
    if (std::fread(soi, 1, 2, file) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return 1;
    for (;;) {
        std::uint8_t marker[4];
        if (std::fread(marker, 1, 4, file) != 4 || marker[0] != 0xFF) return 1;
        const int kind = marker[1];
        if (kind == 0xDA || kind == 0xD9) return 1;  // the picture's data: no Exif block before it
        const std::size_t length = (std::size_t{marker[2]} << 8) | marker[3];
        // The length counts its own two bytes but not the marker's. A smaller value would make
        // length - 2 wrap round to a huge size.
        if (length < 2) return 1;
        std::vector<std::uint8_t> body(length - 2);
        if (std::fread(body.data(), 1, body.size(), file) != body.size()) return 1;
        static constexpr std::uint8_t ExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
        // APP1 carries other data than Exif as well, so the identifier must match too. Offsets in
        // the block count from the byte after it, hence subspan(6). The first Exif block decides,
        // even when it holds no orientation.
        if (kind == 0xE1 && body.size() > 6 && std::memcmp(body.data(), ExifId, 6) == 0)
            return OrientationOfTiffBlock(std::span<const std::uint8_t>(body).subspan(6));
    }
}

}  // namespace

int OrientationOfTiffBlock(std::span<const std::uint8_t> block) {
    return OrientationOfTiff([block](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        // Comparing the offset first keeps the subtraction from wrapping; offset + count is never
        // formed, so it cannot overflow.
        if (offset > block.size() || count > block.size() - offset) return false;
        std::memcpy(out, block.data() + offset, count);
        return true;
    });
}

int StoredOrientation(const std::filesystem::path& path) {
    const TImageFileKind kind = ImageKindOfFileName(path);
    if (kind != TImageFileKind::Jpeg && kind != TImageFileKind::Tiff) return 1;
    const detail::TOpenedImageFile opened = detail::OpenImageFile(path);
    if (!opened.File) return 1;
    return kind == TImageFileKind::Jpeg ? OrientationOfJpeg(opened.File.get())
                                        : OrientationOfTiff(ReadFromFile(opened.File.get()));
}

TBitmap24 TurnUpright(const TBitmap24& picture, int orientation) {
    if (orientation < 2 || orientation > 8) return picture;
    const int w = picture.Width(), h = picture.Height();
    // For 5 to 8 a row of the result is a column of the source, so x runs below h and y below w.
    // The formulas below need this to stay inside the picture.
    const bool swap = orientation >= 5;
    TBitmap24 upright(swap ? h : w, swap ? w : h);
    for (int y = 0; y < upright.Height(); ++y) {
        std::uint8_t* out = upright.ScanLine(y);
        for (int x = 0; x < upright.Width(); ++x, out += 3) {
            // Works backwards, from each result pixel to the source pixel it shows, so every pixel
            // is filled exactly once. With orientation 6 and a 3 x 2 picture the result is 2 x 3:
            // its pixel (0, 0) comes from (0, 1), the bottom left, and (1, 0) from (0, 0), the top
            // left, which is a quarter turn clockwise.
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x, sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = h - 1 - x; break;
                case 7: sx = w - 1 - y, sy = h - 1 - x; break;
                case 8: sx = w - 1 - y, sy = x; break;
            }
            std::memcpy(out, picture.ScanLine(sy) + 3 * static_cast<std::size_t>(sx), 3);
        }
    }
    return upright;
}

}  // namespace mixalys
