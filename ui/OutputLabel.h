#pragma once

#include <QLabel>
#include <QTextLayout>

#include <memory>

namespace tolvane::ui {

// A word-wrapped plain-text label that keeps its text's layout between paints
// and size queries, and shows at most a few thousand characters of any one
// line. A plain QLabel lays its whole text out again on each of them, which
// stalls the window for seconds once a field holds megabytes. Long words
// break anywhere rather than run past the right edge.
class OutputLabel : public QLabel {
public:
    explicit OutputLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Laid out for `width` pixels of text; rebuilt when the text, the font or
    // the width has changed.
    const QTextLayout& Layout(int width) const;
    int ExtraHeight() const;

    struct Cache {
        QString text; // shares the label's text, so identity is enough
        QFont font;
        int width = -1;
        qreal height = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    mutable Cache cache_;
};

} // namespace tolvane::ui
