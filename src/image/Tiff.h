#pragma once
// The program's own TIFF reader: uncompressed strip images, either byte order,
// palette colour, RGB or black-is-zero grey, 8- or 16-bit samples, stored
// interleaved or one plane per sample. Only the first image directory is
// decoded. The pixels come out packed, ready to be copied into a 24-bit
// bitmap:
//   - rows in stored order, each row `width` pixels, no padding;
//   - palette and RGB images: three samples per pixel, blue, green, red;
//     grey images: one sample per pixel;
//   - 8-bit images one byte per sample, 16-bit images two (little-endian).

#include "common/Message.h"

#include <optional>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mixalys {

// One 12-byte directory entry as it lies in the file: each field is the file's
// bytes taken little-endian, so it must pass through the byte-order conversion
// before use.
struct TDirEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::uint32_t Value = 0;
};

class TTiffImage {
public:
    TTiffImage() = default;
    virtual ~TTiffImage() = default;
    TTiffImage(const TTiffImage&) = delete;
    TTiffImage& operator=(const TTiffImage&) = delete;

    // Decodes the TIFF file held in `aMS`. True when pixels were decoded into
    // `theStream`. False either silently (not a TIFF file, a compression,
    // colour model or layout this reader does not handle, or TooLarge) or
    // with Message set to what the user must be told, "Could not load Tiff
    // file" (damaged or undecodable data); either way Reason says why. The
    // fields are not reset first: a second call starts from what the first
    // one left, except TooLarge, Message, LayoutNotHandled and Reason.
    bool LoadFromStream(std::span<const std::uint8_t> aMS);

    std::vector<std::uint8_t> theStream;     // decoded pixels
    std::int32_t width = 0;                  // ImageWidth
    std::int32_t height = 0;                 // ImageLength
    bool LE = false;                         // "II" file (else "MM")
    std::int32_t Photometric = 0;            // PhotometricInterpretation
    std::int32_t Compression = 1;
    std::int32_t PlanarConfiguration = 1;    // 1 samples interleaved, 2 one plane per sample
    std::uint32_t RowsPerStrip = 0xFFFFFFFFu;  // as read; decoding ignores it
    std::int32_t StripOffsets = 0;           // file position of the strip offset values
    std::int32_t StripByteCounts = 0;        // file position of the strip byte counts
    std::int32_t NStrips = 0;                // count of the StripOffsets entry
    std::int32_t StripOffsetsLen = 0;        // bytes per strip offset value
    std::int32_t StripByteCountsLen = 0;     // bytes per strip byte count value (0: none)
    std::int32_t SamplesPerPixel = 1;        // without extra samples; 3 after a palette image
    std::uint32_t ColorMapOffset = 0;        // file position of the colour map, 0 = none
    std::vector<std::int32_t> BitPerSample{1};
    // Reds, then greens, then blues. For 8-bit images each entry is the high
    // byte of the file's 16-bit intensity (0 none, 65535 full).
    std::vector<std::uint16_t> ColorMapArray;
    // Set when the image has more than MaxDecodedPixels pixels (or a side
    // beyond 32-bit signed range, then stored as INT32_MAX). LoadFromStream
    // then returns False without a message, leaving the report to the caller,
    // who knows the file name.
    bool TooLarge = false;
    // The message of the last failed decoding, for the caller to show.
    std::optional<TMessage> Message;
    // Set with Message when the file was refused for a layout this reader
    // does not decode (tiles, pixels of more than 8 bytes) rather than for
    // damage, so that another reader may still read it.
    bool LayoutNotHandled = false;
    // Why the last call returned False, in plain words; empty after True and
    // for TooLarge.
    std::string Reason;

private:
    // What the directory holds beyond the public fields.
    struct TDirectoryExtras;
    // The sample sizes that decoding works with.
    struct TSampleLayout;

    std::uint16_t Conv16(std::uint16_t value) const;
    std::uint32_t Conv32(std::uint32_t value) const;
    bool Load(std::span<const std::uint8_t> data);
    bool Fail(std::string reason);
    bool FailLayout(std::string reason);
    bool Refuse(std::string reason);

    // The stages of Load, in order. Each one that returns a bool returns
    // False through Fail or Refuse.
    bool ReadHeader(std::span<const std::uint8_t> data, std::uint64_t& dirOffset);
    void ReadDirectory(std::span<const std::uint8_t> data, std::uint64_t dirOffset, TDirectoryExtras& extras);
    void TakeDirEntry(const TDirEntry& entry, std::uint64_t valuePos, TDirectoryExtras& extras);
    bool CheckSupported();
    bool ReadSamples(std::span<const std::uint8_t> data, const TDirectoryExtras& extras, TSampleLayout& layout);
    bool CheckDecodable(const TSampleLayout& layout);
    bool ReadColourMap(std::span<const std::uint8_t> data, TSampleLayout& layout);
    void PrepareOutput(const TSampleLayout& layout);
    bool DecodeStrips(std::span<const std::uint8_t> data, const TSampleLayout& layout);

    // Field types of the strip tables as read, 0 while no entry was seen.
    std::uint16_t m_StripOffsetsType = 0;
    std::uint16_t m_StripByteCountsType = 0;
};

}  // namespace mixalys
