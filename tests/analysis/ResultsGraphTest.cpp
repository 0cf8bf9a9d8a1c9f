#include "analysis/ResultsGraph.h"
#include "app/specimen/ProgramState.h"
#include "image/QtGuiFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mixalys {
namespace {

// Text glyphs depend on the fonts installed, so these tests look only at
// lines and areas: colours at known positions.
using TColour = std::tuple<int, int, int>;  // red, green, blue

const TColour kWhite{255, 255, 255};
const TColour kGrey{128, 128, 128};
const TColour kRed{255, 0, 0};
// Bands between -3 and -2 spreads ... +2 and +3.
const TColour kBands[6] = {{128, 255, 255}, {128, 255, 192}, {128, 255, 128},
                           {192, 255, 128}, {255, 255, 128}, {255, 128, 128}};

TColour At(const TBitmap24& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

// The device pixel of a logical coordinate.
int DeviceX(double x, int width) { return static_cast<int>(std::nearbyint((x + 100) * width / 12000)); }
int DeviceY(double y, int height) { return static_cast<int>(std::nearbyint((9800 - y) * height / 10000)); }

std::set<int> RedColumns(const TBitmap24& b) {
    std::set<int> columns;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (At(b, x, y) == kRed) columns.insert(x);
    return columns;
}

bool OnlyWhiteAndGrey(const TBitmap24& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (At(b, x, y) != kWhite && At(b, x, y) != kGrey) return false;
    return true;
}

TGumCalibrationData ThreePointGum() {
    return {"Gum", csRGB, 0, 0, {10, 20, 40}, {0.30f, 0.20f, 0.10f}, {0.02f, 0.04f, 0.08f}};
}

TEST(ResultsGraph, WithoutAGumShowsOnlyTheEmptyStateText) {
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtGaussCurve, nullptr, 20, 0.1f, 1.0f);
    EXPECT_EQ(b.Width(), ResultsGraphWidth);
    EXPECT_EQ(b.Height(), ResultsGraphHeight);
    EXPECT_TRUE(OnlyWhiteAndGrey(b));
}

struct GaussMarkerCase {
    const char* name;
    float zscore;
    double logicalX;
    int width, height;
    friend std::ostream& operator<<(std::ostream& os, const GaussMarkerCase& c) { return os << c.name; }
};

class GaussMarker : public ::testing::TestWithParam<GaussMarkerCase> {};

TEST_P(GaussMarker, IsOneRedColumnAtTheScore) {
    const GaussMarkerCase& c = GetParam();
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(c.width, c.height, 0);
    PaintResultsDisplay(b, gtGaussCurve, &gum, 20, 0.1f, c.zscore);

    ASSERT_EQ(b.Width(), c.width);
    const int x = DeviceX(c.logicalX, c.width);
    EXPECT_EQ(RedColumns(b), std::set<int>{x});
    // From the axis up beyond the curve's peak.
    for (const double y : {100.0, 5000.0, 9500.0}) EXPECT_EQ(At(b, x, DeviceY(y, c.height)), kRed) << "y " << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, GaussMarker,
                         ::testing::Values(GaussMarkerCase{"ZeroAtThePeak", 0.0f, 6000, 246, 214},
                                           GaussMarkerCase{"OneAndAHalf", 1.5f, 9000, 246, 214},
                                           GaussMarkerCase{"MinusThreeAtTheLeftEnd", -3.0f, 0, 246, 214},
                                           GaussMarkerCase{"LargerPicture", 1.5f, 9000, 492, 428},
                                           GaussMarkerCase{"SmallPicture", -1.0f, 4000, 120, 80}),
                         [](const auto& info) { return info.param.name; });

TEST(ResultsGraph, GaussBandsLieUnderTheCurveInTheirColours) {
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtGaussCurve, &gum, -1, 0.0f, 0.0f);

    EXPECT_TRUE(RedColumns(b).empty());
    for (int a = -3; a <= 2; ++a) {
        // Half a spread into the band, low enough to be under the curve.
        const double x = 6000 + 2000 * a + 1000;
        EXPECT_EQ(At(b, DeviceX(x, 246), DeviceY(300, 214)), kBands[a + 3]) << "band " << a;
    }
    EXPECT_EQ(At(b, DeviceX(6000, 246), DeviceY(9500, 214)), kWhite);  // above the peak
    EXPECT_EQ(At(b, DeviceX(3000, 246), DeviceY(0, 214)), kGrey);      // axis
}

TEST(ResultsGraph, NotANumberScoreDrawsNoMarker) {
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtGaussCurve, &gum, 20, 0.1f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(RedColumns(b).empty());
    PaintResultsDisplay(b, gtFullCycleRange, &gum, 20, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_TRUE(RedColumns(b).empty());
}

// The texts of a drawing, in order.
std::vector<std::string> Texts(const TDrawing& drawing) {
    std::vector<std::string> texts;
    for (const TDrawingShape& shape : drawing.Shapes)
        if (shape.Kind == TDrawingShape::TKind::Text) texts.push_back(shape.Text);
    return texts;
}

// Red from the axis to the top in `column`, and red nowhere but there and in
// the arrowhead beside it, which points out of the picture.
void ExpectEdgeMarker(const TBitmap24& b, int column, int arrowRow) {
    const int inward = column == 0 ? 1 : -1;
    for (const double y : {100.0, 5000.0, 9500.0})
        EXPECT_EQ(At(b, column, DeviceY(y, b.Height())), kRed) << "column " << column << " y " << y;
    EXPECT_EQ(At(b, column + 3 * inward, arrowRow), kRed) << "arrowhead";
    EXPECT_NE(At(b, column + 3 * inward, arrowRow - 6), kRed) << "the arrowhead narrows to its tip";
    const std::set<int> red = RedColumns(b);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(inward > 0 ? *red.begin() : *red.rbegin(), column);
    const int arrowColumns = static_cast<int>(std::ceil(500.0 * b.Width() / 12000)) + 1;
    EXPECT_LE(static_cast<int>(red.size()), arrowColumns) << "red beyond the arrowhead";
}

// A score beyond the picture, infinite ones included, is marked at the edge
// it lies beyond, its value beside the arrowhead.
TEST(ResultsGraph, InfiniteScoreIsMarkedAtTheEdge) {
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    for (const float z : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(z);
        PaintResultsDisplay(b, gtGaussCurve, &gum, 20, 0.1f, z);
        ExpectEdgeMarker(b, z > 0 ? ResultsGraphWidth - 1 : 0, DeviceY(5000, ResultsGraphHeight));
        const TDrawing drawing =
            ResultsGraphDrawing(ResultsGraphWidth, ResultsGraphHeight, gtGaussCurve, &gum, 20, 0.1f, z);
        const std::string value = z > 0 ? "INF" : "-INF";
        EXPECT_EQ(Texts(drawing), (std::vector<std::string>{value, "Z score: " + value}));
    }
}

struct OffScaleCase {
    const char* name;
    float zscore;
    int width, height;
    bool right;       // beyond the right edge, else the left one
    const char* text;  // written beside the arrowhead
    friend std::ostream& operator<<(std::ostream& os, const OffScaleCase& c) { return os << c.name; }
};

class OffScaleGaussMarker : public ::testing::TestWithParam<OffScaleCase> {};

TEST_P(OffScaleGaussMarker, IsDrawnAtTheEdgeWithItsValue) {
    const OffScaleCase& c = GetParam();
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(c.width, c.height, 0);
    PaintResultsDisplay(b, gtGaussCurve, &gum, 20, 0.1f, c.zscore);
    ExpectEdgeMarker(b, c.right ? c.width - 1 : 0, DeviceY(5000, c.height));
    const TDrawing drawing = ResultsGraphDrawing(c.width, c.height, gtGaussCurve, &gum, 20, 0.1f, c.zscore);
    EXPECT_EQ(Texts(drawing), (std::vector<std::string>{c.text, std::string("Z score: ") + c.text}));
}

// z = 2.94 lies at x = 11880, which the picture's last column does not reach
// (2.93, x = 11860, is still drawn where it lies); -3.07 at x = -140 lies left
// of the first column.
INSTANTIATE_TEST_SUITE_P(Cases, OffScaleGaussMarker,
                         ::testing::Values(OffScaleCase{"BeyondThree", 3.5f, 246, 214, true, "3.500"},
                                           OffScaleCase{"FarBelow", -4.25f, 246, 214, false, "-4.250"},
                                           OffScaleCase{"JustPastTheLastColumn", 2.94f, 246, 214, true, "2.940"},
                                           OffScaleCase{"JustPastTheFirstColumn", -3.07f, 246, 214, false, "-3.070"},
                                           OffScaleCase{"SmallPicture", 3.2f, 120, 80, true, "3.200"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultsGraph, AScoreJustInsideTheEdgeIsDrawnWhereItLies) {
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtGaussCurve, &gum, 20, 0.1f, 2.93f);
    EXPECT_EQ(RedColumns(b), std::set<int>{ResultsGraphWidth - 1});
    const TDrawing drawing =
        ResultsGraphDrawing(ResultsGraphWidth, ResultsGraphHeight, gtGaussCurve, &gum, 20, 0.1f, 2.93f);
    EXPECT_EQ(Texts(drawing), std::vector<std::string>{"Z score: 2.930"});
}

// Cycles (10, 20, 40): sx = 12000 / 44; means +- 3 spreads range from -0.14 to
// 0.36, so sy = 9500 / 0.5 = 19000.
TEST(ResultsGraph, FullCycleRangeGridBandsAndMarker) {
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtFullCycleRange, &gum, 30, 0.14f, 0.0f);

    // Grid lines at Round(c * sx) = 2727, 5455, 10909, from the axis to the top edge.
    for (const double gridX : {2727.0, 5455.0, 10909.0})
        for (const double y : {500.0, 4000.0, 9000.0})
            EXPECT_EQ(At(b, DeviceX(gridX, 246), DeviceY(y, 214)), kGrey) << "grid " << gridX << " y " << y;
    EXPECT_EQ(DeviceX(10909, 246), 226);

    // Halfway between the points at 20 and 40 cycles: mean 0.175, spread 0.05.
    const double x25 = std::nearbyint(25 * static_cast<double>(static_cast<float>(12000.0 / (40 * 1.1))));
    for (int a = -3; a <= 2; ++a) {
        const double value = 0.175 + (a + 0.5) * 0.05;
        EXPECT_EQ(At(b, DeviceX(x25, 246), DeviceY(value * 19000, 214)), kBands[a + 3]) << "band " << a;
    }

    // The marker: up from the axis at 30 cycles (x = 8182) to 0.14 (y = 2660),
    // then across to the vertical axis.
    const int markerX = DeviceX(8182, 246);
    const int markerY = DeviceY(2660, 214);
    EXPECT_EQ(At(b, markerX, DeviceY(1000, 214)), kRed);
    EXPECT_EQ(At(b, DeviceX(4000, 246), markerY), kRed);
    EXPECT_NE(At(b, markerX, DeviceY(4000, 214)), kRed);  // not above the corner
    EXPECT_EQ(RedColumns(b).size(), static_cast<std::size_t>(markerX - DeviceX(0, 246) + 1));

    PaintResultsDisplay(b, gtFullCycleRange, &gum, -1, 0.0f, 0.0f);
    EXPECT_TRUE(RedColumns(b).empty());
}

// Cycles beyond the gum's scale put the corner at the right edge, a
// deviation beyond it at the top; each value is written beside its arrowhead.
TEST(ResultsGraph, FullCycleRangeMarkerBeyondTheScaleIsDrawnAtTheEdge) {
    const TGumCalibrationData gum = ThreePointGum();
    const int w = ResultsGraphWidth, h = ResultsGraphHeight;
    TBitmap24 b(w, h, 0);

    // 60 cycles: x = 16364, beyond the right edge; 0.14 at y = 2660.
    PaintResultsDisplay(b, gtFullCycleRange, &gum, 60, 0.14f, 0.0f);
    const int markerY = DeviceY(2660, h);
    for (const double y : {500.0, 2000.0}) EXPECT_EQ(At(b, w - 1, DeviceY(y, h)), kRed) << "y " << y;
    EXPECT_NE(At(b, w - 1, DeviceY(4000, h)), kRed) << "not above the corner";
    EXPECT_EQ(At(b, DeviceX(4000, w), markerY), kRed);
    EXPECT_EQ(At(b, w - 7, markerY - 4), kRed) << "arrowhead pointing right";
    EXPECT_NE(At(b, w - 7, markerY - 9), kRed);
    EXPECT_EQ(Texts(ResultsGraphDrawing(w, h, gtFullCycleRange, &gum, 60, 0.14f, 0.0f)),
              (std::vector<std::string>{"10", "20", "40", "60"}));

    // 0.6 at y = 11400, beyond the top; 30 cycles at x = 8182.
    PaintResultsDisplay(b, gtFullCycleRange, &gum, 30, 0.6f, 0.0f);
    const int markerX = DeviceX(8182, w);
    EXPECT_EQ(At(b, markerX, DeviceY(9000, h)), kRed);
    EXPECT_EQ(At(b, DeviceX(4000, w), 0), kRed) << "across the top row";
    EXPECT_EQ(At(b, markerX - 3, 4), kRed) << "arrowhead pointing up";
    EXPECT_NE(At(b, markerX - 8, 4), kRed);
    EXPECT_EQ(Texts(ResultsGraphDrawing(w, h, gtFullCycleRange, &gum, 30, 0.6f, 0.0f)),
              (std::vector<std::string>{"10", "20", "40", "0.60000"}));

    // Both: the corner at the top-right corner of the picture.
    PaintResultsDisplay(b, gtFullCycleRange, &gum, 60, 0.6f, 0.0f);
    EXPECT_EQ(At(b, w - 1, DeviceY(5000, h)), kRed);
    EXPECT_EQ(At(b, DeviceX(4000, w), 0), kRed);
    EXPECT_EQ(Texts(ResultsGraphDrawing(w, h, gtFullCycleRange, &gum, 60, 0.6f, 0.0f)),
              (std::vector<std::string>{"10", "20", "40", "60", "0.60000"}));
}

// Where the program installed no Qt GUI functions nothing can paint: the
// picture is left blank, not half drawn.
TEST(ResultsGraph, WithoutTheQtGuiFunctionsThePictureIsLeftBlank) {
    const TQtGuiProvider installed = SetQtGuiProvider(nullptr);
    const TGumCalibrationData gum = ThreePointGum();
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtGaussCurve, &gum, 20, 0.1f, 1.0f);
    SetQtGuiProvider(installed);
    EXPECT_EQ(b, TBitmap24(ResultsGraphWidth, ResultsGraphHeight, 255));
}

struct UnscalableCase {
    const char* name;
    TGumCalibrationData gum;
    friend std::ostream& operator<<(std::ostream& os, const UnscalableCase& c) { return os << c.name; }
};

class UnscalableGum : public ::testing::TestWithParam<UnscalableCase> {};

TEST_P(UnscalableGum, ShowsTheEmptyState) {
    TBitmap24 b(ResultsGraphWidth, ResultsGraphHeight, 0);
    PaintResultsDisplay(b, gtFullCycleRange, &GetParam().gum, 20, 0.1f, 0.0f);
    EXPECT_TRUE(OnlyWhiteAndGrey(b));
    // Nothing of the grid: the empty state's text sits in the middle only.
    EXPECT_EQ(At(b, DeviceX(0, 246), DeviceY(4000, 214)), kWhite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnscalableGum,
    ::testing::Values(UnscalableCase{"NoPoints", {"Empty", csRGB, 0, 0, {}, {}, {}}},
                      UnscalableCase{"NoPositiveCycles", {"Zero", csRGB, 0, 0, {-5, 0}, {0.3f, 0.2f}, {0.02f, 0.03f}}},
                      UnscalableCase{"NoValueRange", {"Flat", csRGB, 0, 0, {10, 20}, {0.2f, 0.2f}, {0.0f, 0.0f}}},
                      UnscalableCase{"ArraysOfUnequalLength", {"Bad", csRGB, 0, 0, {10, 20}, {0.3f}, {0.02f}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mixalys
