#pragma once
// The plot's viewpoint: a camera circling a look-at point at a distance,
// described by an orthonormal frame, and the 3-vector helpers it is built on.
//
// Every vector the operations produce is rounded to 32-bit floats; the
// arithmetic in between is double. The frame is never re-orthonormalised:
// eye and side are rotated as they are, only up is rebuilt and normalised,
// so many small turns may let eye and side drift slightly from unit length.

#include "common/TypesMisc.h"

#include <array>
#include <functional>

namespace mixalys {

struct TGLCameraPos {
    vector3 eye;     // unit vector from the look-at point towards the camera
    vector3 up;      // unit vector pointing up on the screen
    vector3 side;    // unit vector pointing right on the screen
    vector3 origin;  // camera position relative to the look-at point: eye * dist after UpdateMatrix
    vector3 pos;     // look-at point; the scene is shifted by -pos
    float dist = 0;  // distance from the look-at point to the camera
};

// A 3 x 3 matrix stored row by row.
using TMatrix3 = std::array<float, 9>;

vector3 MultiplyMatrixVector(const TMatrix3& m, const vector3& v);
// sqrt(x^2 + y^2 + z^2); exactly 0 gives 1, so that dividing by it is safe.
float VectorLength(const vector3& v);
vector3 CrossProduct(const vector3& a, const vector3& b);
// v / VectorLength(v): a zero vector stays zero.
vector3 NormalizeVector(const vector3& v);
// v turned about the unit axis n by theta radians, right-handed: n is carried
// onto +z (A, then B), turned there (C) and carried back (B', then A').
vector3 RotateVector(const vector3& v, const vector3& n, float theta);

// Loads the view of `pos` into the current OpenGL matrix: identity, a camera
// at pos.origin looking at (0, 0, 0) with pos.up up, then a shift by -pos.pos.
void LoadCameraMatrix(const TGLCameraPos& pos);

class TOpenGlCamera {
public:
    // What UpdateMatrix does with the view; tests record it instead.
    using TMatrixLoader = std::function<void(const TGLCameraPos&)>;

    // Looking from (0, 0, 1500) at the origin, +y up, +x to the right.
    explicit TOpenGlCamera(TMatrixLoader loader = LoadCameraMatrix);

    // origin := eye * dist, then the view into the current matrix (needs a
    // current context with the real loader).
    void UpdateMatrix();
    // Swings the camera around the look-at point towards x * side + y * up,
    // by |(x, y)| / 100 radians. (0, 0) does nothing at all.
    void Orbit(float x, float y);
    // Rolls the camera about its viewing axis by z / 200 radians.
    void OrbitZ(float z);
    // The distance; the matrix follows at the next UpdateMatrix.
    void SetRadius(float dr) { cameraPos.dist = dr; }
    // Moves the look-at point by x * side + y * up + z * eye.
    void Translate(float x, float y, float z);

    TGLCameraPos cameraPos;

private:
    TMatrixLoader m_loader;
};

}  // namespace mixalys
