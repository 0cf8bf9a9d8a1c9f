/*
 * Checks SquaredDistanceRows, which passes rows of squared distances to a callback, against worked
 * grids and an exhaustive search. Transform collects the rows into one grid and BruteForce builds
 * the same grid from a list of all feature pixels. Both return an empty vector when the mask has
 * no feature, so their results can be compared directly. The distances are squared integers, so
 * equality is exact and needs no tolerance.
 */
#include "analysis/DistanceTransform.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <ostream>
#include <random>
#include <string>

namespace mixalys {
namespace {

// Every row the transform hands over, as one grid; rows it skips stay -1.
std::vector<std::int64_t> Transform(const T2DByteArray& mask, TFeatures features,
                                    const std::function<bool(int)>& wanted = {}) {
    // No squared distance is negative, so -1 cannot be mistaken for a result.
    std::vector<std::int64_t> all(mask.Size(), -1);
    std::vector<std::int32_t> work;
    std::mutex once;
    std::vector<int> handedOver(static_cast<std::size_t>(mask.Height()), 0);
    // The callback may run on several threads. Copying needs no lock because different rows fill
    // separate slices of the grid, and it happens within the call, so nothing here relies on the
    // pointer staying valid afterwards.
    const bool any = SquaredDistanceRows(mask, features, work, wanted, [&](int y, const std::int64_t* squared) {
        std::copy(squared, squared + mask.Width(), all.begin() + static_cast<std::ptrdiff_t>(y) * mask.Width());
        const std::lock_guard lock(once);
        ++handedOver[static_cast<std::size_t>(y)];
    });
    // At most once rather than exactly once, because rows that are not wanted, or a mask without
    // features, leave a count of 0.
    for (int y = 0; y < mask.Height(); ++y) EXPECT_LE(handedOver[static_cast<std::size_t>(y)], 1) << "row " << y;
    if (!any) all.clear();
    return all;
}

// The nearest feature pixel by trying them all.
std::vector<std::int64_t> BruteForce(const T2DByteArray& mask, TFeatures features) {
    std::vector<std::pair<int, int>> found;
    // Comparing the two conditions picks zeros for Zeros and every other value for NonZeros, so 1,
    // 2 and 7 are all the same kind of feature.
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if ((mask(x, y) == 0) == (features == TFeatures::Zeros)) found.emplace_back(x, y);
    std::vector<std::int64_t> all;
    if (found.empty()) return all;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            // The early return above guarantees at least one feature, so this start value is
            // always replaced.
            std::int64_t best = std::numeric_limits<std::int64_t>::max();
            for (const auto& [fx, fy] : found)
                best = std::min<std::int64_t>(best, std::int64_t{fx - x} * (fx - x) + std::int64_t{fy - y} * (fy - y));
            all.push_back(best);
        }
    return all;
}

TEST(SquaredDistanceRows, MeasureToTheChosenPixelsAndNothingWithoutThem) {
    T2DByteArray line(5, 1, 1);
    line(2, 0) = 0;
    EXPECT_EQ(Transform(line, TFeatures::Zeros), (std::vector<std::int64_t>{4, 1, 0, 1, 4}));
    // A feature pixel is its own nearest feature and gets 0; the lone zero has neighbours one step
    // away.
    EXPECT_EQ(Transform(line, TFeatures::NonZeros), (std::vector<std::int64_t>{0, 0, 1, 0, 0}));
    // A single feature in a corner: the distances of a whole column are
    // carried into rows that have none of their own.
    T2DByteArray corner(4, 3, 0);
    // From (0, 0) the feature is 3 columns and 2 rows away, hence 9 + 4 = 13 as the first value
    // below.
    corner(3, 2) = 7;
    EXPECT_EQ(Transform(corner, TFeatures::NonZeros),
              (std::vector<std::int64_t>{13, 8, 5, 4, 10, 5, 2, 1, 9, 4, 1, 0}));
    EXPECT_TRUE(Transform(T2DByteArray(6, 4, 0), TFeatures::NonZeros).empty());
    EXPECT_TRUE(Transform(T2DByteArray(6, 4, 3), TFeatures::Zeros).empty());
    EXPECT_TRUE(Transform(T2DByteArray(), TFeatures::Zeros).empty());
}

TEST(SquaredDistanceRows, HandsOverOnlyTheWantedRows) {
    T2DByteArray mask(20, 9, 1);
    // The only feature lies in row 0, which the filter leaves out: rows 1, 4 and 7 must still
    // measure to it. Skipping a row's output must not skip its features.
    mask(13, 0) = 0;
    const auto got = Transform(mask, TFeatures::Zeros, [](int y) { return y % 3 == 1; });
    const auto all = BruteForce(mask, TFeatures::Zeros);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(got[y * 20 + x], y % 3 == 1 ? all[y * 20 + x] : -1) << x << ", " << y;
}

struct TRandomMask {
    int W, H, PercentFeatures;
    friend std::ostream& operator<<(std::ostream& os, const TRandomMask& c) {
        return os << c.W << "x" << c.H << " features " << c.PercentFeatures << "%";
    }
};

class SquaredDistanceRandomMasks : public ::testing::TestWithParam<TRandomMask> {};

// Both kinds of feature on the same masks (values 0, 1 and 2, as masks
// have), against the nearest feature found by trying them all.
TEST_P(SquaredDistanceRandomMasks, EqualTheNearestFeatureExactly) {
    const TRandomMask c = GetParam();
    std::mt19937 rng(static_cast<unsigned>(c.W * 131 + c.H * 17 + c.PercentFeatures));
    std::uniform_int_distribution<int> percent(0, 99);
    for (const TFeatures features : {TFeatures::Zeros, TFeatures::NonZeros}) {
        T2DByteArray mask(c.W, c.H);
        for (std::size_t i = 0; i < mask.Size(); ++i) {
            const bool feature = percent(rng) < c.PercentFeatures;
            // Drawn for every pixel, even where it goes unused, so each pixel takes two draws.
            // About one in five non-zero pixels becomes 2.
            const std::uint8_t other = percent(rng) < 20 ? 2 : 1;
            // For Zeros a feature becomes 0 and the rest non-zero; for NonZeros it is the other
            // way round, since false == false also selects 0.
            mask.Data()[i] = (features == TFeatures::Zeros) == feature ? 0 : other;
        }
        // A mask that happens to get no feature, as 1 x 1 at 50% can, compares two empty vectors.
        ASSERT_EQ(Transform(mask, features), BruteForce(mask, features))
            << (features == TFeatures::Zeros ? "to zeros" : "to non-zeros");
    }
}

// The search costs pixels times features: 301 x 260 at 1% is 78260 pixels against roughly 780
// features for each kind, so raising that percentage slows the test in proportion.
INSTANTIATE_TEST_SUITE_P(Masks, SquaredDistanceRandomMasks,
                         ::testing::Values(TRandomMask{1, 1, 50}, TRandomMask{1, 40, 3}, TRandomMask{40, 1, 3},
                                           TRandomMask{37, 29, 1}, TRandomMask{37, 29, 10},
                                           TRandomMask{37, 29, 70},
                                           // Large enough to be split between two threads.
                                           TRandomMask{301, 260, 1}),
                         [](const auto& info) {
                             const auto& c = info.param;
                             return std::to_string(c.W) + "x" + std::to_string(c.H) + "_" +
                                    std::to_string(c.PercentFeatures);
                         });

}  // namespace
}  // namespace mixalys
