#pragma once

#include <QLabel>

#include <vector>

namespace tolvane::ui {

// A word-wrapped plain-text label for the script that keeps its text's rows
// between paints and size queries, and shows at most a few thousand
// characters of any one line. A plain QLabel lays its whole text out again on
// each of them, which stalls the window for seconds once a field holds
// megabytes. Lines break only at blanks and continue indented (form/Wrap.h);
// only a word wider than the area is cut.
class OutputLabel : public QLabel {
public:
    explicit OutputLabel(const QString& text, QWidget* parent = nullptr);

    struct ShownRow {
        QString text;
        bool continuation;
    };
    // What the area shows at its present width, row by row.
    const std::vector<ShownRow>& ShownRows() const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The rows for `width` pixels of text; made again when the text, the
    // font or the width has changed.
    const std::vector<ShownRow>& Rows(int width) const;
    int ExtraHeight() const;
    QRect TextArea() const;

    struct Cache {
        QString text; // shares the label's text, so identity is enough
        QFont font;
        int width = -1;
        std::vector<ShownRow> rows;
    };
    mutable Cache cache_;
};

} // namespace tolvane::ui
