#include "Form1.h"

#include "About.h"
#include "BuildScript.h"
#include "ControlTable.h"
#include "FlatStyle.h"
#include "Fonts.h"
#include "Platform.h"

#include <QCheckBox>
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

Form1::Form1(Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform), flatStyle_(new FlatStyle) {
    InitResources();
    background_.load(QStringLiteral(":/background.jpg"));
    InstallSongFontSubstitutes();
    flatStyle_->setParent(this);

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(WindowCaption());
    setWindowIcon(QIcon(QStringLiteral(":/tolvane.png")));
    setBackgroundRole(QPalette::Window);
    // The window's own font, used by the fields, the boxes and the output area.
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(9);
    setFont(font);
    resize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));

    CreateControls(*this, *flatStyle_);
    Text1 = Control<QLineEdit>("Text1");
    Text2 = Control<QLineEdit>("Text2");
    Text3 = Control<QLineEdit>("Text3");
    Text4 = Control<QLineEdit>("Text4");
    Text5 = Control<QLineEdit>("Text5");
    Text7 = Control<QLineEdit>("Text7");
    Text8 = Control<QLineEdit>("Text8");
    Check1 = Control<QCheckBox>("Check1");
    Check2 = Control<QCheckBox>("Check2");
    Label10 = Control<QLabel>("Label10");

    connect(Check1, &QCheckBox::clicked, this, &Form1::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &Form1::Check2_Click);
    connect(Control<QPushButton>("Command1"), &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Control<QPushButton>("Command2"), &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Control<QPushButton>("Command3"), &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Control<QPushButton>("Command4"), &QPushButton::clicked, this, &Form1::Command4_Click);
}

Form1::~Form1() = default;

template <class T> T* Form1::Control(const char* name) const {
    T* control = findChild<T*>(QString::fromUtf8(name));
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
    if (Check2->isChecked()) {
        Check2->setChecked(false);
    }
}

void Form1::Check2_Click() {
    if (Check1->isChecked()) {
        Check1->setChecked(false);
    }
}

void Form1::Command1_Click() {
    const ScriptParams params{Text1->text().toStdString(), Text2->text().toStdString(),
                              Text3->text().toStdString(), Text4->text().toStdString(),
                              Text5->text().toStdString()};
    const std::string quote = Text7->text().toStdString();
    if (Check1->isChecked()) {
        Label10->setText(QString::fromStdString(
            BuildScript(params, quote, Text8->text().toStdString(), BalanceMode::Nth)));
    }
    if (Check2->isChecked()) {
        Label10->setText(QString::fromStdString(BuildScript(params, quote, {}, BalanceMode::Pcc)));
    }
}

void Form1::Command3_Click() {
    Label10->setText(QStringLiteral(" "));
}

void Form1::Command2_Click() {
    platform_.CopyToClipboard(Label10->text());
}

void Form1::Command4_Click() {
    platform_.ShowInformation(this, AboutTitle(), AboutText());
    platform_.OpenWebPage(this, HomePage());
}

} // namespace tolvane::ui
