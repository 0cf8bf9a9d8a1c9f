// The resolution and colour profile that photographs state: JPEG (JFIF,
// Exif, ICC_PROFILE chunks), PNG (pHYs, iCCP) and TIFF (tags), written here
// byte by byte where the libraries would not write what a camera does.

#include "image/PhotographFacts.h"
#include "support/SmallSpecimen.h"
#include "support/PhotographFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <string>

namespace mixalys {
namespace {

namespace fs = std::filesystem;

TEST(IccProfiles, DescriptionOfVersion2AndVersion4Tags) {
    const std::string v2 = test::IccProfile("Display P3", false);
    const std::string v4 = test::IccProfile("Display P3 \xE2\x80\x93 phone", true);
    // The span borrows the string's bytes without copying, so v2 and v4 must be named strings that
    // outlive the calls.
    const auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(IccProfileDescription(bytes(v2)), "Display P3");
    // v4's English record, not the first (German) one; UTF-16 to UTF-8.
    EXPECT_EQ(IccProfileDescription(bytes(v4)), "Display P3 \xE2\x80\x93 phone");
    // Cut short: no description, and no read beyond the bytes.
    EXPECT_EQ(IccProfileDescription(bytes(v4).first(v4.size() - 4)), "");
    // 100 bytes end inside the 128-byte ICC header, so not even the tag table is there.
    EXPECT_EQ(IccProfileDescription(bytes(v2).first(100)), "");
    // Two different names count as sRGB, so a comparison with one fixed name would not do.
    EXPECT_TRUE(IsSrgbProfileName("sRGB IEC61966-2.1"));
    EXPECT_TRUE(IsSrgbProfileName("sRGB built-in"));
    EXPECT_FALSE(IsSrgbProfileName("Display P3"));
}

// The profile is found in each format's place for it.
TEST(IccProfiles, ReadFromJpegPngAndTiff) {
    test::TTempDir dir;
    const std::string profile = test::IccProfile("Display P3", false);
    // The plain photograph is written first, then read back and overwritten with the profile
    // inserted; the PNG below goes the same way, while the TIFF gets its profile as it is written.
    test::WriteBandPhotograph(dir / "split.jpg", 200, 40, 40);
    test::WriteFileBytes(dir / "split.jpg", test::WithJpegIcc(test::ReadFileBytes(dir / "split.jpg"), profile));
    test::WriteBandPhotograph(dir / "p.png", 200, 40, 40);
    test::WriteFileBytes(dir / "p.png", test::WithPngChunk(test::ReadFileBytes(dir / "p.png"), "iCCP",
                                                           test::IccpBody(profile)));
    test::WriteTiffPhotograph(dir / "t.tif", {}, profile);
    for (const char* name : {"split.jpg", "p.png", "t.tif"}) {
        const TPhotographFacts facts = ReadPhotographFacts(dir / name);
        // ASSERT, not EXPECT: the next line dereferences the optional.
        ASSERT_TRUE(facts.ColourProfile) << name;
        EXPECT_EQ(*facts.ColourProfile, "Display P3") << name;
    }
    // No profile and no file both give an empty optional; a missing file must not throw.
    test::WriteBandPhotograph(dir / "plain.png", 200, 40, 40);
    EXPECT_FALSE(ReadPhotographFacts(dir / "plain.png").ColourProfile);
    EXPECT_FALSE(ReadPhotographFacts(dir / "missing.png").ColourProfile);
}

struct ResolutionCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing; the directory
    // comes in as an argument because it exists only while the test runs.
    std::string (*make)(const fs::path& dir);  // writes a photograph, returns its name
    // nullopt where the file gives no usable resolution, for instance a bare aspect ratio.
    std::optional<double> dpi;
};

class Resolutions : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolutions, InDotsPerInch) {
    test::TTempDir dir;
    const std::string name = GetParam().make(dir.Path());
    const std::optional<double> dpi = ReadPhotographFacts(dir / name).Dpi;
    // Presence is compared first, and a mismatch ends the test, so that below both optionals hold
    // a value or neither does. The -1 in the message stands for no value read.
    ASSERT_EQ(dpi.has_value(), GetParam().dpi.has_value()) << (dpi ? *dpi : -1);
    if (dpi) {
        // A tolerance, since products such as 118 * 2.54 are not exact in binary.
        EXPECT_NEAR(*dpi, *GetParam().dpi, 1e-9);
    }
}

// The unit is JFIF's own code: 0 for an aspect ratio only, 1 for dots per inch, 2 for dots per
// centimetre. Each call overwrites j.jpg, so one directory holds one such case at a time.
std::string Jfif(const fs::path& dir, int unit, int density, const std::string& exif = {}) {
    test::WriteBandPhotograph(dir / "j.jpg", 200, 40, 40);
    test::WriteFileBytes(dir / "j.jpg", test::WithJfifDensity(test::ReadFileBytes(dir / "j.jpg"), unit, density, exif));
    return "j.jpg";
}

// pHYs counts pixels per metre when the unit is 1; with 0 the numbers give an aspect ratio only.
std::string Png(const fs::path& dir, std::uint32_t perUnit, int unit) {
    test::WriteBandPhotograph(dir / "p.png", 200, 40, 40);
    test::WriteFileBytes(dir / "p.png", test::WithPngChunk(test::ReadFileBytes(dir / "p.png"), "pHYs",
                                                           test::PhysBody(perUnit, unit)));
    return "p.png";
}

std::string Tiff(const fs::path& dir, float resolution, int unit) {
    test::WriteTiffPhotograph(dir / "t.tif", test::TTiffResolution{resolution, unit}, {});
    return "t.tif";
}

// Expected values are in dots per inch: 200 / 2 = 100 per centimetre in Exif is 100 * 2.54 = 254,
// and 11811 per metre is 11811 * 0.0254 = 299.9994. A JFIF density with a unit wins over Exif
// (150, not 72); with unit 0 the Exif value is taken instead (600), and without Exif there is
// none. A TIFF resolution of 300 without a unit counts as none too.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolutions,
    ::testing::Values(
        ResolutionCase{"JfifPerInch", [](const fs::path& d) { return Jfif(d, 1, 300); }, 300.0},
        ResolutionCase{"JfifPerCentimetre", [](const fs::path& d) { return Jfif(d, 2, 118); }, 118 * 2.54},
        ResolutionCase{"JfifAspectOnlyThenExif",
                       [](const fs::path& d) { return Jfif(d, 0, 1, test::ExifResolution(600, 1, 2)); }, 600.0},
        ResolutionCase{"ExifPerCentimetre",
                       [](const fs::path& d) { return Jfif(d, 0, 1, test::ExifResolution(200, 2, 3)); }, 254.0},
        ResolutionCase{"JfifOverExif",
                       [](const fs::path& d) { return Jfif(d, 1, 150, test::ExifResolution(72, 1, 2)); }, 150.0},
        ResolutionCase{"JpegAspectOnly", [](const fs::path& d) { return Jfif(d, 0, 1); }, std::nullopt},
        ResolutionCase{"PngPerMetre", [](const fs::path& d) { return Png(d, 11811, 1); }, 11811 * 0.0254},
        ResolutionCase{"PngAspectOnly", [](const fs::path& d) { return Png(d, 11811, 0); }, std::nullopt},
        ResolutionCase{"TiffPerInch", [](const fs::path& d) { return Tiff(d, 300, RESUNIT_INCH); }, 300.0},
        ResolutionCase{"TiffPerCentimetre", [](const fs::path& d) { return Tiff(d, 40, RESUNIT_CENTIMETER); }, 101.6},
        ResolutionCase{"TiffNoUnit", [](const fs::path& d) { return Tiff(d, 300, RESUNIT_NONE); }, std::nullopt},
        ResolutionCase{"TiffNone", [](const fs::path& d) { return Tiff(d, 0, 0); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mixalys
