#pragma once
// Photographs that say something of themselves: an ICC profile, a stated
// resolution, as cameras, phones and scanners write them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mixalys::test {

// A minimal ICC profile whose only tag is its description: a v2 'desc' tag
// of ASCII text, or a v4 'mluc' tag with a German record first and then the
// English one holding `description` (UTF-8 here, UTF-16 in the profile).
std::string IccProfile(const std::string& description, bool version4);

// A PNG file's bytes with the chunk right after IHDR (in place of one of
// that type it had).
std::string WithPngChunk(const std::string& png, const std::string& type, const std::string& body);
// The bodies of an iCCP chunk (the profile compressed) and a pHYs chunk
// (`perUnit` both ways; unit 1: per metre, 0: aspect ratio only).
std::string IccpBody(const std::string& profile);
std::string PhysBody(std::uint32_t perUnit, int unit);

// A JPEG file's bytes (as libjpeg writes them, with a JFIF segment) with its
// JFIF density set (unit 0 aspect ratio only, 1 per inch, 2 per cm) and, when
// given, an Exif segment after it.
std::string WithJfifDensity(const std::string& jpeg, int unit, int density, const std::string& exif);
// An Exif segment's body with XResolution numerator / denominator and ResolutionUnit.
std::string ExifResolution(std::uint32_t numerator, std::uint32_t denominator, int unit);
// A JPEG file's bytes with the profile in two APP2 ICC_PROFILE chunks after SOI.
std::string WithJpegIcc(const std::string& jpeg, const std::string& profile);

// A JPEG file's bytes with an Exif segment after SOI that holds only the
// orientation `orientation`, as a camera held sideways writes it.
std::string WithExifOrientation(const std::string& jpeg, int orientation);

// A TIFF photograph of 40 x 30 pixels (a band of gum on grey card, as
// BandSpecimen's), with XResolution and ResolutionUnit when given
// (resolution 0: no such tags) and the profile when not empty.
struct TTiffResolution {
    float Resolution = 0;
    int Unit = 0;
};
void WriteTiffPhotograph(const std::filesystem::path& file, TTiffResolution resolution, const std::string& profile);

}  // namespace mixalys::test
