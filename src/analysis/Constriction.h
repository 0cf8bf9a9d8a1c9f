#pragma once
// Shrinking the specimen of a foreground mask by a disc.

#include "common/TypesMisc.h"

#include <cstdint>
#include <vector>

namespace mixalys {

// Every non-zero pixel of `mask` that has a pixel of value 0 inside the image
// within Euclidean distance `radius` (dx^2 + dy^2 <= radius^2) becomes 2.
// Distances are measured to the zeros as they were on entry, so the erosion
// does not cascade, and the image edge does not erode. radius <= 0 changes
// nothing.
//
// Works from the exact squared Euclidean distance transform (DistanceTransform.h),
// so the cost does not grow with the radius.
void ConstrictForeground(T2DByteArray& mask, std::int64_t radius);
// The same with a caller's work buffer (resized as needed, contents
// overwritten), so that repeated runs need no fresh memory.
void ConstrictForeground(T2DByteArray& mask, std::int64_t radius, std::vector<std::int32_t>& work);

}  // namespace mixalys
