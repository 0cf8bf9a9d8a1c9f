/*
 * Builds image files and their metadata byte by byte, so that tests can choose the colour profile,
 * resolution and orientation a picture carries. The PNG and JPEG functions take a finished file as
 * a string and return a copy with the new part spliced in at a fixed place, while smaller ones
 * make the bodies to put there. The TIFF is written through libtiff from a generated band picture.
 * Multi-byte numbers in the hand-made parts are big-endian.
 */
#include "support/PhotographFiles.h"

#include "image/ImageLoading.h"
#include "support/SmallSpecimen.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <QString>

#include <vector>

namespace mixalys::test {

namespace {

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Keeps only the low 16 bits of the value.
std::string Be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// Works on UTF-16 code units, so a character beyond the basic plane comes out as a surrogate pair
// of four bytes.
std::string Utf16Be(const std::string& utf8) {
    std::string out;
    for (char16_t c : QString::fromUtf8(utf8).toStdU16String()) out += Be16(c);
    return out;
}

// The length field counts its own two bytes but not the marker: a body of 12 bytes gives 14. The
// field has 16 bits, so a body may have at most 65533 bytes.
std::string Segment(int marker, const std::string& body) {
    return std::string{'\xFF', static_cast<char>(marker)} + Be16(static_cast<std::uint32_t>(body.size() + 2)) + body;
}

}  // namespace

// Makes a header of 128 bytes and a table with one entry, the description. Version 2 stores it as
// one ASCII text whose length includes the closing NUL. Version 4 stores two translations with the
// German one first, so a reader that simply takes the first record gets "Anzeige P3" and not
// `description`.
std::string IccProfile(const std::string& description, bool version4) {
    std::string tag;
    if (!version4) {
        tag = "desc" + std::string(4, '\0') + Be32(static_cast<std::uint32_t>(description.size() + 1)) + description +
              std::string(1, '\0') + std::string(4 + 4 + 3 + 67, '\0');  // empty Unicode and ScriptCode parts
    } else {
        const std::string german = Utf16Be("Anzeige P3"), english = Utf16Be(description);
        // The texts start after 16 bytes of tag header and two records of 12 bytes, at 40. The
        // German text takes 20 bytes, so the English one starts at 60.
        const std::uint32_t first = 16 + 2 * 12;
        tag = "mluc" + std::string(4, '\0') + Be32(2) + Be32(12) + "deDE" + Be32(german.size()) + Be32(first) + "enUS" +
              Be32(english.size()) + Be32(first + german.size()) + german + english;
    }
    // Header, tag count and the one table entry make 144 bytes, which is also the offset of the
    // tag given below.
    const std::uint32_t size = 128 + 4 + 12 + static_cast<std::uint32_t>(tag.size());
    std::string header = Be32(size) + "none" + Be32(version4 ? 0x04300000 : 0x02100000) + "mntrRGB XYZ " +
                         std::string(12, '\0') + "acsp";
    header.resize(128, '\0');
    return header + Be32(1) + "desc" + Be32(144) + Be32(static_cast<std::uint32_t>(tag.size())) + tag;
}

std::string WithPngChunk(const std::string& png, const std::string& type, const std::string& body) {
    const std::string typed = type + body;
    // A PNG checksum covers the type and the body but not the length.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    // The signature (8), then the IHDR chunk: length and type (8), data (13) and checksum (4). The
    // new chunk goes in at 33, right behind IHDR, which has to come first.
    const std::size_t afterHeader = 8 + 8 + 13 + 4;
    // A chunk of that type already there (Qt writes pHYs) goes: there is one at most.
    std::string rest = png.substr(afterHeader);
    for (std::size_t at = 0; at + 8 <= rest.size();) {
        const std::size_t length = (static_cast<unsigned char>(rest[at]) << 24) |
                                   (static_cast<unsigned char>(rest[at + 1]) << 16) |
                                   (static_cast<unsigned char>(rest[at + 2]) << 8) | static_cast<unsigned char>(rest[at + 3]);
        // A chunk takes 12 bytes besides its data: length, type and checksum. After an erase `at`
        // stays, because the next chunk has moved to that place.
        if (rest.compare(at + 4, 4, type) == 0) rest.erase(at, length + 12);
        else at += length + 12;
    }
    return png.substr(0, afterHeader) + Be32(static_cast<std::uint32_t>(body.size())) + typed + Be32(crc) + rest;
}

std::string IccpBody(const std::string& profile) {
    uLongf size = compressBound(static_cast<uLong>(profile.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                       reinterpret_cast<const Bytef*>(profile.data()), static_cast<uLong>(profile.size())),
              Z_OK);
    // compress has set `size` to the length really used; the buffer was made for the worst case.
    packed.resize(size);
    // The first NUL ends the profile's name, the second is the compression method, 0 for deflate.
    return std::string("Display P3") + '\0' + '\0' + packed;
}

std::string PhysBody(std::uint32_t perUnit, int unit) {
    return Be32(perUnit) + Be32(perUnit) + static_cast<char>(unit);
}

std::string WithJfifDensity(const std::string& jpeg, int unit, int density, const std::string& exif) {
    std::string out = jpeg;
    // The fixed offsets below hold only if the JFIF segment comes directly after the start marker.
    EXPECT_EQ(out.compare(6, 5, std::string("JFIF\0", 5)), 0);
    out[13] = static_cast<char>(unit);
    out.replace(14, 4, Be16(density) + Be16(density));
    if (exif.empty()) return out;
    // The length field at offset 4 counts itself, so a length of 16 puts the end of the segment at
    // 20.
    const std::size_t afterJfif = 4 + ((static_cast<unsigned char>(out[4]) << 8) | static_cast<unsigned char>(out[5]));
    return out.substr(0, afterJfif) + Segment(0xE1, exif) + out.substr(afterJfif);
}

// The rational's offset, 38, counts from the "MM" of the TIFF header and not from "Exif": 8 for
// the header, 2 for the count, 24 for two entries and 4 for the link to a next directory.
std::string ExifResolution(std::uint32_t numerator, std::uint32_t denominator, int unit) {
    // Big-endian TIFF, one directory of two entries, the rational after it.
    const std::string directory = Be16(2) + Be16(0x011A) + Be16(5) + Be32(1) + Be32(8 + 2 + 24 + 4) + Be16(0x0128) +
                                  Be16(3) + Be32(1) + Be16(unit) + Be16(0) + Be32(0);
    return std::string("Exif\0\0MM\0\x2A\0\0\0\x08", 14) + directory + Be32(numerator) + Be32(denominator);
}

std::string WithJpegIcc(const std::string& jpeg, const std::string& profile) {
    // With an odd size the second chunk gets the extra byte.
    const std::size_t half = profile.size() / 2;
    const std::string id("ICC_PROFILE\0", 12);
    // The second chunk first: the sequence numbers, not the order, place them.
    return jpeg.substr(0, 2) + Segment(0xE2, id + "\x02\x02" + profile.substr(half)) +
           Segment(0xE2, id + "\x01\x02" + profile.substr(0, half)) + jpeg.substr(2);
}

std::string WithExifOrientation(const std::string& jpeg, int orientation) {
    // A big-endian TIFF header and one directory of one entry: Orientation (SHORT, 1 value).
    const std::string exif = std::string("Exif\0\0MM\0\x2A\0\0\0\x08", 14) + Be16(1) + Be16(0x0112) + Be16(3) +
                             Be32(1) + Be16(orientation) + Be16(0) + Be32(0);
    return jpeg.substr(0, 2) + Segment(0xE1, exif) + jpeg.substr(2);
}

void WriteTiffPhotograph(const std::filesystem::path& file, TTiffResolution resolution, const std::string& profile) {
    TTempDir dir;
    WriteBandPhotograph(dir / "band.png", 200, 40, 40);
    const TDecodedImage band = MainOpenImage(dir / "band.png");
    ASSERT_TRUE(band.Picture);
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(band.Picture->Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(band.Picture->Height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole picture is one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(band.Picture->Height()));
    // With a resolution of 0 the file gets no resolution tags at all.
    if (resolution.Resolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolution.Resolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolution.Resolution);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<std::uint16_t>(resolution.Unit));
    }
    if (!profile.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(band.Picture->Width()));
    for (int y = 0; y < band.Picture->Height(); ++y) {
        const std::uint8_t* bgr = band.Picture->ScanLine(y);
        // The decoded picture holds blue first and the TIFF wants red first, so the outer two
        // bytes of each pixel change places.
        for (std::size_t x = 0; x < row.size(); x += 3) row[x] = bgr[x + 2], row[x + 1] = bgr[x + 1], row[x + 2] = bgr[x];
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
}

}  // namespace mixalys::test
