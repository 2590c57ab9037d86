#pragma once

// The control table made into native controls.

#include "ControlTable.h"

#include <windows.h>

#include <vector>

namespace tolvane::win32 {

// Creates the control for `row`, hidden or shown as the table says, with no
// size yet: PlaceControl sizes it for the window's DPI.
HWND CreateControl(const form::ControlRow& row, HWND parent, int id);

// Puts the control at the row's place in pixels at `dpi`, in `font`. A label
// takes the size of its text, keeping its left edge, like the Qt window's.
void PlaceControl(const form::ControlRow& row, HWND control, HFONT font, int dpi);

// The fonts of the table at one DPI, made once each; deleted with the set.
class FontSet {
public:
    explicit FontSet(int dpi) : dpi_(dpi) {}
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    ~FontSet();

    // The row's own font, or the window's when the row names none.
    HFONT For(const form::ControlRow& row);

private:
    struct Entry {
        form::ControlFont font;
        HFONT handle;
    };
    int dpi_;
    std::vector<Entry> fonts_;
};

} // namespace tolvane::win32
