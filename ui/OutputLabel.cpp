#include "ui/OutputLabel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tolvane::ui {
namespace {

// Characters shown of one line. A script line is a few hundred; only a pasted
// monster value gets near this, and laying out all of it would take seconds.
// Copying still takes the whole text.
constexpr qsizetype kMaxShownPerLine = 4096;

// The text as shown: QTextLayout's own line separator between lines, and each
// over-long line cut short with an ellipsis.
QString DisplayText(const QString& text) {
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), 64 * 1024));
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\r') &&
               text[end] != QLatin1Char('\n')) {
            ++end;
        }
        qsizetype cut = std::min(end, start + kMaxShownPerLine);
        if (cut < end && text[cut].isLowSurrogate()) {
            --cut; // keep surrogate pairs whole
        }
        shown += QStringView(text).mid(start, cut - start);
        if (cut < end) {
            shown += QChar(0x2026);
        }
        if (end == text.size()) {
            break;
        }
        shown += QChar::LineSeparator;
        start = end + (QStringView(text).mid(end, 2) == u"\r\n" ? 2 : 1);
    }
    return shown;
}

} // namespace

OutputLabel::OutputLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true); // also marks the size policy as height-for-width
    setTextInteractionFlags(Qt::NoTextInteraction);
}

const QTextLayout& OutputLabel::Layout(int width) const {
    const QString current = text();
    const bool same = cache_.layout != nullptr && cache_.width == width && cache_.font == font() &&
                      cache_.text.constData() == current.constData() &&
                      cache_.text.size() == current.size();
    if (same) {
        return *cache_.layout;
    }
    auto layout = std::make_unique<QTextLayout>(DisplayText(current), font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    cache_ = {current, font(), width, y, std::move(layout)};
    return *cache_.layout;
}

int OutputLabel::ExtraHeight() const {
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int OutputLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right() - 2 * margin();
    Layout(textWidth);
    return static_cast<int>(std::ceil(cache_.height)) + ExtraHeight();
}

QSize OutputLabel::sizeHint() const {
    const int width = std::max(this->width(), 1);
    return {width, heightForWidth(width)};
}

QSize OutputLabel::minimumSizeHint() const {
    return {0, fontMetrics().height() + ExtraHeight()};
}

void OutputLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    Layout(area.width()).draw(&painter, area.topLeft(), {}, event->rect());
}

void OutputLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        cache_.layout.reset();
    }
    QLabel::changeEvent(event);
}

} // namespace tolvane::ui
