#pragma once
// Widgets that show a picture the core has drawn.

#include <QImage>
#include <QWidget>

#include <optional>

namespace mixalys {

// The image view: shows its picture 1:1 at its top-left corner and passes
// the mouse on. What it shows is composed elsewhere; before there is a
// picture it shows the panel's background.
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    // The picture drawn 1:1 at the top-left corner; a null picture shows
    // the empty text centred on a light background instead.
    void SetPicture(QImage picture);
    const QImage& Picture() const { return m_picture; }
    void SetEmptyText(const QString& text);
    const QString& EmptyText() const { return m_emptyText; }
    // The brush's radius in screen pixels, shown as a circle around the
    // mouse while it is over a picture (0: none).
    void SetBrushRadius(double radius);

signals:
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseUp(QMouseEvent* event);
    void Wheel(QWheelEvent* event);
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The screen rectangle the brush circle at `centre` covers.
    QRect BrushArea(QPointF centre) const;
    void MoveBrush(std::optional<QPointF> centre);

    QImage m_picture;
    QString m_emptyText;
    double m_brushRadius = 0.0;
    std::optional<QPointF> m_brushAt;  // the mouse, while it is over the view
};

// The thumbnail: its picture scaled to fit, proportions kept, centred.
class TThumbnailView : public QWidget {
    Q_OBJECT
public:
    explicit TThumbnailView(QWidget* parent = nullptr);
    void SetPicture(QImage picture);
    const QImage& Picture() const { return m_picture; }
    // Where the picture lies inside the widget.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QImage m_shown;  // the picture at its size on the screen, made once per change
};

}  // namespace mixalys
