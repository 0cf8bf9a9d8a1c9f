/*
 * Paints two picture widgets, one pixel for pixel with a brush circle on top, the other scaled to
 * fit. In both, SetPicture stores an image and schedules a repaint, and painting works from what
 * is stored. The 1:1 view also turns mouse, wheel and resize events into signals, and a change of
 * the circle's place or radius repaints just the areas it touches. The scaled view keeps a second,
 * scaled image, which SetPicture empties and the next paint makes again.
 */
#include "window/PictureViews.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace mixalys {

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the widget before paintEvent, which must therefore cover every exposed
    // pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
    setMouseTracking(true);  // the brush circle follows the mouse
}

void TImageView::SetPicture(QImage picture) {
    // Kept in the screen's own pixel format, so that painting only copies.
    m_picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImageView::SetEmptyText(const QString& text) {
    m_emptyText = text;
    update();
}

void TImageView::SetBrushRadius(double radius) {
    if (radius == m_brushRadius) return;
    // BrushArea reads m_brushRadius, so the old circle's area is marked before the radius changes
    // and the new one after.
    if (m_brushAt) update(BrushArea(*m_brushAt));
    m_brushRadius = radius;
    if (m_brushAt) update(BrushArea(*m_brushAt));
}

QRect TImageView::BrushArea(QPointF centre) const {
    // The margin of 2 covers the outer circle (1 more than the radius), half its pen and the
    // rounding of the centre. A radius of 10 gives r = 12 and a square of 25 pixels.
    const int r = static_cast<int>(std::ceil(m_brushRadius)) + 2;
    return QRect(centre.toPoint() - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1));
}

void TImageView::MoveBrush(std::optional<QPointF> centre) {
    if (m_brushAt) update(BrushArea(*m_brushAt));
    m_brushAt = centre;
    if (m_brushAt) update(BrushArea(*m_brushAt));
}

void TImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        // Before any picture: a light page that says how to get one.
        painter.fillRect(rect(), QColor(245, 245, 245));
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(rect(), Qt::AlignCenter, m_emptyText);
        return;
    }
    // The fill covers what lies beyond the picture's edges. The same rectangle then serves as
    // target and source, which keeps the scale at 1:1.
    painter.fillRect(event->rect(), palette().window());
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
    if (m_brushAt && m_brushRadius >= 1.0) {
        // Dark and light, so that the circle shows on any picture.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
        painter.drawEllipse(*m_brushAt, m_brushRadius, m_brushRadius);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1.0));
        painter.drawEllipse(*m_brushAt, m_brushRadius + 1.0, m_brushRadius + 1.0);
    }
}

void TImageView::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }
void TImageView::mouseMoveEvent(QMouseEvent* event) {
    MoveBrush(event->position());
    emit MouseMove(event);
}
void TImageView::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }
void TImageView::wheelEvent(QWheelEvent* event) {
    emit Wheel(event);
    event->accept();
}
void TImageView::leaveEvent(QEvent*) { MoveBrush(std::nullopt); }
void TImageView::resizeEvent(QResizeEvent*) { emit Resized(); }

TThumbnailView::TThumbnailView(QWidget* parent) : QWidget(parent) {}

void TThumbnailView::SetPicture(QImage picture) {
    m_picture = std::move(picture);
    // An empty image never matches the area's size in paintEvent, so a new picture as large as the
    // old one is scaled afresh too.
    m_shown = QImage();
    update();
}

QRect TThumbnailView::PictureRect() const {
    if (m_picture.isNull()) return {};
    // A 400 x 200 picture in a 100 x 100 widget is fitted to 100 x 50 and placed at (0, 25).
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TThumbnailView::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    const QRect area = PictureRect();
    if (m_shown.size() != area.size())
        m_shown = m_picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(area.topLeft(), m_shown);
}

}  // namespace mixalys
