/*
 * Drives the picture view through its mouse, scroll and command handlers and checks the screen,
 * the scribble map and the undo history. ZoomFactor counts picture pixels per view pixel, so a
 * smaller factor shows the picture larger; a view position times the factor plus the scroll
 * position gives the picture position. ViewBitmap holds the composed buffer, Screen what is shown
 * of it. Partial redraws are compared with a whole PaintDisplay on copies of the state and the
 * view.
 */
#include "app/specimen/ImageViewCommands.h"
#include "common/StrRes.h"
#include "image/Rescale.h"
#include "image/ScribbleFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

namespace mixalys {
namespace {

using test::TTempDir;

// A grey picture of w x h with empty scribbles and mask, shown in a view of
// vw x vh (fitted as after opening).
struct TViewFixture {
    ProgramState State;
    TImageViewState View;

    TViewFixture(int w, int h, int vw, int vh, std::uint8_t grey = 100) {
        State.SourceBitmap.SetSize(w, h, grey);
        State.ImageWidth = w;
        State.ImageHeight = h;
        State.ScribbleMap.Resize(w, h, 0);
        State.ForegroundMask.Resize(w, h, 0);
        // Created before FormResize, which then sizes it to the fit: for 1000 x 400 in a view of
        // 700 x 350 it becomes 1000 x 500.
        State.ViewBitmap.emplace(vw, vh);
        FormResize(State, View, {vw, vh});
    }

    // A press at the first position, moves through the others, the release
    // at the last.
    void Stroke(std::initializer_list<std::pair<int, int>> moves, TBrushKeys keys = {}) {
        // At least one position is needed. With just one, the press and the release both fall on
        // it.
        MainImageMouseDown(State, View, moves.begin()->first, moves.begin()->second, keys);
        auto last = *std::prev(moves.end());
        // The comparison has to be < and not !=: with a single position the start is already past
        // the last one, and the loop must not run. The last position is left to the release.
        for (auto it = std::next(moves.begin()); it < std::prev(moves.end()); ++it)
            MainImageMouseMove(State, View, it->first, it->second, keys);
        MainImageMouseUp(State, View, last.first, last.second, keys);
    }

    int Count(std::int32_t label) const {
        return static_cast<int>(
            std::count(State.ScribbleMap.Data(), State.ScribbleMap.Data() + State.ScribbleMap.Size(), label));
    }
};

// Turns the stored order, blue first, into red, green, blue.
std::array<int, 3> RgbAt(const TBitmap24& bmp, int x, int y) {
    const std::uint8_t* p = bmp.ScanLine(y) + x * 3;
    return {p[2], p[1], p[0]};
}

// Divided as double and then narrowed, because the tests compare the factor for exact equality.
const float kFit1000In700 = static_cast<float>(1000.0 / 700.0);

TEST(ImageViewFit, WidePictureScrollsOnlyWhenZoomedIn) {
    // 1000 / 700 is about 1.43 and 400 / 350 about 1.14; the larger one is the fit. The buffer is
    // then 350 x 1.43 = 500 rows high, 100 more than the picture, and row 450 shows that these are
    // white.
    TViewFixture f(1000, 400, 700, 350);
    EXPECT_EQ(f.State.ViewBitmap->Width(), 1000);
    EXPECT_EQ(f.State.ViewBitmap->Height(), 500);
    EXPECT_EQ(f.State.ZoomToFit, kFit1000In700);
    EXPECT_EQ(f.State.ZoomFactor, kFit1000In700);
    EXPECT_FALSE(f.View.ScrollHorz.Enabled);
    EXPECT_FALSE(f.View.ScrollVert.Enabled);
    EXPECT_EQ(RgbAt(*f.State.ViewBitmap, 0, 450), (std::array<int, 3>{255, 255, 255}));

    ActionZoomExecute(f.State, f.View, true);  // 1.25
    ActionZoomExecute(f.State, f.View, true);  // 1.0
    EXPECT_EQ(f.State.ZoomFactor, 1.0f);
    EXPECT_EQ(f.State.ZoomStep, 4);
    // At 1.0 the view covers 700 x 350 of the 1000 x 400 picture pixels, so the positions end at
    // 300 and 50. A request beyond either end is held there.
    EXPECT_EQ(ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Horizontal, 5000), 300);
    EXPECT_EQ(ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Vertical, 5000), 50);
    EXPECT_EQ(ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Vertical, -1), 0);

    // Every zoom command returns to the top-left corner.
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Horizontal, 120);
    ActionZoomExecute(f.State, f.View, true);
    EXPECT_EQ(f.State.ZoomFactor, 0.75f);
    EXPECT_EQ(f.View.ScrollHorz.Position, 0);
    ActionZoomFitExecute(f.State, f.View);
    EXPECT_EQ(f.State.ZoomFactor, kFit1000In700);
    EXPECT_FALSE(f.View.ScrollHorz.Enabled);
}

TEST(ImageViewFit, PictureOfTheViewsProportions) {
    // Both directions give the same factor, so the buffer is as large as the picture and has no
    // padding.
    TViewFixture f(1000, 500, 700, 350);
    EXPECT_EQ(f.State.ViewBitmap->Width(), 1000);  // Round(700 x (1000/700))
    EXPECT_EQ(f.State.ViewBitmap->Height(), 500);
    EXPECT_EQ(f.State.ZoomToFit, kFit1000In700);
}

TEST(ImageViewFit, PictureSmallerThanAQuarterOfTheViewStaysFitted) {
    // The fit is 100 / 700, about 0.14. Zooming in would need a smaller factor still, but the
    // steps end at 0.25, so both directions leave the fit as it is.
    TViewFixture f(100, 50, 700, 350);
    const float fit = f.State.ZoomToFit;
    EXPECT_LT(fit, 0.25f);
    ActionZoomExecute(f.State, f.View, true);
    EXPECT_EQ(f.State.ZoomFactor, fit);
    ActionZoomExecute(f.State, f.View, false);
    EXPECT_EQ(f.State.ZoomFactor, fit);
    EXPECT_EQ(f.State.ZoomStep, 0);
}

TEST(ImageViewFit, ResizingReturnsToTheFit) {
    TViewFixture f(1000, 400, 700, 350);
    // Leaves the fit first, so that the return to it can be seen.
    ActionZoomExecute(f.State, f.View, true);
    FormResize(f.State, f.View, {500, 500});
    EXPECT_EQ(f.State.ZoomFactor, 2.0f);  // 1000 / 500
    EXPECT_EQ(f.View.Screen.Width(), 500);
    EXPECT_EQ(f.State.ViewBitmap->Height(), 1000);
}

TEST(PaintDisplay, ShowsTheVisibleRectangleOfTheBuffer) {
    TViewFixture f(1000, 400, 700, 350);
    // Set directly and not with the brush, so the screen does not show it until PaintDisplay runs.
    f.State.ScribbleMap(300, 50) = 1;
    // At the fit the whole buffer is averaged into the view, and the screen
    // pixel the stroke's pixel falls on keeps its tint.
    ASSERT_TRUE(PaintDisplay(f.State, f.View));
    TBitmap24 expected = RescaleAreaAverage(*f.State.ViewBitmap, 700, 350);
    std::uint8_t* tinted = expected.ScanLine(35) + 210 * 3;  // the buffer, 1000 x 500, onto 700 x 350
    // The gum tint halves each channel and adds 127 to green and red. It is put on after the
    // averaging; a single pixel averaged with its neighbours would fade. Column 300 / 1.43 is 210,
    // row 50 / 1.43 is 35.
    tinted[0] = static_cast<std::uint8_t>(tinted[0] / 2);
    tinted[1] = static_cast<std::uint8_t>(tinted[1] / 2 + 127);
    tinted[2] = static_cast<std::uint8_t>(tinted[2] / 2 + 127);
    EXPECT_EQ(f.View.Screen, expected);
    // At zoom 1, scrolled to (300, 50), the tinted pixel is the top-left one.
    ActionZoomExecute(f.State, f.View, true);
    ActionZoomExecute(f.State, f.View, true);
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Horizontal, 300);
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Vertical, 50);
    // From grey 100: 100 / 2 + 127 = 177 for red and green, 100 / 2 = 50 for blue.
    EXPECT_EQ(RgbAt(f.View.Screen, 0, 0), (std::array<int, 3>{177, 177, 50}));
    EXPECT_EQ(RgbAt(f.View.Screen, 1, 0), (std::array<int, 3>{100, 100, 100}));
}

TEST(PaintDisplay, DoesNothingWithoutAViewBufferOrAPicture) {
    TViewFixture f(10, 10, 20, 20);
    // The fill of 7 differs from the picture's grey and from the white padding, so any drawing
    // would show.
    f.View.Screen.SetSize(20, 20, 7);
    f.State.ViewBitmap.reset();
    EXPECT_FALSE(PaintDisplay(f.State, f.View));
    EXPECT_EQ(f.View.Screen, TBitmap24(20, 20, 7));

    // Here the buffer exists but the picture does not: the factor comes out as 0, and there is
    // nothing to draw or scroll.
    ProgramState empty;
    empty.ViewBitmap.emplace(20, 20);
    TImageViewState view;
    FormResize(empty, view, {20, 20});
    EXPECT_EQ(empty.ZoomFactor, 0.0f);
    EXPECT_FALSE(PaintDisplay(empty, view));
    EXPECT_FALSE(view.ScrollHorz.Enabled);
}

// Ctrl+wheel zooms about the mouse: the picture point under it stays put,
// as far as the scroll range allows; the plain wheel scrolls by an eighth
// of the page. Zooming and scrolling only stretch the composed buffer again,
// which shows exactly what a whole redraw shows.
TEST(ImageViewZoom, AboutThePointUnderTheMouse) {
    TViewFixture f(1000, 750, 500, 375);  // fit 2
    // The mask pixel and the stroke bring an outline and a tint into the picture, so the
    // comparisons below cover both.
    f.State.ForegroundMask(500, 375) = 1;
    f.Stroke({{250, 180}});
    // Gives the picture point under a view position: (100, 80) at factor 2, not scrolled, is (200,
    // 160).
    const auto pictureAt = [&](int x, int y) {
        return std::pair<double, double>{x * f.State.ZoomFactor + f.View.ScrollHorz.Position,
                                         y * f.State.ZoomFactor + f.View.ScrollVert.Position};
    };
    const auto expectWholeRedraw = [&](const char* after) {
        // Works on copies, so that the reference drawing cannot mend the view being tested.
        ProgramState whole = f.State;
        TImageViewState wholeView = f.View;
        PaintDisplay(whole, wholeView);
        EXPECT_EQ(f.View.Screen, wholeView.Screen) << after;
    };
    for (const std::pair<int, int>& at : {std::pair{100, 80}, {400, 300}, {250, 187}}) {
        const auto before = pictureAt(at.first, at.second);
        ZoomAbout(f.State, f.View, at.first, at.second, true);
        EXPECT_EQ(f.State.ZoomFactor, 1.5f);
        const auto after = pictureAt(at.first, at.second);
        // Scroll positions are whole numbers, hence the half pixel. View row 187 at factor 2 is
        // picture row 374; at 1.5 the exact position would be 374 - 280.5 = 93.5.
        EXPECT_NEAR(after.first, before.first, 0.5) << at.first;
        EXPECT_NEAR(after.second, before.second, 0.5) << at.second;
        expectWholeRedraw("zoom in");
        // Goes back to the fit, so the next point starts unscrolled too.
        ZoomAbout(f.State, f.View, at.first, at.second, false);
        EXPECT_EQ(f.State.ZoomFactor, 2.0f);
        EXPECT_FALSE(f.View.ScrollHorz.Enabled);
    }
    // At the picture's corner the scroll range stops it.
    ZoomAbout(f.State, f.View, 0, 0, true);
    ZoomAbout(f.State, f.View, 0, 0, true);
    EXPECT_EQ(f.View.ScrollHorz.Position, 0);
    EXPECT_EQ(f.View.ScrollVert.Position, 0);

    // Negative notches go down or to the right. The eighth of the page is cut to a whole number
    // before it is multiplied by the notches.
    ScrollByWheel(f.State, f.View, TScrollBarKind::Vertical, -2);
    EXPECT_EQ(f.View.ScrollVert.Position, 2 * (f.View.ScrollVert.PageSize / 8));
    ScrollByWheel(f.State, f.View, TScrollBarKind::Horizontal, -1);
    EXPECT_EQ(f.View.ScrollHorz.Position, f.View.ScrollHorz.PageSize / 8);
    // More notches back than were made forward: the position is held at 0.
    ScrollByWheel(f.State, f.View, TScrollBarKind::Horizontal, 5);
    EXPECT_EQ(f.View.ScrollHorz.Position, 0);
    expectWholeRedraw("wheel");
}

// Reduced on the screen, the outline and a thin stroke stay visible: every
// screen column the specimen's rim crosses shows the border colour.
TEST(PaintDisplay, KeepsTheOutlineAndStrokesVisibleWhenReduced) {
    TViewFixture f(800, 800, 100, 100);  // fit 8
    // Given blue first like the bytes of a bitmap, so it shows as red.
    f.State.BorderColour = {0, 0, 255};
    // A disc of radius 300 around (400, 400): its top and left ends lie at about 100, which at
    // factor 8 is screen pixel 12.
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 800; ++x) f.State.ForegroundMask(x, y) = std::hypot(x - 400, y - 400) < 300 ? 1 : 0;
    f.State.ScribbleRadius = 1;
    f.Stroke({{10, 95}, {90, 95}});  // a line three picture pixels wide, under half a screen pixel
    ASSERT_TRUE(PaintDisplay(f.State, f.View));
    const auto isBorder = [&](int x, int y) { return RgbAt(f.View.Screen, x, y) == (std::array<int, 3>{255, 0, 0}); };
    EXPECT_TRUE(isBorder(50, 12));   // the top of the rim, y = 100 / 8
    EXPECT_TRUE(isBorder(12, 50));   // its left
    EXPECT_FALSE(isBorder(50, 50));  // inside
    // Screen row 50 runs through the middle of the disc and meets the rim once on each side. More
    // than 2 would mean a rim drawn too thick.
    int rimPixels = 0;
    for (int x = 0; x < 100; ++x) rimPixels += isBorder(x, 50) ? 1 : 0;
    EXPECT_EQ(rimPixels, 2);
    // The stroke: gum tint, blue at most half what the picture's grey has.
    for (int x = 12; x < 88; ++x) EXPECT_LE(RgbAt(f.View.Screen, x, 95)[2], 50) << x;
}

TEST(Brush, PaintsDiscsOnlyWhileTheButtonIsHeld) {
    TViewFixture f(100, 100, 100, 100);  // zoom 1
    // Without a press before it, a move returns false and paints nothing.
    EXPECT_FALSE(MainImageMouseMove(f.State, f.View, 50, 50, {}));
    EXPECT_EQ(f.Count(1), 0);

    // A click marks one disc where it is.
    f.Stroke({{50, 50}});
    // 149 is the number of pixels with dx * dx + dy * dy <= 49, a disc of radius 7.
    EXPECT_EQ(f.Count(1), 149);
    EXPECT_EQ(f.State.ScribbleMap(50, 50), 1);
    EXPECT_FALSE(f.State.Scribbling);

    // The first flag is Shift, which marks background, the second Ctrl, which erases. The disc is
    // the same as before, so nothing is left.
    f.Stroke({{50, 50}}, {true, true});  // Ctrl wins over Shift: erase
    EXPECT_EQ(f.Count(1), 0);
}

// However fast the mouse went, a drag leaves a continuous band: every pixel
// within the radius of the way (less the rounding of the disc centres) is
// marked, none beyond it.
TEST(Brush, JoinsSuccessivePositionsIntoOneBand) {
    for (const int radius : {1, 3, 7, 20}) {
        TViewFixture f(300, 200, 300, 200);  // zoom 1
        f.State.ScribbleRadius = radius;
        const std::pair<int, int> a{20, 30}, b{270, 170};
        f.Stroke({a, {150, 20}, b}, {true, false});
        // The distance to the nearer of the two straight pieces between the three positions.
        // Clamping t to 0..1 keeps the nearest point on the piece, which gives the band its round
        // ends.
        const auto distanceToWay = [&](int x, int y) {
            const auto toSegment = [&](std::pair<int, int> p, std::pair<int, int> q) {
                const double dx = q.first - p.first, dy = q.second - p.second;
                const double t = std::clamp(((x - p.first) * dx + (y - p.second) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                return std::hypot(x - p.first - t * dx, y - p.second - t * dy);
            };
            return std::min(toSegment(a, {150, 20}), toSegment({150, 20}, b));
        };
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const double d = distanceToWay(x, y);
                // A disc centre rounded to a whole pixel can be off by about 0.71 diagonally.
                // Pixels within 0.75 of the band's edge may therefore go either way and are not
                // checked.
                if (d <= radius - 0.75) {
                    ASSERT_EQ(f.State.ScribbleMap(x, y), 2) << radius << ": " << x << "," << y;
                } else if (d > radius + 0.75) {
                    ASSERT_EQ(f.State.ScribbleMap(x, y), 0) << radius << ": " << x << "," << y;
                }
            }
        EXPECT_TRUE(ActionUndoExecute(f.State, f.View));
        EXPECT_EQ(f.Count(2), 0);
    }
}

TEST(Brush, MapsTheViewPositionThroughZoomAndScroll) {
    TViewFixture f(400, 400, 100, 100);  // fit 4
    ActionZoomExecute(f.State, f.View, true);  // 3
    ActionZoomExecute(f.State, f.View, true);  // 2
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Horizontal, 10);
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Vertical, 21);
    // Radius 0 marks a single pixel, which shows the mapping exactly: 4 x 2 + 10 = 18 and 6 x 2 +
    // 21 = 33.
    f.State.ScribbleRadius = 0;
    f.Stroke({{4, 6}});
    EXPECT_EQ(f.State.ScribbleMap(18, 33), 1);
    EXPECT_EQ(f.Count(1), 1);
}

struct RedrawCase {
    const char* name;
    int w, h, vw, vh;
    int zoomIns;  // steps in from the fit
    // Wanted positions; the scroll bars hold them within their range, so 500 means the far end.
    int scrollX, scrollY;
    // Lets GoogleTest print a case by its name.
    friend std::ostream& operator<<(std::ostream& os, const RedrawCase& c) { return os << c.name; }
};

class BrushRedraw : public ::testing::TestWithParam<RedrawCase> {};

// A brush move redraws only what its disc changed; the view must be exactly
// what a whole PaintDisplay draws, outlines, padding and edges included.
TEST_P(BrushRedraw, ShowsWhatAWholeRedrawShows) {
    const RedrawCase& c = GetParam();
    TViewFixture f(c.w, c.h, c.vw, c.vh);
    for (int y = 0; y < c.h; ++y)  // a specimen with a constricted rim, cut by the top edge
        for (int x = 0; x < c.w; ++x) {
            // The squared distance from the middle of the top edge: mask 1 within 30 pixels, 2 in
            // the ring from 30 to 40, 0 outside.
            const int d2 = (x - c.w / 2) * (x - c.w / 2) + y * y;
            f.State.ForegroundMask(x, y) = d2 < 900 ? 1 : d2 < 1600 ? 2 : 0;
        }
    for (int i = 0; i < c.zoomIns; ++i) ActionZoomExecute(f.State, f.View, true);
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Horizontal, c.scrollX);
    ScrollHorzVertScroll(f.State, f.View, TScrollBarKind::Vertical, c.scrollY);
    // A fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 rng(12);
    for (int stroke = 0; stroke < 6; ++stroke) {
        MainImageMouseDown(f.State, f.View, static_cast<int>(rng() % c.vw), static_cast<int>(rng() % c.vh), {});
        for (int move = 0; move < 8; ++move) {
            // From 10 pixels before the view to 9 past it, so that discs also cross its edges or
            // miss it.
            const int x = static_cast<int>(rng() % (c.vw + 20)) - 10, y = static_cast<int>(rng() % (c.vh + 20)) - 10;
            MainImageMouseMove(f.State, f.View, x, y, {rng() % 3 == 0, rng() % 4 == 0});
            ProgramState whole = f.State;
            TImageViewState wholeView = f.View;
            PaintDisplay(whole, wholeView);
            ASSERT_EQ(f.View.Screen, wholeView.Screen) << "stroke " << stroke << ", move " << move;
            // The buffer has to match as well: the next move redraws only a part of it, so a stale
            // pixel would stay and show up later.
            ASSERT_EQ(*f.State.ViewBitmap, *whole.ViewBitmap) << "stroke " << stroke << ", move " << move;
        }
        MainImageMouseUp(f.State, f.View, 0, 0, {});
    }
}

// In the last case the 61 view rows at factor 2.0 cover 122 rows, while the picture has only 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrushRedraw,
    ::testing::Values(RedrawCase{"ReducedAtTheFit", 203, 151, 97, 61, 0, 0, 0},
                      RedrawCase{"OneToOneScrolled", 203, 151, 97, 61, 2, 60, 40},     // 1.5, 1.25, 1
                      RedrawCase{"EnlargedScrolled", 203, 151, 97, 61, 6, 500, 500},   // 0.25 at the far corner
                      RedrawCase{"BeyondThePictureInOneDirection", 203, 40, 97, 61, 1, 0, 0}),  // 2.0: rows past the picture
    [](const auto& info) { return info.param.name; });

TEST(ClearCommands, KeepTheMask) {
    TViewFixture f(60, 60, 60, 60);
    f.State.ForegroundMask(30, 30) = 1;
    // The two discs lie 30 pixels apart in each direction and do not overlap, so each keeps its
    // full 149 pixels.
    f.Stroke({{15, 15}});
    f.Stroke({{45, 45}}, {true, false});
    ActionClearScribble(f.State, f.View, 2);
    EXPECT_EQ(f.Count(1), 149);
    EXPECT_EQ(f.Count(2), 0);
    // 0 clears both labels at once; the mask is not a stroke and stays.
    ActionClearScribble(f.State, f.View, 0);
    EXPECT_EQ(f.Count(1), 0);
    EXPECT_EQ(f.State.ForegroundMask(30, 30), 1);
}

TEST(UndoRedo, RestoreEveryStepExactly) {
    TViewFixture f(200, 150, 100, 75);  // zoom 2
    std::mt19937 rng(5);
    // Holds the maps in order, beginning with the empty one, so entry i is the map after i steps
    // that can be undone.
    std::vector<T2DIntegerArray> after{f.State.ScribbleMap};
    for (int step = 0; step < 40; ++step) {
        // Each ninth step clears instead of painting: label 1, label 2, or with 0 both.
        if (step % 9 == 8) {
            ActionClearScribble(f.State, f.View, static_cast<int>(rng() % 3));
        } else {
            MainImageMouseDown(f.State, f.View, static_cast<int>(rng() % 100), static_cast<int>(rng() % 75), {});
            for (int m = 0; m < 6; ++m)
                MainImageMouseMove(f.State, f.View, static_cast<int>(rng() % 120) - 10,
                                   static_cast<int>(rng() % 95) - 10, {rng() % 2 == 0, rng() % 5 == 0});
            MainImageMouseUp(f.State, f.View, static_cast<int>(rng() % 100), static_cast<int>(rng() % 75), {});
        }
        // A step that changes nothing leaves nothing to undo, so it is not listed either;
        // otherwise the entries would drift away from the history.
        if (f.State.ScribbleMap != after.back()) after.push_back(f.State.ScribbleMap);
    }
    for (std::size_t i = after.size() - 1; i > 0; --i) {
        ASSERT_TRUE(ActionUndoExecute(f.State, f.View));
        ASSERT_EQ(f.State.ScribbleMap, after[i - 1]) << i;
    }
    EXPECT_FALSE(ActionUndoExecute(f.State, f.View));
    for (std::size_t i = 1; i < after.size(); ++i) {
        ASSERT_TRUE(ActionRedoExecute(f.State, f.View));
        ASSERT_EQ(f.State.ScribbleMap, after[i]) << i;
    }
    EXPECT_FALSE(ActionRedoExecute(f.State, f.View));
}

TEST(UndoRedo, OneStepPerStrokeAndANewStrokeDropsTheRedo) {
    TViewFixture f(100, 100, 100, 100);
    f.Stroke({{20, 20}, {30, 30}, {40, 40}});
    f.Stroke({{70, 70}});
    f.Stroke({{-50, -50}});  // outside the picture: nothing changed, no step
    // Takes back the click at (70, 70), since the one outside the picture left no step.
    ASSERT_TRUE(ActionUndoExecute(f.State, f.View));
    EXPECT_EQ(f.State.ScribbleMap(70, 70), 0);
    EXPECT_EQ(f.State.ScribbleMap(30, 30), 1);
    f.Stroke({{80, 20}});
    EXPECT_FALSE(f.View.History.CanRedo());
    // Two steps are left: the click at (80, 20) and the whole first drag.
    ASSERT_TRUE(ActionUndoExecute(f.State, f.View));
    ASSERT_TRUE(ActionUndoExecute(f.State, f.View));
    EXPECT_EQ(f.Count(1), 0);
    EXPECT_FALSE(f.View.History.CanUndo());
}

TEST(UndoRedo, WaitForTheButtonsRelease) {
    TViewFixture f(100, 100, 100, 100);
    f.Stroke({{20, 20}});
    MainImageMouseDown(f.State, f.View, 60, 60, {});
    MainImageMouseMove(f.State, f.View, 60, 60, {});
    // Refused while the button is down; otherwise it would take back the older stroke with the
    // newer one still unfinished.
    EXPECT_FALSE(ActionUndoExecute(f.State, f.View));
    MainImageMouseUp(f.State, f.View, 60, 60, {});
    EXPECT_TRUE(ActionUndoExecute(f.State, f.View));
    EXPECT_EQ(f.State.ScribbleMap(60, 60), 0);
    EXPECT_EQ(f.State.ScribbleMap(20, 20), 1);

    // A second button pressed and released during a stroke: still one step,
    // which takes back what was painted before the second press too.
    MainImageMouseDown(f.State, f.View, 60, 60, {});
    MainImageMouseMove(f.State, f.View, 60, 60, {});
    MainImageMouseDown(f.State, f.View, 75, 75, {});
    MainImageMouseMove(f.State, f.View, 80, 80, {});
    MainImageMouseUp(f.State, f.View, 80, 80, {});
    // The first release has ended the stroke, so this one must not paint. (85, 85) lies just
    // outside the disc at (80, 80): 25 + 25 = 50 is more than 49.
    MainImageMouseUp(f.State, f.View, 85, 85, {});
    EXPECT_EQ(f.State.ScribbleMap(85, 85), 0);
    EXPECT_TRUE(ActionUndoExecute(f.State, f.View));
    EXPECT_EQ(f.State.ScribbleMap(60, 60), 0);
    EXPECT_EQ(f.State.ScribbleMap(80, 80), 0);
    EXPECT_EQ(f.State.ScribbleMap(20, 20), 1);
}

TEST(UndoRedo, ANewPictureEmptiesTheHistory) {
    TViewFixture f(100, 100, 100, 100);
    f.Stroke({{20, 20}});
    f.State.ScribbleMap.Resize(100, 100, 0);  // as the open command leaves it
    // The old steps belong to the labels of the earlier picture and must not be applied to the new
    // one.
    AfterImageOpened(f.State, f.View);
    EXPECT_FALSE(ActionUndoExecute(f.State, f.View));
    EXPECT_EQ(f.Count(1), 0);
}

TEST(UndoRedo, HundredsOfStrokesOnAWorkingPictureStaySmall) {
    TViewFixture f(1000, 750, 700, 525);
    f.State.ViewBitmap.reset();  // only the labels matter here: no drawing
    std::mt19937 rng(9);
    for (int stroke = 0; stroke < 300; ++stroke) {
        int x = static_cast<int>(rng() % 700), y = static_cast<int>(rng() % 525);
        MainImageMouseDown(f.State, f.View, x, y, {stroke % 3 == 0, stroke % 7 == 0});
        for (int m = 0; m < 40; ++m) {
            // A random walk of at most 4 pixels in each direction per move.
            x += static_cast<int>(rng() % 9) - 4;
            y += static_cast<int>(rng() % 9) - 4;
            MainImageMouseMove(f.State, f.View, x, y, {stroke % 3 == 0, stroke % 7 == 0});
        }
        MainImageMouseUp(f.State, f.View, x, y, {});
    }
    EXPECT_TRUE(f.View.History.CanUndo());
    // The limit is 4 MiB. A full copy of the 750000 labels for each of 300 strokes would be 225
    // million entries, so a step has to be far smaller than the map.
    EXPECT_LT(f.View.History.Bytes(), std::size_t{4} << 20);
}

// Loading is one step of the history: Undo brings back the strokes painted
// before it, Redo the file's.
TEST(ScribbleFiles, SaveAndLoadRoundTripAndLoadingIsUndoneInOneStep) {
    TTempDir dir;
    TViewFixture f(60, 40, 60, 40);
    f.Stroke({{10, 10}});
    f.Stroke({{40, 30}}, {true, false});
    EXPECT_EQ(SaveScribbles(f.State, dir / "s.png"), std::nullopt);

    TViewFixture g(60, 40, 60, 40);
    // Another stroke than those in the file, so that loading replaces something and Undo has
    // something to bring back.
    g.Stroke({{30, 20}});
    const T2DIntegerArray painted = g.State.ScribbleMap;
    const std::uint64_t serial = g.State.ScribbleSerial;
    EXPECT_EQ(LoadScribbles(g.State, g.View, dir / "s.png"), std::nullopt);
    EXPECT_EQ(g.State.ScribbleMap, f.State.ScribbleMap);
    // The serial grows with the load, as the strokes are now others.
    EXPECT_GT(g.State.ScribbleSerial, serial);
    EXPECT_TRUE(ActionUndoExecute(g.State, g.View));
    EXPECT_EQ(g.State.ScribbleMap, painted);
    EXPECT_TRUE(ActionRedoExecute(g.State, g.View));
    EXPECT_EQ(g.State.ScribbleMap, f.State.ScribbleMap);
}

TEST(ScribbleFiles, AFileOfAnotherSizeIsRefusedAndNothingChanges) {
    TTempDir dir;
    // Written without a state, as only the map's size matters. One column short is enough to be
    // refused.
    SaveScribbleFile(dir / "small.png", T2DIntegerArray(59, 40, 1));
    TViewFixture f(60, 40, 60, 40);
    f.Stroke({{10, 10}});
    const T2DIntegerArray before = f.State.ScribbleMap;

    const std::optional<TMessage> message = LoadScribbles(f.State, f.View, dir / "small.png");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, TMessageKind::Error);
    EXPECT_EQ(message->Text, "\"" + (dir / "small.png").string() +
                                 "\": the scribble file has 59 x 40 pixels but the working picture has 60 x 40");
    EXPECT_EQ(f.State.ScribbleMap, before);
    // The stroke painted before is still there to be undone: the refused load has left the history
    // alone.
    EXPECT_TRUE(ActionUndoExecute(f.State, f.View));
}

TEST(ScribbleFiles, AnUnreadableFileChangesNothing) {
    TTempDir dir;
    test::WriteFileBytes(dir / "bad.png", "not a picture");
    TViewFixture f(60, 40, 60, 40);
    f.Stroke({{10, 10}});
    const T2DIntegerArray before = f.State.ScribbleMap;
    const std::optional<TMessage> message = LoadScribbles(f.State, f.View, dir / "bad.png");
    ASSERT_TRUE(message);
    EXPECT_NE(message->Text.find("bad.png"), std::string::npos) << message->Text;
    EXPECT_EQ(f.State.ScribbleMap, before);
    EXPECT_TRUE(f.View.History.CanUndo());
}

TEST(ScribbleFiles, SavingReportsWhatWentWrong) {
    TTempDir dir;
    ProgramState empty;
    EXPECT_EQ(SaveScribbles(empty, dir / "s.png")->Text, StrRes::NoImageForScribbles);

    TViewFixture f(6, 4, 6, 4);
    // The directory "missing" does not exist, and saving does not create it.
    const std::optional<TMessage> message = SaveScribbles(f.State, dir / "missing" / "s.png");
    ASSERT_TRUE(message);
    // rfind limited to position 0 asks whether the text begins this way; the reason that follows
    // is left open.
    EXPECT_EQ(message->Text.rfind("Could not save the scribbles to \"" + (dir / "missing" / "s.png").string(), 0), 0u)
        << message->Text;
    EXPECT_TRUE(test::FilesIn(dir.Path()).empty());
}

// Only the last extension is replaced, in capitals or not, and the directory stays. An empty name
// gives an empty path, not a bare ".scribbles.png".
TEST(ScribbleFiles, TheProposedNameFollowsTheFirstPhotograph) {
    EXPECT_EQ(ProposedScribbleFileName("/photos/gum 3.jpg"), std::filesystem::path("/photos/gum 3.scribbles.png"));
    EXPECT_EQ(ProposedScribbleFileName("/photos/a.b.TIFF"), std::filesystem::path("/photos/a.b.scribbles.png"));
    EXPECT_EQ(ProposedScribbleFileName("c.png"), std::filesystem::path("c.scribbles.png"));
    EXPECT_EQ(ProposedScribbleFileName(""), std::filesystem::path());
}

}  // namespace
}  // namespace mixalys
