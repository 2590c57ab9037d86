#include "ui/FlatStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace tolvane::ui {
namespace {

// A plain border; with the focus, a second one inside it in the highlight
// colour, so that where Tab went shows on every kind of control.
void DrawFlatBox(QPainter* painter, const QStyleOption& option, const QBrush& fill) {
    const QPalette& palette = option.palette;
    const bool focus = option.state & QStyle::State_HasFocus;
    const QRect rect = option.rect;
    painter->save();
    painter->setPen(focus ? palette.color(QPalette::Highlight)
                          : palette.color(QPalette::WindowText));
    painter->setBrush(fill);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    if (focus) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

} // namespace

FlatStyle::FlatStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    const QPalette& palette = option->palette;
    switch (element) {
    case PE_PanelLineEdit:
        DrawFlatBox(painter, *option, palette.base());
        return;
    case PE_FrameLineEdit:
        DrawFlatBox(painter, *option, Qt::NoBrush);
        return;
    case PE_PanelButtonCommand: {
        const bool down = option->state & (State_Sunken | State_On);
        DrawFlatBox(painter, *option, down ? palette.mid() : palette.button());
        return;
    }
    case PE_IndicatorCheckBox: {
        // The box alone is drawn, so it carries the check box's focus.
        QStyleOption box = *option;
        if (widget != nullptr && widget->hasFocus()) {
            box.state |= State_HasFocus;
        }
        DrawFlatBox(painter, box, palette.base());
        if (option->state & State_On) {
            const QRectF r = QRectF(option->rect).adjusted(2.5, 2.5, -2.5, -2.5);
            QPainterPath tick;
            tick.moveTo(r.left(), r.center().y());
            tick.lineTo(r.left() + r.width() * 0.4, r.bottom());
            tick.lineTo(r.right(), r.top());
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(palette.color(QPalette::Text), 1.6));
            painter->drawPath(tick);
            painter->restore();
        }
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void FlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == CE_PushButtonBevel) {
        drawPrimitive(PE_PanelButtonCommand, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox && (option->state & State_HasFocus)) {
        painter->save();
        painter->setPen(option->palette.color(QPalette::Highlight));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
}

int FlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 12;
    case PM_DefaultFrameWidth:
        // Fields keep a one-pixel border; frames such as the output area's
        // draw their own.
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace tolvane::ui
