#pragma once
// The core's 24-bit pictures as Qt images.

#include "common/Bitmap24.h"

#include <QImage>

namespace mixalys {

// A copy of the picture; a null image for an empty one.
QImage ToQImage(const TBitmap24& bitmap);

}  // namespace mixalys
