#pragma once
// The look of the drop-down menus: tall items with an image column on the
// left, a light blue highlight with a darker frame, checked items boxed in
// the same colours, disabled icons greyed towards black, etched separators.
// The menu bar itself keeps the standard look.

#include <QColor>
#include <QProxyStyle>

class QStyleOptionMenuItem;

namespace mixalys {

inline const QColor MenuHighlightFill{198, 211, 239};
inline const QColor MenuHighlightFrame{49, 105, 198};

class TOrvaneMenuStyle : public QProxyStyle {
public:
    explicit TOrvaneMenuStyle(QStyle* base = nullptr);

    // The icon column's width and the items' icon height.
    static constexpr int IconSize = 22;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // The size of one drop-down menu item from the toolkit's own.
    static QSize MeasureMenuItem(const QStyleOptionMenuItem& item, QSize size);
    // Paints one drop-down menu item into its rectangle.
    void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter, const QWidget* widget) const;
};

// An icon as a disabled menu item shows it: grey, half-way to black.
QImage DisabledMenuIcon(const QImage& icon);

}  // namespace mixalys
