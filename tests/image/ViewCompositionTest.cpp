#include "image/ViewComposition.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace mixalys {
namespace {

using TRgbBytes = std::array<int, 3>;  // red, green, blue

TRgbBytes RgbAt(const TBitmap24& bmp, int x, int y) {
    const std::uint8_t* p = bmp.ScanLine(y) + x * 3;
    return {p[2], p[1], p[0]};
}

struct TintCase {
    const char* name;
    std::uint8_t grey;
    std::int32_t label;
    TRgbBytes expected;
    friend std::ostream& operator<<(std::ostream& os, const TintCase& c) { return os << c.name; }
};

class ScribbleTint : public ::testing::TestWithParam<TintCase> {};

TEST_P(ScribbleTint, HalvesThePixelAndTheTint) {
    const TintCase& c = GetParam();
    const TBitmap24 picture(3, 3, c.grey);
    T2DIntegerArray labels(3, 3, 0);
    labels(1, 1) = c.label;
    TBitmap24 buffer(3, 3);
    // Under the stroke lies the specimen's rim: the tint wins over the outline.
    ComposeViewBuffer(buffer, picture, labels, T2DByteArray(3, 3, 1), {9, 9, 9});
    EXPECT_EQ(RgbAt(buffer, 1, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Colours, ScribbleTint,
                         ::testing::Values(TintCase{"WhiteUnderGum", 255, 1, {254, 254, 127}},
                                           TintCase{"WhiteUnderBackground", 255, 2, {254, 127, 127}},
                                           TintCase{"BlackUnderGum", 0, 1, {127, 127, 0}},
                                           TintCase{"BlackUnderBackground", 0, 2, {127, 0, 0}},
                                           TintCase{"OtherLabelsCarryNoStroke", 0, 3, {0, 0, 0}}),
                         [](const auto& info) { return info.param.name; });

// Masks drawn as text, one string per row: '.' 0, '1' and '2' themselves.
// The composed buffer comes back the same way with 'B' for the border colour
// and '.' for the untouched picture.
T2DByteArray MaskFromRows(const std::vector<std::string>& rows) {
    T2DByteArray mask(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 0);
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) mask(x, y) = rows[y][x] == '.' ? 0 : rows[y][x] - '0';
    return mask;
}

std::vector<std::string> OutlineOf(const std::vector<std::string>& rows) {
    const T2DByteArray mask = MaskFromRows(rows);
    const TBitmap24 picture(mask.Width(), mask.Height(), 100);
    TBitmap24 buffer(mask.Width(), mask.Height());
    ComposeViewBuffer(buffer, picture, T2DIntegerArray(mask.Width(), mask.Height(), 0), mask, {0, 0, 200});
    std::vector<std::string> out;
    for (int y = 0; y < mask.Height(); ++y) {
        std::string line;
        for (int x = 0; x < mask.Width(); ++x) line += RgbAt(buffer, x, y) == TRgbBytes{200, 0, 0} ? 'B' : '.';
        out.push_back(line);
    }
    return out;
}

struct OutlineCase {
    const char* name;
    std::vector<std::string> mask, expected;
    friend std::ostream& operator<<(std::ostream& os, const OutlineCase& c) { return os << c.name; }
};

class SpecimenOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(SpecimenOutline, FollowsTheMask) { EXPECT_EQ(OutlineOf(GetParam().mask), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SpecimenOutline,
    ::testing::Values(
        OutlineCase{"IsolatedPixel", {"...", ".1.", "..."}, {"...", ".B.", "..."}},
        // Along the picture's edge the specimen has no outline; inside it does.
        OutlineCase{"TouchingTheEdge",
                    {"111..", "111..", "111..", "....."},
                    {".....", "..B..", ".BB..", "....."}},
        // Radius 1: the band of 2 is one pixel wide, so the outline of the
        // kept specimen (1 next to 2) and that of the band (2 next to 0)
        // lie side by side.
        OutlineCase{"ConstrictionRadiusOne",
                    {".......", ".22222.", ".21112.", ".21112.", ".21112.", ".22222.", "......."},
                    {".......", ".BBBBB.", ".BBBBB.", ".BB.BB.", ".BBBBB.", ".BBBBB.", "......."}},
        // Radius 3: the band's inner pixels (2 with no 0 beside them) stay.
        OutlineCase{"ConstrictionRadiusThree",
                    {"...........", ".222222222.", ".222222222.", ".222222222.", ".222111222.", ".222111222.",
                     ".222111222.", ".222222222.", ".222222222.", ".222222222.", "..........."},
                    {"...........", ".BBBBBBBBB.", ".B.......B.", ".B.......B.", ".B..BBB..B.", ".B..B.B..B.",
                     ".B..BBB..B.", ".B.......B.", ".B.......B.", ".BBBBBBBBB.", "..........."}}),
    [](const auto& info) { return info.param.name; });

TEST(ViewBuffer, PadsThePictureWithWhite) {
    const TBitmap24 picture(2, 2, 7);
    TBitmap24 buffer(3, 4, 0);
    ComposeViewBuffer(buffer, picture, T2DIntegerArray(2, 2, 0), T2DByteArray(2, 2, 0), {0, 0, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(RgbAt(buffer, x, y), (x < 2 && y < 2 ? TRgbBytes{7, 7, 7} : TRgbBytes{255, 255, 255}))
                << x << ", " << y;
}

TEST(ViewBuffer, RefusesGridsOfAnotherSize) {
    TBitmap24 buffer(3, 3);
    EXPECT_THROW(ComposeViewBuffer(buffer, TBitmap24(3, 3), T2DIntegerArray(3, 2, 0), T2DByteArray(3, 3, 0), {}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace mixalys
