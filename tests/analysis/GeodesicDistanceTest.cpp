#include "analysis/GeodesicDistance.h"

#include "common/Rounding.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace mixalys {
namespace {

// The passes written out pixel by pixel from the membership image, every
// step cost computed where it is used.
class TReferencePasses {
public:
    TReferencePasses(const T2DV3Array& m, const std::array<float, 3>& w, T2DSingleArray& d) : m_m(m), m_w(w), m_d(d) {}

    void Run() {
        const int W = m_d.Width(), H = m_d.Height();
        for (int y = 1; y <= H - 1; ++y)
            for (int x = 1; x <= W - 2; ++x) Visit(x, y, {8, 1, 2, 3});
        for (int y = H - 2; y >= 0; --y)
            for (int x = W - 2; x >= 1; --x) Visit(x, y, {4, 5, 6, 7});
        for (int x = 1; x <= W - 1; ++x)
            for (int y = H - 2; y >= 1; --y) Visit(x, y, {6, 7, 8, 1});
        for (int x = W - 2; x >= 0; --x)
            for (int y = 1; y <= H - 2; ++y) Visit(x, y, {2, 3, 4, 5});
        if (H >= 2)
            for (int x = W - 2; x >= 1; --x)
                if (m_d(x, H - 1) == FLT_MAX) Visit(x, H - 1, {4, 1, 2, 3});
        ReachTheRest();
    }

private:
    // Every pixel still unreached, but the corners of a picture of at least
    // 3 x 3 (which the corner mean replaces), is relaxed over all eight
    // neighbours until nothing changes. From 3 x 3 on nothing else is left.
    void ReachTheRest() {
        const int W = m_d.Width(), H = m_d.Height();
        std::vector<std::pair<int, int>> open;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool corner = (x == 0 || x == W - 1) && (y == 0 || y == H - 1);
                if (m_d(x, y) == FLT_MAX && !(corner && W >= 3 && H >= 3)) open.emplace_back(x, y);
            }
        for (bool changed = true; changed;) {
            changed = false;
            for (auto [x, y] : open) {
                const float before = m_d(x, y);
                std::vector<int> inside;
                for (int k = 1; k <= 8; ++k)
                    if (x + dx[k] >= 0 && x + dx[k] < W && y + dy[k] >= 0 && y + dy[k] < H) inside.push_back(k);
                Visit(x, y, inside);
                changed = changed || m_d(x, y) != before;
            }
        }
    }

    static constexpr int dx[9] = {0, -1, 0, 1, 1, 1, 0, -1, -1};
    static constexpr int dy[9] = {0, -1, -1, -1, 0, 1, 1, 1, 0};

    void Visit(int x, int y, const std::vector<int>& neighbours) {
        float d = m_d(x, y);
        for (int k : neighbours) {
            const int qx = x + dx[k], qy = y + dy[k];
            const double step = (dx[k] != 0 && dy[k] != 0) ? 1.4142135f : 1.0f;
            double sum = 0.0;
            for (int c = 0; c < 3; ++c)
                sum += static_cast<double>(m_w[c]) * ToSingle(std::fabs(static_cast<double>(m_m(qx, qy)[c]) - m_m(x, y)[c]));
            const float candidate = ToSingle(step * ToSingle(sum) + m_d(qx, qy));
            if (candidate < d) d = candidate;
        }
        m_d(x, y) = d;
    }

    const T2DV3Array& m_m;
    std::array<float, 3> m_w;
    T2DSingleArray& m_d;
};

struct SizeCase {
    int w, h;
    friend std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.w << "x" << c.h; }
};

class GeodesicPasses : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GeodesicPasses, MatchThePixelByPixelPasses) {
    const auto [w, h] = GetParam();
    std::mt19937 rng(static_cast<unsigned>(w * 1000 + h));
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        // Coarse membership levels make ties between candidates common.
        T2DV3Array m(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) m(x, y)[c] = trial % 2 ? unit(rng) : static_cast<float>(pick(rng) % 5) / 4.0f;
        const float w0 = unit(rng), w1 = unit(rng) * (1 - w0);
        const std::array<float, 3> weights{w0, w1, 1 - w0 - w1};

        // A few seeds, sometimes none; with few seeds much of the image is
        // only reached late, by the column passes and the bottom-row pass.
        T2DSingleArray d(w, h, FLT_MAX);
        const int seeds = trial % 5;
        for (int s = 0; s < seeds; ++s) d(pick(rng) % w, pick(rng) % h) = 0.0f;
        T2DSingleArray expected = d;
        TReferencePasses(m, weights, expected).Run();
        GrowGeodesicDistance(d, TGeodesicEdges(m, weights));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(d(x, y), expected(x, y)) << "trial " << trial << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeodesicPasses,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{1, 2}, SizeCase{2, 1}, SizeCase{1, 6}, SizeCase{6, 1},
                                           SizeCase{2, 2}, SizeCase{2, 3}, SizeCase{3, 2}, SizeCase{2, 7}, SizeCase{7, 2},
                                           SizeCase{2, 40}, SizeCase{40, 2}, SizeCase{3, 3}, SizeCase{3, 9},
                                           SizeCase{9, 3}, SizeCase{23, 17}, SizeCase{300, 257}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

class GeodesicReach : public ::testing::TestWithParam<SizeCase> {};

// One membership everywhere makes every step free, so a reached pixel has
// distance 0 and an unreached one FLT_MAX. From every seed position: on a
// picture of at least 3 x 3 every pixel but the four corners is reached (the
// bottom-row pass is needed for seeds near the bottom-right corner); on a
// narrower one every pixel is.
TEST_P(GeodesicReach, EveryPixelFromAnySingleSeed) {
    const auto [w, h] = GetParam();
    const bool cornersLeft = w >= 3 && h >= 3;
    T2DV3Array m(w, h, vector3{0.25f, 0.5f, 0.75f});
    const TGeodesicEdges edges(m, {0.2f, 0.3f, 0.5f});
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            T2DSingleArray d(w, h, FLT_MAX);
            d(sx, sy) = 0.0f;
            GrowGeodesicDistance(d, edges);
            std::string unreached;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                    if (corner && cornersLeft) continue;
                    if (d(x, y) != 0.0f) unreached += " " + std::to_string(x) + "," + std::to_string(y);
                }
            EXPECT_EQ(unreached, "") << "seed " << sx << "," << sy;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeodesicReach,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{1, 5}, SizeCase{5, 1}, SizeCase{2, 2}, SizeCase{2, 6},
                                           SizeCase{6, 2}, SizeCase{3, 2}, SizeCase{2, 3}, SizeCase{3, 3}, SizeCase{12, 9}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

// Two columns, a seed in the right one: the passes carry it down the left
// column but not down the right one, nor to the corners. Those pixels now get
// their real distances, and the pixels the passes reached keep theirs.
TEST(GeodesicPasses, TwoColumnsReachTheRightColumnBelowASeed) {
    const int w = 2, h = 5;
    T2DV3Array m(w, h, vector3{0.0f, 0.0f, 0.0f});
    for (int y = 0; y < h; ++y) m(1, y) = vector3{1.0f, 1.0f, 1.0f};  // crossing costs 1, along a column 0
    m(1, 1) = vector3{0.0f, 0.0f, 0.0f};                               // the seed's own colour
    T2DSingleArray d(w, h, FLT_MAX);
    d(1, 1) = 0.0f;
    GrowGeodesicDistance(d, TGeodesicEdges(m, {0.25f, 0.25f, 0.5f}));
    // The right column, but the seed, is one step of 1 from the left column
    // (or from the seed, straight up).
    for (int y = 0; y < h; ++y) EXPECT_EQ(d(0, y), 0.0f) << y;
    EXPECT_EQ(d(1, 0), 1.0f);
    EXPECT_EQ(d(1, 1), 0.0f);
    for (int y = 2; y < h; ++y) EXPECT_EQ(d(1, y), 1.0f) << y;
}

}  // namespace
}  // namespace mixalys
