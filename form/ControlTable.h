#pragma once

// The main window as data: every control in twips from the client area's
// top-left corner. Both windows (Qt and Win32) are made from this table and
// report each control's events by its id.

#include "form/Language.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace tolvane::form {

// One id per row, in the table's order, named as in the original form.
enum class Control {
    Label1,
    Label2,
    Text1,
    Label3,
    Text2,
    Label4,
    Text3,
    Label5,
    Label6,
    Text4,
    Label7,
    Text5,
    Check1,
    Label11,
    Check2,
    Label12,
    Label13,
    Label10,
    Command1,
    Command3,
    Command2,
    Command4,
    Label14,
    Combo1,
    Command5,
    Command6,
    Text7,
    Text8,
    Command7,
    List1,
};

enum class ControlKind { Label, TextField, CheckBox, Button, OutputArea, DropDownList, ListBox };

// What a control reports. Click: a button pressed, a box ticked or cleared,
// another item chosen in a drop-down list.
enum class Event { Click };

enum class Align { Left, Centre, Right, TopLeft };

struct ControlFont {
    const char* family = nullptr; // nullptr: the window's own font, or the system's
    double points = 0;            // 0: the system font's own size
    bool bold = false;
    bool system = false; // the system's UI font, in which English reads best
};

struct ControlRow {
    Control id;
    const char* name;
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
inline constexpr int kClientHeightTwips = 7050;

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

// How wide a label may grow, in twips from its left edge: up to the next
// shown control to its right that shares its line (less a small gap), or the
// client area's right edge; never less than the row's own width. A longer
// text wraps onto more lines.
int LabelRoomTwips(const ControlRow& row);

// Item `index` of a drop-down list's text; empty past the last item.
std::string_view ItemAt(const char* items, int index);

} // namespace tolvane::form
