#include "ControlTable.h"

#include "BuildScript.h"

#include <array>

namespace tolvane::form {
namespace {

constexpr const char* kSong = "宋体";
constexpr const char* kNewSong = "新宋体";

using K = ControlKind;
using A = Align;

// clang-format off
constexpr std::array kControls = {
//             name        kind          left   top  width height text                     font                     align     shown tab enabled
    ControlRow{"Label1",   K::Label,      2640,  120, 3885, 315, "Tolvane1.0",               {kNewSong, 15.75, true}, A::Centre},
    ControlRow{"Label2",   K::Label,       180,  720, 1320, 240, "ADSL接口名",               {kSong, 12, true},       A::Centre},
    ControlRow{"Text1",    K::TextField,  1560,  720,  855, 270, defaults::kAdslname,       {},                      A::Centre, true,  0},
    ControlRow{"Label3",   K::Label,      2880,  720, 1320, 240, "ADSL线路数",               {kSong, 12, true},       A::Centre},
    ControlRow{"Text2",    K::TextField,  4320,  720,  615, 270, defaults::kAdslnum,        {},                      A::Centre, true,  1},
    ControlRow{"Label4",   K::Label,      5400,  720, 1560, 240, "ADSL网关范围",             {kSong, 12, true},       A::Centre},
    ControlRow{"Text3",    K::TextField,  7080,  720, 1095, 270, defaults::kAdslvmip,       {},                      A::Right,  true,  2},
    ControlRow{"Label5",   K::Label,      8280,  720,  540, 240, "0/24",                     {kSong, 12, true},       A::Centre},
    ControlRow{"Label6",   K::Label,       120, 1320, 1320, 240, "外网接口名",               {kSong, 12, true},       A::Centre},
    ControlRow{"Text4",    K::TextField,  1560, 1320,  855, 270, defaults::kAdslface,       {},                      A::Centre, true,  3},
    ControlRow{"Label7",   K::Label,      2895, 1320, 1050, 240, "内网IP段",                 {kSong, 12, true},       A::Centre},
    ControlRow{"Text5",    K::TextField,  4080, 1320, 1575, 270, defaults::kLanip,          {},                      A::Centre, true,  4},
    ControlRow{"Check1",   K::CheckBox,    360, 1800,  200, 180, "Check1",                   {},                      A::Left,   true,  9},
    ControlRow{"Label11",  K::Label,       600, 1800,  810, 210, "NTH负载",                  {kSong, 10.5, true},     A::Left},
    ControlRow{"Check2",   K::CheckBox,   1680, 1800,  200, 180, "Check1",                   {},                      A::Left,   true, 10},
    ControlRow{"Label12",  K::Label,      1920, 1800,  810, 210, "PCC负载",                  {kSong, 10.5, true},     A::Left},
    ControlRow{"Label13",  K::Label,      5640, 1920, 3270, 180, "暂时只支持3X,在330版本上测试通过.", {kSong, 9, true}, A::Left},
    ControlRow{"Label10",  K::OutputArea,  240, 2160, 8655, 3495, " ",                       {},                      A::TopLeft},
    ControlRow{"Command1", K::Button,      240, 6000, 2055, 495, "点击开始生成脚本",         {kSong, 10.5, false},    A::Centre, true,  5},
    ControlRow{"Command3", K::Button,     2640, 6000, 1695, 495, "清空结果",                 {kSong, 10.5, false},    A::Centre, true,  6},
    ControlRow{"Command2", K::Button,     4680, 6000, 2055, 495, "复制脚本到剪切板",         {kSong, 10.5, false},    A::Centre, true,  7},
    ControlRow{"Command4", K::Button,     7080, 6000, 1815, 495, "关于本程序",               {kSong, 10.5, false},    A::Centre, true,  8},
    // The RouterOS version, the line accounts and the undo script.
    ControlRow{"Label14",  K::Label,      5760, 1320, 1560, 240, "RouterOS版本",             {kSong, 12, true},       A::Left},
    ControlRow{"Combo1",   K::DropDownList, 7560, 1305, 1320, 300, "3.x\n6.x\n7.x",          {},                      A::Left,   true, 11},
    ControlRow{"Command5", K::Button,     2880, 1770, 1350, 345, "线路账号…",                {kSong, 10.5, false},    A::Centre, true, 12, false},
    ControlRow{"Command6", K::Button,     4320, 1770, 1200, 345, "撤销脚本",                 {kSong, 10.5, false},    A::Centre, true, 13, false},
    ControlRow{"Text7",    K::TextField,     0, 6600,  105, 270, "\"",                       {},                      A::Left,   false},
    ControlRow{"Text8",    K::TextField,   120, 6600,  105, 270, ",",                        {},                      A::Left,   false},
};
// clang-format on

} // namespace

std::span<const ControlRow> MainWindowControls() {
    return kControls;
}

const ControlRow* FindControl(std::string_view name) {
    for (const ControlRow& row : kControls) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace tolvane::form
