#pragma once
// Widgets that show a picture the core has drawn.

#include <QImage>
#include <QWidget>

namespace mixalys {

// The image view: shows its picture 1:1 at its top-left corner and passes
// the mouse on. What it shows is composed elsewhere; before there is a
// picture it shows the panel's background.
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    void SetPicture(QImage picture);
    const QImage& Picture() const { return m_picture; }

signals:
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseUp(QMouseEvent* event);
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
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
