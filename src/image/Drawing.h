#pragma once
// A picture described as shapes in logical units, for a renderer to paint:
// the Qt GUI part paints it with QPainter (QtGuiFunctions.h). The results
// graph is made this way, so that its geometry is plain data, tested without
// painting.
//
// Logical coordinates: Frame.Width units span the picture's width and
// Frame.Height its height, x growing to the right and y upwards, with the
// logical point (Frame.Left, Frame.Top) at the picture's top-left corner. A
// point becomes a whole device pixel by DeviceX / DeviceY (nothing is
// antialiased), so that every picture is the same pixel for pixel.

#include "common/Rounding.h"
#include "image/Rgb.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mixalys {

struct TLogicalPoint {
    std::int32_t X = 0, Y = 0;
    friend bool operator==(const TLogicalPoint&, const TLogicalPoint&) = default;
};

struct TLogicalFrame {
    double Width = 1, Height = 1, Left = 0, Top = 0;

    // The device column of logical x on a picture `pixels` wide, and the row
    // of logical y on one `pixels` high.
    std::int32_t DeviceX(double x, int pixels) const { return RoundToInt<std::int32_t>((x - Left) * pixels / Width); }
    std::int32_t DeviceY(double y, int pixels) const { return RoundToInt<std::int32_t>((Top - y) * pixels / Height); }
    // A logical x that falls on device column `column`, and a logical y that
    // falls on device row `row`. One logical unit is far less than a pixel, so
    // rounding to whole units cannot move the point into a neighbour.
    std::int32_t LogicalX(int column, int pixels) const {
        return RoundToInt<std::int32_t>(column * Width / pixels + Left);
    }
    std::int32_t LogicalY(int row, int pixels) const { return RoundToInt<std::int32_t>(Top - row * Height / pixels); }
};

// Which point of a text's top edge lies at its logical point.
enum class TTextAnchor { Left, Centre, Right };

struct TDrawingShape {
    enum class TKind { FilledPolygon, Polyline, Text };
    TKind Kind = TKind::Polyline;
    TRgb Colour;
    // The corners of a polygon (filled, without outline) or the points of a
    // polyline (a pen one pixel wide); for a text its one anchor point.
    std::vector<TLogicalPoint> Points;
    std::string Text;
    double TextHeight = 0;  // in logical units
    TTextAnchor Anchor = TTextAnchor::Left;
};

struct TDrawing {
    TLogicalFrame Frame;
    TRgb Background{255, 255, 255};
    std::vector<TDrawingShape> Shapes;  // painted in this order

    void FillPolygon(std::vector<TLogicalPoint> points, TRgb colour) {
        Shapes.push_back({TDrawingShape::TKind::FilledPolygon, colour, std::move(points), {}, 0, TTextAnchor::Left});
    }
    void Polyline(std::vector<TLogicalPoint> points, TRgb colour) {
        Shapes.push_back({TDrawingShape::TKind::Polyline, colour, std::move(points), {}, 0, TTextAnchor::Left});
    }
    void Text(TLogicalPoint at, std::string text, double height, TRgb colour, TTextAnchor anchor = TTextAnchor::Left) {
        Shapes.push_back({TDrawingShape::TKind::Text, colour, {at}, std::move(text), height, anchor});
    }
};

}  // namespace mixalys
