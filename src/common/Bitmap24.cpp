/*
 * Sizes and fills a bitmap's pixel buffer.
 */
#include "common/Bitmap24.h"

#include <stdexcept>

namespace mixalys {

void TBitmap24::SetSize(int width, int height, std::uint8_t fill) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
    // One form for empty: 0 x 5 becomes 0 x 0, so empty bitmaps compare equal.
    if (width == 0 || height == 0) width = height = 0;
    m_data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, fill);
    m_width = width;
    m_height = height;
}

}  // namespace mixalys
