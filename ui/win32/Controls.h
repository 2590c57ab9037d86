#pragma once

// The control table made into native controls.

#include "ControlTable.h"

#include <windows.h>

#include <vector>

namespace tolvane::win32 {

// Creates the control for `row` at its place for `dpi`, in `font`, hidden or
// shown as the table says.
HWND CreateControl(const form::ControlRow& row, HWND parent, int id, HFONT font, int dpi);

// Moves the control to the row's place for `dpi` and gives it `font`, when
// the window has moved to a monitor of another scale or a label's text has
// changed.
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
