// The orbit camera and its vector helpers, without OpenGL: the matrix loads
// are recorded instead.
#include "plot/OrbitCamera.h"

#include "PlotTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace mixalys {
namespace {

// The tolerance is absolute and applies per component. Failures are reported from this helper's
// line, so the label and index tell which vector was off.
void ExpectNear(const vector3& actual, const vector3& expected, float tolerance, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

class OrbitCameraTest : public ::testing::Test {
protected:
    // Declared before Camera, whose callback appends here: members are built in order and
    // destroyed in reverse, so the list outlives the camera.
    std::vector<TGLCameraPos> Loaded;
    TOpenGlCamera Camera{[this](const TGLCameraPos& pos) { Loaded.push_back(pos); }};
};

// One load after one UpdateMatrix also shows that constructing the camera loads nothing.
TEST_F(OrbitCameraTest, ANewCameraLooksFrom1500AlongZWithYUp) {
    Camera.UpdateMatrix();
    ASSERT_EQ(Loaded.size(), 1u);
    EXPECT_EQ(Loaded[0].origin, vector3(0, 0, 1500));
    EXPECT_EQ(Loaded[0].up, vector3(0, 1, 0));
    EXPECT_EQ(Loaded[0].side, vector3(1, 0, 0));
    EXPECT_EQ(Loaded[0].pos, vector3(0, 0, 0));
}

// X and Y are the drag given to Orbit, 100 units to the radian; the vectors are the frame expected
// after it, starting from a new camera.
struct TOrbitCase {
    const char* Name;
    float X, Y;
    vector3 Eye, Side, Up;
};

void PrintTo(const TOrbitCase& c, std::ostream* os) { *os << c.Name; }

// OrbitCameraTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OrbitTurnsTheFrame : public OrbitCameraTest, public ::testing::WithParamInterface<TOrbitCase> {};

TEST_P(OrbitTurnsTheFrame, ByOneRadianPer100Units) {
    const TOrbitCase& c = GetParam();
    Camera.Orbit(c.X, c.Y);
    const TGLCameraPos& p = Camera.cameraPos;
    ExpectNear(p.eye, c.Eye, 1e-6f, "eye");
    ExpectNear(p.side, c.Side, 1e-6f, "side");
    ExpectNear(p.up, c.Up, 1e-6f, "up");
    // A drag along either axis ends in a single matrix load. The origin is the eye scaled by the
    // radius of 1500, which scales its rounding error too, hence the wider tolerance.
    ASSERT_EQ(Loaded.size(), 1u);
    ExpectNear(Loaded[0].origin, {c.Eye[0] * 1500, c.Eye[1] * 1500, c.Eye[2] * 1500}, 1e-3f, "origin");
}

// About 0.841 and 0.540: a turn of one radian to the right takes the eye from (0, 0, 1) to (0.841,
// 0, 0.540).
const float s1 = static_cast<float>(std::sin(1.0)), c1 = static_cast<float>(std::cos(1.0));

// A drag to the right turns about +y; a drag down turns about -x, the axis
// along x where the rotation takes its shorter way (no first step).
INSTANTIATE_TEST_SUITE_P(
    Drags, OrbitTurnsTheFrame,
    ::testing::Values(TOrbitCase{"Right", 100, 0, {s1, 0, c1}, {c1, 0, -s1}, {0, 1, 0}},
                      TOrbitCase{"Down", 0, 100, {0, s1, c1}, {1, 0, 0}, {0, c1, -s1}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A zero drag has no rotation axis, so it must leave the frame exactly as it was and skip the
// matrix load.
TEST_F(OrbitCameraTest, OrbitOfNothingDoesNothingAtAll) {
    const TGLCameraPos before = Camera.cameraPos;
    Camera.Orbit(0, 0);
    test::ExpectSameCameraPos(Camera.cameraPos, before);
    EXPECT_TRUE(Loaded.empty());
}

// Turns of -0.03, 0.06 and -0.03 radian add up to zero, so the frame comes back to within
// rounding.
TEST_F(OrbitCameraTest, SwingingLeftRightAndBackRestoresTheFrame) {
    Camera.Orbit(25, -40);  // start from a frame that is not the axes'
    const TGLCameraPos start = Camera.cameraPos;
    Camera.Orbit(-3, 0);
    Camera.Orbit(6, 0);
    Camera.Orbit(-3, 0);
    ExpectNear(Camera.cameraPos.eye, start.eye, 1e-6f, "eye");
    ExpectNear(Camera.cameraPos.side, start.side, 1e-6f, "side");
    ExpectNear(Camera.cameraPos.up, start.up, 1e-6f, "up");
}

// Rolling takes 200 units per radian, half the speed of Orbit, so 400 pi units make 2 pi radians.
// The eye is the axis of the roll and is compared exactly, while side and up pass through sine and
// cosine and may round.
TEST_F(OrbitCameraTest, RollingBy400PiTurnsOnceFullyRoundTheViewingAxis) {
    Camera.Orbit(30, 20);
    const TGLCameraPos start = Camera.cameraPos;
    Loaded.clear();
    Camera.OrbitZ(static_cast<float>(400 * std::numbers::pi));
    EXPECT_EQ(Camera.cameraPos.eye, start.eye);
    ExpectNear(Camera.cameraPos.side, start.side, 2e-6f, "side");
    ExpectNear(Camera.cameraPos.up, start.up, 2e-6f, "up");
    EXPECT_EQ(Loaded.size(), 1u);
}

// 100 pi units are pi/2 radians, turning +x into +y and +y into -x.
TEST_F(OrbitCameraTest, RollingByAQuarterTurnsSideIntoUp) {
    Camera.OrbitZ(static_cast<float>(100 * std::numbers::pi));
    ExpectNear(Camera.cameraPos.side, {0, 1, 0}, 1e-6f, "side");
    ExpectNear(Camera.cameraPos.up, {-1, 0, 0}, 1e-6f, "up");
    Loaded.clear();
    Camera.OrbitZ(0);  // no shortcut for zero
    EXPECT_EQ(Loaded.size(), 1u);
}

// The three amounts run along side, up and eye, not along the scene's axes. After the orbit, 3
// units along the eye add about 2.52 to x and 1.62 to z.
TEST_F(OrbitCameraTest, TranslateMovesTheLookAtPointAlongTheFrame) {
    Camera.Translate(10, 0, 0);
    EXPECT_EQ(Camera.cameraPos.pos, vector3(10, 0, 0));
    ASSERT_EQ(Loaded.size(), 1u);
    EXPECT_EQ(Loaded[0].pos, vector3(10, 0, 0));
    Camera.Orbit(100, 0);
    Camera.Translate(0, 2, 3);  // up is +y, eye (sin 1, 0, cos 1)
    ExpectNear(Camera.cameraPos.pos, {10 + 3 * s1, 2, 3 * c1}, 1e-5f, "pos");
}

// SetRadius leaves the origin stale until the matrix is updated, so a caller who wants the new
// distance on screen must follow it with UpdateMatrix.
TEST_F(OrbitCameraTest, SetRadiusWaitsForTheNextUpdate) {
    Camera.SetRadius(900);
    EXPECT_TRUE(Loaded.empty());
    EXPECT_EQ(Camera.cameraPos.origin, vector3(0, 0, 1500));
    Camera.UpdateMatrix();
    EXPECT_EQ(Camera.cameraPos.origin, vector3(0, 0, 900));
    EXPECT_EQ(Loaded.back().origin, vector3(0, 0, 900));
}

// Rounding errors pile up over 5000 turns. Up is still held to 1e-6, while eye and side get a
// bound a thousand times wider.
TEST_F(OrbitCameraTest, ManySmallTurnsKeepUpAUnitVector) {
    for (int i = 0; i < 5000; ++i) Camera.Orbit(1.5f, -0.7f);
    const TGLCameraPos& p = Camera.cameraPos;
    EXPECT_NEAR(VectorLength(p.up), 1.0f, 1e-6f);
    EXPECT_NEAR(VectorLength(p.eye), 1.0f, 1e-3f);  // drifts, never renormalised
    EXPECT_NEAR(VectorLength(p.side), 1.0f, 1e-3f);
}

// Reporting length 1 for the zero vector lets normalising divide without a zero check, but a
// caller can't detect a zero vector by its length.
TEST(VectorHelpers, TheZeroVectorHasLengthOneAndStaysZero) {
    EXPECT_EQ(VectorLength({0, 0, 0}), 1.0f);
    EXPECT_EQ(NormalizeVector({0, 0, 0}), vector3(0, 0, 0));
    EXPECT_EQ(VectorLength({3, 4, 12}), 13.0f);
    EXPECT_EQ(NormalizeVector({0, -3, 4}), vector3(0, -0.6f, 0.8f));
}

// The order of the arguments sets the sign. In the last case x is 3*7 - 4*6 = -3 and y is 4*5 -
// 2*7 = 6.
TEST(VectorHelpers, CrossProductIsRightHanded) {
    EXPECT_EQ(CrossProduct({1, 0, 0}, {0, 1, 0}), vector3(0, 0, 1));
    EXPECT_EQ(CrossProduct({0, 0, 1}, {1, 0, 0}), vector3(0, 1, 0));
    EXPECT_EQ(CrossProduct({2, 3, 4}, {5, 6, 7}), vector3(-3, 6, -3));
}

// The nine values are listed row by row: the first row gives 1 + 2 + 3 = 6. Rounding after each
// addition could change the last bit, which the exact comparison would catch.
TEST(VectorHelpers, MatrixTimesVectorRoundsOnceToFloat) {
    const TMatrix3 m = {1, 2, 3, 0, 1, 0, 0.1f, 0.2f, 0.3f};
    const vector3 r = MultiplyMatrixVector(m, {1, 1, 1});
    EXPECT_EQ(r[0], 6.0f);
    EXPECT_EQ(r[1], 1.0f);
    // 0.1f + 0.2f + 0.3f summed in double, rounded once.
    EXPECT_EQ(r[2], static_cast<float>(static_cast<double>(0.1f) + static_cast<double>(0.2f) + static_cast<double>(0.3f)));
}

}  // namespace
}  // namespace mixalys
