/*
 * Tests the TIFF reader, and the loader on top of it, with files built in memory and sample files
 * from disk. A builder turns directory entries and pixel data into bytes; these go straight to
 * LoadFromStream, whose fields and pixels are compared, or through a temporary file to
 * MainOpenImage, which gives a picture or a reason. Colour is expected as blue, green, red, and
 * 16-bit samples low byte first, whatever the file's byte order. Many cases add a second entry for
 * a tag already present and rely on the reader letting the later one win.
 */
#include "image/Tiff.h"

#include "common/StrRes.h"
#include "image/ImageLimits.h"
#include "image/ImageLoading.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mixalys {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Field type codes as TIFF numbers them. The tests pass them to the builder, which writes them
// into the entry and derives the size of each value from them.
constexpr std::uint16_t BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SSHORT = 8;

// What the reader must leave in Message when it finds a file damaged or cannot decode it. The OK
// button belongs to the comparison: the loader's own refusals are listed with Close instead.
const TMessage kCouldNotLoad{TMessageKind::Error, TMessageButton::OK, StrRes::CouldNotLoadTiff};

// Bytes one value of a field type takes in the file. The builder decides with it whether values
// fit inside the entry, so a wrong size here would shift the out-of-line blocks and the pixel
// data. Codes not listed, RATIONAL among them, count as 8 bytes.
std::uint32_t TypeSize(std::uint16_t type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        default: return 8;
    }
}

// Writes a one-directory TIFF: header, directory, out-of-line values, then
// the pixel data, so that cutting the file short cuts the pixels.
class TTiffBuilder {
public:
    // The byte order is fixed here for the whole file, because the header, the directory and the
    // values all go through Put. Pixel data is copied as given, so 16-bit samples must already be
    // in the same order.
    explicit TTiffBuilder(bool le) : m_le(le) {}

    // Values to which the position of the pixel data is added (strip offsets).
    TTiffBuilder& AddDataOffsets(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
        // The count is taken before the vector is moved from: a braced list is evaluated from left
        // to right, so the size must stay ahead of the move. The flag true marks the values as
        // relative to the pixel data, whose position is not known until Build has seen every
        // entry.
        m_entries.push_back({tag, type, static_cast<std::uint32_t>(values.size()), std::move(values), true, {}});
        return *this;
    }
    // Entries are written in the order they were added, neither sorted by tag nor merged. Adding a
    // tag again therefore leaves both entries in the file, the new one later.
    TTiffBuilder& Add(std::uint16_t tag, std::uint16_t type, std::vector<std::uint32_t> values) {
        m_entries.push_back({tag, type, static_cast<std::uint32_t>(values.size()), std::move(values), false, {}});
        return *this;
    }
    // An entry written as given: the count and the raw 32-bit value field.
    TTiffBuilder& AddRaw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        // The count is not checked against anything and no values are stored, so Build writes no
        // block for this entry. That lets a test claim four billion values or point a table past
        // the end of the file.
        m_entries.push_back({tag, type, count, {}, false, value});
        return *this;
    }
    // Replaces the pixel data as a whole; a second call does not append.
    TTiffBuilder& Data(Bytes data) {
        m_data = std::move(data);
        return *this;
    }

    // Works in two passes: the first gives each large value block its position, the second writes
    // the bytes. Both must walk the entries in the same order and pad alike, or the offsets in the
    // directory would miss their blocks. Being const, it leaves the builder usable for more
    // entries and another Build.
    Bytes Build() const {
        Bytes out;
        out.push_back(m_le ? 'I' : 'M');
        out.push_back(m_le ? 'I' : 'M');
        Put(out, 42, 2);
        // The directory follows the 8-byte header directly.
        Put(out, 8, 4);
        // First byte after the directory: header 8, entry count 2, 12 for each entry and 4 for the
        // link to a next directory. With the seven entries of SingleStrip this is 8 + 2 + 84 + 4 =
        // 98.
        std::uint32_t cursor = 8 + 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
        // Zero means that the values sit inside the entry. It cannot be mistaken for a real
        // position, since blocks start behind the header and the directory.
        std::vector<std::uint32_t> blockAt(m_entries.size(), 0);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const auto& e = m_entries[i];
            const std::uint32_t bytes = TypeSize(e.type) * static_cast<std::uint32_t>(e.values.size());
            // The value field of an entry holds 4 bytes. Two SHORT values still fit, while the
            // three of an RGB BitsPerSample take 6 and move to a block of their own.
            if (!e.raw && bytes > 4) {
                blockAt[i] = cursor;
                // An odd block is followed by one filler byte, so that the next one starts at an
                // even position. The writing pass below adds the same byte.
                cursor += bytes + (bytes & 1);
            }
        }
        // Where the pixel data will start. For an RGB image from SingleStrip the only block is
        // BitsPerSample, 6 bytes at 98, so the pixels begin at 104.
        const std::uint32_t dataAt = cursor;

        Put(out, m_entries.size(), 2);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const auto& e = m_entries[i];
            Put(out, e.tag, 2);
            Put(out, e.type, 2);
            Put(out, e.count, 4);
            if (e.raw) {
                Put(out, *e.raw, 4);
            } else if (blockAt[i] != 0) {
                Put(out, blockAt[i], 4);
            } else {
                // Small values stand at the start of the field in their own size, with zeros
                // behind them. A big-endian SHORT 2 becomes 00 02 00 00; written as one 4-byte
                // number it would be 00 00 00 02 and read back as 0.
                Bytes field;
                PutValues(field, e, dataAt);
                field.resize(4, 0);
                out.insert(out.end(), field.begin(), field.end());
            }
        }
        // A link of zero ends the chain: there is no second directory.
        Put(out, 0, 4);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (blockAt[i] == 0) continue;
            PutValues(out, m_entries[i], dataAt);
            // The size is even before each block, as the header and directory add up to an even
            // length, so testing the total here agrees with testing the block's length in the
            // first pass.
            if (out.size() & 1) out.push_back(0);
        }
        // Nothing may follow the pixels: the tests that drop the last byte of a file count on
        // hitting pixel data.
        out.insert(out.end(), m_data.begin(), m_data.end());
        return out;
    }

private:
    // One directory entry as collected, before any position is known. The count is kept apart from
    // the values so that it can differ from their number.
    struct TEntry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint32_t> values;
        // If set, each value gets the start of the pixel data added when it is written.
        bool dataRelative;
        // If set, written as the value field instead of the values. It is optional, not a plain
        // number, because 0 is a value the tests write too.
        std::optional<std::uint32_t> raw;
    };

    // Writes the low `size` bytes of a number in the file's byte order. For 42 in two bytes the
    // shifts are 0 and 8 in a little-endian file, giving 2A 00, and 8 and 0 in a big-endian one,
    // giving 00 2A.
    void Put(Bytes& out, std::uint64_t value, int size) const {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (m_le ? i : size - 1 - i);
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    void PutValues(Bytes& out, const TEntry& e, std::uint32_t dataAt) const {
        // The loop variable is a copy, so adding the data position does not change the stored
        // entry and a later Build starts from the same relative value.
        for (std::uint32_t v : e.values) {
            if (e.dataRelative) v += dataAt;
            const std::uint32_t size = TypeSize(e.type);
            // An 8-byte value is written as a fraction, v over 1, in two 4-byte halves.
            // StripOffsetsRational uses this to hand the reader a valid number in a type it must
            // refuse for offsets.
            if (size == 8) {
                Put(out, v, 4);
                Put(out, 1, 4);
            } else {
                Put(out, v, static_cast<int>(size));
            }
        }
    }

    bool m_le;
    std::vector<TEntry> m_entries;
    Bytes m_data;
};

// Pixel samples in the file's byte order.
Bytes Samples(bool le, int sampleBytes, const std::vector<std::uint16_t>& values) {
    // With one byte per sample just the low byte of each value is kept, so the byte order has no
    // effect there. With two, 0x0102 is stored as 02 01 or 01 02.
    Bytes out;
    for (std::uint16_t v : values) {
        if (sampleBytes == 1) {
            out.push_back(static_cast<std::uint8_t>(v));
        } else if (le) {
            out.insert(out.end(), {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)});
        } else {
            out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)});
        }
    }
    return out;
}

// The usual entries of a single-strip image whose data is `data`.
TTiffBuilder SingleStrip(bool le, std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                         std::vector<std::uint32_t> bits, Bytes data) {
    // Writes one bit depth per stored sample and takes SamplesPerPixel from their number.
    // RowsPerStrip is left out, so the reader has to manage without it.
    TTiffBuilder b(le);
    const auto samples = static_cast<std::uint32_t>(bits.size());
    // Taken now because the data is moved into the builder at the end of the chain below.
    const auto count = static_cast<std::uint32_t>(data.size());
    b.Add(256, SHORT, {width})
        .Add(257, SHORT, {height})
        .Add(258, SHORT, std::move(bits))
        .Add(262, SHORT, {photometric})
        .AddDataOffsets(273, LONG, {0})
        .Add(277, SHORT, {samples})
        .Add(279, LONG, {count})
        .Data(std::move(data));
    // Handed back unfinished, so that callers can append entries or override these before calling
    // Build.
    return b;
}

// Bytes 1, 8, 15, 22 and so on, modulo 256. As 7 is odd, a value returns only after 256 bytes, so
// swapped channels, a skipped byte or a shifted row show up in a comparison.
Bytes RgbData(int pixels) {
    Bytes data;
    for (int k = 0; k < 3 * pixels; ++k) data.push_back(static_cast<std::uint8_t>(k * 7 + 1));
    return data;
}

// Blue, green, red from red, green, blue.
Bytes SwapToBgr(const Bytes& rgb) {
    // Turns the test data into the order the reader puts out: the first pixel 1, 8, 15 becomes 15,
    // 8, 1. Bytes after the last whole pixel would stay 0.
    Bytes out(rgb.size());
    for (std::size_t p = 0; p + 2 < rgb.size(); p += 3) {
        out[p] = rgb[p + 2];
        out[p + 1] = rgb[p + 1];
        out[p + 2] = rgb[p];
    }
    return out;
}

// --- The same RGB image in different layouts decodes identically ----------

struct LayoutCase {
    // One way of storing the same kind of image: byte order, strip height, and the field types
    // used for the sides and for the two strip tables. The types decide whether a table fits into
    // its entry or needs a block.
    const char* name;
    bool le;
    std::uint32_t width, height, rowsPerStrip;
    // The type for width, height and rows per strip, then for the strip offsets, then for the
    // strip byte counts.
    std::uint16_t dimType, offsetsType, countsType;
    friend std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.name; }
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, DecodeToBlueGreenRed) {
    const auto& c = GetParam();
    const Bytes rgb = RgbData(static_cast<int>(c.width * c.height));
    // Bytes in a full strip of 8-bit RGB.
    const std::uint32_t stripBytes = c.width * 3 * c.rowsPerStrip;
    std::vector<std::uint32_t> offsets, counts;
    for (std::uint32_t at = 0; at < rgb.size(); at += stripBytes) {
        offsets.push_back(at);
        // The last strip may be shorter. Four rows of 9 bytes in strips of three rows give offsets
        // 0 and 27 with counts 27 and 9.
        counts.push_back(std::min<std::uint32_t>(stripBytes, static_cast<std::uint32_t>(rgb.size()) - at));
    }
    // Eight entries and one 6-byte block put the pixels at 8 + 2 + 96 + 4 + 6 = 116 when the strip
    // tables fit inline. In the case with BYTE tables the four offsets are then 116, 125, 134 and
    // 143, which still fit one byte each.
    TTiffBuilder b(c.le);
    b.Add(256, c.dimType, {c.width})
        .Add(257, c.dimType, {c.height})
        .Add(258, SHORT, {8, 8, 8})
        .Add(262, SHORT, {2})
        .AddDataOffsets(273, c.offsetsType, offsets)
        .Add(277, SHORT, {3})
        .Add(278, c.dimType, {c.rowsPerStrip})
        .Add(279, c.countsType, counts)
        .Data(rgb);

    TTiffImage image;
    ASSERT_TRUE(image.LoadFromStream(b.Build()));
    EXPECT_FALSE(image.Message);
    EXPECT_EQ(image.width, static_cast<std::int32_t>(c.width));
    EXPECT_EQ(image.height, static_cast<std::int32_t>(c.height));
    // The fields must come out the same whichever type and byte order stored them, not just the
    // pixels.
    EXPECT_EQ(image.RowsPerStrip, c.rowsPerStrip);
    EXPECT_EQ(image.SamplesPerPixel, 3);
    EXPECT_EQ(image.BitPerSample, (std::vector<std::int32_t>{8, 8, 8}));
    EXPECT_EQ(image.NStrips, static_cast<std::int32_t>(offsets.size()));
    EXPECT_TRUE(image.theStream == SwapToBgr(rgb));
}

// The strip height controls where the tables go. Two rows per strip make two strips, whose SHORT
// tables take 4 bytes and stay inline; one row makes four strips, whose 8 bytes need a block. A
// width of 70000 exceeds 65535, so a reader that cut LONG sides to 16 bits would fail there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(
        LayoutCase{"LittleEndianOneStrip", true, 3, 4, 4, SHORT, LONG, LONG},
        LayoutCase{"BigEndianOneStrip", false, 3, 4, 4, SHORT, LONG, LONG},
        LayoutCase{"LittleEndianShortTablesInline", true, 3, 4, 2, SHORT, SHORT, SHORT},
        LayoutCase{"BigEndianShortTablesInline", false, 3, 4, 2, SHORT, SHORT, SHORT},
        LayoutCase{"LittleEndianShortTables", true, 3, 4, 1, SHORT, SHORT, SHORT},
        LayoutCase{"BigEndianShortTables", false, 3, 4, 1, SHORT, SHORT, SHORT},
        LayoutCase{"LittleEndianLongTables", true, 3, 4, 1, SHORT, LONG, LONG},
        LayoutCase{"BigEndianLongTables", false, 3, 4, 1, SHORT, LONG, LONG},
        LayoutCase{"BigEndianByteTablesInline", false, 3, 4, 1, SHORT, BYTE, BYTE},
        LayoutCase{"LittleEndianMixedTables", true, 3, 4, 3, SHORT, LONG, SHORT},
        LayoutCase{"LittleEndianLongDimensions", true, 3, 4, 2, LONG, LONG, LONG},
        LayoutCase{"BigEndianLongDimensions", false, 3, 4, 2, LONG, LONG, LONG},
        LayoutCase{"LittleEndianWiderThan16Bits", true, 70000, 2, 1, LONG, LONG, LONG},
        LayoutCase{"BigEndianWiderThan16Bits", false, 70000, 2, 1, LONG, LONG, LONG}),
    [](const auto& info) { return info.param.name; });

// --- Each colour model and sample size, in both byte orders ----------------

struct FormatCase {
    // One colour model and sample size, given as sample values and not as bytes, so that the same
    // case can be written in either byte order.
    const char* name;
    std::uint32_t width;
    std::uint16_t photometric;
    std::vector<std::uint32_t> bits;
    std::optional<std::uint32_t> extraSamples;  // ExtraSamples entry with count 1
    std::vector<std::uint16_t> samples;         // as stored
    // The map lists all reds, then all greens, then all blues. For 8-bit indices the green of
    // colour 5 is therefore at 256 + 5 and its blue at 512 + 5.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> colourMap;  // index into the map, value
    // As the reader reports it after decoding: declared extra samples are taken off and a palette
    // index counts as three.
    std::int32_t samplesPerPixel;
    Bytes expected;
    friend std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name; }
};

class PixelFormats : public ::testing::TestWithParam<FormatCase> {};

// Writes the same sample values once per byte order and expects the same output bytes, so the
// reader has to swap 16-bit samples of a big-endian file.
TEST_P(PixelFormats, DecodeIdenticallyInBothByteOrders) {
    const auto& c = GetParam();
    // The first depth stands for all samples, so the cases here need equal depths.
    const int sampleBytes = static_cast<int>(c.bits[0] / 8);
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        auto b = SingleStrip(le, c.width, 1, c.photometric, c.bits, Samples(le, sampleBytes, c.samples));
        if (c.extraSamples) b.Add(338, SHORT, {*c.extraSamples});
        if (!c.colourMap.empty()) {
            // Three times two to the power of the depth: 768 entries for 8-bit indices, 196608 for
            // 16-bit ones. Entries the case does not name stay 0.
            std::vector<std::uint32_t> map(3u << c.bits[0], 0);
            for (auto [index, value] : c.colourMap) map[index] = value;
            b.Add(320, SHORT, map);
        }
        TTiffImage image;
        ASSERT_TRUE(image.LoadFromStream(b.Build()));
        EXPECT_FALSE(image.Message);
        EXPECT_EQ(image.SamplesPerPixel, c.samplesPerPixel);
        EXPECT_EQ(image.theStream, c.expected);
    }
}

// In Palette8, index 5 maps to red 0x1234, green 0x5678 and blue 0x9ABC, and the high bytes in
// output order are 9A 56 12. Palette16 keeps both bytes of each entry, low byte first, so the same
// colour gives BC 9A 78 56 34 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelFormats,
    ::testing::Values(
        FormatCase{"Grey8", 2, 1, {8}, {}, {10, 200}, {}, 1, {10, 200}},
        FormatCase{"Grey16", 2, 1, {16}, {}, {0x0102, 0xA0B0}, {}, 1, {0x02, 0x01, 0xB0, 0xA0}},
        FormatCase{"Rgb16", 1, 2, {16, 16, 16}, {}, {0x0102, 0x0304, 0x0506}, {}, 3,
                   {0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        // The alpha sample is read past and dropped.
        FormatCase{"RgbaWithExtraSamples", 2, 2, {8, 8, 8, 8}, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {}, 3,
                   {3, 2, 1, 7, 6, 5}},
        // Without ExtraSamples the fourth sample counts as colour: four
        // samples per pixel, which the loader refuses; the output is sized
        // for four but only three are written.
        FormatCase{"RgbaWithoutExtraSamples", 2, 2, {8, 8, 8, 8}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, 4,
                   {3, 2, 1, 7, 6, 5, 0, 0}},
        FormatCase{"Rgb16WithExtraSample", 1, 2, {16, 16, 16, 16}, 1, {0x0102, 0x0304, 0x0506, 0xFFFF}, {}, 3,
                   {0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        // 8-bit images take the high byte of each 16-bit map entry: v for
        // v * 257 (0x0101) and for v * 256 (0x0100) alike.
        FormatCase{"Palette8",
                   3,
                   3,
                   {8},
                   {},
                   {5, 0, 7},
                   {{5, 0x1234}, {256 + 5, 0x5678}, {512 + 5, 0x9ABC}, {0, 0x0101}, {7, 0xFF00}, {256 + 7, 0x8000}},
                   3,
                   {0x9A, 0x56, 0x12, 0x00, 0x00, 0x01, 0x00, 0x80, 0xFF}},
        FormatCase{"Palette16",
                   1,
                   3,
                   {16},
                   {},
                   {0x0102},
                   {{0x0102, 0x1234}, {0x10000 + 0x0102, 0x5678}, {0x20000 + 0x0102, 0x9ABC}},
                   3,
                   {0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}}),
    [](const auto& info) { return info.param.name; });

// --- Strip byte counts ------------------------------------------------------

// Three strips of two rows with junk between them, so a wrong share of the
// image per strip shows in the output.
TEST(TiffStrips, ZeroOrMissingByteCountsShareTheImageEvenly) {
    // Two pixels by six rows make 36 bytes, or 12 for each of the three strips.
    const Bytes rgb = RgbData(2 * 6);
    const Bytes junk(5, 0xEE);
    Bytes data;
    std::vector<std::uint32_t> offsets;
    for (int s = 0; s < 3; ++s) {
        // Each strip takes 12 bytes and 5 of junk, so the offsets are 0, 17 and 34. A strip read
        // for too long would bring 0xEE into the output.
        offsets.push_back(static_cast<std::uint32_t>(data.size()));
        data.insert(data.end(), rgb.begin() + 12 * s, rgb.begin() + 12 * (s + 1));
        data.insert(data.end(), junk.begin(), junk.end());
    }
    for (bool withCounts : {true, false}) {
        for (bool le : {true, false}) {
            SCOPED_TRACE(std::string(withCounts ? "zero counts " : "no counts ") + (le ? "II" : "MM"));
            TTiffBuilder b(le);
            // RowsPerStrip is left out as well, so the share of two rows can come only from the
            // image height and the number of strips.
            b.Add(256, SHORT, {2}).Add(257, SHORT, {6}).Add(258, SHORT, {8, 8, 8}).Add(262, SHORT, {2});
            b.AddDataOffsets(273, LONG, offsets).Add(277, SHORT, {3}).Data(data);
            // The entry is present but says nothing: one zero for each strip. The other round
            // omits it, and both must give the whole image.
            if (withCounts) b.Add(279, LONG, {0, 0, 0});
            TTiffImage image;
            ASSERT_TRUE(image.LoadFromStream(b.Build()));
            EXPECT_EQ(image.theStream, SwapToBgr(rgb));
        }
    }
}

// Rows are decoded whole, at least one per strip; a byte count that ends
// inside a row takes the whole row. Rows no strip covers stay 0.
TEST(TiffStrips, ByteCountsRoundUpToWholeRows) {
    const Bytes rgb = RgbData(2 * 3);  // 2 x 3, rows of 6 bytes
    const Bytes bgr = SwapToBgr(rgb);
    struct {
        std::uint32_t count;
        int rows;
    } const cases[] = {{13, 3}, {12, 2}, {1, 1}, {7, 2}};
    // With rows of 6 bytes a count of 13 reaches into the third row and gives 3 rows, 7 gives 2,
    // and 1 still gives 1. The file holds all 18 bytes in each case, so rounding up does not run
    // past the data.
    for (const auto& c : cases) {
        SCOPED_TRACE("byte count " + std::to_string(c.count));
        auto b = SingleStrip(true, 2, 3, 2, {8, 8, 8}, rgb);
        b.Add(279, LONG, {c.count});  // replaces the single strip's count
        TTiffImage image;
        ASSERT_TRUE(image.LoadFromStream(b.Build()));
        Bytes expected(bgr.begin(), bgr.begin() + 6 * c.rows);
        // Rows beyond the strip are expected as zeros, with the output still sized for the full
        // image.
        expected.resize(bgr.size(), 0);
        EXPECT_EQ(image.theStream, expected);
    }
}

// --- One plane per sample -------------------------------------------------

struct PlanarCase {
    // An image to be stored both ways, plane by plane and interleaved. The interleaved decode
    // serves as the expected result, so no pixel values are listed.
    const char* name;
    bool le;
    std::uint32_t width, height, rowsPerStrip;
    std::uint16_t photometric;
    std::vector<std::uint32_t> bits;  // one per stored sample
    bool extraSample;                 // the last sample is declared extra
    friend std::ostream& operator<<(std::ostream& os, const PlanarCase& c) { return os << c.name; }
};

class PlanarLayouts : public ::testing::TestWithParam<PlanarCase> {};

// The same samples stored one plane per sample, each plane in strips of
// `rowsPerStrip` rows with junk between them, decode exactly as when stored
// interleaved in one strip.
TEST_P(PlanarLayouts, DecodeAsTheInterleavedImage) {
    // The generator below gives each sample from its pixel and plane number alone. Both layouts
    // are filled from it, so they differ in nothing but the order of the samples.
    const auto& c = GetParam();
    const std::uint32_t planes = static_cast<std::uint32_t>(c.bits.size());
    const int sampleBytes = static_cast<int>(c.bits[0] / 8);
    const std::uint32_t pixels = c.width * c.height;
    // Sample k of pixel p; palette indices stay inside a 2-entry map.
    const auto sample = [&](std::uint32_t p, std::uint32_t k) -> std::uint16_t {
        // Gives 1 where p is 1, 5, 9 and so on, otherwise 0. In an image four pixels wide that is
        // the second column.
        if (c.photometric == 3) return static_cast<std::uint16_t>((p * 3 + 1) % 4 == 0);
        // The factors keep neighbouring pixels and planes apart: pixel 0 has 5, 72 and 139 in its
        // first three planes.
        const std::uint32_t v = (p * 11 + k * 67 + 5) & 0xFF;
        // Multiplying by 257 repeats the byte, and adding the plane number makes the two halves
        // differ. Pixel 0 of plane 1 becomes 72 * 257 + 1 = 0x4849, so swapped bytes show.
        return static_cast<std::uint16_t>(sampleBytes == 1 ? v : v * 257 + k);
    };
    std::vector<std::uint16_t> interleaved;
    // Here the pixel is the outer loop and the plane the inner one; the planar data below turns
    // this round.
    for (std::uint32_t p = 0; p < pixels; ++p)
        for (std::uint32_t k = 0; k < planes; ++k) interleaved.push_back(sample(p, k));

    Bytes data;
    std::vector<std::uint32_t> offsets, counts;
    // The strip tables list every strip of the first plane, then those of the second, and so on,
    // as TIFF orders them for separate planes. Five rows in strips of two give three strips for
    // each plane.
    for (std::uint32_t k = 0; k < planes; ++k)
        for (std::uint32_t y0 = 0; y0 < c.height; y0 += c.rowsPerStrip) {
            std::vector<std::uint16_t> strip;
            // The end is held to the image height, so the last strip of a plane can be shorter:
            // five rows split into 2, 2 and 1.
            for (std::uint32_t p = y0 * c.width; p < std::min(y0 + c.rowsPerStrip, c.height) * c.width; ++p)
                strip.push_back(sample(p, k));
            const Bytes bytes = Samples(c.le, sampleBytes, strip);
            offsets.push_back(static_cast<std::uint32_t>(data.size()));
            counts.push_back(static_cast<std::uint32_t>(bytes.size()));
            data.insert(data.end(), bytes.begin(), bytes.end());
            // The junk is not included in the byte counts. A reader that took the strips as one
            // continuous run, ignoring the offsets, would pick up 0xEE.
            data.insert(data.end(), {0xEE, 0xEE, 0xEE});
        }

    // Adds the entries that do not depend on the layout to either builder, so that both files
    // describe the same colours.
    const auto withTheRest = [&](TTiffBuilder& b) -> TTiffBuilder& {
        if (c.extraSample) b.Add(338, SHORT, {2});
        if (c.photometric == 3) {
            std::vector<std::uint32_t> map(3u << c.bits[0], 0);
            // Spreads the colours so that red, green and blue of one index differ. Index 1 reads
            // entries 1, 257 and 513, which are 2749, 51133 and 33981; their high bytes 10, 199
            // and 132 come out as 132, 199, 10.
            for (std::uint32_t i = 0; i < map.size(); ++i) map[i] = (i * 2749u) & 0xFFFF;
            b.Add(320, SHORT, map);
        }
        return b;
    };
    // Needs RowsPerStrip, unlike the interleaved file, because the planes are cut into several
    // strips. PlanarConfiguration 2 is what declares the separate planes.
    TTiffBuilder planar(c.le);
    planar.Add(256, SHORT, {c.width})
        .Add(257, SHORT, {c.height})
        .Add(258, SHORT, c.bits)
        .Add(262, SHORT, {c.photometric})
        .AddDataOffsets(273, LONG, offsets)
        .Add(277, SHORT, {planes})
        .Add(278, SHORT, {c.rowsPerStrip})
        .Add(279, LONG, counts)
        .Add(284, SHORT, {2})
        .Data(data);
    auto chunky = SingleStrip(c.le, c.width, c.height, c.photometric, c.bits, Samples(c.le, sampleBytes, interleaved));

    TTiffImage fromPlanes, fromInterleaved;
    ASSERT_TRUE(fromPlanes.LoadFromStream(withTheRest(planar).Build())) << fromPlanes.Reason;
    ASSERT_TRUE(fromInterleaved.LoadFromStream(withTheRest(chunky).Build()));
    // For the RGBA case this shows that the extra plane is taken off the count in both layouts.
    EXPECT_EQ(fromPlanes.SamplesPerPixel, fromInterleaved.SamplesPerPixel);
    EXPECT_EQ(fromPlanes.theStream, fromInterleaved.theStream);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanarLayouts,
    ::testing::Values(PlanarCase{"Rgb8LittleEndianOneStripEach", true, 3, 4, 4, 2, {8, 8, 8}, false},
                      PlanarCase{"Rgb8BigEndianThreeStripsEach", false, 3, 5, 2, 2, {8, 8, 8}, false},
                      PlanarCase{"Rgb16BigEndian", false, 2, 3, 1, 2, {16, 16, 16}, false},
                      PlanarCase{"Rgb16LittleEndian", true, 2, 3, 2, 2, {16, 16, 16}, false},
                      PlanarCase{"RgbaAlphaPlaneNotRead", true, 3, 4, 3, 2, {8, 8, 8, 8}, true},
                      PlanarCase{"Grey8", false, 4, 3, 2, 1, {8}, false},
                      PlanarCase{"Palette8", true, 4, 3, 1, 3, {8}, false}),
    [](const auto& info) { return info.param.name; });

// --- Outcomes of odd, damaged and hostile files -----------------------------

struct OutcomeCase {
    // A file and the way the reader must end: success, a refusal with the message, a silent
    // refusal, or a refusal for size.
    const char* name;
    // A function, so that the bytes are built when the test runs and not while the case list is
    // set up.
    std::function<Bytes()> file;
    bool ok;
    bool message;  // "Could not load Tiff file" shown
    // Goes with ok and message both false: the size is a refusal of its own, without the message.
    bool tooLarge = false;
    friend std::ostream& operator<<(std::ostream& os, const OutcomeCase& c) { return os << c.name; }
};

class Outcomes : public ::testing::TestWithParam<OutcomeCase> {};

// Checks the return value, Message, TooLarge and Reason together, because callers tell the kinds
// of refusal apart by them.
TEST_P(Outcomes, AreAsExpected) {
    const auto& c = GetParam();
    TTiffImage image;
    EXPECT_EQ(image.LoadFromStream(c.file()), c.ok);
    if (c.message)
        EXPECT_EQ(image.Message, kCouldNotLoad);
    else
        EXPECT_FALSE(image.Message);
    EXPECT_EQ(image.TooLarge, c.tooLarge);
    // Every refusal but the size says why; the size is reported by the caller.
    EXPECT_EQ(image.Reason.empty(), c.ok || c.tooLarge) << image.Reason;
}

// The valid image most cases start from: 12 bytes of pixels, one strip, seven entries.
Bytes Rgb2x2(bool le = true) { return SingleStrip(le, 2, 2, 2, {8, 8, 8}, RgbData(4)).Build(); }

// A 2 x 2 image whose entries are replaced or extended by `change`.
Bytes Rgb2x2With(const std::function<void(TTiffBuilder&)>& change) {
    auto b = SingleStrip(true, 2, 2, 2, {8, 8, 8}, RgbData(4));
    // Runs after the usual entries are in place, so a tag it adds again comes later in the
    // directory and takes effect. Extra entries may push the pixels back, but the offsets follow,
    // as Build works them out last.
    change(b);
    return b.Build();
}

// The same 2 x 2 image stored one plane per colour, each in one strip.
Bytes PlanarRgb2x2With(const std::function<void(TTiffBuilder&)>& change) {
    TTiffBuilder b(true);
    b.Add(256, SHORT, {2}).Add(257, SHORT, {2}).Add(258, SHORT, {8, 8, 8}).Add(262, SHORT, {2});
    // Four pixels of one byte make each plane 4 bytes long, hence offsets 0, 4 and 8. RowsPerStrip
    // is absent, so the one strip of a plane covers both rows.
    b.AddDataOffsets(273, LONG, {0, 4, 8}).Add(277, SHORT, {3}).Add(279, LONG, {4, 4, 4}).Add(284, SHORT, {2});
    b.Data(RgbData(4));
    change(b);
    return b.Build();
}

Bytes Grey2x2(std::vector<std::uint32_t> bits, std::uint16_t photometric = 1) {
    // The 64 bytes are more than the cases need, at most 16 for 32-bit samples. A refusal is thus
    // due to the format and not to missing data.
    return SingleStrip(true, 2, 2, photometric, std::move(bits), Bytes(64, 9)).Build();
}

// A little-endian header of 8 bytes and nothing else. The argument is where the directory is
// claimed to be, written low byte first.
Bytes HeaderOnly(std::uint32_t dirOffset) {
    Bytes file{'I', 'I', 42, 0};
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(dirOffset >> (8 * i)));
    return file;
}

// HugeByteCount succeeds because the image takes just its two rows of 6 bytes from the strip,
// whatever the count claims. PlanarStripsNotOnePerPlane offers two strips for three planes,
// although together they hold all 12 bytes, so the number of strips alone is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, Outcomes,
    ::testing::Values(
        // Formats this reader does not handle: refused silently.
        OutcomeCase{"NotTiff", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}; }, false, false},
        OutcomeCase{"EmptyFile", [] { return Bytes{}; }, false, false},
        OutcomeCase{"Lzw", [] { return Rgb2x2With([](auto& b) { b.Add(259, SHORT, {5}); }); }, false, false},
        OutcomeCase{"PackBits", [] { return Rgb2x2With([](auto& b) { b.Add(259, SHORT, {32773}); }); }, false,
                    false},
        OutcomeCase{"Cmyk", [] { return Rgb2x2With([](auto& b) { b.Add(262, SHORT, {5}); }); }, false, false},
        OutcomeCase{"PaletteWithoutColourMap", [] { return Grey2x2({8}, 3); }, false, false},

        // Nothing to decode: an empty image.
        OutcomeCase{"DirectoryBeyondTheEnd", [] { return HeaderOnly(1000); }, true, false},
        OutcomeCase{"Directory65535EntriesAtTheEnd",
                    [] {
                        // The directory starts right behind the header and claims 65535 entries,
                        // of which none follows. The file ends after the count, and this reads as
                        // an empty directory.
                        Bytes file = HeaderOnly(8);
                        file.insert(file.end(), {0xFF, 0xFF});
                        return file;
                    },
                    true, false},

        // Damaged or undecodable data: refused with the message.
        OutcomeCase{"PixelDataCutShort",
                    [] {
                        Bytes file = Rgb2x2();
                        // The pixels are the last part of the file, so this takes one byte from
                        // the final row: 116 bytes become 115.
                        file.resize(file.size() - 1);
                        return file;
                    },
                    false, true},
        OutcomeCase{"StripBeyondTheEnd",
                    [] { return Rgb2x2With([](auto& b) { b.Add(273, LONG, {0xFFFFFFF0u}); }); }, false, true},
        OutcomeCase{"FourBitSamples", [] { return Grey2x2({4}); }, false, true},
        OutcomeCase{"SamplesOfDifferentSizes",
                    [] { return SingleStrip(true, 2, 2, 2, {16, 8, 8}, Bytes(64, 1)).Build(); }, false, true},
        OutcomeCase{"ThirtyTwoBitSamples", [] { return Grey2x2({32}); }, false, true},
        OutcomeCase{"PixelsOverEightBytes",
                    [] {
                        // Five 16-bit samples make 10 bytes for each pixel. The 40 bytes cover all
                        // four pixels and two samples are declared extra, so the pixel size is
                        // what remains to be refused.
                        return SingleStrip(true, 2, 2, 2, {16, 16, 16, 16, 16}, Bytes(40, 1))
                            .Add(338, SHORT, {0, 0})
                            .Build();
                    },
                    false, true},
        OutcomeCase{"WhiteIsZero", [] { return Grey2x2({8}, 0); }, false, true},
        OutcomeCase{"RgbWithOneSample", [] { return Grey2x2({8}, 2); }, false, true},
        OutcomeCase{"MoreExtraSamplesThanSamples",
                    [] { return Rgb2x2With([](auto& b) { b.AddRaw(338, SHORT, 4, 0); }); }, false, true},
        OutcomeCase{"BitsPerSampleCountZero",
                    [] { return Rgb2x2With([](auto& b) { b.AddRaw(258, SHORT, 0, 0); }); }, false, true},
        OutcomeCase{"BitsPerSampleCountHuge",
                    [] { return Rgb2x2With([](auto& b) { b.AddRaw(258, SHORT, 0xFFFFFFFFu, 8); }); }, false, true},
        OutcomeCase{"StripOffsetsAscii",
                    [] { return Rgb2x2With([](auto& b) { b.AddDataOffsets(273, ASCII, {0}); }); }, false, true},
        OutcomeCase{"StripOffsetsRational",
                    [] { return Rgb2x2With([](auto& b) { b.AddDataOffsets(273, RATIONAL, {0}); }); }, false, true},
        OutcomeCase{"StripByteCountsSigned",
                    [] { return Rgb2x2With([](auto& b) { b.Add(279, SSHORT, {12}); }); }, false, true},
        OutcomeCase{"WidthZeroWithByteCount",
                    [] { return Rgb2x2With([](auto& b) { b.Add(256, SHORT, {0}); }); }, false, true},
        OutcomeCase{"NoStrips",
                    [] {
                        // Both strip tables are left out, while sides, depth and colour model are
                        // valid.
                        TTiffBuilder b(true);
                        b.Add(256, SHORT, {2}).Add(257, SHORT, {2}).Add(258, SHORT, {8, 8, 8});
                        b.Add(262, SHORT, {2}).Add(277, SHORT, {3});
                        return b.Build();
                    },
                    false, true},
        OutcomeCase{"PlanarStripsNotOnePerPlane",
                    [] { return PlanarRgb2x2With([](auto& b) { b.AddDataOffsets(273, LONG, {0, 6}).Add(279, LONG, {6, 6}); }); },
                    false, true},
        OutcomeCase{"PlanarPlaneCutShort",
                    [] {
                        Bytes file = PlanarRgb2x2With([](auto&) {});
                        // Shortens the third plane; the first two are complete. A reader that
                        // stopped checking after the first plane would miss it.
                        file.resize(file.size() - 1);
                        return file;
                    },
                    false, true},
        OutcomeCase{"PlanarConfigurationUnknown",
                    [] { return Rgb2x2With([](auto& b) { b.Add(284, SHORT, {3}); }); }, false, true},
        OutcomeCase{"PaletteOf17Bits",
                    [] {
                        // The depth is the point here: 17 bits is no whole number of bytes.
                        return SingleStrip(true, 2, 2, 3, {17}, Bytes(8, 0)).Add(320, SHORT, {0, 0, 0}).Build();
                    },
                    false, true},

        // Hostile values: bounded work and memory.
        OutcomeCase{"FourBillionStripsTablesBeyondTheEnd",
                    [] {
                        // Both tables claim 0xFFFFFFFF entries at a position far past the end. The
                        // result is still a success, because decoding stops once the two rows are
                        // filled.
                        return Rgb2x2With([](auto& b) {
                            b.AddRaw(273, LONG, 0xFFFFFFFFu, 0xFFFFFF00u).AddRaw(279, LONG, 0xFFFFFFFFu, 0xFFFFFF00u);
                        });
                    },
                    true, false},
        OutcomeCase{"FourBillionStripsNoPixels",
                    [] {
                        return Rgb2x2With([](auto& b) {
                            // With a width of 0 the image has no bytes, however many rows it
                            // claims. Neither the two billion rows nor the four billion strips may
                            // set the amount of work.
                            b.Add(256, LONG, {0}).Add(257, LONG, {0x7FFFFFFFu});
                            b.AddRaw(273, LONG, 0xFFFFFFFFu, 0xFFFFFF00u).AddRaw(279, LONG, 0xFFFFFFFFu, 0xFFFFFF00u);
                        });
                    },
                    true, false},
        OutcomeCase{"HugeByteCount",
                    [] { return Rgb2x2With([](auto& b) { b.Add(279, LONG, {0xFFFFFFFFu}); }); }, true, false},
        OutcomeCase{"ColourMapBeyondTheEnd",
                    [] {
                        // 768 is the right number of entries for 8-bit indices; only their
                        // position is past the end. The missing colours do not make the file fail.
                        return SingleStrip(true, 2, 2, 3, {8}, Bytes(4, 7)).AddRaw(320, SHORT, 768, 0xFFFFFF00u).Build();
                    },
                    true, false},
        OutcomeCase{"SidesMultiplyPast32Bits",
                    [] {
                        // 65536 * 65536 is 2 to the power of 32, which is 0 in 32 bits. Multiplied
                        // that narrowly the image would pass for an empty one instead of being too
                        // large.
                        return Rgb2x2With([](auto& b) { b.Add(256, LONG, {65536}).Add(257, LONG, {65536}); });
                    },
                    false, false, true},
        OutcomeCase{"WidthPastSigned32Bits",
                    [] { return Rgb2x2With([](auto& b) { b.Add(256, LONG, {0x80000000u}); }); }, false, false, true},
        OutcomeCase{"OnePixelOverTheLimit",
                    [] {
                        // A single column makes the height equal to the number of pixels, so the
                        // file is exactly one pixel past MaxDecodedPixels.
                        return Rgb2x2With([](auto& b) { b.Add(256, LONG, {1}).Add(257, LONG, {static_cast<std::uint32_t>(MaxDecodedPixels + 1)}); });
                    },
                    false, false, true}),
    [](const auto& info) { return info.param.name; });

// With no entry read, the fields hold the defaults TIFF gives for absent tags, one sample of one
// bit, and both sides are 0. Such a depth is refused when there are pixels to decode, but not
// here.
TEST(TiffOutcomes, EmptyDirectoryGivesAnEmptyGreyImage) {
    TTiffImage image;
    ASSERT_TRUE(image.LoadFromStream(HeaderOnly(1000)));
    EXPECT_TRUE(image.LE);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.SamplesPerPixel, 1);
    EXPECT_EQ(image.BitPerSample, std::vector<std::int32_t>{1});
    EXPECT_TRUE(image.theStream.empty());
}

TEST(TiffOutcomes, TooLargeKeepsTheSidesForTheReport) {
    TTiffImage image;
    // 70000 * 50000 is 3.5 billion pixels, more than a signed 32-bit number can hold.
    EXPECT_FALSE(image.LoadFromStream(Rgb2x2With([](auto& b) { b.Add(256, LONG, {70000}).Add(257, LONG, {50000}); })));
    EXPECT_TRUE(image.TooLarge);
    // The sides must survive the refusal because the caller reports them, while the pixel buffer
    // is still empty.
    EXPECT_EQ(image.width, 70000);
    EXPECT_EQ(image.height, 50000);
    EXPECT_TRUE(image.theStream.empty());
}

TEST(TiffOutcomes, HostileStripTablesStopAtTheImageSize) {
    // Four billion strips whose tables lie beyond the end: each reads as
    // offset 0, so the two rows come from the header; no more is read.
    TTiffImage image;
    ASSERT_TRUE(image.LoadFromStream(Rgb2x2With([](auto& b) {
        // One pixel per row keeps the expected output at two rows of 3 bytes; the height of 2
        // comes from the base image.
        b.Add(256, SHORT, {1});
        b.AddRaw(273, LONG, 0xFFFFFFFFu, 0xFFFFFF00u).AddRaw(279, LONG, 0xFFFFFFFFu, 0xFFFFFF00u);
    })));
    EXPECT_EQ(image.NStrips, -1);  // the count 0xFFFFFFFF as a signed field
    EXPECT_EQ(image.theStream, (Bytes{'*', 'I', 'I', '*', 'I', 'I'}));
}

// The fields carry over from one call to the next; TooLarge does not.
TEST(TiffOutcomes, SecondCallStartsFromTheFirstCallsFields) {
    TTiffImage image;
    EXPECT_FALSE(image.LoadFromStream(Rgb2x2With([](auto& b) { b.Add(256, LONG, {100000}).Add(257, LONG, {100000}); })));
    EXPECT_TRUE(image.TooLarge);
    // The file brings its own width and height, so the huge sides of the first call are
    // overwritten and only the flag has to be reset.
    ASSERT_TRUE(image.LoadFromStream(Rgb2x2()));
    EXPECT_FALSE(image.TooLarge);
    EXPECT_EQ(image.width, 2);

    // Compression 5 is refused without a message, and the value stays in the object.
    EXPECT_FALSE(image.LoadFromStream(Rgb2x2With([](auto& b) { b.Add(259, SHORT, {5}); })));
    // No Compression entry now, so the 5 of the previous file still applies.
    EXPECT_FALSE(image.LoadFromStream(Rgb2x2()));
    EXPECT_FALSE(image.Message);
}

// --- The loader's TIFF path --------------------------------------------------

struct LoaderCase {
    // A file with either the picture or the failure text the loader must give for it.
    const char* name;
    std::function<Bytes()> file;
    // If set, the expected text has the headline with the reason in brackets; if not, the reason
    // follows the path directly.
    std::optional<TMessageButton> message;  // the reader's or the loader's "Could not load Tiff file"
    std::string reason;                     // empty: a picture
    // The default fits the files made from Rgb2x2. Cases with other pixels set it, and refused
    // files leave it unused.
    Bytes pixels = SwapToBgr(RgbData(4));   // the picture's, blue-green-red
    friend std::ostream& operator<<(std::ostream& os, const LoaderCase& c) { return os << c.name; }
};

class TiffLoader : public ::testing::TestWithParam<LoaderCase> {};

// A picture only from three colour samples per pixel; every other file
// says why in plain words, after "Could not load Tiff file" where the reader
// found the file damaged or the loader cannot use what it decoded.
TEST_P(TiffLoader, GivesAPictureOrSaysWhyNot) {
    const auto& c = GetParam();
    test::TTempDir dir;
    const auto path = dir / "photo.tif";
    const Bytes bytes = c.file();
    // The loader takes a path, so the bytes go through a real file in a directory of this test's
    // own.
    test::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    const TDecodedImage decoded = MainOpenImage(path);
    EXPECT_EQ(decoded.Failure.Reason, c.reason);
    if (c.reason.empty()) {
        EXPECT_EQ(decoded.Failure.Message, "");
    } else if (c.message) {
        EXPECT_EQ(decoded.Failure.Message, "\"" + path.string() + "\": Could not load Tiff file (" + c.reason + ")");
    } else {
        EXPECT_EQ(decoded.Failure.Message, "\"" + path.string() + "\": " + c.reason);
    }
    // A picture and a reason exclude each other: each file must give one of the two.
    ASSERT_EQ(decoded.Picture.has_value(), c.reason.empty());
    if (decoded.Picture) {
        // Compares as many bytes as the case lists, straight through both rows. This holds because
        // the 6-byte rows follow each other without padding.
        EXPECT_TRUE(std::equal(c.pixels.begin(), c.pixels.end(), decoded.Picture->Data()));
    }
}

// Rgb16 stores the byte 3 throughout, so each sample is 0x0303 = 771 in either byte order, and 771
// / 257 = 3. RgbaWithoutExtraSamples gets 18 bytes for the 16 it needs, so it is refused for its
// fourth colour sample and not for missing data.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffLoader,
    ::testing::Values(
        LoaderCase{"Rgb8", [] { return Rgb2x2(); }, {}, ""},
        LoaderCase{"Grey8", [] { return Grey2x2({8}); }, TMessageButton::Close, StrRes::TiffReasonGrey},
        // Grey decodes to one sample per pixel, so three undeclared samples
        // must not pass for colour.
        LoaderCase{"GreyWithThreeSamples", [] { return Grey2x2({8, 8, 8}); }, TMessageButton::Close,
                   StrRes::TiffReasonGrey},
        // 16-bit samples v as round(v / 257): 0x0303 is 3.
        LoaderCase{"Rgb16", [] { return SingleStrip(true, 2, 2, 2, {16, 16, 16}, Bytes(24, 3)).Build(); }, {}, "",
                   Bytes(12, 3)},
        // Its colour map lies past the end: black.
        LoaderCase{"Palette16",
                   [] { return SingleStrip(true, 2, 2, 3, {16}, Bytes(8, 0)).AddRaw(320, SHORT, 3 << 16, 8).Build(); },
                   {}, "", Bytes(12, 0)},
        LoaderCase{"RgbaWithoutExtraSamples", [] { return SingleStrip(true, 2, 2, 2, {8, 8, 8, 8}, RgbData(6)).Build(); },
                   TMessageButton::Close, StrRes::TiffReasonNoColourImage},
        // The reader's own refusals: silent, or with its OK-button message.
        LoaderCase{"NotTiff", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}; }, {}, StrRes::TiffReasonNotTiff},
        LoaderCase{"EmptyFile", [] { return Bytes{}; }, {}, StrRes::ImageFileEmpty},
        // Compressed files go to libtiff, which knows no compression 99.
        LoaderCase{"UnknownCompression", [] { return Rgb2x2With([](auto& b) { b.Add(259, SHORT, {99}); }); }, {},
                   "TIFF compression 99 is not supported"},
        LoaderCase{"Cmyk", [] { return Rgb2x2With([](auto& b) { b.Add(262, SHORT, {5}); }); }, {},
                   "the colour model (5) is not supported; only RGB, palette and grey-scale files can be read"},
        LoaderCase{"PixelDataCutShort",
                   [] {
                       Bytes file = Rgb2x2();
                       // The same damage as in the reader's test, here followed up to the text the
                       // user sees.
                       file.resize(file.size() - 1);
                       return file;
                   },
                   TMessageButton::OK, StrRes::TiffReasonDataCutShort},
        LoaderCase{"FourBitSamples", [] { return Grey2x2({4}); }, TMessageButton::OK, "4-bit samples are not supported"},
        LoaderCase{"NoStrips",
                   [] {
                       TTiffBuilder b(true);
                       b.Add(256, SHORT, {2}).Add(257, SHORT, {2}).Add(258, SHORT, {8, 8, 8});
                       b.Add(262, SHORT, {2}).Add(277, SHORT, {3});
                       return b.Build();
                   },
                   TMessageButton::OK, StrRes::TiffReasonNoStrips}),
    [](const auto& info) { return info.param.name; });

// As every other format: a file of no pixels is refused, naming the file.
TEST(TiffLoader, NoPixelsIsAnErrorNamingTheFile) {
    // The text is the size as the message must print it, width first. The image 0 pixels wide also
    // gets a byte count of 0, because a width of 0 with bytes in its strip is refused earlier as
    // damaged.
    struct {
        const char* size;
        Bytes file;
    } const cases[] = {
        {"0 x 0", HeaderOnly(1000)},
        {"0 x 2", Rgb2x2With([](auto& b) { b.Add(256, SHORT, {0}).Add(279, LONG, {0}); })},
        {"2 x 0", Rgb2x2With([](auto& b) { b.Add(257, SHORT, {0}); })},
    };
    for (const auto& c : cases) {
        test::TTempDir dir;
        const auto path = dir / "empty.tif";
        test::WriteFileBytes(path, std::string(c.file.begin(), c.file.end()));
        const TDecodedImage decoded = MainOpenImage(path);
        EXPECT_FALSE(decoded.Picture) << c.size;
        // The reader itself accepts these files as empty images, so the refusal has to come from
        // the loader.
        EXPECT_EQ(decoded.Failure.Message, "\"" + path.string() + "\": The image has no pixels: " + c.size);
    }
}

// --- Public sample files ----------------------------------------------------

std::filesystem::path TiffData() { return test::SharedTestData() / "tiff"; }

// Going through unsigned bytes matters for the comparisons: a char of 0x80 or above could
// otherwise be negative.
Bytes ReadBytes(const std::filesystem::path& path) {
    const std::string text = test::ReadFileBytes(path);
    return Bytes(text.begin(), text.end());
}

// The raster of a binary PGM or PPM file.
Bytes PnmRaster(const std::filesystem::path& path) {
    const Bytes file = ReadBytes(path);
    // Skips the two characters of the format mark, P5 or P6.
    std::size_t pos = 2;
    // The three numbers are width, height and largest value. They are passed over and not
    // returned, so a caller must know the layout of the raster.
    for (int field = 0; field < 3; ++field) {
        // White space and comments may stand before each number; a comment runs to the end of its
        // line.
        while (pos < file.size() && (std::isspace(file[pos]) || file[pos] == '#')) {
            if (file[pos] == '#')
                while (pos < file.size() && file[pos] != '\n') ++pos;
            else
                ++pos;
        }
        while (pos < file.size() && std::isdigit(file[pos])) ++pos;
    }
    // Exactly one white-space byte separates the last number from the raster. Skipping more would
    // lose pixels whose value happens to be 10 or 32. For a header of "P6", "157 151" and "255" on
    // three lines the loop stops at 14 and the raster starts at 15.
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos + 1), file.end());
}

// A sample file with the facts known about it. The pixel check is separate, as each file has its
// own source for the expected values.
struct SampleFileCase {
    const char* name;
    const char* path;
    // Samples per pixel are counted after decoding, so palette files have 3, while the bits are
    // those stored in the file.
    std::int32_t width, height, samplesPerPixel, bits;
    // Bytes per pixel in the output: 3 for 8-bit colour, 6 for 16-bit colour, 1 or 2 for grey.
    std::size_t bytesPerPixel;
    // May be empty, in which case the fields and the output size are all that is checked.
    std::function<void(const TTiffImage&)> check;
    friend std::ostream& operator<<(std::ostream& os, const SampleFileCase& c) { return os << c.name; }
};

// Checks one output byte per call; reports the first difference only.
void ExpectBytes(const Bytes& got, std::size_t size, const std::function<std::uint8_t(std::size_t)>& expected) {
    // The sizes must agree before the loop, which reads `got` up to `size`.
    ASSERT_EQ(got.size(), size);
    for (std::size_t i = 0; i < size; ++i)
        if (got[i] != expected(i)) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << int(got[i]) << " instead of "
                          << int(expected(i));
            // Stops here because one wrong offset would otherwise report nearly every byte after
            // it.
            return;
        }
}

class SampleFilesDecode : public ::testing::TestWithParam<SampleFileCase> {};

TEST_P(SampleFilesDecode, ToTheKnownPixels) {
    const auto& c = GetParam();
    const auto path = TiffData() / c.path;
    MIXALYS_REQUIRE_TESTDATA(path);
    TTiffImage image;
    ASSERT_TRUE(image.LoadFromStream(ReadBytes(path)));
    EXPECT_FALSE(image.Message);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.SamplesPerPixel, c.samplesPerPixel);
    EXPECT_EQ(image.BitPerSample[0], c.bits);
    // Casting the width first makes the whole product a std::size_t, the type of the size it is
    // compared with.
    EXPECT_EQ(image.theStream.size(), static_cast<std::size_t>(c.width) * c.height * c.bytesPerPixel);
    if (c.check) c.check(image);
}

// Compares the decoded pixels with a reference decode (8-bit RGB PPM).
std::function<void(const TTiffImage&)> MatchesPpm(const char* reference) {
    // The returned function keeps only the pointer to the name, so the name has to outlive the
    // case list; the string literals passed here do.
    return [reference](const TTiffImage& image) {
        const auto path = TiffData() / reference;
        MIXALYS_REQUIRE_TESTDATA(path);
        EXPECT_TRUE(image.theStream == SwapToBgr(PnmRaster(path)));
    };
}

std::uint8_t Band(std::size_t i) {
    // 90 x 90: rows 0-29 red, 30-59 green, 60-89 blue; output blue, green, red.
    const std::size_t row = i / (90 * 3), channel = i % 3;
    // The top band matches channel 2, red, the middle one channel 1 and the bottom one channel 0.
    // For byte 2 the row is 0 and 0 == 2 - 2, so it is 255.
    return (row / 30 == 2 - channel) ? 255 : 0;
}

// The planar file is held against the same reference as the interleaved one, so both layouts must
// lead to the same picture. The sequence files need no reference decode: their stored bytes or
// samples simply count up, and the expected value follows from the position.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleFilesDecode,
    ::testing::Values(
        SampleFileCase{"Rgb8BigEndianNineStrips", "libtiff/rgb-3c-8b.tiff", 157, 151, 3, 8, 3,
                       MatchesPpm("libtiff/rgb-3c-8b.ppm")},
        SampleFileCase{"Grey8BigEndian", "libtiff/minisblack-1c-8b.tiff", 157, 151, 1, 8, 1,
                       [](const TTiffImage& image) {
                           const auto path = TiffData() / "libtiff/minisblack-1c-8b.pgm";
                           MIXALYS_REQUIRE_TESTDATA(path);
                           // Grey has one byte per pixel in both files, so no channel swap is
                           // needed.
                           EXPECT_TRUE(image.theStream == PnmRaster(path));
                       }},
        SampleFileCase{"Rgb16BigEndian", "libtiff/rgb-3c-16b.tiff", 157, 151, 3, 16, 6,
                       [](const TTiffImage& image) {
                           const auto path = TiffData() / "libtiff/rgb-3c-16b.ppm";
                           MIXALYS_REQUIRE_TESTDATA(path);
                           // PPM: red, green, blue, each big-endian; ours:
                           // blue, green, red, each little-endian.
                           const Bytes ppm = PnmRaster(path);
                           ExpectBytes(image.theStream, ppm.size(), [&](std::size_t i) {
                               // Splits the output position into the start of its 6-byte pixel,
                               // the channel within it and whether this is the low byte, which
                               // comes first in the output.
                               const std::size_t pixel = i - i % 6, channel = (i % 6) / 2, low = i % 2 == 0;
                               // Output byte 0 is the low byte of blue and is found at ppm[0 + 4 +
                               // 1]; output byte 5 is the high byte of red, at ppm[0].
                               return ppm[pixel + 2 * (2 - channel) + (low ? 1 : 0)];
                           });
                       }},
        SampleFileCase{"ShortStripTablesBands", "literate-binary/rgb-tiff.tif", 90, 90, 3, 8, 3,
                       [](const TTiffImage& image) { ExpectBytes(image.theStream, 90 * 90 * 3, Band); }},
        SampleFileCase{"RgbaAssociatedAlpha", "libtiff/32bpp-None.tiff", 162, 20, 3, 8, 3,
                       [](const TTiffImage& image) {
                           // One strip at byte 8, four bytes per pixel.
                           const Bytes file = ReadBytes(TiffData() / "libtiff/32bpp-None.tiff");
                           ExpectBytes(image.theStream, 162 * 20 * 3, [&](std::size_t i) {
                               // Steps 4 bytes in the file for every 3 in the output, which passes
                               // over alpha. Bytes 0, 1 and 2 come from file positions 10, 9 and
                               // 8, and byte 3 from 14.
                               return file[8 + 4 * (i / 3) + 2 - i % 3];
                           });
                       }},
        SampleFileCase{"RgbaUnassociatedAlpha", "image-tiff/seq-4c-8b-rgba-unassoc-50969cda.tiff", 16, 16, 3, 8, 3,
                       [](const TTiffImage& image) {
                           // Stored byte k is k mod 256.
                           ExpectBytes(image.theStream, 16 * 16 * 3, [](std::size_t i) {
                               // Output byte 0 is stored byte 2 and output byte 3 is stored byte
                               // 6; stored byte 3, the alpha, never turns up. The cast brings the
                               // wrap at 256, as the file stores 1024 bytes.
                               return static_cast<std::uint8_t>(4 * (i / 3) + 2 - i % 3);
                           });
                       }},
        SampleFileCase{"Rgb8BigEndianSequence", "image-tiff/seq-3c-8b-bigendian-8743c999.tiff", 16, 16, 3, 8, 3,
                       [](const TTiffImage& image) {
                           ExpectBytes(image.theStream, 16 * 16 * 3, [](std::size_t i) {
                               // The same without alpha: output byte 0 is stored byte 2, and
                               // output byte 3 is stored byte 5.
                               return static_cast<std::uint8_t>(3 * (i / 3) + 2 - i % 3);
                           });
                       }},
        SampleFileCase{"Grey16FourStrips", "image-tiff/seq-1c-16b-multistrip-68f373a0.tiff", 16, 16, 1, 16, 2,
                       [](const TTiffImage& image) {
                           // Sample k is k, little-endian.
                           ExpectBytes(image.theStream, 16 * 16 * 2,
                                       [](std::size_t i) { return static_cast<std::uint8_t>(i % 2 ? 0 : i / 2); });
                       }},
        SampleFileCase{"Grey16ShortByteCount", "pillow/16bit.cropped.tif", 64, 64, 1, 16, 2,
                       [](const TTiffImage& image) {
                           // Both start outside the 16-bit range, so the first sample replaces
                           // them. An empty output would leave them as they are and fail the
                           // checks below.
                           int low = 65536, high = -1;
                           for (std::size_t i = 0; i + 1 < image.theStream.size(); i += 2) {
                               // Joins the two bytes low first, the order of the output for 16-bit
                               // samples.
                               const int v = image.theStream[i] | (image.theStream[i + 1] << 8);
                               low = std::min(low, v);
                               high = std::max(high, v);
                           }
                           // The smallest and largest sample together guard the whole output: rows
                           // left at zero would pull the minimum to 0, and swapped bytes would
                           // change both figures.
                           EXPECT_EQ(low, 291);
                           EXPECT_EQ(high, 694);
                       }},
        // Its colour map is not of the form v * 257: only the high byte of
        // each entry gives the colours of the reference decode.
        SampleFileCase{"Palette8BigEndian", "libtiff/palette-1c-8b.tiff", 157, 151, 3, 8, 3,
                       MatchesPpm("libtiff/palette-1c-8b.ppm")},
        SampleFileCase{"Rgb8BigEndianOnePlanePerColour", "libtiff/rgb-3c-8b-planar.tiff", 157, 151, 3, 8, 3,
                       MatchesPpm("libtiff/rgb-3c-8b.ppm")},
        SampleFileCase{"Rgb8SevenStrips", "pillow/hopper.tif", 128, 128, 3, 8, 3, {}}),
    [](const auto& info) { return info.param.name; });

// A sample file the reader itself turns down. The flag tells whether it does so with the message
// or silently, leaving the format to others.
struct RefusedFileCase {
    const char* name;
    const char* path;
    bool message;
    friend std::ostream& operator<<(std::ostream& os, const RefusedFileCase& c) { return os << c.name; }
};

class SampleFilesRefused : public ::testing::TestWithParam<RefusedFileCase> {};

TEST_P(SampleFilesRefused, WithoutPixels) {
    const auto& c = GetParam();
    const auto path = TiffData() / c.path;
    MIXALYS_REQUIRE_TESTDATA(path);
    TTiffImage image;
    // Calls the reader directly and not the loader, since the loader passes compressed files on to
    // libtiff.
    EXPECT_FALSE(image.LoadFromStream(ReadBytes(path)));
    EXPECT_EQ(image.Message.has_value(), c.message);
}

// The compressed files are refused silently, as in the cases built in memory. The tiled one gets
// the message.
INSTANTIATE_TEST_SUITE_P(Cases, SampleFilesRefused,
                         ::testing::Values(RefusedFileCase{"Tiled", "image-tiff/seq-3c-8b-tiled-8743c999.tiff", true},
                                           RefusedFileCase{"PackBits", "libtiff/32bpp-None-jpeg.tiff", false},
                                           RefusedFileCase{"JpegTiles", "libtiff/quad-tile.jpg.tiff", false},
                                           RefusedFileCase{"Deflate", "pillow/16bit.deflate.tif", false},
                                           RefusedFileCase{"CcittG4", "pillow/hopper_g4.tif", false},
                                           RefusedFileCase{"Lzw", "pillow/hopper_lzw.tif", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mixalys
