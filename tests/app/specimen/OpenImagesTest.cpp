#include "common/ParallelTasks.h"
#include "common/StrRes.h"
#include "app/specimen/ImageCommands.h"
#include "image/ImageLoading.h"
#include "image/Rescale.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace mixalys {
namespace {

using test::TTempDir;

// A picture whose pixel (x, y) has red x % 256, green y % 256, blue `tag`.
std::filesystem::path WritePicture(const std::filesystem::path& file, int w, int h, int tag, const char* format) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, tag));
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
    return file;
}

std::array<int, 3> RGBAt(const TBitmap24& bmp, int x, int y) {
    const std::uint8_t* p = bmp.ScanLine(y) + x * 3;
    return {p[2], p[1], p[0]};
}

ProgramState FreshState(bool rescale) {
    ProgramState state;
    state.RescaleImage = rescale;
    return state;
}

// Quoted, as the messages name a file.
std::string Quoted(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

TEST(OpenImages, PlacesTheSecondPictureRightOfTheFirstOnWhite) {
    TTempDir dir;
    const auto a = WritePicture(dir / "a.png", 800, 600, 1, "PNG");
    const auto b = WritePicture(dir / "b.bmp", 400, 300, 2, "BMP");
    ProgramState state = FreshState(false);
    const TOpenReport report = OpenImages(state, {a, b}, TViewSize{700, 350});

    EXPECT_EQ(state.ImageWidth, 1200);
    EXPECT_EQ(state.ImageHeight, 600);
    EXPECT_EQ(RGBAt(state.SourceBitmap, 799, 599), (std::array<int, 3>{799 % 256, 599 % 256, 1}));
    EXPECT_EQ(RGBAt(state.SourceBitmap, 800, 0), (std::array<int, 3>{0, 0, 2}));
    EXPECT_EQ(RGBAt(state.SourceBitmap, 1199, 299), (std::array<int, 3>{399 % 256, 299 % 256, 2}));
    EXPECT_EQ(RGBAt(state.SourceBitmap, 800, 300), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(RGBAt(state.SourceBitmap, 1199, 599), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(state.ImageSizeCaption, "Pixels: 1200 x 600 - a.png - b.bmp");
    EXPECT_EQ(state.ImageFileName1, a.string());
    EXPECT_EQ(state.ImageFileName2, b.string());
    // The pixels are converted at once.
    EXPECT_EQ(state.PixelRGB(800, 300), vector3(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(report.size(), 2u);
    EXPECT_TRUE(report[0].Used && report[1].Used);
    EXPECT_EQ(report[1].Failure, TImageFailure{});

    // The same two with rescaling: the pair is reduced as one picture. A
    // third name is not opened, and the report says so.
    ProgramState rescaled = FreshState(true);
    const auto third = dir / "third.png";
    const TOpenReport three = OpenImages(rescaled, {a, b, third}, std::nullopt);
    EXPECT_EQ(rescaled.ImageWidth, 1000);
    EXPECT_EQ(rescaled.ImageHeight, 500);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(three[0].Used && three[1].Used);
    EXPECT_FALSE(three[2].Used);
    EXPECT_EQ(three[2].Name, third);
    EXPECT_EQ(three[2].Failure.Message, Quoted(third) + ": " + StrRes::ImageBeyondTwoNotOpened);
}

TEST(OpenImages, AnUnusableFirstFileLeavesTheSecondBesideThePreviousPicture) {
    TTempDir dir;
    ProgramState state = FreshState(false);
    const auto first = WritePicture(dir / "first.JpEg", 30, 20, 3, "JPG");
    OpenImages(state, {first}, std::nullopt);
    ASSERT_EQ(state.ImageWidth, 30);
    state.ScribbleMap(1, 1) = 1;

    // First unusable, second usable: the second goes right of the picture
    // that was there, and the first name stays.
    const auto gif = dir / "photo.gif";
    test::WriteFileBytes(gif, "GIF89a");
    const auto second = WritePicture(dir / "second.png", 10, 40, 4, "PNG");
    const TOpenReport report = OpenImages(state, {gif, second}, std::nullopt);
    EXPECT_EQ(state.ImageWidth, 40);
    EXPECT_EQ(state.ImageHeight, 40);
    EXPECT_EQ(state.ImageFileName1, first.string());
    EXPECT_EQ(state.ImageFileName2, second.string());
    EXPECT_EQ(state.PhotographPlaces, (std::vector<TPhotographPlace>{{0, 30, 20}, {30, 40, 40}}))
        << "the earlier picture is side 1";
    EXPECT_EQ(state.ScribbleMap(1, 1), 0) << "scribbles never survive an open";
    ASSERT_EQ(report.size(), 2u);
    EXPECT_FALSE(report[0].Used);
    EXPECT_EQ(report[0].Failure.Reason, StrRes::UnknownImageType);
    EXPECT_TRUE(report[1].Used);
}

// The sides of a specimen photographed on both: each photograph's columns
// and rows in the working picture, rescaled with it.
TEST(OpenImages, RemembersWhereEachPhotographLies) {
    TTempDir dir;
    const auto a = WritePicture(dir / "a.png", 800, 600, 1, "PNG");
    const auto b = WritePicture(dir / "b.png", 400, 300, 2, "PNG");
    const auto jpeg = WritePicture(dir / "c.jpg", 300, 200, 3, "JPG");

    ProgramState state = FreshState(false);
    OpenImages(state, {a, b}, std::nullopt);
    EXPECT_EQ(state.PhotographPlaces, (std::vector<TPhotographPlace>{{0, 800, 600}, {800, 1200, 300}}));
    // The pair rescaled as one picture later: 1200 columns become 1000.
    state.RescaleImage = true;
    InitializeImage(state, std::nullopt);
    EXPECT_EQ(state.ImageWidth, 1000);
    const std::vector<TPhotographPlace> places{{0, 667, 500}, {667, 1000, 250}};
    EXPECT_EQ(state.PhotographPlaces, places);

    ProgramState rescaled = FreshState(true);
    OpenImages(rescaled, {a, b}, std::nullopt);
    EXPECT_EQ(rescaled.PhotographPlaces, places);
    // Side 1 ends in the first photograph's colour (blue 1), side 2 begins
    // in the second's (blue 2): the boundary column is not shared.
    EXPECT_EQ(RGBAt(rescaled.SourceBitmap, 665, 0)[2], 1);
    EXPECT_EQ(RGBAt(rescaled.SourceBitmap, 667, 0)[2], 2);

    // One photograph, by either road of the open command: no sides.
    OpenImages(rescaled, {jpeg}, std::nullopt);
    EXPECT_TRUE(rescaled.PhotographPlaces.empty());
    OpenImages(state, {a}, std::nullopt);
    EXPECT_TRUE(state.PhotographPlaces.empty());
}

// Whatever its format, a file that cannot be used is skipped and named with
// why: alone it changes nothing; second to a good one, the good one opens
// alone. A damaged second JPEG once ended the whole open.
struct UnusableCase {
    const char* name;
    const char* file;
    std::function<std::string(const TTempDir&)> bytes;  // no value: the file is not there
    const char* reason;                                  // part of the reason
    friend std::ostream& operator<<(std::ostream& os, const UnusableCase& c) { return os << c.name; }
};

class UnusableFile : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableFile, IsSkippedAndNamed) {
    const UnusableCase& c = GetParam();
    TTempDir dir;
    const auto good = WritePicture(dir / "good.png", 50, 40, 5, "PNG");
    const auto bad = dir / c.file;
    if (c.bytes) test::WriteFileBytes(bad, c.bytes(dir));
    // Rescaling on: a JPEG alone takes the path that reduces while decoding.
    ProgramState state = FreshState(true);
    OpenImages(state, {good}, std::nullopt);
    state.ScribbleMap(3, 3) = 2;
    state.ForegroundMask(4, 4) = 1;
    state.ResultNumbers = {"1", "2"};
    const ProgramState before = state;

    const TOpenReport alone = OpenImages(state, {bad}, TViewSize{100, 100});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_FALSE(alone[0].Used);
    EXPECT_EQ(alone[0].Failure.Message.rfind(Quoted(bad) + ": ", 0), 0u) << alone[0].Failure.Message;
    EXPECT_NE(alone[0].Failure.Reason.find(c.reason), std::string::npos) << alone[0].Failure.Reason;
    EXPECT_EQ(state.SourceBitmap, before.SourceBitmap);
    EXPECT_EQ(state.ScribbleMap, before.ScribbleMap);
    EXPECT_EQ(state.ForegroundMask, before.ForegroundMask);
    EXPECT_EQ(state.PixelColours, before.PixelColours);
    EXPECT_EQ(state.ResultNumbers, before.ResultNumbers);
    EXPECT_EQ(state.ImageFileName1, before.ImageFileName1);
    EXPECT_EQ(state.ImageSizeCaption, before.ImageSizeCaption);

    const auto other = WritePicture(dir / "other.png", 60, 30, 6, "PNG");
    const TOpenReport second = OpenImages(state, {other, bad}, std::nullopt);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[0].Used);
    EXPECT_FALSE(second[1].Used);
    EXPECT_EQ(second[1].Failure, alone[0].Failure);
    EXPECT_EQ(state.ImageSizeCaption, "Pixels: 1000 x 500 - other.png - ");
    EXPECT_EQ(state.ScribbleMap(3, 3), 0);
}

std::string CutFile(const std::filesystem::path& file, std::size_t keep) {
    return test::ReadFileBytes(file).substr(0, keep);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFile,
    ::testing::Values(
        UnusableCase{"CutPng", "cut.png", [](const TTempDir& d) { return CutFile(d / "good.png", 60); },
                     "the file is cut short"},
        UnusableCase{"DamagedJpeg", "damaged.jpg",
                     [](const TTempDir& d) {
                         return CutFile(WritePicture(d / "whole.jpg", 300, 200, 7, "JPG"), 900);
                     },
                     "Premature end of JPEG file"},
        UnusableCase{"EmptyBmp", "empty.bmp", [](const TTempDir&) { return std::string(); }, "the file is empty"},
        UnusableCase{"TextAsTiff", "text.tif", [](const TTempDir&) { return std::string("not a picture"); },
                     StrRes::TiffReasonNotTiff},
        UnusableCase{"UnknownType", "photo.gif", [](const TTempDir&) { return std::string("GIF89a"); },
                     StrRes::UnknownImageType},
        UnusableCase{"Missing", "absent.jpg", nullptr, "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two pictures side by side over the size limit: the second is not used, the
// first opens alone; nothing of the pair's size is allocated.
TEST(OpenImages, ASecondPictureThatMakesThePairTooLargeIsNotUsed) {
    TTempDir dir;
    const auto wide = WritePicture(dir / "wide.png", 10001, 1, 1, "PNG");
    const auto tall = WritePicture(dir / "tall.png", 1, 10000, 2, "PNG");
    ProgramState state = FreshState(false);
    const TOpenReport report = OpenImages(state, {wide, tall}, std::nullopt);
    EXPECT_EQ(state.ImageWidth, 10001);
    EXPECT_EQ(state.ImageHeight, 1);
    EXPECT_EQ(state.ImageFileName2, "");
    ASSERT_EQ(report.size(), 2u);
    EXPECT_TRUE(report[0].Used);
    EXPECT_FALSE(report[1].Used);
    EXPECT_EQ(report[1].Failure.Message,
              Quoted(tall) + ": The two images side by side would be too large: 10002 x 10000 pixels "
                             "(at most 100000000 pixels can be loaded)");
}

// Throwing the user's strokes away while nothing visible happens would be a
// failure reported as success.
TEST(OpenImages, NoUsableFileChangesNothingAndSaysWhy) {
    TTempDir dir;
    ProgramState state = FreshState(true);
    OpenImages(state, {WritePicture(dir / "good.png", 50, 40, 5, "PNG")}, std::nullopt);
    state.ScribbleMap(3, 3) = 2;
    const ProgramState before = state;
    for (const auto& files : {std::vector<std::filesystem::path>{"nothing.gif"}, std::vector<std::filesystem::path>{}}) {
        const TOpenReport report = OpenImages(state, files, TViewSize{100, 100});
        EXPECT_EQ(state.SourceBitmap, before.SourceBitmap);
        EXPECT_EQ(state.ScribbleMap, before.ScribbleMap);
        EXPECT_EQ(state.ImageSizeCaption, before.ImageSizeCaption);
        ASSERT_EQ(report.size(), files.size());
        if (!report.empty()) {
            EXPECT_FALSE(report[0].Used);
            EXPECT_EQ(report[0].Failure.Reason, StrRes::UnknownImageType);
        }
    }
}

TEST(OpenImages, ATiffOfAnotherSampleLayoutIsRefusedWithTheLoadersMessage) {
    TTempDir dir;
    // An 8-bit grey TIFF: the reader accepts it, the loader cannot use it.
    QImage grey(4, 3, QImage::Format_Grayscale8);
    grey.fill(77);
    const auto file = dir / "grey.tif";
    // Qt has no TIFF writer in the base modules, so the file is made by hand.
    std::string tiff = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
    auto put16 = [&](int v) { tiff += char(v & 255), tiff += char(v >> 8); };
    auto put32 = [&](long v) { for (int i = 0; i < 4; ++i) tiff += char((v >> (8 * i)) & 255); };
    const int entries = 6;
    put16(entries);
    const long dataOffset = 8 + 2 + entries * 12 + 4;
    for (auto [tag, type, value] : {std::tuple{256, 3, 4L}, {257, 3, 3L}, {258, 3, 8L}, {262, 3, 1L},
                                    {273, 4, dataOffset}, {279, 4, 12L}}) {
        put16(tag), put16(type), put32(1), put32(value);
    }
    put32(0);
    tiff += std::string(12, '\x4d');
    test::WriteFileBytes(file, tiff);
    ProgramState state = FreshState(false);
    const TOpenReport report = OpenImages(state, {file}, std::nullopt);
    EXPECT_EQ(state.ImageWidth, 0);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].Failure.Message,
              Quoted(file) + ": Could not load Tiff file (grey-scale TIFF files are not supported)");
}

TEST(OpenImages, ReducingAJpegWhileDecodingGivesTheSamePixelsAsAfterwards) {
    TTempDir dir;
    const auto file = WritePicture(dir / "photo.jpg", 1203, 757, 9, "JPG");
    ProgramState state = FreshState(true);
    OpenImages(state, {file}, std::nullopt);
    const auto decoded = MainOpenImage(file).Picture;
    ASSERT_TRUE(decoded);
    const TImageSize size = RescaledSize(1203, 757, 1000);
    EXPECT_EQ(state.SourceBitmap, RescaleAreaAverage(*decoded, size.Width, size.Height));

    // One thread or two: the same bits, converted pixels included.
    ProgramState serial = FreshState(true);
    SetInnerThreadsAllowed(false);
    OpenImages(serial, {file}, std::nullopt);
    SetInnerThreadsAllowed(true);
    EXPECT_EQ(serial.SourceBitmap, state.SourceBitmap);
    EXPECT_EQ(serial.PixelColours, state.PixelColours);
    EXPECT_EQ(serial.PixelRGB, state.PixelRGB);
}

TEST(OpenImages, AMaskedPngBecomesBlackWhereItWasTransparent) {
    TTempDir dir;
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "masked.png").string()), "PNG"));
    ProgramState state = FreshState(false);
    OpenImages(state, {dir / "masked.png"}, std::nullopt);
    EXPECT_EQ(RGBAt(state.SourceBitmap, 0, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(RGBAt(state.SourceBitmap, 1, 0), (std::array<int, 3>{10, 20, 30}));
}

}  // namespace
}  // namespace mixalys
