#include "ui/ControlFactory.h"

#include "ui/Fonts.h"
#include "ui/OutputLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace tolvane::ui {
namespace {

using form::ControlKind;
using form::ControlRow;
using K = ControlKind;

Qt::Alignment ToQt(form::Align align) {
    switch (align) {
    case form::Align::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case form::Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case form::Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case form::Align::TopLeft:
        return Qt::AlignLeft | Qt::AlignTop;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QRect PixelRect(const ControlRow& row) {
    using form::TwipsToPixels;
    return {TwipsToPixels(row.left), TwipsToPixels(row.top), TwipsToPixels(row.width),
            TwipsToPixels(row.height)};
}

// The findings list: a double-click or Enter opens its lines whole, with no
// item chosen first (the list takes no selection).
class FindingsList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> open;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QListWidget::mouseDoubleClickEvent(event);
        if (open) {
            open();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && open) {
            open();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
    // With the focus, the border is a plain one in the highlight colour, as
    // wide as the sunken one, so nothing inside moves.
    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        QPalette marked = palette();
        marked.setColor(QPalette::WindowText, marked.color(QPalette::Highlight));
        setPalette(marked);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(2);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        setPalette(QPalette());
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    }
};

QWidget* MakeWidget(const ControlRow& row, QWidget& form) {
    const QString text = QString::fromUtf8(form::TextOf(row));
    switch (row.kind) {
    case K::Label: {
        auto* label = new QLabel(text, &form);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(ToQt(row.align));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         QColor(form::kLabelRed, form::kLabelGreen, form::kLabelBlue));
        label->setPalette(palette);
        return label;
    }
    case K::TextField: {
        auto* field = new QLineEdit(text, &form);
        field->setAlignment(ToQt(row.align));
        // No cap of our own: Qt's default would cut a pasted value at 32767.
        field->setMaxLength(std::numeric_limits<int>::max());
        return field;
    }
    case K::CheckBox: {
        auto* box = new QCheckBox(text, &form);
        box->setBackgroundRole(QPalette::Window);
        box->setAutoFillBackground(true);
        return box;
    }
    case K::Button:
        return new QPushButton(text, &form);
    case K::DropDownList: {
        auto* list = new QComboBox(&form);
        list->addItems(text.split(QLatin1Char('\n')));
        return list;
    }
    case K::ListBox: {
        auto* list = new FindingsList(&form);
        list->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        // As the Windows list: long lines are cut at the edge, not scrolled to.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (!text.isEmpty()) {
            list->addItems(text.split(QLatin1Char('\n')));
        }
        return list;
    }
    case K::OutputArea: {
        // A read-only label in a frame that scrolls when the script is taller
        // than the area; the frame carries the sunken border.
        auto* frame = new QScrollArea(&form);
        frame->setObjectName(QString::fromUtf8(row.name) + QStringLiteral("Frame"));
        frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        frame->setWidgetResizable(true);
        frame->setFocusPolicy(Qt::NoFocus);
        frame->viewport()->setAutoFillBackground(false);
        auto* label = new OutputLabel(text);
        label->setFont(ScriptFont());
        label->setAlignment(ToQt(row.align));
        label->setObjectName(QString::fromUtf8(row.name));
        frame->setWidget(label);
        // Transparent like every label; setWidget() turned filling on.
        label->setAutoFillBackground(false);
        return frame;
    }
    }
    Q_UNREACHABLE();
}

// Hands the control's events to the presenter as the row's id.
void Bind(const ControlRow& row, QWidget* widget, form::Presenter& presenter) {
    const auto click = [&presenter, id = row.id] { presenter.Handle(id, form::Event::Click); };
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, widget, click);
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // A drop-down list's Click is a change of its chosen item.
        QObject::connect(list, &QComboBox::currentIndexChanged, widget, click);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(field, &QLineEdit::textChanged, widget,
                         [&presenter, id = row.id] { presenter.Handle(id, form::Event::Change); });
        QObject::connect(field, &QLineEdit::returnPressed, widget,
                         [&presenter, id = row.id] { presenter.Handle(id, form::Event::Open); });
    } else if (auto* findings = dynamic_cast<FindingsList*>(widget)) {
        findings->open = [&presenter, id = row.id] { presenter.Handle(id, form::Event::Open); };
    }
}

} // namespace

QFont ToQt(const form::ControlFont& font) {
    QFont qtFont = font.system ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                               : QFont(QString::fromUtf8(font.family));
    if (font.points > 0) {
        qtFont.setPointSizeF(font.points);
    }
    qtFont.setBold(font.bold);
    return qtFont;
}

void FitLabel(QLabel& label, const form::ControlRow& row) {
    const int room = form::TwipsToPixels(form::LabelRoomTwips(*form::FindControl(row.id)));
    const QFontMetrics metrics(label.font());
    const QString text = label.text();
    const bool fits = metrics.horizontalAdvance(text) <= room;
    label.setWordWrap(!fits);
    if (fits) {
        label.resize(label.sizeHint());
        label.move(label.x(),
                   form::TwipsToPixels(row.top) + form::LabelDropPixels(row, label.height()));
        return;
    }
    const QRect lines = metrics.boundingRect(QRect(0, 0, room, 0x7fff), Qt::TextWordWrap, text);
    label.resize(lines.width(), lines.height());
}

void PlaceForSize(QWidget& form, QSize size) {
    const int extraWidth =
        (size.width() - form::TwipsToPixels(form::kClientWidthTwips)) * form::kTwipsPerPixel;
    const int extraHeight =
        (size.height() - form::TwipsToPixels(form::kClientHeightTwips)) * form::kTwipsPerPixel;
    for (const ControlRow& row : form::MainWindowControls()) {
        const ControlRow moved =
            form::Grown(row, form::kClientWidthTwips, form::kClientHeightTwips);
        if (moved.top == row.top && moved.width == row.width && moved.height == row.height) {
            continue; // in its own place at any size
        }
        const ControlRow grown = form::Grown(row, extraWidth, extraHeight);
        // The output area's frame is the child of the window.
        const QString name = QString::fromUtf8(row.name);
        QWidget* widget = form.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (widget == nullptr) {
            widget = form.findChild<QWidget*>(name + QStringLiteral("Frame"),
                                              Qt::FindDirectChildrenOnly);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->move(PixelRect(grown).topLeft()); // sized to its text, not the row
            FitLabel(*label, grown);
        } else if (widget != nullptr) {
            widget->setGeometry(PixelRect(grown));
        }
    }
}

std::vector<QWidget*> CreateControls(QWidget& form, QStyle& flatStyle, form::Presenter& presenter) {
    std::vector<QWidget*> controls;
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const ControlRow& row : form::MainWindowControls()) {
        QWidget* widget = MakeWidget(row, form);
        Bind(row, widget, presenter);
        auto* frame = qobject_cast<QScrollArea*>(widget);
        controls.push_back(frame != nullptr ? frame->widget() : widget);
        if (widget->objectName().isEmpty()) {
            widget->setObjectName(QString::fromUtf8(row.name));
        }
        if (const form::ControlFont font = form::FontOf(row);
            font.family != nullptr || font.system) {
            widget->setFont(ToQt(font));
        }
        widget->setGeometry(PixelRect(row));
        if (row.kind == K::Label) {
            FitLabel(*qobject_cast<QLabel*>(widget), row);
        } else if (row.kind != K::OutputArea && row.kind != K::ListBox) {
            widget->setStyle(&flatStyle);
        }
        if (row.tabIndex < 0) {
            widget->setFocusPolicy(Qt::NoFocus);
        } else {
            tabOrder.emplace_back(row.tabIndex, widget);
        }
        widget->setEnabled(row.enabled);
        widget->setVisible(row.shown);
    }
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    }
    return controls;
}

} // namespace tolvane::ui
