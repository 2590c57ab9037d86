#pragma once

// The main window as data: every control in twips from the client area's
// top-left corner. Both windows (Qt and Win32) are made from this table.

#include <span>
#include <string_view>

namespace tolvane::form {

enum class ControlKind { Label, TextField, CheckBox, Button, OutputArea, DropDownList };

enum class Align { Left, Centre, Right, TopLeft };

struct ControlFont {
    const char* family = nullptr; // nullptr: the window's own font
    double points = 0;
    bool bold = false;
};

struct ControlRow {
    const char* name;
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    const char* text; // UTF-8; a drop-down list's items, separated by '\n'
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

std::span<const ControlRow> MainWindowControls();

// The row named `name`; nullptr when there is none.
const ControlRow* FindControl(std::string_view name);

} // namespace tolvane::form
