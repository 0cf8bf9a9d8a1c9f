/*
 * Compares ConstrictForeground, which changes a mask in place, with a slow disc rule: a non-zero
 * pixel becomes 2 when a zero pixel lies within the radius. Small masks pin the shape of the disc,
 * the image edge and radii that must do nothing. The random test then gives both implementations
 * the same mask and demands equal results. Because the call overwrites its argument, the tests
 * that need the input again work on a copy.
 */
#include "analysis/Constriction.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace mixalys {
namespace {

// The disc rule pixel by pixel.
T2DByteArray DiscRule(const T2DByteArray& mask, int r) {
    T2DByteArray out = mask;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            // Background stays 0, whatever surrounds it; only non-zero pixels can be marked.
            if (mask(x, y) == 0) continue;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    // The rim of the disc counts: at radius 3 the offset (3, 0) has 9 <= 9 and is
                    // in, while (3, 1) has 10 and is out. Positions outside the mask are skipped,
                    // so they never act as background.
                    if (dx * dx + dy * dy > r * r || qx < 0 || qy < 0 || qx >= mask.Width() || qy >= mask.Height()) continue;
                    if (mask(qx, qy) == 0) out(x, y) = 2;
                }
        }
    return out;
}

// Writes one digit per pixel, which is readable only for values 0 to 9, and one line per row, so a
// failed comparison shows the shapes.
std::string Picture(const T2DByteArray& m) {
    std::string s;
    for (int y = 0; y < m.Height(); ++y) {
        for (int x = 0; x < m.Width(); ++x) s += static_cast<char>('0' + m(x, y));
        s += '\n';
    }
    return s;
}

// At radius 1 a diagonal neighbour has squared distance 2 and keeps its 1.
TEST(ConstrictForeground, RadiusOneTakesFourNeighboursRadiusThreeTheDisc) {
    T2DByteArray mask(9, 9, 1);
    mask(4, 4) = 0;
    T2DByteArray one = mask;
    ConstrictForeground(one, 1);
    EXPECT_EQ(Picture(one),
              "111111111\n"
              "111111111\n"
              "111111111\n"
              "111121111\n"
              "111202111\n"
              "111121111\n"
              "111111111\n"
              "111111111\n"
              "111111111\n");
    T2DByteArray three = mask;
    ConstrictForeground(three, 3);
    EXPECT_EQ(Picture(three),
              "111111111\n"
              "111121111\n"
              "112222211\n"
              "112222211\n"
              "122202221\n"
              "112222211\n"
              "112222211\n"
              "111121111\n"
              "111111111\n");
}

TEST(ConstrictForeground, TheImageEdgeDoesNotErode) {
    T2DByteArray all(7, 5, 1);
    ConstrictForeground(all, 15);
    EXPECT_EQ(all, T2DByteArray(7, 5, 1));

    // A value already 2 counts as specimen, not as background.
    T2DByteArray rim(7, 5, 2);
    ConstrictForeground(rim, 3);
    EXPECT_EQ(rim, T2DByteArray(7, 5, 2));

    // The zero in the corner gives a wrongly applied radius something to mark: -5 squared is 25,
    // enough to reach every pixel here, the farthest being at 9 + 9 = 18.
    T2DByteArray none(4, 4, 1);
    none(0, 0) = 0;
    const T2DByteArray before = none;
    ConstrictForeground(none, 0);
    ConstrictForeground(none, -5);
    EXPECT_EQ(none, before);
}

struct RandomCase {
    int w, h, percentZero;
    // Caps the radii tried for a case. DiscRule looks at (2r + 1) squared offsets per non-zero
    // pixel: 961 at radius 15, but 14641 at 60.
    int maxRadius = 60;
    friend std::ostream& operator<<(std::ostream& os, const RandomCase& c) {
        return os << c.w << "x" << c.h << " zeros " << c.percentZero << "%";
    }
};

class ConstrictRandomMasks : public ::testing::TestWithParam<RandomCase> {};

TEST_P(ConstrictRandomMasks, EqualTheDiscRuleForEveryRadius) {
    const auto c = GetParam();
    // The seed comes from the case alone, so a failing mask comes back on the next run with the
    // same standard library.
    std::mt19937 rng(static_cast<unsigned>(c.w * 31 + c.h * 7 + c.percentZero));
    std::uniform_int_distribution<int> percent(0, 99);
    for (int trial = 0; trial < 4; ++trial) {
        T2DByteArray mask(c.w, c.h);
        // Draws run from 0 to 99, so 0 percent gives no zeros at all. About 5 in 100 of the
        // remaining pixels start as 2.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) mask(x, y) = percent(rng) < c.percentZero ? 0 : (percent(rng) < 5 ? 2 : 1);
        // Radius 60 spans a whole 37 x 29 mask, whose corners are 36 and 28 apart (2080 < 3600),
        // so a single zero there marks every other pixel.
        for (int r : {1, 2, 3, 4, 5, 7, 11, 15, 60}) {
            if (r > c.maxRadius) continue;
            T2DByteArray got = mask;
            ConstrictForeground(got, r);
            ASSERT_EQ(got, DiscRule(mask, r)) << "radius " << r << "\n" << Picture(mask);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, ConstrictRandomMasks,
                         ::testing::Values(RandomCase{1, 1, 50}, RandomCase{1, 40, 5}, RandomCase{40, 1, 5},
                                           RandomCase{37, 29, 1}, RandomCase{37, 29, 10}, RandomCase{37, 29, 60},
                                           RandomCase{64, 48, 0},
                                           // Large enough to be split between two threads.
                                           RandomCase{301, 260, 2, 15}),
                         [](const auto& info) {
                             // The percentage belongs in the name because three cases share the
                             // size 37x29, and test names must differ.
                             const auto& c = info.param;
                             return std::to_string(c.w) + "x" + std::to_string(c.h) + "_" + std::to_string(c.percentZero);
                         });

}  // namespace
}  // namespace mixalys
