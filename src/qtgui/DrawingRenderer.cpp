// Drawings painted with QPainter. Every point is mapped to a whole device
// pixel before it is drawn and nothing is antialiased, so that a drawing
// gives the same picture pixel for pixel every time.

#include "qtgui/QtGui.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace mixalys {

namespace {

// Paints a TDrawing into a TBitmap24 by way of a 32-bit QImage. RenderDrawing fills the
// background, lets TCanvas paint the shapes in their order, later ones over earlier ones, and
// copies the pixels out. Only a drawing with text asks EnsureTextApplication for a Qt application,
// which is made on first need and taken down by EndTextDrawing; the two share g_ownApplication
// under g_textMutex.
std::mutex g_textMutex;
// Stays null as long as the program brings its own application or no text has been asked for.
std::unique_ptr<QGuiApplication> g_ownApplication;

}  // namespace

// Text needs Qt's font machinery, which needs an application object but no
// screen: a program without one gets one on the off-screen platform,
// whatever the environment names.
bool EnsureTextApplication() {
    std::lock_guard lock(g_textMutex);
    if (!QCoreApplication::instance()) {
        // Static because Qt keeps references to argc and argv, which must stay valid as long as
        // the application lives.
        static char name[] = "mixalys", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        static int argc = 3;
        g_ownApplication = std::make_unique<QGuiApplication>(argc, argv);
    }
    // False when the program already runs a plain QCoreApplication: it has no fonts, and a second
    // application beside it is not allowed.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

namespace {

bool HasText(const TDrawing& drawing) {
    return std::any_of(drawing.Shapes.begin(), drawing.Shapes.end(),
                       [](const TDrawingShape& s) { return s.Kind == TDrawingShape::TKind::Text; });
}

QColor ToQColor(TRgb c) { return QColor(c.Red, c.Green, c.Blue); }

// Paints shapes on one image, mapping logical points to device pixels through the frame. The image
// must outlive the canvas.
class TCanvas {
public:
    TCanvas(QImage& image, const TLogicalFrame& frame, bool canDrawText)
        : m_painter(&image), m_frame(frame), m_width(image.width()), m_height(image.height()),
          m_canDrawText(canDrawText) {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    }

    void Paint(const TDrawingShape& shape) {
        switch (shape.Kind) {
        case TDrawingShape::TKind::FilledPolygon: {
            const std::vector<QPoint> device = Device(shape.Points);
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(ToQColor(shape.Colour));
            m_painter.drawPolygon(device.data(), static_cast<int>(device.size()));
            break;
        }
        case TDrawingShape::TKind::Polyline: {
            const std::vector<QPoint> device = Device(shape.Points);
            QPen pen{ToQColor(shape.Colour)};
            pen.setWidth(1);
            pen.setCosmetic(true);
            m_painter.setPen(pen);
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawPolyline(device.data(), static_cast<int>(device.size()));
            break;
        }
        case TDrawingShape::TKind::Text:
            Text(shape);
            break;
        }
    }

private:
    QPoint Device(const TLogicalPoint& p) const {
        return QPoint(m_frame.DeviceX(p.X, m_width), m_frame.DeviceY(p.Y, m_height));
    }

    std::vector<QPoint> Device(const std::vector<TLogicalPoint>& points) const {
        std::vector<QPoint> device;
        device.reserve(points.size());
        for (const TLogicalPoint& p : points) device.push_back(Device(p));
        return device;
    }

    void Text(const TDrawingShape& shape) {
        if (!m_canDrawText || shape.Points.empty()) return;
        const QString text = QString::fromStdString(shape.Text);
        QFont font = m_painter.font();
        // A text height of 50 in a frame 1000 high gives 20 pixels on an image of 400. At least 1,
        // since Qt does not accept a pixel size of 0.
        font.setPixelSize(std::max(1, RoundToInt<int>(shape.TextHeight * m_height / m_frame.Height)));
        font.setStyleStrategy(QFont::NoAntialias);
        m_painter.setFont(font);
        TLogicalPoint at = shape.Points.front();
        if (shape.Anchor != TTextAnchor::Left) {
            // The width in whole logical units, as the anchor is given.
            const int pixels = m_painter.fontMetrics().horizontalAdvance(text);
            // 60 pixels on an image 500 wide, with a frame of width 1000, are 120 units: a centred
            // text moves left by 60, a right-anchored one by 120.
            const std::int32_t width = RoundToInt<std::int32_t>(pixels * m_frame.Width / m_width);
            at.X -= shape.Anchor == TTextAnchor::Centre ? width / 2 : width;
        }
        const QPoint p = Device(at);
        m_painter.setPen(ToQColor(shape.Colour));
        // drawText takes the baseline; adding the ascent makes the given point the top of the
        // text.
        m_painter.drawText(p.x(), p.y() + m_painter.fontMetrics().ascent(), text);
    }

    QPainter m_painter;
    TLogicalFrame m_frame;
    int m_width;
    int m_height;
    bool m_canDrawText;
};

// The image must be at least as large as the target and in a format of 32-bit QRgb pixels. The
// target takes three bytes a pixel, blue first.
void CopyToBitmap(const QImage& image, TBitmap24& target) {
    for (int y = 0; y < target.Height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* dst = target.ScanLine(y);
        for (int x = 0; x < target.Width(); ++x, dst += 3) {
            dst[0] = static_cast<std::uint8_t>(qBlue(src[x]));
            dst[1] = static_cast<std::uint8_t>(qGreen(src[x]));
            dst[2] = static_cast<std::uint8_t>(qRed(src[x]));
        }
    }
}

}  // namespace

void RenderDrawing(const TDrawing& drawing, TBitmap24& target) {
    if (target.Empty()) return;
    QImage image(target.Width(), target.Height(), QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(ToQColor(drawing.Background));
    {
        // Without text the application is not even asked for. The block ends the canvas, and with
        // it the painter, before the pixels are read.
        TCanvas canvas(image, drawing.Frame, HasText(drawing) && EnsureTextApplication());
        for (const TDrawingShape& shape : drawing.Shapes) canvas.Paint(shape);
    }
    CopyToBitmap(image, target);
}

// Destroys only the application made here; one that belongs to the program is left alone. With
// none made, it does nothing.
void EndTextDrawing() {
    std::lock_guard lock(g_textMutex);
    g_ownApplication.reset();
}

}  // namespace mixalys
