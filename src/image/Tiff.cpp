#include "image/Tiff.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "image/ImageLimits.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

namespace mixalys {

namespace {

constexpr std::uint16_t TypeByte = 1;
constexpr std::uint16_t TypeShort = 3;
constexpr std::uint16_t TypeLong = 4;

constexpr std::uint16_t TagImageWidth = 256;
constexpr std::uint16_t TagImageLength = 257;
constexpr std::uint16_t TagBitsPerSample = 258;
constexpr std::uint16_t TagCompression = 259;
constexpr std::uint16_t TagPhotometric = 262;
constexpr std::uint16_t TagStripOffsets = 273;
constexpr std::uint16_t TagSamplesPerPixel = 277;
constexpr std::uint16_t TagRowsPerStrip = 278;
constexpr std::uint16_t TagStripByteCounts = 279;
constexpr std::uint16_t TagPlanarConfiguration = 284;
constexpr std::uint16_t TagColorMap = 320;
constexpr std::uint16_t TagExtraSamples = 338;
constexpr std::uint16_t TagTileWidth = 322;

constexpr int PhotometricBlackIsZero = 1;
constexpr int PhotometricRGB = 2;
constexpr int PhotometricPalette = 3;

constexpr int PlanarChunky = 1;
constexpr int PlanarSeparate = 2;

// A palette index is one 8- or 16-bit sample, so no usable colour map has more
// than 2^16 colours; larger ones are refused rather than allocated.
constexpr int MaxPaletteBits = 16;

// A BitsPerSample entry cannot sensibly list more values than SamplesPerPixel
// can count.
constexpr std::uint32_t MaxBitsPerSampleCount = 65535;

// The whole file is in memory; positions are 64-bit so that offset arithmetic
// on 32-bit file values cannot wrap, and bytes beyond the end read as zero.
class TByteSource {
public:
    explicit TByteSource(std::span<const std::uint8_t> data) : m_data(data) {}

    std::uint64_t Size() const { return m_data.size(); }
    std::uint8_t At(std::uint64_t pos) const { return pos < m_data.size() ? m_data[pos] : 0; }
    bool Holds(std::uint64_t pos, std::uint64_t count) const {
        return pos <= m_data.size() && count <= m_data.size() - pos;
    }
    const std::uint8_t* Ptr(std::uint64_t pos) const { return m_data.data() + pos; }

    // The bytes at `pos` taken little-endian, as a little-endian machine
    // would load them; the reader's byte-order conversion does the rest.
    std::uint16_t Raw16(std::uint64_t pos) const {
        return static_cast<std::uint16_t>(At(pos) | (At(pos + 1) << 8));
    }
    std::uint32_t Raw32(std::uint64_t pos) const {
        return static_cast<std::uint32_t>(Raw16(pos)) | (static_cast<std::uint32_t>(Raw16(pos + 2)) << 16);
    }

    // An unsigned integer of `len` bytes (0, 1, 2 or 4) in the given byte order.
    std::uint64_t UInt(std::uint64_t pos, std::uint64_t len, bool le) const {
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < len; ++i) {
            if (le)
                value |= static_cast<std::uint64_t>(At(pos + i)) << (8 * i);
            else
                value = (value << 8) | At(pos + i);
        }
        return value;
    }

private:
    std::span<const std::uint8_t> m_data;
};

std::uint32_t FieldTypeSize(std::uint16_t type) {
    switch (type) {
        case 1: return 1;  // BYTE
        case 2: return 1;  // ASCII
        case 3: return 2;  // SHORT
        case 4: return 4;  // LONG
        case 5: return 8;  // RATIONAL
        default: return 0;
    }
}

bool IsStripTableType(std::uint16_t type) { return type == TypeByte || type == TypeShort || type == TypeLong; }

// Widths and heights above the range of the 32-bit fields are kept as the
// largest value; `overflow` then marks the image as too large.
std::int32_t ToSide(std::uint32_t value, bool& overflow) {
    constexpr auto max = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (value > max) {
        overflow = true;
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

enum class TPixelRule { Grey8, Grey16, Rgb8, Rgb16, Palette8, Palette16 };

inline std::uint16_t Sample16(const std::uint8_t* p, bool le) {
    return le ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline void Put16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

// Decodes one row of `width` pixels of `bpp` bytes each. False when a palette
// index lies outside the colour map.
bool DecodeRow(TPixelRule rule, const std::uint8_t* in, std::uint8_t* out, std::uint64_t width, std::uint64_t bpp,
               bool le, const std::vector<std::uint16_t>& map, std::uint32_t colours) {
    switch (rule) {
        case TPixelRule::Grey8:
            for (std::uint64_t x = 0; x < width; ++x, in += bpp) *out++ = in[0];
            return true;
        case TPixelRule::Grey16:
            for (std::uint64_t x = 0; x < width; ++x, in += bpp, out += 2) Put16(out, Sample16(in, le));
            return true;
        case TPixelRule::Rgb8:
            for (std::uint64_t x = 0; x < width; ++x, in += bpp, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            return true;
        case TPixelRule::Rgb16:
            for (std::uint64_t x = 0; x < width; ++x, in += bpp, out += 6) {
                Put16(out, Sample16(in + 4, le));
                Put16(out + 2, Sample16(in + 2, le));
                Put16(out + 4, Sample16(in, le));
            }
            return true;
        case TPixelRule::Palette8:
        case TPixelRule::Palette16: {
            const bool wide = rule == TPixelRule::Palette16;
            for (std::uint64_t x = 0; x < width; ++x, in += bpp) {
                const std::uint32_t i = wide ? Sample16(in, le) : in[0];
                if (i >= colours) return false;
                const std::uint16_t blue = map[2 * colours + i], green = map[colours + i], red = map[i];
                if (wide) {
                    Put16(out, blue);
                    Put16(out + 2, green);
                    Put16(out + 4, red);
                    out += 6;
                } else {
                    out[0] = static_cast<std::uint8_t>(blue);
                    out[1] = static_cast<std::uint8_t>(green);
                    out[2] = static_cast<std::uint8_t>(red);
                    out += 3;
                }
            }
            return true;
        }
    }
    return false;
}

// Where the strip tables lie and how wide their values are.
struct TStripTable {
    std::uint64_t offsetsPos, offsetLen, countsPos, countLen;
    bool le;
};

// The file positions of the rows of strips [first, end) in order: each strip
// gives whole rows from its offset, as many as its byte count covers, at
// least one (a byte count of 0 stands for `defaultCount`).
class TStripRows {
public:
    TStripRows(const TByteSource& src, const TStripTable& table, std::uint64_t first, std::uint64_t end,
               std::uint64_t rowBytes, std::uint64_t defaultCount)
        : m_src(src), m_table(table), m_strip(first), m_end(end), m_rowBytes(rowBytes), m_defaultCount(defaultCount) {}

    // False once the strips are used up.
    bool Next(std::uint64_t& pos) {
        if (m_rowsLeft == 0) {
            if (m_strip == m_end) return false;
            m_pos = m_src.UInt(m_table.offsetsPos + m_table.offsetLen * m_strip, m_table.offsetLen, m_table.le);
            std::uint64_t byteCount = m_src.UInt(m_table.countsPos + m_table.countLen * m_strip, m_table.countLen, m_table.le);
            if (byteCount == 0) byteCount = m_defaultCount;
            // A partial row counts as a whole one.
            m_rowsLeft = std::max<std::uint64_t>(1, (byteCount + m_rowBytes - 1) / m_rowBytes);
            ++m_strip;
        }
        pos = m_pos;
        m_pos += m_rowBytes;
        --m_rowsLeft;
        return true;
    }

private:
    const TByteSource& m_src;
    TStripTable m_table;
    std::uint64_t m_strip, m_end, m_rowBytes, m_defaultCount;
    std::uint64_t m_pos = 0;
    std::uint64_t m_rowsLeft = 0;
};

TPixelRule PixelRule(std::int32_t photometric, std::int64_t sampleBytes) {
    if (photometric == PhotometricBlackIsZero) return sampleBytes == 1 ? TPixelRule::Grey8 : TPixelRule::Grey16;
    if (photometric == PhotometricRGB) return sampleBytes == 1 ? TPixelRule::Rgb8 : TPixelRule::Rgb16;
    return sampleBytes == 1 ? TPixelRule::Palette8 : TPixelRule::Palette16;
}

// What decoding the strips of an image with pixels needs.
struct TStripWalk {
    const TByteSource& src;
    TStripTable table;
    std::uint64_t strips, rows, columns;
    std::uint64_t pixelBytes;   // per stored pixel, extra samples included
    std::uint64_t outRowBytes;  // per decoded row
    TPixelRule rule;
    const std::vector<std::uint16_t>& map;
    std::uint32_t colours;
    std::uint8_t* out;  // the decoded pixels, sized for every row
};

// Row y of the output from one interleaved row of the file. False when a
// palette index lies outside the colour map.
bool DecodeOutputRow(const TStripWalk& walk, const std::uint8_t* row, std::uint64_t y) {
    return DecodeRow(walk.rule, row, walk.out + y * walk.outRowBytes, walk.columns, walk.pixelBytes, walk.table.le,
                     walk.map, walk.colours);
}

// The strip walks below return why the image cannot be decoded, or nullptr.

// Rows of no pixels: a strip that claims bytes cannot be decoded. Table
// entries past the end of the data read as 0 and claim none.
const char* CheckStripsHoldNoBytes(const TByteSource& src, const TStripTable& table, std::uint64_t strips,
                                   std::uint64_t rows) {
    const std::uint64_t visited = std::min(strips, rows);
    for (std::uint64_t s = 0; s < visited; ++s) {
        const std::uint64_t pos = table.countsPos + table.countLen * s;
        if (table.countLen == 0 || pos >= src.Size()) break;
        if (src.UInt(pos, table.countLen, table.le) > 0) return StrRes::TiffReasonNoWidth;
    }
    return nullptr;
}

// Samples interleaved: each row of the file decodes straight into the output.
const char* DecodeInterleavedStrips(const TStripWalk& walk) {
    const std::uint64_t rowBytes = walk.columns * walk.pixelBytes;
    TStripRows stripRows(walk.src, walk.table, 0, walk.strips, rowBytes, walk.rows * rowBytes / walk.strips);
    std::uint64_t pos = 0;
    for (std::uint64_t y = 0; y < walk.rows && stripRows.Next(pos); ++y) {
        if (!walk.src.Holds(pos, rowBytes)) return StrRes::TiffReasonDataCutShort;
        if (!DecodeOutputRow(walk, walk.src.Ptr(pos), y)) return StrRes::TiffReasonPaletteIndex;
    }
    return nullptr;
}

// One plane per stored sample (`planes` of them, `sampleSize` bytes a
// sample), the strips of each plane after those of the one before. Each row
// is put together from the first `used` planes, those the colours need (extra
// samples are not read), and then decoded as an interleaved one.
const char* DecodePlanarStrips(const TStripWalk& walk, std::uint64_t planes, std::uint64_t sampleSize,
                               std::uint64_t used) {
    if (walk.strips % planes != 0) return StrRes::TiffReasonPlanesMismatch;
    const std::uint64_t perPlane = walk.strips / planes;
    const std::uint64_t planeRowBytes = walk.columns * sampleSize;
    std::vector<TStripRows> planeRows;
    for (std::uint64_t k = 0; k < used; ++k)
        planeRows.emplace_back(walk.src, walk.table, k * perPlane, (k + 1) * perPlane, planeRowBytes,
                               walk.rows * planeRowBytes / perPlane);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(walk.columns * walk.pixelBytes), 0);
    for (std::uint64_t y = 0; y < walk.rows; ++y) {
        std::uint64_t k = 0;
        for (std::uint64_t pos = 0; k < used && planeRows[k].Next(pos); ++k) {
            if (!walk.src.Holds(pos, planeRowBytes)) return StrRes::TiffReasonDataCutShort;
            const std::uint8_t* in = walk.src.Ptr(pos);
            std::uint8_t* out = row.data() + k * sampleSize;
            for (std::uint64_t x = 0; x < walk.columns; ++x, in += sampleSize, out += walk.pixelBytes)
                std::memcpy(out, in, sampleSize);
        }
        // A plane out of strips ends the image, as the strips running out
        // do in an interleaved one.
        if (k < used) break;
        if (!DecodeOutputRow(walk, row.data(), y)) return StrRes::TiffReasonPaletteIndex;
    }
    return nullptr;
}

}  // namespace

struct TTiffImage::TDirectoryExtras {
    bool HaveBitsEntry = false;
    TDirEntry BitsEntry;                  // the BitsPerSample entry as read
    std::uint64_t BitsEntryValuePos = 0;  // file position of its value field
    std::uint32_t ExtraSamples = 0;       // count of the ExtraSamples entry
    bool SideOverflow = false;            // a side beyond 32-bit signed range
    bool Tiled = false;                   // a TileWidth entry: the pixels lie in tiles
};

struct TTiffImage::TSampleLayout {
    std::int32_t StoredSamples = 0;  // per pixel as stored, extra samples included
    std::int32_t Bits = 0;           // BitPerSample[0]
    std::int64_t SampleBytes = 0;
    std::int64_t PixelBytes = 0;     // per stored pixel
    std::int64_t OutPixelBytes = 0;  // per decoded pixel
    std::int64_t Pixels = 0;         // width * height
    std::uint32_t Colours = 0;       // palette entries; 0 without a palette
    bool Tiled = false;
};

std::uint16_t TTiffImage::Conv16(std::uint16_t value) const {
    return LE ? value : static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::uint32_t TTiffImage::Conv32(std::uint32_t value) const {
    if (LE) return value;
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

bool TTiffImage::Fail(std::string reason) {
    Message = TMessage{TMessageKind::Error, TMessageButton::OK, StrRes::CouldNotLoadTiff};
    Reason = std::move(reason);
    return false;
}

bool TTiffImage::FailLayout(std::string reason) {
    LayoutNotHandled = true;
    return Fail(std::move(reason));
}

bool TTiffImage::Refuse(std::string reason) {
    Reason = std::move(reason);
    return false;
}

bool TTiffImage::LoadFromStream(std::span<const std::uint8_t> aMS) {
    TooLarge = false;
    LayoutNotHandled = false;
    Message.reset();
    Reason.clear();
    try {
        return Load(aMS);
    } catch (const std::exception&) {
        // Out of memory while setting up the output, in practice.
        return Fail(StrRes::TiffReasonOutOfMemory);
    }
}

bool TTiffImage::Load(std::span<const std::uint8_t> data) {
    std::uint64_t dirOffset = 0;
    if (!ReadHeader(data, dirOffset)) return false;
    TDirectoryExtras extras;
    ReadDirectory(data, dirOffset, extras);
    if (!CheckSupported()) return false;
    TSampleLayout layout;
    if (!ReadSamples(data, extras, layout)) return false;
    // Only an image with pixels needs a decoding rule; an empty one (say, a
    // file without a directory) passes.
    if (layout.Pixels > 0 && !CheckDecodable(layout)) return false;
    if (Photometric == PhotometricPalette && !ReadColourMap(data, layout)) return false;
    if (extras.SideOverflow || layout.Pixels > MaxDecodedPixels) {
        TooLarge = true;
        return false;
    }
    PrepareOutput(layout);
    if (height > 0 && NStrips != 0 && !DecodeStrips(data, layout)) return false;
    if (Photometric == PhotometricPalette) SamplesPerPixel = 3;
    return true;
}

// The byte order, and where the first directory lies.
bool TTiffImage::ReadHeader(std::span<const std::uint8_t> data, std::uint64_t& dirOffset) {
    const TByteSource src(data);
    const std::uint8_t order0 = src.At(0), order1 = src.At(1);
    if (!((order0 == 'I' && order1 == 'I') || (order0 == 'M' && order1 == 'M'))) return Refuse(StrRes::TiffReasonNotTiff);
    LE = order0 == 'I';
    dirOffset = Conv32(src.Raw32(4));
    return true;
}

// Entries past the end read as zeros, i.e. tag 0, which nothing uses.
void TTiffImage::ReadDirectory(std::span<const std::uint8_t> data, std::uint64_t dirOffset, TDirectoryExtras& extras) {
    const TByteSource src(data);
    const std::uint16_t entryCount = Conv16(src.Raw16(dirOffset));
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        const std::uint64_t pos = dirOffset + 2 + 12 * static_cast<std::uint64_t>(index);
        TakeDirEntry({src.Raw16(pos), src.Raw16(pos + 2), src.Raw32(pos + 4), src.Raw32(pos + 8)}, pos + 8, extras);
    }
}

// One entry, whose value field lies at `valuePos`; a later entry of the same
// tag overrides an earlier one.
void TTiffImage::TakeDirEntry(const TDirEntry& entry, std::uint64_t valuePos, TDirectoryExtras& extras) {
    const std::uint16_t type = Conv16(entry.Type);
    const std::uint32_t count = Conv32(entry.Count);
    const std::uint16_t value16 = Conv16(static_cast<std::uint16_t>(entry.Value & 0xFFFF));
    const std::uint32_t value32 = Conv32(entry.Value);
    // Dimensions may be SHORT or LONG; read LONG ones whole, or big-endian
    // files would give 0 and wide images would be cut to 16 bits.
    const std::uint32_t shortOrLong = type == TypeLong ? value32 : value16;
    // Strip tables lie in the entry itself when they fit in 4 bytes.
    const bool inlineValues = static_cast<std::uint64_t>(count) * FieldTypeSize(type) <= 4;
    const auto tablePos = static_cast<std::int32_t>(inlineValues ? static_cast<std::uint32_t>(valuePos) : value32);

    switch (Conv16(entry.Tag)) {
        case TagImageWidth: width = ToSide(shortOrLong, extras.SideOverflow); break;
        case TagImageLength: height = ToSide(shortOrLong, extras.SideOverflow); break;
        case TagBitsPerSample:
            extras.HaveBitsEntry = true;
            extras.BitsEntry = entry;
            extras.BitsEntryValuePos = valuePos;
            break;
        case TagCompression: Compression = value16; break;
        case TagPhotometric: Photometric = value16; break;
        case TagStripOffsets:
            m_StripOffsetsType = type;
            StripOffsetsLen = static_cast<std::int32_t>(FieldTypeSize(type));
            NStrips = static_cast<std::int32_t>(count);
            StripOffsets = tablePos;
            break;
        case TagSamplesPerPixel: SamplesPerPixel = value16; break;
        case TagRowsPerStrip: RowsPerStrip = shortOrLong; break;
        case TagStripByteCounts:
            m_StripByteCountsType = type;
            StripByteCountsLen = static_cast<std::int32_t>(FieldTypeSize(type));
            StripByteCounts = tablePos;
            break;
        case TagPlanarConfiguration: PlanarConfiguration = value16; break;
        case TagColorMap: ColorMapOffset = value32; break;
        case TagExtraSamples: extras.ExtraSamples = count; break;
        case TagTileWidth: extras.Tiled = true; break;
        default: break;
    }
}

// What this reader does not handle at all, refused without a message.
bool TTiffImage::CheckSupported() {
    if (Photometric > PhotometricPalette) return Refuse(Format(StrRes::TiffReasonColourModelFormat, {Photometric}));
    if (Compression != 1) return Refuse(Format(StrRes::TiffReasonCompressionFormat, {Compression}));
    if (Photometric == PhotometricPalette && ColorMapOffset == 0) return Refuse(StrRes::TiffReasonNoColourMap);
    return true;
}

// Takes the extra samples off SamplesPerPixel, reads BitPerSample and works
// out the sizes of a sample, a stored and a decoded pixel.
bool TTiffImage::ReadSamples(std::span<const std::uint8_t> data, const TDirectoryExtras& extras,
                             TSampleLayout& layout) {
    if (extras.ExtraSamples > static_cast<std::uint32_t>(SamplesPerPixel))
        return Fail(StrRes::TiffReasonTooManyExtraSamples);
    layout.StoredSamples = SamplesPerPixel;
    SamplesPerPixel -= static_cast<std::int32_t>(extras.ExtraSamples);
    if (extras.HaveBitsEntry) {
        const TByteSource src(data);
        const std::uint32_t valueCount = Conv32(extras.BitsEntry.Count);
        if (valueCount == 0 || valueCount > MaxBitsPerSampleCount) return Fail(StrRes::TiffReasonBitsPerSampleDamaged);
        const std::uint64_t base = 2 * static_cast<std::uint64_t>(valueCount) <= 4 ? extras.BitsEntryValuePos
                                                                                   : Conv32(extras.BitsEntry.Value);
        BitPerSample.assign(valueCount, 0);
        for (std::uint32_t k = 0; k < valueCount; ++k) BitPerSample[k] = Conv16(src.Raw16(base + 2 * std::uint64_t{k}));
    }
    layout.Bits = BitPerSample[0];
    layout.SampleBytes = layout.Bits / 8;
    layout.PixelBytes = static_cast<std::int64_t>(layout.StoredSamples) * layout.SampleBytes;
    layout.OutPixelBytes = Photometric == PhotometricBlackIsZero ? layout.SampleBytes : 3 * layout.SampleBytes;
    layout.Pixels = static_cast<std::int64_t>(width) * height;
    layout.Tiled = extras.Tiled;
    return true;
}

// Whether the strips of an image with pixels can be decoded at all.
bool TTiffImage::CheckDecodable(const TSampleLayout& layout) {
    const std::int32_t bits = layout.Bits;
    // White-is-zero grey, the only model left below palette.
    if (Photometric != PhotometricBlackIsZero && Photometric != PhotometricRGB && Photometric != PhotometricPalette)
        return Fail(StrRes::TiffReasonGrey);
    // Also below 8 bits: no progress per row.
    if (layout.SampleBytes != 1 && layout.SampleBytes != 2)
        return Fail(Format(StrRes::TiffReasonSampleBitsFormat, {bits}));
    if (layout.PixelBytes > 8) return FailLayout(StrRes::TiffReasonPixelTooLarge);
    // Samples of different sizes would be read with the first one's.
    for (std::size_t k = 1; k < BitPerSample.size() && k < static_cast<std::size_t>(layout.StoredSamples); ++k)
        if (BitPerSample[k] != bits) return Fail(StrRes::TiffReasonMixedSampleBits);
    if (layout.StoredSamples < (Photometric == PhotometricRGB ? 3 : 1)) return Fail(StrRes::TiffReasonTooFewSamples);
    // Tiles are for libtiff; without them, no strips is damage.
    if (NStrips == 0) return layout.Tiled ? FailLayout(StrRes::TiffReasonNoStrips) : Fail(StrRes::TiffReasonNoStrips);
    if (PlanarConfiguration != PlanarChunky && PlanarConfiguration != PlanarSeparate)
        return Fail(Format(StrRes::TiffReasonPlanarFormat, {PlanarConfiguration}));
    return true;
}

// The colour map of a palette image into ColorMapArray and its size into
// `layout`; entries beyond the end of the data read as 0.
bool TTiffImage::ReadColourMap(std::span<const std::uint8_t> data, TSampleLayout& layout) {
    const std::int32_t bits = layout.Bits;
    if (bits > MaxPaletteBits) return Fail(Format(StrRes::TiffReasonSampleBitsFormat, {bits}));
    const TByteSource src(data);
    const std::uint32_t colours = std::uint32_t{1} << bits;
    ColorMapArray.assign(3 * static_cast<std::size_t>(colours), 0);
    for (std::size_t k = 0; k < ColorMapArray.size(); ++k) {
        const std::uint16_t entry = Conv16(src.Raw16(ColorMapOffset + 2 * static_cast<std::uint64_t>(k)));
        // Entries are 16-bit intensities; an 8-bit image takes the high
        // byte, which is v for the usual v * 257 and for v * 256 alike.
        ColorMapArray[k] = layout.SampleBytes == 1 ? static_cast<std::uint16_t>(entry >> 8) : entry;
    }
    layout.Colours = colours;
    return true;
}

// Palette images write three samples where the file stores one, so the
// output is sized for whichever is more. Bytes no strip writes stay 0.
void TTiffImage::PrepareOutput(const TSampleLayout& layout) {
    theStream.clear();
    if (layout.Pixels > 0) {
        const std::int64_t pixelBytes = std::max<std::int64_t>(SamplesPerPixel * layout.SampleBytes, layout.OutPixelBytes);
        theStream.assign(static_cast<std::size_t>(layout.Pixels * pixelBytes), 0);
    }
}

// Decoding ends once `height` rows are written: rows a strip claims beyond
// that are not read, so neither the strip count nor the byte counts can make
// the work or the output outgrow the image.
bool TTiffImage::DecodeStrips(std::span<const std::uint8_t> data, const TSampleLayout& layout) {
    if (!IsStripTableType(m_StripOffsetsType)) return Fail(StrRes::TiffReasonStripTableDamaged);
    if (m_StripByteCountsType != 0 && !IsStripTableType(m_StripByteCountsType))
        return Fail(StrRes::TiffReasonStripTableDamaged);
    const TByteSource src(data);
    const TStripTable table{static_cast<std::uint32_t>(StripOffsets), static_cast<std::uint32_t>(StripOffsetsLen),
                            static_cast<std::uint32_t>(StripByteCounts), static_cast<std::uint32_t>(StripByteCountsLen),
                            LE};
    const std::uint64_t strips = static_cast<std::uint32_t>(NStrips);
    const std::uint64_t rows = static_cast<std::uint64_t>(height);

    const char* failure = nullptr;
    if (width == 0) {
        failure = CheckStripsHoldNoBytes(src, table, strips, rows);
    } else {
        const auto columns = static_cast<std::uint64_t>(width);
        const TStripWalk walk{src,
                              table,
                              strips,
                              rows,
                              columns,
                              static_cast<std::uint64_t>(layout.PixelBytes),
                              columns * static_cast<std::uint64_t>(layout.OutPixelBytes),
                              PixelRule(Photometric, layout.SampleBytes),
                              ColorMapArray,
                              layout.Colours,
                              theStream.data()};
        if (PlanarConfiguration == PlanarChunky)
            failure = DecodeInterleavedStrips(walk);
        else
            failure = DecodePlanarStrips(walk, static_cast<std::uint64_t>(layout.StoredSamples),
                                         static_cast<std::uint64_t>(layout.SampleBytes),
                                         Photometric == PhotometricRGB ? 3 : 1);
    }
    return failure ? Fail(failure) : true;
}

}  // namespace mixalys
