#pragma once
// Shared value and grid types.
//
// Grids are contiguous and stored row by row, because every raster loop runs
// y outer, x inner; they are addressed (x, y) with x the column and y the row
// (row 0 at the top).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "common/Memory.h"
#include <vector>

namespace mixalys {

// Three 32-bit floats: one pixel's channel values, a colour in 0..1 or a point.
struct vector3 {
    float v[3] = {0.0f, 0.0f, 0.0f};

    constexpr vector3() = default;
    constexpr vector3(float a, float b, float c) : v{a, b, c} {}
    constexpr float& operator[](int i) { return v[i]; }
    constexpr float operator[](int i) const { return v[i]; }
    friend constexpr bool operator==(const vector3&, const vector3&) = default;
};

using TV3Array = std::vector<vector3>;

template <class T>
class TGrid {
public:
    TGrid() = default;
    TGrid(int width, int height, const T& fill = T{}) { Resize(width, height, fill); }

    // Every element gets `fill`; the old contents are dropped.
    void Resize(int width, int height, const T& fill = T{}) {
        if (width < 0 || height < 0) throw std::invalid_argument("negative grid size");
        if (width == 0 || height == 0) width = height = 0;
        m_data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
        m_width = width;
        m_height = height;
    }
    void Clear() {
        m_data.clear();
        m_data.shrink_to_fit();
        m_width = m_height = 0;
    }
    void Fill(const T& value) { std::fill(m_data.begin(), m_data.end(), value); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_data.empty(); }
    std::size_t Size() const { return m_data.size(); }

    T& operator()(int x, int y) { return m_data[Index(x, y)]; }
    const T& operator()(int x, int y) const { return m_data[Index(x, y)]; }

    T* Row(int y) { return m_data.data() + static_cast<std::size_t>(y) * m_width; }
    const T* Row(int y) const { return m_data.data() + static_cast<std::size_t>(y) * m_width; }
    T* Data() { return m_data.data(); }
    const T* Data() const { return m_data.data(); }

    friend bool operator==(const TGrid&, const TGrid&) = default;

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<T, TBufferAllocator<T>> m_data;
};

using T2DV3Array = TGrid<vector3>;
using T2DIntegerArray = TGrid<std::int32_t>;
using T2DSingleArray = TGrid<float>;
using T2DByteArray = TGrid<std::uint8_t>;

}  // namespace mixalys
