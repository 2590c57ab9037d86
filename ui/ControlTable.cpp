#include "ControlTable.h"

#include "BuildScript.h"
#include "OutputLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace tolvane::ui {
namespace {

constexpr const char* kSong = "宋体";
constexpr const char* kNewSong = "新宋体";
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kTopLeft = Qt::AlignLeft | Qt::AlignTop;

using K = ControlKind;

// clang-format off
constexpr std::array kControls = {
//             name        kind          left   top  width height text                     font                     alignment shown tab
    ControlRow{"Label1",   K::Label,      2640,  120, 3885, 315, "Tolvane1.0",               {kNewSong, 15.75, true}, kCentred},
    ControlRow{"Label2",   K::Label,       180,  720, 1320, 240, "ADSL接口名",               {kSong, 12, true},       kCentred},
    ControlRow{"Text1",    K::TextField,  1560,  720,  855, 270, defaults::kAdslname,       {},                      kCentred, true,  0},
    ControlRow{"Label3",   K::Label,      2880,  720, 1320, 240, "ADSL线路数",               {kSong, 12, true},       kCentred},
    ControlRow{"Text2",    K::TextField,  4320,  720,  615, 270, defaults::kAdslnum,        {},                      kCentred, true,  1},
    ControlRow{"Label4",   K::Label,      5400,  720, 1560, 240, "ADSL网关范围",             {kSong, 12, true},       kCentred},
    ControlRow{"Text3",    K::TextField,  7080,  720, 1095, 270, defaults::kAdslvmip,       {},                      kRight,   true,  2},
    ControlRow{"Label5",   K::Label,      8280,  720,  540, 240, "0/24",                     {kSong, 12, true},       kCentred},
    ControlRow{"Label6",   K::Label,       120, 1320, 1320, 240, "外网接口名",               {kSong, 12, true},       kCentred},
    ControlRow{"Text4",    K::TextField,  1560, 1320,  855, 270, defaults::kAdslface,       {},                      kCentred, true,  3},
    ControlRow{"Label7",   K::Label,      2895, 1320, 1050, 240, "内网IP段",                 {kSong, 12, true},       kCentred},
    ControlRow{"Text5",    K::TextField,  4080, 1320, 1575, 270, defaults::kLanip,          {},                      kCentred, true,  4},
    ControlRow{"Check1",   K::CheckBox,    360, 1800,  200, 180, "Check1",                   {},                      kLeft,    true,  9},
    ControlRow{"Label11",  K::Label,       600, 1800,  810, 210, "NTH负载",                  {kSong, 10.5, true},     kLeft},
    ControlRow{"Check2",   K::CheckBox,   1680, 1800,  200, 180, "Check1",                   {},                      kLeft,    true, 10},
    ControlRow{"Label12",  K::Label,      1920, 1800,  810, 210, "PCC负载",                  {kSong, 10.5, true},     kLeft},
    ControlRow{"Label13",  K::Label,      5640, 1920, 3270, 180, "暂时只支持3X,在330版本上测试通过.", {kSong, 9, true}, kLeft},
    ControlRow{"Label10",  K::OutputArea,  240, 2160, 8655, 3495, " ",                       {},                      kTopLeft},
    ControlRow{"Command1", K::Button,      240, 6000, 2055, 495, "点击开始生成脚本",         {kSong, 10.5, false},    kCentred, true,  5},
    ControlRow{"Command3", K::Button,     2640, 6000, 1695, 495, "清空结果",                 {kSong, 10.5, false},    kCentred, true,  6},
    ControlRow{"Command2", K::Button,     4680, 6000, 2055, 495, "复制脚本到剪切板",         {kSong, 10.5, false},    kCentred, true,  7},
    ControlRow{"Command4", K::Button,     7080, 6000, 1815, 495, "关于本程序",               {kSong, 10.5, false},    kCentred, true,  8},
    ControlRow{"Text7",    K::TextField,     0, 6600,  105, 270, "\"",                       {},                      kLeft,    false},
    ControlRow{"Text8",    K::TextField,   120, 6600,  105, 270, ",",                        {},                      kLeft,    false},
};
// clang-format on

QRect PixelRect(const ControlRow& row) {
    return {TwipsToPixels(row.left), TwipsToPixels(row.top), TwipsToPixels(row.width),
            TwipsToPixels(row.height)};
}

QWidget* MakeWidget(const ControlRow& row, QWidget& form) {
    const QString text = QString::fromUtf8(row.text);
    switch (row.kind) {
    case K::Label: {
        auto* label = new QLabel(text, &form);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(row.alignment);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        label->setPalette(palette);
        return label;
    }
    case K::TextField: {
        auto* field = new QLineEdit(text, &form);
        field->setAlignment(row.alignment);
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
        label->setAlignment(row.alignment);
        label->setObjectName(QString::fromUtf8(row.name));
        frame->setWidget(label);
        // Transparent like every label; setWidget() turned filling on.
        label->setAutoFillBackground(false);
        return frame;
    }
    }
    Q_UNREACHABLE();
}

} // namespace

std::span<const ControlRow> MainWindowControls() {
    return kControls;
}

void CreateControls(QWidget& form, QStyle& flatStyle) {
    std::vector<std::pair<int, QWidget*>> tabOrder;
    for (const ControlRow& row : kControls) {
        QWidget* widget = MakeWidget(row, form);
        if (widget->objectName().isEmpty()) {
            widget->setObjectName(QString::fromUtf8(row.name));
        }
        if (row.font.family != nullptr) {
            QFont font(QString::fromUtf8(row.font.family));
            font.setPointSizeF(row.font.points);
            font.setBold(row.font.bold);
            widget->setFont(font);
        }
        widget->setGeometry(PixelRect(row));
        if (row.kind == K::Label) {
            // Sized to the text at its font; the left edge stays put.
            widget->resize(widget->sizeHint());
        } else if (row.kind != K::OutputArea) {
            widget->setStyle(&flatStyle);
        }
        if (row.tabIndex < 0) {
            widget->setFocusPolicy(Qt::NoFocus);
        } else {
            tabOrder.emplace_back(row.tabIndex, widget);
        }
        widget->setVisible(row.shown);
    }
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    }
}

} // namespace tolvane::ui
