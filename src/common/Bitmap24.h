#pragma once
// A 24-bit image buffer: each pixel three bytes in the order blue, green, red,
// rows stored one after the other from the top, without padding.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Memory.h"

namespace mixalys {

class TBitmap24 {
public:
    TBitmap24() = default;
    TBitmap24(int width, int height, std::uint8_t fill = 0) { SetSize(width, height, fill); }

    // Discards the contents; every byte becomes `fill`.
    void SetSize(int width, int height, std::uint8_t fill = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width == 0 || m_height == 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(m_width) * 3; }

    std::uint8_t* ScanLine(int y) { return m_data.data() + static_cast<std::size_t>(y) * RowBytes(); }
    const std::uint8_t* ScanLine(int y) const { return m_data.data() + static_cast<std::size_t>(y) * RowBytes(); }
    std::uint8_t* Data() { return m_data.data(); }
    const std::uint8_t* Data() const { return m_data.data(); }

    friend bool operator==(const TBitmap24&, const TBitmap24&) = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t, TBufferAllocator<std::uint8_t>> m_data;
};

}  // namespace mixalys
