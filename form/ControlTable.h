#pragma once

// The main window as data: every control in twips from the client area's
// top-left corner. Both windows (Qt and Win32) are made from this table and
// report each control's events by its id.

#include "form/Language.h"
#include "script/RouterOsScript.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace tolvane::form {

// One id per row, in the table's order, named for what the control is. The
// row keeps the name the control has always had (Command1, Text2, ...): the
// windows' object names and the tests know it by that.
enum class Control {
    Title,
    PppoePrefixLabel,
    PppoePrefix,
    LineCountLabel,
    LineCount,
    GatewayRangeLabel,
    GatewayRange,
    GatewaySuffix,
    WanPrefixLabel,
    WanPrefix,
    LanLabel,
    Lan,
    Nth,
    NthLabel,
    Pcc,
    PccLabel,
    VersionNote,
    Output,
    Generate,
    Clear,
    Copy,
    About,
    VersionLabel,
    Version,
    Accounts,
    Undo,
    QuoteChar,
    ListSeparator,
    ReadExport,
    Findings,
    ForgetExport,
    LineStatus,
    // Steering: what goes by a chosen line, one rule a row, and PCC's classifier.
    SteerHeading,
    SteerLineHeading,
    SteerValuesHeading,
    SteerKind1,
    SteerLine1,
    SteerValues1,
    SteerFile1,
    SteerKind2,
    SteerLine2,
    SteerValues2,
    SteerFile2,
    SteerKind3,
    SteerLine3,
    SteerValues3,
    SteerFile3,
    ClassifierLabel,
    Classifier,
    // Notices: how each line's going down and coming back is told, below the
    // classifier.
    NoticesLabel,
    Notices,
    NoticeHoldLabel,
    NoticeHold,
    NoticeBodyLabel,
    NoticeBody,
};

enum class ControlKind { Label, TextField, CheckBox, Button, OutputArea, DropDownList, ListBox };

// What a control reports. Click: a button pressed, a box ticked or cleared,
// another item chosen in a drop-down list. Change: a field's text changed, by
// the user or not. Open: an item of a list box double-clicked, or Enter on it;
// Enter in a field.
enum class Event { Click, Change, Open };

enum class Align { Left, Centre, Right, TopLeft };

struct ControlFont {
    const char* family = nullptr; // nullptr: the window's own font, or the system's
    double points = 0;            // 0: the system font's own size
    bool bold = false;
    bool system = false; // the system's UI font, in which English reads best
};

struct ControlRow {
    Control id;
    const char* name; // the original form's: Command1, Text2, Label10...
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    Phrase text; // a list's items, separated by '\n'
    ControlFont font;
    Align align = Align::Left;
    bool shown = true;
    int tabIndex = -1; // place in the tab order; -1 never takes the focus
    bool enabled = true;
};

inline constexpr int kTwipsPerPixel = 15; // at 96 dpi
inline constexpr int kTwipsPerInch = 1440;
constexpr int TwipsToPixels(int twips, int dpi = 96) {
    return (twips * dpi + kTwipsPerInch / 2) / kTwipsPerInch;
}

inline constexpr int kClientWidthTwips = 9120;
inline constexpr int kClientHeightTwips = 9450;

// Where the focus is as the window opens: the original's first field, though
// the buttons above it come first in the tab order.
inline constexpr Control kFirstFocus = Control::PppoePrefix;

// The font of the fields, the boxes and the output area.
inline constexpr ControlFont kWindowFont{"宋体", 9, false};

// Labels are drawn in this colour (red, green, blue).
inline constexpr unsigned char kLabelRed = 0, kLabelGreen = 0, kLabelBlue = 255;

// Every row, in the order of Control.
std::span<const ControlRow> MainWindowControls();

// The row of `id`; nullptr for a value that names no row.
const ControlRow* FindControl(Control id);

// Where `id`'s row stands in MainWindowControls().
constexpr std::size_t IndexOf(Control id) {
    return static_cast<std::size_t>(id);
}

// The row's text in the windows' language.
const char* TextOf(const ControlRow& row);

// The row's font in the windows' language. English texts are set in the
// system's UI font: labels at 8 points and plain, buttons at the font's own
// size. A text that reads the same in both languages keeps the row's font.
ControlFont FontOf(const ControlRow& row);

// `row` as it stands once the client area is `extraWidth` × `extraHeight`
// twips larger than its own: the output area takes the extra width and most of
// the extra height, the findings list the extra width and the rest of the
// height, and what lies below the output area moves down with it. Every other
// row keeps its place. Less room than the client area's own counts as none.
ControlRow Grown(const ControlRow& row, int extraWidth, int extraHeight);

// How wide a label may grow, in twips from its left edge: up to the next
// shown control to its right that shares its line (less a small gap), or the
// client area's right edge; never less than the row's own width. A longer
// text wraps onto more lines.
int LabelRoomTwips(const ControlRow& row);

// How far below its row's top a one-line label `labelHeight` pixels tall is
// set, so that its text stands level with the field or list beside it on its
// line: the label's middle on the field's middle. Only English labels, set in
// the smaller system font, need it; Chinese ones fill their row as the
// original's do. 0 for those, and for a label with no field on its line.
int LabelDropPixels(const ControlRow& row, int labelHeight, int dpi = 96);

// Item `index` of a drop-down list's text; empty past the last item.
std::string_view ItemAt(const char* items, int index);

// A field the script is made from: its label, which names it when its value
// is refused, and the member of ScriptParams it fills.
struct FieldRow {
    Control field;
    Control label;
    InputField input;
    std::string ScriptParams::*param;
};

// Every field, in the order ScriptParams lists them.
std::span<const FieldRow> MainWindowFields();

// The row of the field that holds `input`; nullptr for what the line
// accounts dialog holds.
const FieldRow* FieldOf(InputField input);

// A steering rule's row: what it matches (an item of the kind list, in the
// order of SteerKind), the line, the values as --steer takes them after
// "LINE:", and the button that adds a list file to them.
struct SteerControls {
    Control kind;
    Control line;
    Control values;
    Control file;
};

// The rule rows from top to bottom, which is the order the rules apply in.
std::span<const SteerControls> SteeringRows();

// An item of the version list and the version it stands for.
struct VersionItem {
    const char* text;
    RouterOsVersion version;
};

// The version list's items in order; the first is chosen as the window opens.
inline constexpr VersionItem kVersionItems[] = {
    {"3.x", RouterOsVersion::V3},
    {"6.x", RouterOsVersion::V6},
    {"7.x", RouterOsVersion::V7},
};

} // namespace tolvane::form
