#pragma once
// What a photograph's file says about itself beside its pixels: the
// resolution a scanner or camera stated, and the name of an embedded colour
// profile. Read from the headers only (JPEG segments before the first scan,
// PNG chunks before the image data, a TIFF's first directory); a file that
// cannot be read, or says nothing, gives nothing, never an error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mixalys {

struct TPhotographFacts {
    // Dots per inch along the picture's width, converted from dots per
    // centimetre or metre where the file says so; none where it states no
    // resolution, only an aspect ratio, or no unit it knows.
    std::optional<double> Dpi;
    // The embedded ICC profile's description ('desc' tag); "" for a profile
    // whose description cannot be read; none when there is no profile.
    std::optional<std::string> ColourProfile;
};

// By the file name's extension: JPEG (JFIF density, else the Exif
// resolution; APP2 "ICC_PROFILE" chunks), PNG (pHYs; iCCP) and TIFF
// (XResolution and ResolutionUnit; tag 34675). Other kinds give nothing.
TPhotographFacts ReadPhotographFacts(const std::filesystem::path& path);

// The description of an ICC profile held in memory: a v2 'desc' tag's ASCII
// text or a v4 'mluc' tag's English (else first) record; "" where the
// profile has no readable description.
std::string IccProfileDescription(std::span<const std::uint8_t> profile);

// Whether a profile so named speaks sRGB, so that its colours need no note.
bool IsSrgbProfileName(std::string_view description);

}  // namespace mixalys
