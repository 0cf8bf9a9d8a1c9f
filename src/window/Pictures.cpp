/*
 * Wraps the bitmap's rows as a QImage, then copies them so that the result outlives the bitmap.
 */
#include "window/Pictures.h"

namespace mixalys {

QImage ToQImage(const TBitmap24& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(bitmap.Data(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.RowBytes()),
                  QImage::Format_BGR888)
        .copy();
}

}  // namespace mixalys
