#include "ui/FlatStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace tolvane::ui {
namespace {

void DrawFlatBox(QPainter* painter, const QRect& rect, const QBrush& fill, const QColor& border) {
    painter->save();
    painter->setPen(border);
    painter->setBrush(fill);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

FlatStyle::FlatStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    const QPalette& palette = option->palette;
    switch (element) {
    case PE_PanelLineEdit:
        DrawFlatBox(painter, option->rect, palette.base(), palette.color(QPalette::WindowText));
        return;
    case PE_FrameLineEdit:
        DrawFlatBox(painter, option->rect, Qt::NoBrush, palette.color(QPalette::WindowText));
        return;
    case PE_PanelButtonCommand: {
        const bool down = option->state & (State_Sunken | State_On);
        DrawFlatBox(painter, option->rect, down ? palette.mid() : palette.button(),
                    palette.color(QPalette::WindowText));
        return;
    }
    case PE_IndicatorCheckBox: {
        DrawFlatBox(painter, option->rect, palette.base(), palette.color(QPalette::WindowText));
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
