#pragma once
// Small helpers shared by the plot's test programs.

#include "plot/OrbitCamera.h"

#include <gtest/gtest.h>

namespace mixalys::test {

// The same view, bit for bit.
inline void ExpectSameCameraPos(const TGLCameraPos& a, const TGLCameraPos& b) {
    EXPECT_EQ(a.eye, b.eye);
    EXPECT_EQ(a.up, b.up);
    EXPECT_EQ(a.side, b.side);
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.pos, b.pos);
    EXPECT_EQ(a.dist, b.dist);
}

}  // namespace mixalys::test
