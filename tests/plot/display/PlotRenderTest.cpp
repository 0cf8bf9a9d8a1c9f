// The plot's pictures, read back from Mesa's software renderer.
#include "OffscreenPlot.h"

#include "analysis/ColourSpaces.h"
#include "plot/PlotSample.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <random>
#include <string>

namespace mixalys {
namespace {

using test::TLiteralPlotScene;
using test::TOffscreenPlot;

constexpr QRgb White = 0xFFFFFFFF;

// A specimen picture: random colours in `space` (from a palette of that
// many colours, or any), mostly specimen, with background and constricted
// pixels in between.
struct TPicture {
    T2DV3Array Colours, Rgb;
    T2DByteArray Mask;
    TPicture(int width, int height, std::int32_t space, int palette = 0)
        : Colours(width, height), Rgb(width, height), Mask(width, height) {
        std::mt19937 random(7);
        auto level = [&] {
            const unsigned v = palette > 0 ? random() % palette : random();
            return (palette > 0 ? v * 97 : v) % 256 / 255.0f;
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const vector3 rgb(level(), level(), level());
                Rgb(x, y) = rgb;
                Colours(x, y) = ConvertColour(space, rgb);
                Mask(x, y) = (x + 2 * y) % 7 == 0 ? 0 : (x * y) % 11 == 5 ? 2 : 1;
            }
    }
    TPlotSample Sample() const { return BuildPlotSample(Colours, Rgb, Mask); }
};

// Where the camera puts the scene point p (before the centring shift), in
// pixels from the top left, for an orthographic view of half-extent `zoom`
// along the shorter side.
QPointF ScreenOf(const TPlotScene& scene, vector3 p) {
    const TGLCameraPos& c = scene.State.PlotCamera->cameraPos;
    const double w = scene.PanelWidth(), h = scene.PanelHeight();
    const double perUnit = std::min(w, h) / (2.0 * scene.State.PlotZoom);
    double across = 0, up = 0;
    for (int i = 0; i < 3; ++i) {
        const double q = p[i] - 500.0 - c.pos[i];
        across += q * c.side[i];
        up += q * c.up[i];
    }
    return {w / 2 + across * perUnit, h / 2 - up * perUnit};
}

// A pixel of `colour` (each channel within `tolerance`) near `at`, within
// two pixels.
std::optional<QPoint> FindColourNear(const QImage& image, QPointF at, QRgb colour, int tolerance = 0) {
    auto matches = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(colour)) <= tolerance && std::abs(qGreen(c) - qGreen(colour)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(colour)) <= tolerance;
    };
    const QPoint centre(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    for (int r = 0; r <= 2; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const QPoint p = centre + QPoint(dx, dy);
                if (image.rect().contains(p) && matches(image.pixel(p))) return p;
            }
    return std::nullopt;
}

// The bounding box of everything that is not white.
QRect DrawnArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != White) area |= QRect(x, y, 1, 1);
    return area;
}

int CountDrawn(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != White;
    return n;
}

class PlotRender : public ::testing::Test {
protected:
    // A frame of `axes` alone, seen from a turned camera.
    QImage TurnedFrame(std::int32_t axes) {
        Scene.State.AxesStyle = axes;
        Scene.State.PlotCamera->Orbit(-60, 45);
        TOffscreenPlot plot(Scene, 400, 300);
        return plot.Frame();
    }
    TPlotScene Scene;
};

TEST_F(PlotRender, WithoutAPictureOrAxesEverythingIsWhite) {
    Scene.State.AxesStyle = asNone;
    TOffscreenPlot plot(Scene, 160, 90);
    EXPECT_EQ(DrawnArea(plot.Frame()), QRect());
    Scene.State.AxesStyle = 7;  // unknown styles draw no axes either
    EXPECT_EQ(DrawnArea(plot.Frame()), QRect());
}

TEST_F(PlotRender, TheTripodShowsItsThreeColoursWhereTheCameraPutsThem) {
    TOffscreenPlot plot(Scene, 982, 549);
    const QImage frame = plot.Frame();
    // Seen along z, blue points at the viewer; red runs right, green up.
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {500, 0, 0}), qRgb(255, 0, 0)));
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {0, 500, 0}), qRgb(0, 255, 0)));
    const QPointF redMiddle = ScreenOf(Scene, {500, 0, 0});
    EXPECT_NEAR(redMiddle.x(), 491, 1e-3);
    EXPECT_NEAR(redMiddle.y(), 274.5 + 500 * 549 / 1600.0, 1e-3);

}

TEST_F(PlotRender, TurnedTheTripodShowsBlueToo) {
    const QImage frame = TurnedFrame(asTripod);
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {500, 0, 0}), qRgb(255, 0, 0)));
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {0, 500, 0}), qRgb(0, 255, 0)));
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {0, 0, 500}), qRgb(0, 0, 255)));
}

TEST_F(PlotRender, TheCrossRunsThroughTheCubesCentre) {
    const QImage frame = TurnedFrame(asCross);
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {250, 500, 500}), qRgb(255, 0, 0)));
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {500, 750, 500}), qRgb(0, 255, 0)));
    EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, {500, 500, 250}), qRgb(0, 0, 255)));
}

TEST_F(PlotRender, TheBoxEdgesRunThroughTheColoursOfTheCube) {
    const QImage frame = TurnedFrame(asBox);
    // The corners in their own colours (black, red, green, blue, white).
    for (const vector3& corner : {vector3(0, 0, 0), vector3(1000, 0, 0), vector3(0, 1000, 0), vector3(0, 0, 1000),
                                  vector3(1000, 1000, 1000)}) {
        const QRgb colour = qRgb(static_cast<int>(corner[0] / 1000 * 255), static_cast<int>(corner[1] / 1000 * 255),
                                 static_cast<int>(corner[2] / 1000 * 255));
        EXPECT_TRUE(FindColourNear(frame, ScreenOf(Scene, corner), colour, 8))
            << "corner " << corner[0] << ", " << corner[1] << ", " << corner[2];
    }
}

struct TPanelCase {
    const char* Name;
    int Width, Height;
};
void PrintTo(const TPanelCase& c, std::ostream* os) { *os << c.Name; }

class PlotProjection : public PlotRender, public ::testing::WithParamInterface<TPanelCase> {};

// Seen from the front, the box is a square of 1000 units; PlotZoom units
// span half the panel's shorter side.
TEST_P(PlotProjection, ShowsPlusMinusZoomAlongTheShorterSide) {
    const TPanelCase& c = GetParam();
    Scene.State.AxesStyle = asBox;
    TOffscreenPlot plot(Scene, c.Width, c.Height);
    const double halfSide = 500.0 * std::min(c.Width, c.Height) / 1600.0;
    const QRect box = DrawnArea(plot.Frame());
    EXPECT_NEAR(box.left(), c.Width / 2.0 - halfSide, 1.0);
    EXPECT_NEAR(box.right() + 1, c.Width / 2.0 + halfSide, 1.0);
    EXPECT_NEAR(box.top(), c.Height / 2.0 - halfSide, 1.0);
    EXPECT_NEAR(box.bottom() + 1, c.Height / 2.0 + halfSide, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Panels, PlotProjection,
                         ::testing::Values(TPanelCase{"Wide", 982, 549}, TPanelCase{"Tall", 549, 982},
                                           TPanelCase{"Square", 600, 600}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlotRender, ZoomingChangesTheProjectionWithinItsLimits) {
    Scene.State.AxesStyle = asBox;
    TOffscreenPlot plot(Scene, 982, 549);
    auto boxHeight = [&] { return DrawnArea(plot.Frame()).height(); };
    Scene.FormMouseWheel(120);  // 920
    EXPECT_NEAR(boxHeight(), 1000 * 549 / 1840.0, 2.0);  // lines one pixel wide at both ends
    Scene.PlotPaintBoxMouseDown(ssCtrl | ssLeft, 0, 0);
    Scene.PlotPaintBoxMouseMove(ssCtrl | ssLeft, 500, 0);  // beyond 3000
    EXPECT_EQ(Scene.State.PlotZoom, 3000.0f);
    EXPECT_NEAR(boxHeight(), 1000 * 549 / 6000.0, 2.0);
    for (int i = 0; i < 40; ++i) Scene.FormMouseWheel(-120);  // down to 20: the cube fills the panel
    EXPECT_EQ(Scene.State.PlotZoom, 20.0f);
    EXPECT_EQ(plot.Frame().pixel(491, 274), White);  // inside the front face, no edge in sight
}

TEST_F(PlotRender, APanMovesTheSceneWithTheMouse) {
    TOffscreenPlot plot(Scene, 982, 549);
    const QImage before = plot.Frame();
    Scene.PlotPaintBoxMouseDown(ssMiddle, 300, 200);
    Scene.PlotPaintBoxMouseMove(ssMiddle, 310, 207);  // 1600/549 scene units per pixel
    const QRect was = DrawnArea(before), is = DrawnArea(plot.Frame());
    EXPECT_EQ(is.topLeft(), was.topLeft() + QPoint(10, 7));
    EXPECT_NEAR(is.width(), was.width(), 1);
    EXPECT_NEAR(is.height(), was.height(), 1);
}

TEST_F(PlotRender, NormalisedRgbPointsLieInOnePlane) {
    Scene.State.AxesStyle = asNone;
    TOffscreenPlot plot(Scene, 400, 300);
    // Seen from the side, along x: channel 2 runs across the panel.
    Scene.State.PlotCamera->Orbit(static_cast<float>(50 * std::numbers::pi), 0);

    Scene.SetSample(TPicture(60, 40, csNormalisedRGB).Sample());
    const QRect plane = DrawnArea(plot.Frame());
    EXPECT_LE(plane.width(), 3);  // one column of points of size 2
    EXPECT_NEAR(plane.center().x(), 200, 1.5);
    EXPECT_GT(plane.height(), 100);

    Scene.SetSample(TPicture(60, 40, csRGB).Sample());
    EXPECT_GT(DrawnArea(plot.Frame()).width(), 100);
}

TEST_F(PlotRender, TwoRedrawsOfTheSameStateAreIdentical) {
    Scene.SetSample(TPicture(120, 90, csHSI).Sample());
    TOffscreenPlot plot(Scene, 320, 240);
    const QImage first = plot.Frame();
    EXPECT_GT(CountDrawn(first), 1000);
    EXPECT_EQ(plot.Frame(), first);
}

TEST_F(PlotRender, AnaglyphShowsTheLeftEyeInRedAndTheRightEyeInCyan) {
    const TPicture picture(120, 90, csRGB);
    Scene.SetSample(picture.Sample());
    Scene.State.AxesStyle = asBox;
    Scene.State.PointSize = 3;
    Scene.State.PlotCamera->Orbit(-40, 30);
    TOffscreenPlot plot(Scene, 320, 240);

    // Each eye alone, as a normal frame from its own camera position.
    const TGLCameraPos start = Scene.State.PlotCamera->cameraPos;
    Scene.State.PlotCamera->Orbit(-3, 0);
    const QImage left = plot.Frame();
    Scene.State.PlotCamera->Orbit(6, 0);
    const QImage right = plot.Frame();
    Scene.State.PlotCamera->cameraPos = start;

    Scene.State.AnaglyphOn = true;
    const QImage anaglyph = plot.Frame();
    ASSERT_NE(left, right);
    int separated = 0;
    for (int y = 0; y < anaglyph.height(); ++y)
        for (int x = 0; x < anaglyph.width(); ++x) {
            const QRgb a = anaglyph.pixel(x, y);
            ASSERT_EQ(qRed(a), qRed(left.pixel(x, y))) << x << ", " << y;
            ASSERT_EQ(qGreen(a), qGreen(right.pixel(x, y))) << x << ", " << y;
            ASSERT_EQ(qBlue(a), qBlue(right.pixel(x, y))) << x << ", " << y;
            separated += left.pixel(x, y) != right.pixel(x, y);
        }
    EXPECT_GT(separated, 1000);

    // The camera is back where it started, up to rounding; switching the
    // anaglyph off shows the starting view.
    const TGLCameraPos& after = Scene.State.PlotCamera->cameraPos;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(after.eye[i], start.eye[i], 1e-6);
        EXPECT_NEAR(after.side[i], start.side[i], 1e-6);
        EXPECT_NEAR(after.up[i], start.up[i], 1e-6);
    }
    Scene.State.AnaglyphOn = false;
    Scene.State.PlotCamera->cameraPos = start;
    const QImage normal = plot.Frame();
    EXPECT_NE(normal, anaglyph);
}

// The plot draws its sample in one call; the picture is the one that a
// glBegin/glEnd pair per point, drawn anew from the grids, gives.
struct TDrawingCase {
    const char* Name;
    std::int32_t Axes;
    float PointSize;
    bool Smooth, Anaglyph;
    int Palette;  // colours of the picture; few colours make many identical points
};
void PrintTo(const TDrawingCase& c, std::ostream* os) { *os << c.Name; }

class OneCallDrawing : public ::testing::TestWithParam<TDrawingCase> {};

TEST_P(OneCallDrawing, GivesThePictureOfOnePrimitivePerPoint) {
    const TDrawingCase& c = GetParam();
    const TPicture picture(200, 150, csHSI, c.Palette);
    TPlotScene scene;
    TLiteralPlotScene literal(picture.Colours, picture.Rgb, picture.Mask);
    scene.SetSample(picture.Sample());
    for (TPlotScene* s : {&scene, static_cast<TPlotScene*>(&literal)}) {
        s->State.AxesStyle = c.Axes;
        s->State.PointSize = c.PointSize;
        s->State.PointSmooth = c.Smooth;
        s->State.AnaglyphOn = c.Anaglyph;
        s->State.PlotCamera->Orbit(-35, 20);
    }
    QImage oneCall, perPoint;
    {
        TOffscreenPlot plot(scene, 491, 275);
        oneCall = plot.Frame();
    }
    {
        TOffscreenPlot plot(literal, 491, 275);
        perPoint = plot.Frame();
    }
    EXPECT_GT(CountDrawn(oneCall), c.Palette > 0 ? 1000 : 5000);
    EXPECT_EQ(oneCall, perPoint);
    if (c.Palette > 0) {
        EXPECT_LT(scene.Sample().Count(), SamplePlotPoints(picture.Colours, picture.Rgb, picture.Mask).Count() / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(States, OneCallDrawing,
                         ::testing::Values(TDrawingCase{"Tripod", asTripod, 2, false, false, 0},
                                           TDrawingCase{"BoxLargeSmoothPoints", asBox, 7, true, false, 0},
                                           TDrawingCase{"Anaglyph", asCross, 3, false, true, 0},
                                           TDrawingCase{"FewColours", asBox, 4, false, false, 4},
                                           TDrawingCase{"FewColoursSmoothAnaglyph", asTripod, 5, true, true, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlotRender, ChannelValuesOutsideTheCubePlotOutsideIt) {
    TPicture picture(4, 4, csRGB);
    picture.Colours.Fill({1.2f, 0.5f, 0.5f});
    picture.Mask.Fill(1);
    Scene.State.AxesStyle = asBox;
    Scene.State.PointSize = 5;
    Scene.SetSample(picture.Sample());
    TOffscreenPlot plot(Scene, 982, 549);
    const QImage frame = plot.Frame();
    const QPointF point = ScreenOf(Scene, {1200, 500, 500});
    EXPECT_GT(point.x(), ScreenOf(Scene, {1000, 500, 500}).x() + 60);
    EXPECT_NE(frame.pixel(point.toPoint()), White);
}

}  // namespace
}  // namespace mixalys
