#pragma once

#include <Qt>

#include <span>

class QStyle;
class QWidget;

namespace tolvane::ui {

enum class ControlKind { Label, TextField, CheckBox, Button, OutputArea };

struct ControlFont {
    const char* family = nullptr; // nullptr: the window's own font
    double points = 0;
    bool bold = false;
};

// One control of the main window, in twips from the client area's top-left.
struct ControlRow {
    const char* name;
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    const char* text;
    ControlFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool shown = true;
    int tabIndex = -1; // place in the tab order; -1 never takes the focus
};

inline constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline constexpr int kClientWidthTwips = 9120;
inline constexpr int kClientHeightTwips = 7050;

std::span<const ControlRow> MainWindowControls();

// Makes every control of the table as a child of `form`, named after its row;
// fields, boxes and buttons are drawn with `flatStyle`.
void CreateControls(QWidget& form, QStyle& flatStyle);

} // namespace tolvane::ui
