/*
 * Gathers a photograph's resolution in dots per inch and the name of its colour profile from the
 * file's headers, without decoding pixels. ReadPhotographFacts picks a parser by extension. The
 * JPEG parser hands Exif blocks to the TIFF parser, and all three formats pass their profile bytes
 * to IccProfileDescription. What is absent or unreadable leaves that fact at its default, so
 * callers get partial facts and not an error.
 */
#include "image/PhotographFacts.h"

#include "common/Text.h"
#include "image/DecoderSupport.h"
#include "image/ImageLoading.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace mixalys {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Profiles are tens of kilobytes; anything far beyond is damage, not read.
constexpr std::size_t MaxProfileBytes = 4u << 20;
constexpr std::uint32_t MaxDirectoryEntries = 4096;
constexpr double MillimetresPerInch = 25.4;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// A resolution in `unit` (1: per inch, 2: per centimetre) as dots per inch.
std::optional<double> PerInch(double value, int unit) {
    // Written as !(value > 0) so that a NaN is refused along with zero and negative values. Unit
    // 0, which gives no absolute scale, is refused as well.
    if (!(value > 0) || unit < 1 || unit > 2) return std::nullopt;
    return unit == 1 ? value : value * 2.54;
}

// Reads `count` bytes at `offset` into `out`; false where they are not there.
using TReadAt = std::function<bool(std::uint64_t offset, std::size_t count, std::uint8_t* out)>;

TReadAt ReadFromMemory(std::span<const std::uint8_t> block) {
    // The span is copied but its bytes are not, so the block must outlive the returned function.
    return [block](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        if (offset > block.size() || count > block.size() - offset) return false;
        std::memcpy(out, block.data() + offset, count);
        return true;
    };
}

TReadAt ReadFromFile(std::FILE* file) {
    // Each call seeks for itself, so reads may come in any order, but the file's position is
    // moved. The file stays the caller's and must remain open while the function is in use.
    return [file](std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
        return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, count, file) == count;
    };
}

// The resolution and the colour profile of a TIFF structure's first
// directory (a TIFF file, or an Exif block after its "Exif\0\0").
TPhotographFacts FactsOfTiff(const TReadAt& read) {
    TPhotographFacts facts;
    std::array<std::uint8_t, 8> header{};
    if (!read(0, header.size(), header.data())) return facts;
    const bool le = header[0] == 'I' && header[1] == 'I';
    if (!le && !(header[0] == 'M' && header[1] == 'M')) return facts;
    const auto u16 = [le](const std::uint8_t* p) { return le ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : Be16(p); };
    const auto u32 = [le](const std::uint8_t* p) {
        return le ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                        (std::uint32_t{p[3]} << 24)
                  : Be32(p);
    };
    // 42 read in the declared byte order confirms that this is a TIFF structure and that the order
    // was understood.
    if (u16(header.data() + 2) != 42) return facts;
    const std::uint64_t directory = u32(header.data() + 4);
    std::uint8_t countBytes[2];
    if (!read(directory, 2, countBytes)) return facts;
    const std::uint32_t entries = u16(countBytes);
    if (entries > MaxDirectoryEntries) return facts;
    TBytes table(12 * std::size_t{entries});
    if (!read(directory + 2, table.size(), table.data())) return facts;
    // Value and unit are separate entries, so both are collected first and combined after the
    // loop; converting at once would use a unit that may not have been read yet.
    std::optional<double> resolution;
    int unit = 2;  // inches unless the file says otherwise
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = table.data() + 12 * std::size_t{i};
        const std::uint16_t tag = u16(entry), type = u16(entry + 2);
        const std::uint32_t count = u32(entry + 4);
        if (tag == 282 && type == 5 && count >= 1) {  // XResolution, RATIONAL
            std::uint8_t rational[8];
            // A rational is two 32-bit numbers, too long for the four-byte value field, so the
            // field holds the offset of the pair. 3000000 / 10000 gives 300; a zero denominator
            // leaves the resolution unset.
            if (read(u32(entry + 8), 8, rational) && u32(rational + 4) != 0)
                resolution = static_cast<double>(u32(rational)) / u32(rational + 4);
        } else if (tag == 296 && type == 3 && count == 1) {  // ResolutionUnit: 1 none, 2 inch, 3 cm
            unit = u16(entry + 8);
        } else if (tag == 34675 && count > 4 && count <= MaxProfileBytes) {  // ICC profile
            // Values of up to four bytes sit in the entry itself. The count > 4 test ensures that
            // the field really is an offset, and the upper limit bounds this allocation.
            TBytes profile(count);
            if (read(u32(entry + 8), profile.size(), profile.data()))
                facts.ColourProfile = IccProfileDescription(profile);
        }
    }
    // TIFF numbers its units one higher than PerInch does: 2 (inch) becomes 1 and 3 (centimetre)
    // becomes 2, so 118 per centimetre gives 299.72. Unit 1 becomes 0 and yields no resolution.
    if (resolution) facts.Dpi = PerInch(*resolution, unit - 1);
    return facts;
}

// A JPEG's segments up to its first scan.
TPhotographFacts FactsOfJpeg(std::FILE* file) {
    TPhotographFacts facts;
    std::optional<double> jfifDpi, exifDpi;
    // A segment's length field has 16 bits, so a larger profile is split over several APP2
    // segments. They are put in place by number and joined only after the loop, so their order in
    // the file does not matter.
    std::vector<TBytes> chunks;  // ICC_PROFILE chunks by their sequence number (1-based)
    std::size_t profileBytes = 0;
    std::uint8_t soi[2];
    if (std::fread(soi, 1, 2, file) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return facts;
    for (;;) {
        std::uint8_t marker[4];
        if (std::fread(marker, 1, 4, file) != 4 || marker[0] != 0xFF) break;
        const int kind = marker[1];
        if (kind == 0xDA || kind == 0xD9) break;
        const std::size_t length = (std::size_t{marker[2]} << 8) | marker[3];
        // The length includes its own two bytes; anything below 2 would make the subtraction wrap.
        if (length < 2) break;
        TBytes body(length - 2);
        if (std::fread(body.data(), 1, body.size(), file) != body.size()) break;
        const auto startsWith = [&](const char* id, std::size_t n) {
            return body.size() >= n && std::memcmp(body.data(), id, n) == 0;
        };
        if (kind == 0xE0 && startsWith("JFIF\0", 5) && body.size() >= 12) {
            jfifDpi = PerInch(Be16(body.data() + 8), body[7]);  // units 0: aspect ratio only
        } else if (kind == 0xE1 && startsWith("Exif\0\0", 6) && !exifDpi) {
            // Only the resolution is taken from the Exif block. A block without one leaves exifDpi
            // empty, so a later block is still tried.
            exifDpi = FactsOfTiff(ReadFromMemory(std::span<const std::uint8_t>(body).subspan(6))).Dpi;
        } else if (kind == 0xE2 && startsWith("ICC_PROFILE\0", 12) && body.size() > 14) {
            const std::size_t sequence = body[12], total = body[13];
            profileBytes += body.size() - 14;
            // sequence - 1 indexes the list, so it must lie in 1 to total. The total is a single
            // byte, which keeps the list to 255 chunks. A refused chunk is skipped and the walk
            // goes on, as a resolution may still follow.
            if (sequence == 0 || sequence > total || profileBytes > MaxProfileBytes) continue;
            chunks.resize(total);
            chunks[sequence - 1].assign(body.begin() + 14, body.end());
        }
    }
    // The JFIF header wins over Exif when both give a usable resolution.
    facts.Dpi = jfifDpi ? jfifDpi : exifDpi;
    if (!chunks.empty()) {
        TBytes profile;
        for (const TBytes& chunk : chunks) profile.insert(profile.end(), chunk.begin(), chunk.end());
        facts.ColourProfile = IccProfileDescription(profile);
    }
    return facts;
}

// zlib data inflated, at most MaxProfileBytes; empty when it is not zlib.
TBytes Inflated(std::span<const std::uint8_t> data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    TBytes out;
    std::array<std::uint8_t, 16384> buffer{};
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    // Inflates one buffer at a time and tests the size between rounds, so a small input that
    // expands enormously is given up soon after the limit, at most one buffer beyond it.
    while (status == Z_OK && out.size() <= MaxProfileBytes) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Only a stream that reached its end counts. One that is damaged, cut short or still running
    // past the limit gives nothing instead of part of a profile.
    return status == Z_STREAM_END ? out : TBytes();
}

// A PNG's chunks up to its image data.
TPhotographFacts FactsOfPng(std::FILE* file) {
    TPhotographFacts facts;
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || std::memcmp(signature, Signature, 8) != 0) return facts;
    for (;;) {
        std::uint8_t head[8];
        if (std::fread(head, 1, 8, file) != 8) break;
        const std::uint32_t length = Be32(head);
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        // The length is tested before the body is allocated. An oversized chunk ends the walk, and
        // the facts found so far are kept.
        if (type == "IDAT" || type == "IEND" || length > MaxProfileBytes) break;
        TBytes body(length);
        // The four bytes skipped are the chunk's checksum. It is not verified, but without the
        // skip the next chunk's head would be read from the wrong place.
        if (std::fread(body.data(), 1, body.size(), file) != body.size() || std::fseek(file, 4, SEEK_CUR) != 0) break;
        if (type == "pHYs" && length == 9 && body[8] == 1) {  // per metre; 0 is an aspect ratio only
            // Pixels per metre times 0.0254 metres per inch: 11811 gives 299.9994. The result is
            // already per inch, so unit 1 only adds the check for zero.
            facts.Dpi = PerInch(Be32(body.data()) * (MillimetresPerInch / 1000.0), 1);
        } else if (type == "iCCP") {
            const auto nul = std::find(body.begin(), body.end(), std::uint8_t{0});
            // The chunk is a name, a zero byte, a method byte and the compressed profile. The
            // distance test must come before nul[1], as the zero may be the last byte; the data
            // start two bytes after it.
            if (nul == body.end() || body.end() - nul < 2 || nul[1] != 0) continue;  // method 0: zlib
            facts.ColourProfile = IccProfileDescription(Inflated(std::span(body).subspan(nul - body.begin() + 2)));
        }
    }
    return facts;
}

// Spreads the bits over one to four bytes, six in each byte after the first: U+00E9 becomes C3 A9.
// Surrogate values would be encoded as they are, so the caller must remove them first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16BE text as UTF-8; pairs of surrogates joined, a lone one dropped.
std::string Utf8OfUtf16Be(std::span<const std::uint8_t> text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        char32_t c = Be16(text.data() + i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < text.size()) {
            const char32_t low = Be16(text.data() + i + 2);
            // Only the lone high surrogate is dropped. The index has not moved past the second
            // unit, which the next round judges by itself.
            if (low < 0xDC00 || low > 0xDFFF) continue;
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c == 0) break;
        AppendUtf8(out, c);
    }
    return out;
}

// Reads the two forms a description tag can take, told apart by its first four bytes: "desc" holds
// plain text with a length, "mluc" a table of UTF-16 texts by language. Another form, or a tag too
// short for its own table, gives an empty string.
std::string DescriptionOfTag(std::span<const std::uint8_t> tag) {
    if (tag.size() < 12) return {};
    if (std::memcmp(tag.data(), "desc", 4) == 0) {
        // The stored count is cut to the bytes present after the 12-byte head. It may include the
        // closing zero, which the next lines remove with whatever follows it.
        const std::size_t count = std::min<std::size_t>(Be32(tag.data() + 8), tag.size() - 12);
        std::string text(reinterpret_cast<const char*>(tag.data() + 12), count);
        return text.substr(0, text.find('\0'));
    }
    if (std::memcmp(tag.data(), "mluc", 4) != 0 || tag.size() < 16) return {};
    const std::uint32_t records = Be32(tag.data() + 8), recordSize = Be32(tag.data() + 12);
    // Dividing the space left avoids the overflow that records * recordSize could have. A record
    // needs 12 bytes for language, country, length and offset; a larger stated size is honoured as
    // the step between records.
    if (recordSize < 12 || records == 0 || (tag.size() - 16) / recordSize < records) return {};
    // Falls back to the first record when none is in English. Only the language is compared, so
    // the first English record is taken whatever its country.
    std::size_t chosen = 0;
    for (std::size_t r = 0; r < records; ++r)
        if (std::memcmp(tag.data() + 16 + r * recordSize, "en", 2) == 0) {
            chosen = r;
            break;
        }
    const std::uint8_t* record = tag.data() + 16 + chosen * recordSize;
    const std::uint32_t length = Be32(record + 4), offset = Be32(record + 8);
    // The offset counts from the start of the tag, not from the record, and the length is in
    // bytes.
    if (offset > tag.size() || length > tag.size() - offset) return {};
    return Utf8OfUtf16Be(tag.subspan(offset, length));
}

}  // namespace

std::string IccProfileDescription(std::span<const std::uint8_t> profile) {
    // A profile has a 128-byte header, a four-byte tag count and then 12-byte entries, so 132
    // bytes are the least that can be read here.
    if (profile.size() < 132) return {};
    const std::uint32_t tags = Be32(profile.data() + 128);
    // Bounds the count by the entries that fit, so the loop cannot leave the profile: 276 bytes
    // leave room for (276 - 132) / 12 = 12 tags.
    if (tags > (profile.size() - 132) / 12) return {};
    for (std::uint32_t i = 0; i < tags; ++i) {
        const std::uint8_t* entry = profile.data() + 132 + 12 * std::size_t{i};
        if (std::memcmp(entry, "desc", 4) != 0) continue;
        const std::uint32_t offset = Be32(entry + 4), size = Be32(entry + 8);
        // Offsets here count from the start of the profile. The first "desc" entry decides: if it
        // points outside, no later one is tried.
        if (offset > profile.size() || size > profile.size() - offset) return {};
        return DescriptionOfTag(profile.subspan(offset, size));
    }
    return {};
}

bool IsSrgbProfileName(std::string_view description) {
    // Looks for the four letters anywhere and in any case, so "sRGB IEC61966-2.1" matches at 0.
    // Adding 4 to i, not taking it from the size, keeps a text shorter than four letters from
    // wrapping.
    for (std::size_t i = 0; i + 4 <= description.size(); ++i)
        if (SameTextIgnoringCase(description.substr(i, 4), "srgb")) return true;
    return false;
}

TPhotographFacts ReadPhotographFacts(const std::filesystem::path& path) {
    const TImageFileKind kind = ImageKindOfFileName(path);
    // Other kinds return default facts before the file is opened. The parsers below each expect a
    // freshly opened file, as the JPEG and PNG ones read their signature from the current
    // position.
    if (kind != TImageFileKind::Jpeg && kind != TImageFileKind::Png && kind != TImageFileKind::Tiff) return {};
    const detail::TOpenedImageFile opened = detail::OpenImageFile(path);
    if (!opened.File) return {};
    std::FILE* file = opened.File.get();
    if (kind == TImageFileKind::Jpeg) return FactsOfJpeg(file);
    if (kind == TImageFileKind::Png) return FactsOfPng(file);
    return FactsOfTiff(ReadFromFile(file));
}

}  // namespace mixalys
