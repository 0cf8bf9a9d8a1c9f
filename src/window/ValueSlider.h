#pragma once
// A slider that shows its value above the thumb while it is dragged.

#include <QSlider>

namespace mixalys {

class TValueSlider : public QSlider {
    Q_OBJECT
public:
    explicit TValueSlider(QWidget* parent = nullptr);

private:
    void ShowValue(int value);
};

}  // namespace mixalys
