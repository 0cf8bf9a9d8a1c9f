/*
 * Keeps a camera frame and turns it into a view. Orbit and OrbitZ rotate the frame, Translate
 * moves the look-at point along it, and each change ends in UpdateMatrix, which derives the camera
 * position and passes the whole state to the loader.
 */
#include "plot/OrbitCamera.h"

#include "common/Rounding.h"

#include <cmath>
#include <utility>

#include <GL/gl.h>
#include <GL/glu.h>

namespace mixalys {

vector3 MultiplyMatrixVector(const TMatrix3& m, const vector3& v) {
    vector3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = ToSingle(static_cast<double>(m[3 * i]) * v[0] + static_cast<double>(m[3 * i + 1]) * v[1] +
                        static_cast<double>(m[3 * i + 2]) * v[2]);
    return r;
}

float VectorLength(const vector3& v) {
    const double x = v[0], y = v[1], z = v[2];
    const float length = ToSingle(std::sqrt(x * x + y * y + z * z));
    // The test follows the rounding, so a length too small for a float also gives 1.
    return length == 0.0f ? 1.0f : length;
}

vector3 CrossProduct(const vector3& a, const vector3& b) {
    const double ax = a[0], ay = a[1], az = a[2], bx = b[0], by = b[1], bz = b[2];
    return {ToSingle(ay * bz - az * by), ToSingle(az * bx - ax * bz), ToSingle(ax * by - ay * bx)};
}

vector3 NormalizeVector(const vector3& v) {
    const double length = VectorLength(v);
    return {ToSingle(v[0] / length), ToSingle(v[1] / length), ToSingle(v[2] / length)};
}

vector3 RotateVector(const vector3& v, const vector3& n, float theta) {
    const double ny = n[1], nz = n[2];
    // The length of n's projection on the y-z plane. With n of unit length the matrices below are
    // pure rotations, so their transposes undo them.
    const float d = ToSingle(std::sqrt(ny * ny + nz * nz));
    const float c = ToSingle(std::cos(static_cast<double>(theta)));
    const float s = ToSingle(std::sin(static_cast<double>(theta)));
    const TMatrix3 b = {d, 0, -n[0], 0, 1, 0, n[0], 0, d};
    const TMatrix3 bt = {d, 0, n[0], 0, 1, 0, -n[0], 0, d};
    const TMatrix3 rot = {c, -s, 0, s, c, 0, 0, 0, 1};
    // Here n lies along x, and dividing by d would fail. No turn about x is needed, as b alone
    // carries n onto +z.
    if (d == 0.0f) return MultiplyMatrixVector(bt, MultiplyMatrixVector(rot, MultiplyMatrixVector(b, v)));
    const float p = ToSingle(nz / d), q = ToSingle(ny / d);
    const TMatrix3 a = {1, 0, 0, 0, p, -q, 0, q, p};
    const TMatrix3 at = {1, 0, 0, 0, p, q, 0, -q, p};
    vector3 r = MultiplyMatrixVector(a, v);
    r = MultiplyMatrixVector(b, r);
    r = MultiplyMatrixVector(rot, r);
    r = MultiplyMatrixVector(bt, r);
    return MultiplyMatrixVector(at, r);
}

void LoadCameraMatrix(const TGLCameraPos& pos) {
    glLoadIdentity();
    gluLookAt(pos.origin[0], pos.origin[1], pos.origin[2], 0.0, 0.0, 0.0, pos.up[0], pos.up[1], pos.up[2]);
    // OpenGL applies the last multiplied matrix to the vertices first, so the scene is shifted
    // before the camera looks at it.
    glTranslatef(-pos.pos[0], -pos.pos[1], -pos.pos[2]);
}

TOpenGlCamera::TOpenGlCamera(TMatrixLoader loader) : m_loader(std::move(loader)) {
    cameraPos.eye = {0, 0, 1};
    cameraPos.up = {0, 1, 0};
    cameraPos.side = {1, 0, 0};
    cameraPos.dist = 1500;
    cameraPos.origin = {0, 0, 1500};
    cameraPos.pos = {0, 0, 0};
}

void TOpenGlCamera::UpdateMatrix() {
    const double dist = cameraPos.dist;
    for (int i = 0; i < 3; ++i) cameraPos.origin[i] = ToSingle(cameraPos.eye[i] * dist);
    m_loader(cameraPos);
}

void TOpenGlCamera::Orbit(float x, float y) {
    // Without this a zero drag would give a zero axis and, as VectorLength turns 0 into 1, an
    // angle of 0.01.
    if (x == 0.0f && y == 0.0f) return;
    TGLCameraPos& c = cameraPos;
    vector3 drag;
    for (int i = 0; i < 3; ++i)
        drag[i] = ToSingle(static_cast<double>(x) * c.side[i] + static_cast<double>(y) * c.up[i]);
    // From the starting frame, x = 100 gives the axis (0, 1, 0) and 1 radian, so eye swings from
    // +z towards side, to about (0.84, 0, 0.54).
    const vector3 axis = NormalizeVector(CrossProduct(c.eye, drag));
    const float theta = ToSingle(VectorLength(drag) / 100.0);
    c.eye = RotateVector(c.eye, axis, theta);
    c.side = RotateVector(c.side, axis, theta);
    // The order matters: eye x side gives up, while side x eye would turn the picture upside down.
    c.up = NormalizeVector(CrossProduct(c.eye, c.side));
    UpdateMatrix();
}

void TOpenGlCamera::OrbitZ(float z) {
    TGLCameraPos& c = cameraPos;
    // The axis is eye itself, so the camera stays in place and only side and up turn.
    c.side = RotateVector(c.side, c.eye, ToSingle(z / 200.0));
    c.up = NormalizeVector(CrossProduct(c.eye, c.side));
    UpdateMatrix();
}

void TOpenGlCamera::Translate(float x, float y, float z) {
    TGLCameraPos& c = cameraPos;
    for (int i = 0; i < 3; ++i)
        c.pos[i] = ToSingle(c.pos[i] + static_cast<double>(x) * c.side[i] + static_cast<double>(y) * c.up[i] +
                            static_cast<double>(z) * c.eye[i]);
    UpdateMatrix();
}

}  // namespace mixalys
