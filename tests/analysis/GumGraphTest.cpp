#include "analysis/GumGraph.h"

#include "analysis/ResultsGraph.h"
#include "common/StrRes.h"

#include <gtest/gtest.h>

#include <limits>

namespace mixalys {
namespace {

using TKind = TDrawingShape::TKind;

TGumCalibrationData Gum(std::vector<std::int32_t> cycles, std::vector<float> means, std::vector<float> stdevs) {
    return {"G", 2, 0, 0, std::move(cycles), std::move(means), std::move(stdevs)};
}

bool SameColour(TRgb a, TRgb b) { return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue; }

TEST(GumGraph, PutsCyclesOnALogarithmicAxisInsideTheResultsGraphsBands) {
    // Out of order on purpose: the graph takes the points by cycles.
    const TDrawing drawing = GumGraphDrawing(Gum({99, 9, 999}, {0.5f, 0.7f, 0.3f}, {0.05f, 0.05f, 0.04f}));

    std::vector<const TDrawingShape*> bands, labels;
    const TDrawingShape* line = nullptr;
    for (const TDrawingShape& s : drawing.Shapes) {
        if (s.Kind == TKind::FilledPolygon && s.Points.size() == 6) bands.push_back(&s);
        if (s.Kind == TKind::Text && s.Anchor == TTextAnchor::Centre) labels.push_back(&s);
        if (s.Kind == TKind::Polyline && s.Points.size() == 3 && !line) line = &s;
    }
    // -2..-1, -1..0, 0..1, 1..2 spreads, coloured as in the results graph.
    ASSERT_EQ(bands.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(SameColour(bands[k]->Colour, ResultsBandColours[k + 1])) << k;

    // 9, 99 and 999 cycles stand equally far apart, in order of cycles.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0]->Text, "9");
    EXPECT_EQ(labels[2]->Text, "999");
    const std::int32_t x0 = labels[0]->Points[0].X, x1 = labels[1]->Points[0].X, x2 = labels[2]->Points[0].X;
    EXPECT_LT(x0, x1);
    EXPECT_NEAR(x1 - x0, x2 - x1, 1);

    // The expected spread runs through the middle of the bands, falling.
    ASSERT_TRUE(line);
    EXPECT_GT(line->Points[0].Y, line->Points[2].Y);
    EXPECT_EQ(line->Points[0].X, x0);
    EXPECT_GT(bands[3]->Points[0].Y, line->Points[0].Y);  // +2 lies above
    EXPECT_LT(bands[0]->Points[0].Y, line->Points[0].Y);  // -2 below
}

TEST(GumGraph, SaysSoWhenFewerThanTwoPointsCanBeDrawn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const TGumCalibrationData& gum :
         {Gum({}, {}, {}), Gum({5, 10}, {0.5f, 0.4f}, {0.1f, nan}), Gum({10, 10}, {0.5f, 0.4f}, {0.1f, 0.1f})}) {
        const TDrawing drawing = GumGraphDrawing(gum);
        ASSERT_EQ(drawing.Shapes.size(), 1u);
        EXPECT_EQ(drawing.Shapes[0].Text, StrRes::GumGraphNoPoints);
    }
}

}  // namespace
}  // namespace mixalys
