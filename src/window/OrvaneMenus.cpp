/*
 * Draws and measures drop-down menu items in its own way on top of a base style. sizeFromContents
 * and drawControl first ask IsDropDownItem whether the request concerns an item of a QMenu; if so
 * they go on to MeasureMenuItem or DrawMenuItem, and otherwise the base style answers. The two
 * halves share IconSize and the same fixed offsets, so a change to the measured size has to be
 * matched in the painting. Disabled items take their icon through DisabledMenuIcon.
 */
#include "window/OrvaneMenus.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace mixalys {

namespace {

// Both casts give null for a null pointer, so a missing option or widget simply means no. Callers
// dereference the option cast without a check of their own, relying on this answer. Other widgets
// that draw menu items, such as combo boxes, keep the base look.
bool IsDropDownItem(const QStyleOption* option, const QWidget* widget) {
    return qstyleoption_cast<const QStyleOptionMenuItem*>(option) && qobject_cast<const QMenu*>(widget);
}

}  // namespace

// QProxyStyle takes ownership of the base style, so the caller must not delete it.
TOrvaneMenuStyle::TOrvaneMenuStyle(QStyle* base) : QProxyStyle(base ? base : QStyleFactory::create("Fusion")) {}

QSize TOrvaneMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                         const QWidget* widget) const {
    const QSize own = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem || !IsDropDownItem(option, widget)) return own;
    return MeasureMenuItem(*qstyleoption_cast<const QStyleOptionMenuItem*>(option), own);
}

void TOrvaneMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (element == CE_MenuItem && IsDropDownItem(option, widget)) {
        DrawMenuItem(*qstyleoption_cast<const QStyleOptionMenuItem*>(option), *painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int TOrvaneMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // Items fill the menu edge to edge, so the image column runs down its side.
    if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize TOrvaneMenuStyle::MeasureMenuItem(const QStyleOptionMenuItem& item, QSize size) {
    if (item.menuItemType == QStyleOptionMenuItem::Separator) return size;
    // The icon sets the least height, 22 + 7 = 29. A font 15 high needs only 17 and gets 29; one
    // 30 high gets 32.
    const int height = std::max(QFontMetrics(item.font).height() + 2, IconSize + 7);
    return {size.width() + 9, height};
}

void TOrvaneMenuStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter, const QWidget* widget) const {
    const QRect r = item.rect;
    // right and bottom lie one past the last pixel, while QRect's two-point constructor includes
    // both corners, hence the "- 1" terms below. For an item of 200 x 29 at the origin, the image
    // column covers x 0 to 30, the icon box is 27 x 27 from (1, 1), and text starts at x 35.
    const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    const QRect imageColumn(QPoint(left, top), QPoint(left + IconSize + 9 - 1, bottom - 1));
    const QRect textColumn(QPoint(left + IconSize + 9, top), QPoint(right - 1, bottom - 1));
    const QRect iconBox(QPoint(left + 1, top + 1), QPoint(left + IconSize + 6 - 1, bottom - 1 - 1));
    QRect textBox(QPoint(left + IconSize + 13, top + 1), QPoint(right - 1, bottom - 1 - 1));
    const int textHeight = QFontMetrics(item.font).height();
    // Shrinks the box around its centre when the text is lower: box 27 and text 15 give d = -6, so
    // 6 pixels go at the top and at the bottom. Taller text leaves the box as it is.
    if (const int d = (textHeight - textBox.height()) / 2; d < 0) textBox.adjust(0, -d, 0, d);

    const bool enabled = item.state & State_Enabled;
    const bool selected = (item.state & State_Selected) && enabled;
    const QPalette& palette = item.palette;
    // Both ways out, the separator's early return and the end, must restore the painter.
    painter.save();
    painter.fillRect(textColumn, palette.color(QPalette::Active, QPalette::Base));
    painter.fillRect(imageColumn, palette.color(QPalette::Active, QPalette::Button));
    if (selected) {
        painter.setPen(MenuHighlightFrame);
        painter.setBrush(MenuHighlightFill);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
        // rectangle is reduced to keep the frame inside the item.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }

    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        const int middle = textBox.top() + textBox.height() / 2;
        painter.setPen(palette.color(QPalette::Active, QPalette::Dark));
        // A dark line with a light one just below looks engraved. Both start at the text box,
        // leaving the image column unbroken.
        painter.drawLine(textBox.left(), middle, textBox.right(), middle);
        painter.setPen(palette.color(QPalette::Active, QPalette::Light));
        painter.drawLine(textBox.left(), middle + 1, textBox.right(), middle + 1);
        painter.restore();
        return;
    }

    const bool checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
    if (checked && enabled) {
        painter.setPen(MenuHighlightFrame);
        painter.setBrush(MenuHighlightFill);
        // Painted before the icon, which then lies on top of the box; the tick stands in only
        // where there is no icon.
        painter.drawRect(iconBox.adjusted(0, 0, -1, -1));
        if (item.icon.isNull()) {
            // A check mark, centred in the box.
            const int glyph = 13;
            const QPointF at(iconBox.left() + (iconBox.width() - glyph) / 2 + 1,
                             iconBox.top() + (iconBox.height() - glyph) / 2 + 1);
            QPainterPath tick;
            tick.moveTo(at + QPointF(2.0, 6.5));
            tick.lineTo(at + QPointF(5.0, 9.5));
            tick.lineTo(at + QPointF(10.5, 3.0));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(palette.color(QPalette::Active, QPalette::WindowText), 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }

    if (!item.icon.isNull()) {
        const QImage icon = item.icon.pixmap(IconSize, IconSize).toImage();
        const QPoint at(iconBox.left() + 3, iconBox.top() + 3);
        painter.drawImage(at, enabled ? icon : DisabledMenuIcon(icon));
    }

    painter.setPen(enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                           : palette.color(QPalette::Disabled, QPalette::WindowText));
    painter.setFont(item.font);
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // Asked through proxy() so that a style wrapped around this one can decide. Hiding drops the
    // underline, but the ampersand is still not printed.
    if (!proxy()->styleHint(SH_UnderlineShortcut, &item, widget)) flags |= Qt::TextHideMnemonic;
    const qsizetype tab = item.text.indexOf('\t');
    // "Open\tCtrl+O" splits into "Open" and "Ctrl+O". Without a tab the index is -1, for which
    // left returns the whole text.
    painter.drawText(textBox, flags, item.text.left(tab));
    if (tab >= 0) {
        // The shortcut, right-aligned in its own column.
        const QRect shortcutBox = textBox.adjusted(0, 0, -8, 0);
        painter.drawText(shortcutBox, (flags & ~Qt::AlignLeft) | Qt::AlignRight, item.text.mid(tab + 1));
    }
    painter.restore();
}

QImage DisabledMenuIcon(const QImage& icon) {
    // A 32-bit format is needed for the QRgb access below, and one without premultiplied alpha
    // lets the colour be halved while the alpha stays as it is. The caller's image is not changed.
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // The colour (200, 100, 40) has a grey value of 125 and becomes 62; white becomes 127.
            const int v = qGray(row[x]) / 2;
            row[x] = qRgba(v, v, v, qAlpha(row[x]));
        }
    }
    return grey;
}

}  // namespace mixalys
