// The fixed sample of specimen pixels the plot draws.
#include "plot/PlotSample.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace mixalys {
namespace {

TEST(PlotRandom, SeedZeroGivesTheKnownSequence) {
    TPlotRandom random(0);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(random.Next(1000));
    EXPECT_EQ(draws, (std::vector<int>{0, 31, 861, 202, 272, 671}));
}

// A 3 x 2 picture whose pixel (x, y) has colour channels (x/10, y/10, 0.5)
// and RGB (x/4, y/4, 1).
struct TSmallPicture {
    T2DV3Array Colours{3, 2}, Rgb{3, 2};
    T2DByteArray Mask{3, 2, 1};
    TSmallPicture() {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                Colours(x, y) = {x / 10.0f, y / 10.0f, 0.5f};
                Rgb(x, y) = {x / 4.0f, y / 4.0f, 1.0f};
            }
    }
};

std::pair<int, int> PixelOfPoint(const TPlotSample& sample, std::size_t i) {
    const float* p = &sample.ColourVertex[6 * i];
    return {static_cast<int>(p[0] * 4), static_cast<int>(p[1] * 4)};
}

TEST(PlotSample, DrawsARowThenAColumnFromSeedZero) {
    TSmallPicture picture;
    const TPlotSample sample = SamplePlotPoints(picture.Colours, picture.Rgb, picture.Mask);
    ASSERT_EQ(sample.Count(), static_cast<std::size_t>(PlotSampleDraws));
    // Worked out by hand from the generator: (x, y) of the first six draws.
    const std::vector<std::pair<int, int>> first = {{0, 0}, {0, 1}, {2, 0}, {0, 0}, {1, 0}, {1, 0}};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(PixelOfPoint(sample, i), first[i]) << "draw " << i;
    // Colour first, then the position at 1000 times the channels.
    const float* third = &sample.ColourVertex[12];
    EXPECT_EQ(std::vector<float>(third, third + 6), (std::vector<float>{0.5f, 0.0f, 1.0f, 1000 * 0.2f, 0.0f, 500.0f}));
}

TEST(PlotSample, OnlySpecimenPixelsAppear) {
    TSmallPicture picture;
    picture.Mask.Fill(0);
    picture.Mask(2, 0) = 1;  // drawn third
    picture.Mask(0, 1) = 2;  // drawn second, but removed by the constriction
    const TPlotSample sample = SamplePlotPoints(picture.Colours, picture.Rgb, picture.Mask);
    ASSERT_GT(sample.Count(), 0u);
    for (std::size_t i = 0; i < sample.Count(); ++i) ASSERT_EQ(PixelOfPoint(sample, i), std::make_pair(2, 0));
}

TEST(PlotSample, APictureOneRowHighTakesThatRowEveryTime) {
    T2DV3Array colours(5, 1), rgb(5, 1);
    T2DByteArray mask(5, 1, 0);
    mask(3, 0) = 1;
    for (int x = 0; x < 5; ++x) rgb(x, 0) = {x / 4.0f, 0, 0};
    const TPlotSample sample = SamplePlotPoints(colours, rgb, mask);
    TPlotRandom random(0);
    std::size_t hits = 0;
    for (int i = 0; i < PlotSampleDraws; ++i) {
        EXPECT_EQ(random.Next(1), 0);
        hits += random.Next(5) == 3;
    }
    EXPECT_EQ(sample.Count(), hits);
    EXPECT_NEAR(static_cast<double>(hits) / PlotSampleDraws, 0.2, 0.01);
}

// Of identical points only the last drawn copy stays, in drawing order; a
// pixel of the same colour and channels elsewhere is the same point.
TEST(PlotSample, IdenticalPointsKeepOnlyTheirLastCopy) {
    TSmallPicture picture;
    picture.Rgb(1, 1) = picture.Rgb(2, 1) = {0.5f, 0.5f, 0.5f};
    picture.Colours(1, 1) = picture.Colours(2, 1) = {0.3f, 0.3f, 0.3f};
    const TPlotSample every = SamplePlotPoints(picture.Colours, picture.Rgb, picture.Mask);
    const TPlotSample kept = BuildPlotSample(picture.Colours, picture.Rgb, picture.Mask);
    ASSERT_EQ(kept.Count(), 5u);  // six pixels, two of them alike
    auto point = [](const TPlotSample& s, std::size_t i) {
        return std::vector<float>(s.ColourVertex.begin() + 6 * i, s.ColourVertex.begin() + 6 * i + 6);
    };
    auto lastDraw = [&](const std::vector<float>& p) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < every.Count(); ++i)
            if (point(every, i) == p) last = i;
        return last;
    };
    for (std::size_t i = 1; i < kept.Count(); ++i)
        EXPECT_LT(lastDraw(point(kept, i - 1)), lastDraw(point(kept, i))) << "kept point " << i;
}

TEST(PlotSample, NoPictureOrGridsOfDifferentSizesGiveNoPoints) {
    EXPECT_EQ(BuildPlotSample({}, {}, {}).Count(), 0u);
    TSmallPicture picture;
    EXPECT_EQ(BuildPlotSample(picture.Colours, picture.Rgb, T2DByteArray(2, 3, 1)).Count(), 0u);
    EXPECT_EQ(BuildPlotSample(picture.Colours, T2DV3Array(3, 1), picture.Mask).Count(), 0u);
}

TEST(PlotSample, ChannelValuesOutsideTheUnitRangeStayAsTheyAre) {
    TSmallPicture picture;
    picture.Colours.Fill({-0.25f, 1.5f, 2.0f});
    const TPlotSample sample = SamplePlotPoints(picture.Colours, picture.Rgb, picture.Mask);
    const float* p = &sample.ColourVertex[3];
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{-250.0f, 1500.0f, 2000.0f}));
}

}  // namespace
}  // namespace mixalys
