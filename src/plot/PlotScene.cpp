#include "plot/PlotScene.h"

#include "plot/GLContext.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

namespace mixalys {

namespace {

// Orthographic depth range of the scene.
constexpr double NearPlane = -4000.0, FarPlane = 8000.0;
// Camera swing of each eye in anaglyph mode, in Orbit units (0.03 rad).
constexpr float AnaglyphSwing = 3.0f;
// Points per draw call (see DrawPlotPoints).
constexpr GLsizei PointBatch = 8192;

void SetLight(GLenum light) {
    const GLfloat ambient[] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat diffuse[] = {0.75f, 0.75f, 0.75f, 1.0f};
    const GLfloat specular[] = {0.4f, 0.4f, 0.4f, 1.0f};
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glEnable(light);
}

// A vertex coloured by its own position: the colours of the RGB cube.
void CubeVertex(float x, float y, float z) {
    glColor3f(x / 1000.0f, y / 1000.0f, z / 1000.0f);
    glVertex3f(x, y, z);
}

// The cube's two faces z = 0 and z = 1000 as closed line strips, then the
// four edges joining them: black-blue, red-magenta, green-cyan, yellow-white.
void DrawBox() {
    const float face[5][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    for (float z : {0.0f, 1000.0f}) {
        glBegin(GL_LINE_STRIP);
        for (const auto& corner : face) CubeVertex(corner[0], corner[1], z);
        glEnd();
    }
    const float edges[4][2] = {{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}};
    glBegin(GL_LINES);
    for (const auto& corner : edges) {
        CubeVertex(corner[0], corner[1], 0);
        CubeVertex(corner[0], corner[1], 1000);
    }
    glEnd();
}

// Three lines from `from` along the axes, in red, green and blue.
void DrawAxisLines(const float (&from)[3][3], float length) {
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        glColor3f(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
        glVertex3fv(from[axis]);
        float to[3] = {from[axis][0], from[axis][1], from[axis][2]};
        to[axis] += length;
        glVertex3fv(to);
    }
    glEnd();
}

void DrawAxes(std::int32_t style) {
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glShadeModel(GL_SMOOTH);
    switch (style) {
        case asBox:
            DrawBox();
            break;
        case asTripod: {
            const float origin[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            DrawAxisLines(origin, 1000);
            break;
        }
        case asCross: {
            const float ends[3][3] = {{0, 500, 500}, {500, 0, 500}, {500, 500, 0}};
            DrawAxisLines(ends, 1000);
            break;
        }
        default:
            break;  // none, and any unknown style
    }
}

}  // namespace

void TPlotScene::SetPanelSize(int width, int height, double devicePixelRatio) {
    m_width = width;
    m_height = height;
    m_deviceWidth = static_cast<int>(std::lround(width * devicePixelRatio));
    m_deviceHeight = static_cast<int>(std::lround(height * devicePixelRatio));
}

void TPlotScene::SetupGLState() {
    State.PlotNeedsSetup = false;
    if (!State.PlotCamera) State.PlotCamera = std::make_unique<TOpenGlCamera>();
    TGLContextScope scope(State.PlotDC, State.PlotRC);

    glShadeModel(GL_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_DITHER);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // blending itself stays off
    glEnable(GL_LIGHTING);

    SetLight(GL_LIGHT0);
    SetLight(GL_LIGHT1);

    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    const GLfloat white[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 128);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    Set3DOrthoProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    State.PlotCamera->SetRadius(State.PlotZoom + 100.0f);

    GLint range[2] = {1, 1};
    glGetIntegerv(GL_POINT_SIZE_RANGE, range);
    State.PointSizeMax = range[1];
}

void TPlotScene::PlotPanelResize() {
    if (State.PlotDC == nullptr || State.PlotRC == nullptr || State.PlotNeedsSetup) return;
    TGLContextScope scope(State.PlotDC, State.PlotRC);
    Set3DOrthoProjection();
}

void TPlotScene::Set3DOrthoProjection() {
    // A panel without area shows nothing; its aspect ratio would not be finite.
    if (m_width <= 0 || m_height <= 0) return;
    glViewport(0, 0, m_deviceWidth, m_deviceHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double z = State.PlotZoom;
    const double aspect = static_cast<double>(m_width) / m_height;
    if (aspect > 1)
        glOrtho(-z * aspect, z * aspect, -z, z, NearPlane, FarPlane);
    else
        glOrtho(-z, z, -z / aspect, z / aspect, NearPlane, FarPlane);
    glMatrixMode(GL_MODELVIEW);
}

void TPlotScene::DrawPlotDisplay(unsigned /*renderMode*/) {
    TGLContextScope scope(State.PlotDC, State.PlotRC);
    TOpenGlCamera& camera = *State.PlotCamera;

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera.UpdateMatrix();
    glPushMatrix();

    const vector3& o = camera.cameraPos.origin;
    const GLfloat light0[] = {o[0], o[1], o[2], 0.0f};
    const GLfloat light1[] = {-o[0], -o[1], -o[2], 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1);

    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (!State.AnaglyphOn) {
        DrawPlotSpecimens();
    } else {
        // Left eye into red, right eye into green and blue, for red/cyan
        // glasses; where nothing is drawn both stay white.
        glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
        glPopMatrix();
        glLoadIdentity();
        camera.Orbit(-AnaglyphSwing, 0);
        glPushMatrix();
        DrawPlotSpecimens();
        glFlush();
        glClear(GL_DEPTH_BUFFER_BIT);

        glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPopMatrix();
        glLoadIdentity();
        camera.Orbit(2 * AnaglyphSwing, 0);
        glPushMatrix();
        DrawPlotSpecimens();

        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        camera.Orbit(-AnaglyphSwing, 0);  // back to the starting view
    }

    glPopMatrix();
    glFlush();
    // Qt's widget shows the frame itself (no buffer swap here).
}

void TPlotScene::DrawPlotSpecimens() {
    glPopMatrix();
    glPushMatrix();
    glTranslatef(-500.0f, -500.0f, -500.0f);
    glPushMatrix();

    glDisable(GL_LIGHTING);
    DrawAxes(State.AxesStyle);

    glPointSize(State.PointSize);
    if (State.PointSmooth)
        glEnable(GL_POINT_SMOOTH);
    else
        glDisable(GL_POINT_SMOOTH);
    DrawPlotPoints();

    glPopMatrix();
}

void TPlotScene::DrawPlotPoints() {
    const GLsizei count = static_cast<GLsizei>(m_sample.Count());
    if (count == 0) return;
    glInterleavedArrays(GL_C3F_V3F, 0, m_sample.ColourVertex.data());
    // Mesa's software renderer slows down sharply when one flush holds very
    // many points: handed over in batches, a frame takes half the time there.
    // Flushing changes no pixel, and costs a graphics card next to nothing.
    for (GLsizei first = 0; first < count; first += PointBatch) {
        glDrawArrays(GL_POINTS, first, std::min(PointBatch, count - first));
        glFlush();
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace mixalys
