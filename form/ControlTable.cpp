#include "form/ControlTable.h"

#include "script/BuildScript.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tolvane::form {
namespace {

constexpr const char* kSong = "宋体";
constexpr const char* kNewSong = "新宋体";

using K = ControlKind;
using A = Align;

using C = Control;

// The version list's items one a line, as a drop-down list's text is.
constexpr std::size_t kVersionListSize = [] {
    std::size_t size = 0;
    for (const VersionItem& item : kVersionItems) {
        size += std::string_view(item.text).size() + 1; // its '\n', or the closing '\0'
    }
    return size;
}();
constexpr std::array<char, kVersionListSize> kVersionList = [] {
    std::array<char, kVersionListSize> list{};
    std::size_t at = 0;
    for (const VersionItem& item : kVersionItems) {
        for (const char c : std::string_view(item.text)) {
            list[at++] = c;
        }
        list[at++] = '\n';
    }
    list[at - 1] = '\0';
    return list;
}();

// The steering kinds in the order of SteerKind, and PCC's classifiers in the
// order of kClassifiers, each a drop-down list's items.
constexpr Phrase kSteerKinds{"去往（可走备用线路）\n去往（只走此线路）\n来自（内网地址）",
                             "To (failover)\nTo (this line only)\nFrom (LAN hosts)"};
constexpr Phrase kClassifierItems{
    "both-addresses（默认）\nsrc-address（每个客户端固定一条线路）\n"
    "dst-address（每个服务器固定一条线路）\nboth-addresses-and-ports（每个连接各自选线）",
    "both-addresses (default)\nsrc-address (one line per client)\n"
    "dst-address (one line per server)\nboth-addresses-and-ports (each connection)"};
constexpr std::size_t ItemCount(std::string_view items) {
    return static_cast<std::size_t>(std::count(items.begin(), items.end(), '\n')) + 1;
}
static_assert(ItemCount(kSteerKinds.zh) == 3 && ItemCount(kSteerKinds.en) == 3,
              "an item for each SteerKind");
static_assert(ItemCount(kClassifierItems.zh) == kClassifiers.size() &&
                  ItemCount(kClassifierItems.en) == kClassifiers.size(),
              "an item for each classifier");
constexpr Phrase kListFile{"列表文件…", "List file…"};

// clang-format off
constexpr std::array kControls = {
//             id                    name       kind          left   top  width height text: Chinese, English                                font                     align     shown tab enabled
    ControlRow{C::Title,             "Label1",  K::Label,      2640,  120, 3885, 315, Same("Tolvane1.0"),                                           {kNewSong, 15.75, true}, A::Centre},
    ControlRow{C::PppoePrefixLabel,  "Label2",  K::Label,       180,  720, 1320, 240, {"ADSL接口名", "PPPoE interface prefix"},                     {kSong, 12, true},       A::Centre},
    ControlRow{C::PppoePrefix,       "Text1",   K::TextField,  1560,  720,  855, 270, Same(defaults::kAdslname),                                    {},                      A::Centre, true,  2},
    ControlRow{C::LineCountLabel,    "Label3",  K::Label,      2880,  720, 1320, 240, {"ADSL线路数", "Lines"},                                      {kSong, 12, true},       A::Centre},
    ControlRow{C::LineCount,         "Text2",   K::TextField,  4320,  720,  615, 270, Same(defaults::kAdslnum),                                     {},                      A::Centre, true,  3},
    ControlRow{C::GatewayRangeLabel, "Label4",  K::Label,      5400,  720, 1560, 240, {"ADSL网关范围", "Gateway range"},                            {kSong, 12, true},       A::Centre},
    ControlRow{C::GatewayRange,      "Text3",   K::TextField,  7080,  720, 1095, 270, Same(defaults::kAdslvmip),                                    {},                      A::Right,  true,  4},
    ControlRow{C::GatewaySuffix,     "Label5",  K::Label,      8280,  720,  540, 240, Same("0/24"),                                                 {kSong, 12, true},       A::Centre},
    ControlRow{C::WanPrefixLabel,    "Label6",  K::Label,       120, 1320, 1320, 240, {"外网接口名", "WAN interface prefix"},                       {kSong, 12, true},       A::Centre},
    ControlRow{C::WanPrefix,         "Text4",   K::TextField,  1560, 1320,  855, 270, Same(defaults::kAdslface),                                    {},                      A::Centre, true,  5},
    ControlRow{C::LanLabel,          "Label7",  K::Label,      2895, 1320, 1050, 240, {"内网IP段", "LAN"},                                          {kSong, 12, true},       A::Centre},
    ControlRow{C::Lan,               "Text5",   K::TextField,  4080, 1320, 1575, 270, Same(defaults::kLanip),                                       {},                      A::Centre, true,  6},
    ControlRow{C::Nth,               "Check1",  K::CheckBox,    360, 1800,  200, 180, Same("Check1"),                                               {},                      A::Left,   true, 12},
    ControlRow{C::NthLabel,          "Label11", K::Label,       600, 1800,  810, 210, {"NTH负载", "Nth"},                                           {kSong, 10.5, true},     A::Left},
    ControlRow{C::Pcc,               "Check2",  K::CheckBox,   1680, 1800,  200, 180, Same("Check1"),                                               {},                      A::Left,   true, 13},
    ControlRow{C::PccLabel,          "Label12", K::Label,      1920, 1800,  810, 210, {"PCC负载", "PCC"},                                           {kSong, 10.5, true},     A::Left},
    ControlRow{C::VersionNote,       "Label13", K::Label,      5640, 1920, 3270, 180, {"暂时只支持3X,在330版本上测试通过.", "For 3.x; tested on 3.30."}, {kSong, 9, true}, A::Left},
    ControlRow{C::Output,            "Label10", K::OutputArea,  240, 2160, 8655, 3495, Same(" "),                                                    {},                      A::TopLeft},
    ControlRow{C::Generate,          "Command1",K::Button,      240, 6000, 2055, 495, {"点击开始生成脚本", "Generate script"},                      {kSong, 10.5, false},    A::Centre, true,  8},
    ControlRow{C::Clear,             "Command3",K::Button,     2640, 6000, 1695, 495, {"清空结果", "Clear"},                                        {kSong, 10.5, false},    A::Centre, true,  9},
    ControlRow{C::Copy,              "Command2",K::Button,     4680, 6000, 2055, 495, {"复制脚本到剪切板", "Copy to clipboard"},                    {kSong, 10.5, false},    A::Centre, true, 10},
    ControlRow{C::About,             "Command4",K::Button,     7080, 6000, 1815, 495, {"关于本程序", "About"},                                      {kSong, 10.5, false},    A::Centre, true, 11},
    // The RouterOS version, the line accounts and the undo script.
    ControlRow{C::VersionLabel,      "Label14", K::Label,      5760, 1320, 1560, 240, {"RouterOS版本", "RouterOS version"},                         {kSong, 12, true},       A::Left},
    ControlRow{C::Version,           "Combo1",  K::DropDownList, 7560, 1305, 1320, 300, Same(kVersionList.data()),                                        {},                      A::Left,   true,  7},
    ControlRow{C::Accounts,          "Command5",K::Button,     2880, 1770, 1350, 345, {"线路账号…", "Accounts…"},                                   {kSong, 10.5, false},    A::Centre, true, 14, false},
    ControlRow{C::Undo,              "Command6",K::Button,     4320, 1770, 1200, 345, {"撤销脚本", "Undo script"},                                  {kSong, 10.5, false},    A::Centre, true, 15, false},
    ControlRow{C::QuoteChar,         "Text7",   K::TextField,     0, 6600,  105, 270, Same("\""),                                                   {},                      A::Left,   false},
    ControlRow{C::ListSeparator,     "Text8",   K::TextField,   120, 6600,  105, 270, Same(","),                                                    {},                      A::Left,   false},
    // A router's export: read beside the title, what it found below the commands.
    ControlRow{C::ReadExport,        "Command7",K::Button,     6840,  150, 2055, 345, {"读取路由器配置…", "Read router export…"},                   {kSong, 10.5, false},    A::Centre, true,  1},
    ControlRow{C::Findings,          "List1",   K::ListBox,     240, 6585, 8655, 420, Same(""),                                                     {},                      A::Left,   true, 17},
    // Puts back what the export filled in; greyed until one is read.
    ControlRow{C::ForgetExport,      "Command8",K::Button,     5040,  150, 1680, 345, {"忘记配置", "Forget export"},                                {kSong, 10.5, false},    A::Centre, true,  0, false},
    // Beside the undo: the script that prints each line's state and changes nothing.
    ControlRow{C::LineStatus,        "Command12",K::Button,    5640, 1605, 1200, 315, {"线路状态", "Line status"},                                  {kSong, 10.5, false},    A::Centre, true, 16, false},
    // Steering, below the findings: a rule a row, greyed for 3.x, which has none.
    ControlRow{C::SteerHeading,      "Label15", K::Label,       240, 7110, 2160, 210, {"分流规则", "Steering"},                                     {kSong, 9, true},        A::Left},
    ControlRow{C::SteerLineHeading,  "Label16", K::Label,      2520, 7110,  495, 210, {"线路", "Line"},                                             {kSong, 9, true},        A::Left},
    ControlRow{C::SteerValuesHeading,"Label17", K::Label,      3135, 7110, 5760, 210, {"目的地址或来源，逗号分隔；@文件名为列表文件", "Addresses, comma-separated; @FILE reads a list"}, {kSong, 9, true}, A::Left},
    ControlRow{C::SteerKind1,        "Combo2",  K::DropDownList, 240, 7350, 2160, 300, kSteerKinds,                                                 {},                      A::Left,   true, 18, false},
    ControlRow{C::SteerLine1,        "Text9",   K::TextField,  2520, 7350,  495, 300, Same(""),                                                     {},                      A::Centre, true, 19, false},
    ControlRow{C::SteerValues1,      "Text10",  K::TextField,  3135, 7350, 4500, 300, Same(""),                                                     {},                      A::Left,   true, 20, false},
    ControlRow{C::SteerFile1,        "Command9",K::Button,     7755, 7350, 1140, 300, kListFile,                                                    {kSong, 9, false},       A::Centre, true, 21, false},
    ControlRow{C::SteerKind2,        "Combo3",  K::DropDownList, 240, 7680, 2160, 300, kSteerKinds,                                                 {},                      A::Left,   true, 22, false},
    ControlRow{C::SteerLine2,        "Text11",  K::TextField,  2520, 7680,  495, 300, Same(""),                                                     {},                      A::Centre, true, 23, false},
    ControlRow{C::SteerValues2,      "Text12",  K::TextField,  3135, 7680, 4500, 300, Same(""),                                                     {},                      A::Left,   true, 24, false},
    ControlRow{C::SteerFile2,        "Command10",K::Button,    7755, 7680, 1140, 300, kListFile,                                                    {kSong, 9, false},       A::Centre, true, 25, false},
    ControlRow{C::SteerKind3,        "Combo4",  K::DropDownList, 240, 8010, 2160, 300, kSteerKinds,                                                 {},                      A::Left,   true, 26, false},
    ControlRow{C::SteerLine3,        "Text13",  K::TextField,  2520, 8010,  495, 300, Same(""),                                                     {},                      A::Centre, true, 27, false},
    ControlRow{C::SteerValues3,      "Text14",  K::TextField,  3135, 8010, 4500, 300, Same(""),                                                     {},                      A::Left,   true, 28, false},
    ControlRow{C::SteerFile3,        "Command11",K::Button,    7755, 8010, 1140, 300, kListFile,                                                    {kSong, 9, false},       A::Centre, true, 29, false},
    ControlRow{C::ClassifierLabel,   "Label18", K::Label,       240, 8415, 2160, 210, {"PCC分类方式", "PCC classifier"},                             {kSong, 9, true},        A::Left},
    ControlRow{C::Classifier,        "Combo5",  K::DropDownList, 2520, 8370, 5115, 300, kClassifierItems,                                               {},                      A::Left,   true, 30, false},
    // Notices, greyed for 3.x like steering: the kinds as --notify takes them,
    // the hold-down in seconds and the web hook's body.
    ControlRow{C::NoticesLabel,      "Label19", K::Label,       240, 8805, 2160, 210, {"线路通知", "Notices"},                                       {kSong, 9, true},        A::Left},
    ControlRow{C::Notices,           "Text15",  K::TextField,  2520, 8760, 4500, 300, Same(""),                                                     {},                      A::Left,   true, 31, false},
    ControlRow{C::NoticeHoldLabel,   "Label20", K::Label,      7140, 8805, 1035, 210, {"保持秒数", "Hold (s)"},                                     {kSong, 9, true},        A::Left},
    ControlRow{C::NoticeHold,        "Text16",  K::TextField,  8175, 8760,  720, 300, Same("300"),                                                  {},                      A::Centre, true, 32, false},
    ControlRow{C::NoticeBodyLabel,   "Label21", K::Label,       240, 9135, 2160, 210, {"Web钩子正文", "Web hook body"},                             {kSong, 9, true},        A::Left},
    ControlRow{C::NoticeBody,        "Text17",  K::TextField,  2520, 9090, 6375, 300, Same(kDefaultNotifyBody.data()),                              {},                      A::Left,   true, 33, false},
};
// clang-format on

constexpr bool InIdOrder() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (IndexOf(kControls[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InIdOrder(), "rows stand in the order of Control, so an id indexes its row");

using F = InputField;

// clang-format off
constexpr std::array kFields = {
//           field               label                  refused as     fills
    FieldRow{C::PppoePrefix,  C::PppoePrefixLabel,  F::Adslname, &ScriptParams::adslname},
    FieldRow{C::LineCount,    C::LineCountLabel,    F::Adslnum,  &ScriptParams::adslnum},
    FieldRow{C::GatewayRange, C::GatewayRangeLabel, F::Adslvmip, &ScriptParams::adslvmip},
    FieldRow{C::WanPrefix,    C::WanPrefixLabel,    F::Adslface, &ScriptParams::adslface},
    FieldRow{C::Lan,          C::LanLabel,          F::Lanip,    &ScriptParams::lanip},
};
// clang-format on

constexpr SteerControls kSteerRows[] = {
    {C::SteerKind1, C::SteerLine1, C::SteerValues1, C::SteerFile1},
    {C::SteerKind2, C::SteerLine2, C::SteerValues2, C::SteerFile2},
    {C::SteerKind3, C::SteerLine3, C::SteerValues3, C::SteerFile3},
};

static_assert(kDefaultNotifyHold == 300, "the hold-down field starts at the default");

} // namespace

std::span<const SteerControls> SteeringRows() {
    return kSteerRows;
}

std::span<const ControlRow> MainWindowControls() {
    return kControls;
}

ControlRow Grown(const ControlRow& row, int extraWidth, int extraHeight) {
    const int wider = std::max(extraWidth, 0);
    const int taller = std::max(extraHeight, 0);
    const int outputTaller = taller * 3 / 4;
    const ControlRow& output = kControls[IndexOf(Control::Output)];
    const ControlRow& findings = kControls[IndexOf(Control::Findings)];
    ControlRow grown = row;
    if (row.id == Control::Output) {
        grown.width += wider;
        grown.height += outputTaller;
    } else if (row.id == Control::Findings) {
        grown.top += outputTaller;
        grown.width += wider;
        grown.height += taller - outputTaller;
    } else if (row.top >= findings.top + findings.height) {
        grown.top += taller;
    } else if (row.top >= output.top + output.height) {
        grown.top += outputTaller;
    }
    return grown;
}

const char* TextOf(const ControlRow& row) {
    return Say(row.text);
}

ControlFont FontOf(const ControlRow& row) {
    const bool translated = std::string_view(row.text.zh) != row.text.en;
    if (CurrentLanguage() == Language::Chinese || !translated || row.font.family == nullptr) {
        return row.font;
    }
    // Labels at 8 points, plain: the longer English names then fit their
    // room in two lines.
    constexpr double kLabelPoints = 8;
    return row.kind == ControlKind::Label ? ControlFont{nullptr, kLabelPoints, false, true}
                                          : ControlFont{nullptr, 0, row.font.bold, true};
}

int LabelRoomTwips(const ControlRow& row) {
    constexpr int kGapTwips = 60; // 4 pixels at 96 dpi
    int right = kClientWidthTwips + kGapTwips;
    for (const ControlRow& other : kControls) {
        const bool sharesLine =
            other.top < row.top + row.height && row.top < other.top + other.height;
        if (other.shown && other.left > row.left && sharesLine) {
            right = std::min(right, other.left);
        }
    }
    return std::max(row.width, right - kGapTwips - row.left);
}

int LabelDropPixels(const ControlRow& row, int labelHeight, int dpi) {
    const ControlRow* own = FindControl(row.id); // where it stands, however the window grew
    if (own == nullptr || !FontOf(*own).system) {
        return 0;
    }
    const ControlRow* beside = nullptr;
    for (const ControlRow& other : kControls) {
        const bool field =
            other.kind == ControlKind::TextField || other.kind == ControlKind::DropDownList;
        const bool sharesLine =
            other.top < own->top + own->height && own->top < other.top + other.height;
        if (field && other.shown && sharesLine && other.left > own->left &&
            (beside == nullptr || other.left < beside->left)) {
            beside = &other;
        }
    }
    if (beside == nullptr) {
        return 0;
    }
    const int middle = TwipsToPixels(beside->top, dpi) + TwipsToPixels(beside->height, dpi) / 2;
    return std::max(0, middle - labelHeight / 2 - TwipsToPixels(own->top, dpi));
}

const ControlRow* FindControl(Control id) {
    return IndexOf(id) < kControls.size() ? &kControls[IndexOf(id)] : nullptr;
}

std::span<const FieldRow> MainWindowFields() {
    return kFields;
}

const FieldRow* FieldOf(InputField input) {
    const auto found = std::find_if(kFields.begin(), kFields.end(),
                                    [&](const FieldRow& row) { return row.input == input; });
    return found != kFields.end() ? &*found : nullptr;
}

std::string_view ItemAt(const char* items, int index) {
    std::string_view rest = items;
    for (; index > 0 && rest.find('\n') != std::string_view::npos; --index) {
        rest.remove_prefix(rest.find('\n') + 1);
    }
    if (index != 0) {
        return {};
    }
    return rest.substr(0, rest.find('\n'));
}

} // namespace tolvane::form
