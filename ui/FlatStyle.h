#pragma once

#include <QProxyStyle>

namespace tolvane::ui {

// Draws fields, check boxes and buttons flat: a plain one-pixel border, no
// bevel. The control with the keyboard focus has its border in the
// highlight colour, two pixels wide. Everything else is left to the base
// style.
class FlatStyle : public QProxyStyle {
public:
    FlatStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace tolvane::ui
