#include "ui/Form1.h"

#include "form/Texts.h"
#include "ui/AccountsDialog.h"
#include "ui/ControlFactory.h"
#include "ui/FlatStyle.h"
#include "ui/Fonts.h"
#include "ui/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

// The resources live in this static library; Qt wants them registered from
// outside any namespace.
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace tolvane::ui {
namespace {

QString ToQt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

Form1::Form1(Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform), flatStyle_(new FlatStyle) {
    InitResources();
    decoding_ =
        std::async(std::launch::async, [] { return QImage(QStringLiteral(":/background.jpg")); });
    InstallSongFontSubstitutes();
    flatStyle_->setParent(this);

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQt(form::WindowCaption()));
    setWindowIcon(QIcon(QStringLiteral(":/tolvane.png")));
    setBackgroundRole(QPalette::Window);
    // The window's own font, used by the fields, the boxes and the output area.
    setFont(ui::ToQt(form::kWindowFont));
    resize(form::TwipsToPixels(form::kClientWidthTwips),
           form::TwipsToPixels(form::kClientHeightTwips));

    controls_ = CreateControls(*this, *flatStyle_, presenter_);
    controls_[form::IndexOf(form::kFirstFocus)]->setFocus(Qt::OtherFocusReason);
    setAcceptDrops(true);
    setMinimumSize(size()); // smaller, the controls would be cut off
}

Form1::~Form1() = default; // a decoding still under way is waited for

template <class T> T* Form1::Widget(form::Control control) const {
    const std::size_t index = form::IndexOf(control);
    return index < controls_.size() ? qobject_cast<T*>(controls_[index]) : nullptr;
}

void Form1::CentreOnScreen() {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void Form1::paintEvent(QPaintEvent* /*event*/) {
    // Unscaled from the top-left corner; the window colour shows past it.
    if (decoding_.valid()) {
        background_ = decoding_.get();
    }
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!controls_.empty()) {
        PlaceForSize(*this, event->size());
    }
}

namespace {

// The one local file a drag carries; empty for anything else.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile()) {
        return {};
    }
    return data->urls().front().toLocalFile();
}

} // namespace

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    presenter_.ReadExport(file.toStdString());
}

void Form1::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    QWidget* focused = focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focused)) {
        button->click();
    } else if (qobject_cast<QCheckBox*>(focused) != nullptr ||
               qobject_cast<QComboBox*>(focused) != nullptr) {
        presenter_.Handle(form::Control::Generate, form::Event::Click);
    } else {
        QWidget::keyPressEvent(event);
    }
}

// The FormView operations, for every kind as FormView lays down.

std::string Form1::Text(form::Control control) const {
    QString text;
    if (const auto* label = Widget<QLabel>(control)) {
        text = label->text();
    } else if (const auto* field = Widget<QLineEdit>(control)) {
        text = field->text();
    } else if (const auto* button = Widget<QAbstractButton>(control)) {
        text = button->text();
    } else if (const auto* list = Widget<QComboBox>(control)) {
        text = list->currentText();
    } else if (const auto* items = Widget<QListWidget>(control)) {
        QStringList lines;
        for (int i = 0; i < items->count(); ++i) {
            lines.append(items->item(i)->text());
        }
        text = lines.join(QLatin1Char('\n'));
    }
    return text.toStdString();
}

void Form1::SetText(form::Control control, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (auto* label = Widget<QLabel>(control)) {
        label->setText(value);
        if (label->parentWidget() == this) {
            FitLabel(*label, *form::FindControl(control)); // labels stay sized to their text
        }
        if (control == form::Control::Output) {
            // A new script is read from its first line.
            if (auto* frame =
                    findChild<QScrollArea*>(QString::fromUtf8(form::FindControl(control)->name) +
                                            QStringLiteral("Frame"))) {
                frame->verticalScrollBar()->setValue(0);
                frame->horizontalScrollBar()->setValue(0);
            }
        }
    } else if (auto* field = Widget<QLineEdit>(control)) {
        field->setText(value);
    } else if (auto* button = Widget<QAbstractButton>(control)) {
        button->setText(value);
    } else if (auto* items = Widget<QListWidget>(control)) {
        items->clear();
        if (!value.isEmpty()) {
            items->addItems(value.split(QLatin1Char('\n')));
        }
    }
}

bool Form1::Checked(form::Control control) const {
    const auto* box = Widget<QCheckBox>(control);
    return box != nullptr && box->isChecked();
}

void Form1::SetChecked(form::Control control, bool checked) {
    if (auto* box = Widget<QCheckBox>(control)) {
        box->setChecked(checked);
    }
}

void Form1::Focus(form::Control control) {
    const form::ControlRow* row = form::FindControl(control);
    if (row != nullptr && row->tabIndex >= 0) {
        Widget<QWidget>(control)->setFocus(Qt::OtherFocusReason);
    }
}

void Form1::SetEnabled(form::Control control, bool enabled) {
    if (auto* widget = Widget<QWidget>(control)) {
        widget->setEnabled(enabled);
    }
}

int Form1::Selection(form::Control control) const {
    const auto* list = Widget<QComboBox>(control);
    return list != nullptr ? list->currentIndex() : -1;
}

void Form1::SetSelection(form::Control control, int index) {
    auto* list = Widget<QComboBox>(control);
    if (list != nullptr && index >= 0 && index < list->count()) {
        const QSignalBlocker quiet(list); // the presenter chose it
        list->setCurrentIndex(index);
    }
}

bool Form1::EditAccounts(form::Accounts& accounts, const form::AccountsCheck& check) {
    if (accounts_ == nullptr) {
        accounts_ = new AccountsDialog(this);
    }
    return accounts_->Edit(accounts, check);
}

void Form1::CopyToClipboard(const std::string& text) {
    platform_.CopyToClipboard(QString::fromStdString(text));
}

void Form1::ShowBox(form::BoxIcon icon, const std::string& title, const std::string& text) {
    const QMessageBox::Icon shown = icon == form::BoxIcon::Error     ? QMessageBox::Critical
                                    : icon == form::BoxIcon::Warning ? QMessageBox::Warning
                                                                     : QMessageBox::Information;
    platform_.ShowBox(this, shown, QString::fromStdString(title), QString::fromStdString(text));
}

void Form1::ShowDetails(const std::string& title, const std::string& text,
                        const std::string& commands) {
    if (commands.empty()) {
        ShowInformation(title, text);
        return;
    }
    if (platform_.ShowBoxWithCopy(this, QString::fromStdString(title), QString::fromStdString(text),
                                  QString::fromStdString(form::CopyCommandText()))) {
        platform_.CopyToClipboard(QString::fromStdString(commands));
    }
}

void Form1::OpenWebPage(const std::string& address) {
    platform_.OpenWebPage(this, QString::fromStdString(address));
}

std::optional<std::string> Form1::ChooseFile(const std::string& title,
                                             const std::vector<form::FileType>& types,
                                             const std::string& folder) {
    QStringList filters;
    for (const form::FileType& type : types) {
        filters.append(ToQt(type.name + " (" + type.patterns + ")"));
    }
    const QString path =
        platform_.ChooseFile(this, ToQt(title), filters.join(QStringLiteral(";;")), ToQt(folder));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

} // namespace tolvane::ui
