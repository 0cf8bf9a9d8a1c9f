#pragma once
// A rectangle of pixels: columns Left .. Right-1, rows Top .. Bottom-1.

namespace mixalys {

struct TPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

}  // namespace mixalys
