/*
 * Shows the value in a tooltip at each sliderMoved and hides it at sliderReleased.
 */
#include "window/ValueSlider.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace mixalys {

TValueSlider::TValueSlider(QWidget* parent) : QSlider(parent) {
    connect(this, &QSlider::sliderMoved, this, &TValueSlider::ShowValue);
    connect(this, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });
}

void TValueSlider::ShowValue(int value) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style places the handle by this option, so the tooltip is centred over the thumb's
    // position for the value being shown.
    option.sliderPosition = value;
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QToolTip::showText(mapToGlobal(QPoint(handle.center().x(), handle.top() - 28)), QString::number(value), this);
}

}  // namespace mixalys
