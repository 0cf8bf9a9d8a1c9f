#include "image/PngWriter.h"
#include "image/ImageErrors.h"
#include "image/ScribbleFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace mixalys {
namespace {

using test::TTempDir;

TEST(ScribbleFile, RoundTripsTheLabels) {
    T2DIntegerArray labels(4, 3, 0);
    labels(0, 0) = 1;
    labels(3, 2) = 2;
    labels(1, 1) = 1;
    TTempDir dir;
    SaveScribbleFile(dir / "s.png", labels);
    EXPECT_EQ(ReadScribbleFile(dir / "s.png"), labels);
}

TEST(ScribbleFile, TransparentPixelsOfAnyColourCarryNoStroke) {
    const std::uint8_t rgba[] = {10, 20, 30, 0, 255, 255, 0, 255};
    TTempDir dir;
    WritePng(dir / "s.png", 2, 1, TPngColour::RGBA, rgba);
    T2DIntegerArray expected(2, 1, 0);
    expected(1, 0) = 1;
    EXPECT_EQ(ReadScribbleFile(dir / "s.png"), expected);
}

TEST(ScribbleFile, NamesTheFirstPixelOfAnotherColour) {
    // Half-transparent red at (1, 0), then opaque white at (0, 1).
    const std::uint8_t rgba[] = {0, 0, 0, 0, 255, 0, 0, 128, 255, 255, 255, 255, 0, 0, 0, 0};
    TTempDir dir;
    WritePng(dir / "bad.png", 2, 2, TPngColour::RGBA, rgba);
    try {
        ReadScribbleFile(dir / "bad.png");
        FAIL() << "accepted";
    } catch (const EImageError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("bad.png"), std::string::npos) << text;
        EXPECT_NE(text.find("pixel (1, 0)"), std::string::npos) << text;
    }
}

// A text chunk that claims a gigabyte in a 45-byte file was read into a
// gigabyte of memory before the file was found cut short.
TEST(ScribbleFile, AChunkClaimingAGigabyteCostsNoMemory) {
    const auto path = test::RepoTestData() / "fuzz" / "png" / "text-chunk-claims-1gib.png";
    const std::int64_t before = test::PeakResidentBytes();
    EXPECT_THROW(ReadScribbleFile(path), EImageError);
    EXPECT_LT(test::PeakResidentBytes() - before, std::int64_t{256} << 20);
}

TEST(ScribbleFile, RefusesFilesThatAreNotPngPictures) {
    TTempDir dir;
    test::WriteFileBytes(dir / "text.png", "not a picture");
    // A PNG signature and the start of its header chunk, then nothing.
    static const char truncated[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    test::WriteFileBytes(dir / "cut.png", std::string(truncated, sizeof truncated - 1));
    for (const char* name : {"text.png", "cut.png", "missing.png"}) {
        try {
            ReadScribbleFile(dir / name);
            ADD_FAILURE() << name << " accepted";
        } catch (const EImageError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace mixalys
