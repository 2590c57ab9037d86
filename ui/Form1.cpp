#include "Form1.h"

#include "AccountsDialog.h"
#include "ControlFactory.h"
#include "FlatStyle.h"
#include "Fonts.h"
#include "Platform.h"
#include "Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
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
    background_.load(QStringLiteral(":/background.jpg"));
    InstallSongFontSubstitutes();
    flatStyle_->setParent(this);

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQt(form::WindowCaption()));
    setWindowIcon(QIcon(QStringLiteral(":/tolvane.png")));
    setBackgroundRole(QPalette::Window);
    // The window's own font, used by the fields, the boxes and the output area.
    QFont font(ToQt(form::kWindowFont.family));
    font.setPointSizeF(form::kWindowFont.points);
    setFont(font);
    resize(form::TwipsToPixels(form::kClientWidthTwips),
           form::TwipsToPixels(form::kClientHeightTwips));

    CreateControls(*this, *flatStyle_);
    connect(Control<QCheckBox>("Check1"), &QCheckBox::clicked, this, &Form1::Check1_Click);
    connect(Control<QCheckBox>("Check2"), &QCheckBox::clicked, this, &Form1::Check2_Click);
    connect(Control<QPushButton>("Command1"), &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Control<QPushButton>("Command2"), &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Control<QPushButton>("Command3"), &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Control<QPushButton>("Command4"), &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Control<QPushButton>("Command5"), &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Control<QPushButton>("Command6"), &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(Control<QComboBox>("Combo1"), &QComboBox::currentIndexChanged, this,
            &Form1::Combo1_Click);
}

Form1::~Form1() = default;

template <class T> T* Form1::Control(std::string_view name) const {
    T* control = findChild<T*>(ToQt(name));
    Q_ASSERT(control != nullptr);
    return control;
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
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
}

void Form1::Check1_Click() {
    presenter_.Check1_Click();
}

void Form1::Check2_Click() {
    presenter_.Check2_Click();
}

void Form1::Command1_Click() {
    presenter_.Command1_Click();
}

void Form1::Command2_Click() {
    presenter_.Command2_Click();
}

void Form1::Command3_Click() {
    presenter_.Command3_Click();
}

void Form1::Command4_Click() {
    presenter_.Command4_Click();
}

void Form1::Command5_Click() {
    presenter_.Command5_Click();
}

void Form1::Command6_Click() {
    presenter_.Command6_Click();
}

void Form1::Combo1_Click() {
    presenter_.Combo1_Click();
}

std::string Form1::Text(std::string_view control) const {
    if (const auto* field = findChild<QLineEdit*>(ToQt(control))) {
        return field->text().toStdString();
    }
    return Control<QLabel>(control)->text().toStdString();
}

void Form1::SetText(std::string_view control, const std::string& text) {
    auto* label = Control<QLabel>(control);
    label->setText(QString::fromStdString(text));
    if (label->parentWidget() == this) {
        label->resize(label->sizeHint()); // labels stay sized to their text
    }
}

bool Form1::Checked(std::string_view control) const {
    return Control<QCheckBox>(control)->isChecked();
}

void Form1::SetChecked(std::string_view control, bool checked) {
    Control<QCheckBox>(control)->setChecked(checked);
}

void Form1::Focus(std::string_view control) {
    Control<QWidget>(control)->setFocus(Qt::OtherFocusReason);
}

void Form1::SetEnabled(std::string_view control, bool enabled) {
    Control<QWidget>(control)->setEnabled(enabled);
}

int Form1::Selection(std::string_view control) const {
    return Control<QComboBox>(control)->currentIndex();
}

bool Form1::EditAccounts(std::vector<form::AccountRow>& rows) {
    if (accounts_ == nullptr) {
        accounts_ = new AccountsDialog(this);
    }
    return accounts_->Edit(rows);
}

void Form1::CopyToClipboard(const std::string& text) {
    platform_.CopyToClipboard(QString::fromStdString(text));
}

void Form1::ShowInformation(const std::string& title, const std::string& text) {
    platform_.ShowInformation(this, QString::fromStdString(title), QString::fromStdString(text));
}

void Form1::OpenWebPage(const std::string& address) {
    platform_.OpenWebPage(this, QString::fromStdString(address));
}

} // namespace tolvane::ui
