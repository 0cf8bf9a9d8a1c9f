#include "window/PictureViews.h"

#include <QMouseEvent>
#include <QPainter>

namespace mixalys {

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
}

void TImageView::SetPicture(QImage picture) {
    // Kept in the screen's own pixel format, so that painting only copies.
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_picture.isNull()) painter.drawImage(0, 0, m_picture);
}

void TImageView::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }
void TImageView::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event); }
void TImageView::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }
void TImageView::resizeEvent(QResizeEvent*) { emit Resized(); }

TThumbnailView::TThumbnailView(QWidget* parent) : QWidget(parent) {}

void TThumbnailView::SetPicture(QImage picture) {
    m_picture = std::move(picture);
    m_shown = QImage();
    update();
}

QRect TThumbnailView::PictureRect() const {
    if (m_picture.isNull()) return {};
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
