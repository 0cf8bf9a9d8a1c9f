/*
 * Checks the two exports of a specimen's pixels, a text list of colours and a PNG with
 * transparency, by writing them into a temporary folder and reading the files back. The small
 * picture in Fixture is the input, and its mask decides which pixels may appear. The last test
 * makes writes fail and looks at what is left in the folder.
 */
#include "common/AtomicFile.h"
#include "export/PixelExports.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace mixalys {
namespace {

using test::FilesIn;
using test::ReadFileBytes;
using test::TTempDir;

// Bytes become floats from 0 to 1, so 12 is stored as about 0.0470588; the tests expect exactly 12
// back from the files.
vector3 Colour(int r, int g, int b) {
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0)};
}

// A 3 x 2 picture: specimen (1) at (0,0) and (2,1), constricted rim (2) at
// (1,0), background elsewhere.
struct Fixture {
    T2DV3Array rgb{3, 2};
    T2DByteArray mask{3, 2, 0};
    Fixture() {
        rgb(0, 0) = Colour(12, 200, 255);
        rgb(1, 0) = Colour(1, 2, 3);
        rgb(2, 1) = Colour(0, 0, 0);
        // A background pixel with a colour of its own, so that it would show if an export ignored
        // the mask.
        rgb(0, 1) = Colour(9, 9, 9);
        mask(0, 0) = 1;
        mask(1, 0) = 2;
        mask(2, 1) = 1;
    }
};

TEST(RGBValuesFile, OneTabSeparatedLinePerSpecimenPixelInScanOrder) {
    Fixture f;
    TTempDir dir;
    SaveRGBValues(dir / "values.txt", f.rgb, f.mask);
    EXPECT_EQ(ReadFileBytes(dir / "values.txt"), "12\t200\t255\r\n0\t0\t0\r\n");
}

TEST(RGBValuesFile, NoSpecimenGivesAnEmptyFile) {
    Fixture f;
    f.mask.Fill(0);
    TTempDir dir;
    SaveRGBValues(dir / "values.txt", f.rgb, f.mask);
    EXPECT_EQ(ReadFileBytes(dir / "values.txt"), "");
}

TEST(MaskedPng, SpecimenOpaqueEverythingElseTransparentBlack) {
    Fixture f;
    TTempDir dir;
    SaveMaskedPng(dir / "masked.png", f.rgb, f.mask);
    const std::string bytes = ReadFileBytes(dir / "masked.png");
    // A PNG has 8 signature bytes, 8 for the length and type of its first chunk, then 4 each for
    // width and height; depth and colour type follow at 24 and 25.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type: truecolour with alpha";
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((dir / "masked.png").string()), "PNG"));
    ASSERT_EQ(image.size(), QSize(3, 2));
    image = image.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), qRgba(12, 200, 255, 255));
    // Black inside the specimen differs from the cleared pixels by its alpha alone.
    EXPECT_EQ(image.pixel(2, 1), qRgba(0, 0, 0, 255));
    for (auto [x, y] : {std::pair{1, 0}, {2, 0}, {0, 1}, {1, 1}}) EXPECT_EQ(image.pixel(x, y), qRgba(0, 0, 0, 0));
}

TEST(MaskedPng, TheFileNameAlwaysEndsInPng) {
    // A known picture extension is replaced, but an unknown one such as .v2 counts as part of the
    // name and stays. A dot in a folder's name does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/gum.png", "/a/gum.png"},   {"/a/gum.PNG", "/a/gum.PNG"},       {"/a/gum.jpg", "/a/gum.png"},
        {"/a/gum.TIFF", "/a/gum.png"},  {"/a/gum", "/a/gum.png"},           {"/a/gum.", "/a/gum.png"},
        {"/a/gum.v2", "/a/gum.v2.png"}, {"/a.b/gum", "/a.b/gum.png"},
    };
    for (const auto& [typed, saved] : cases) EXPECT_EQ(MaskedPngFileName(typed), std::filesystem::path(saved)) << typed;
}

TEST(PixelExports, AFailedWriteLeavesNoFileAndTheOldOneIntact) {
    Fixture f;
    TTempDir dir;
    // No such folder.
    EXPECT_THROW(SaveRGBValues(dir / "missing" / "values.txt", f.rgb, f.mask), EFileError);
    // A picture without pixels cannot be a PNG; the old file stays.
    test::WriteFileBytes(dir / "old.png", "old");
    EXPECT_THROW(SaveMaskedPng(dir / "old.png", T2DV3Array(), T2DByteArray()), EFileError);
    EXPECT_EQ(ReadFileBytes(dir / "old.png"), "old");
    // The target is a folder: refused, and no temporary file is left.
    std::filesystem::create_directory(dir / "folder.txt");
    EXPECT_THROW(SaveRGBValues(dir / "folder.txt", f.rgb, f.mask), EFileError);
    // The exact listing also shows that none of the three failed writes left a temporary file.
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"folder.txt", "old.png"}));
}

}  // namespace
}  // namespace mixalys
