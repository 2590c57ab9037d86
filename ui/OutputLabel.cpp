#include "ui/OutputLabel.h"

#include "form/Wrap.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tolvane::ui {
namespace {

// Characters shown of one line. A script line is a few hundred; only a pasted
// monster value gets near this, and laying out all of it would take seconds.
// Copying still takes the whole text.
constexpr qsizetype kMaxShownPerLine = 4096;

// The lines as shown: each over-long line cut short with an ellipsis.
QStringList DisplayLines(const QString& text) {
    QStringList lines;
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
        QString line = text.mid(start, cut - start);
        if (cut < end) {
            line += QChar(0x2026);
        }
        lines.append(line);
        if (end == text.size()) {
            break;
        }
        start = end + (QStringView(text).mid(end, 2) == u"\r\n" ? 2 : 1);
    }
    return lines;
}

// How far a continuation row stands in: four blanks, as RouterOS indents the
// continuation of a long line in an export.
qreal Indent(const QFontMetricsF& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("    "));
}

} // namespace

OutputLabel::OutputLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true); // also marks the size policy as height-for-width
    setTextInteractionFlags(Qt::NoTextInteraction);
}

const std::vector<OutputLabel::ShownRow>& OutputLabel::Rows(int width) const {
    const QString current = text();
    const bool same = cache_.width == width && cache_.font == font() &&
                      cache_.text.constData() == current.constData() &&
                      cache_.text.size() == current.size();
    if (same) {
        return cache_.rows;
    }
    const QFontMetricsF metrics(font());
    std::vector<ShownRow> rows;
    for (const QString& line : DisplayLines(current)) {
        const std::u16string_view units(QStringView(line).utf16(),
                                        static_cast<std::size_t>(line.size()));
        const auto measure = [&](std::size_t start, std::size_t length) {
            return metrics.horizontalAdvance(
                line.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(length)));
        };
        for (const form::Row& row :
             form::WrapAtBlanks(units, std::max(width, 1), Indent(metrics), measure)) {
            rows.push_back(
                {line.mid(static_cast<qsizetype>(row.start), static_cast<qsizetype>(row.length)),
                 row.continuation});
        }
    }
    cache_ = {current, font(), width, std::move(rows)};
    return cache_.rows;
}

int OutputLabel::ExtraHeight() const {
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int OutputLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right() - 2 * margin();
    const auto rows = static_cast<qreal>(Rows(textWidth).size());
    return static_cast<int>(std::ceil(rows * QFontMetricsF(font()).lineSpacing())) + ExtraHeight();
}

QSize OutputLabel::sizeHint() const {
    const int width = std::max(this->width(), 1);
    return {width, heightForWidth(width)};
}

QSize OutputLabel::minimumSizeHint() const {
    return {0, fontMetrics().height() + ExtraHeight()};
}

QRect OutputLabel::TextArea() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

const std::vector<OutputLabel::ShownRow>& OutputLabel::ShownRows() const {
    return Rows(TextArea().width());
}

void OutputLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = TextArea();
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const qreal indent = Indent(metrics);
    const qreal spacing = metrics.lineSpacing();
    const std::vector<ShownRow>& rows = Rows(area.width());
    // Only the rows the event asks for: a long script has hundreds.
    const auto first = static_cast<std::size_t>(
        std::max<qreal>(0, std::floor((event->rect().top() - area.top()) / spacing)));
    for (std::size_t i = first; i < rows.size(); ++i) {
        const qreal top = area.top() + static_cast<qreal>(i) * spacing;
        if (top > event->rect().bottom()) {
            break;
        }
        const qreal left = area.left() + (rows[i].continuation ? indent : 0);
        painter.drawText(QPointF(left, top + metrics.ascent()), rows[i].text);
    }
}

void OutputLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        cache_.width = -1;
    }
    QLabel::changeEvent(event);
}

} // namespace tolvane::ui
