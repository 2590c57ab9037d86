#pragma once

// The control table made into native controls.

#include "form/ControlTable.h"
#include "win32/Gdi.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tolvane::win32 {

// Creates the control for `row` at its place for `dpi`, in `font`, hidden or
// shown as the table says. Its id is kFirstControlId plus the row's index.
inline constexpr int kFirstControlId = 1000;
// Draws a row of the findings list: one line in the list's font, cut with an
// ellipsis where it would run under the scroll bar.
void DrawListItem(const DRAWITEMSTRUCT& item);

HWND CreateControl(const form::ControlRow& row, HWND parent, HFONT font, int dpi);

// Sent to a control's parent as the control takes the focus (wParam TRUE) or
// loses it (FALSE), whatever its kind; lParam is the control.
inline constexpr UINT kFocusMessage = WM_APP + 1;
// Has `control` send kFocusMessage to its parent from now on.
void ReportFocus(HWND control);

// Replaces the items of a list (a drop-down list or a list box) with
// `items`, one a line (UTF-8).
void SetListItems(HWND control, form::ControlKind kind, std::string_view items);

// The row of the control with child id `id`; nullptr for none of the table's.
const form::ControlRow* RowOfId(int id);

// The event that the WM_COMMAND `notification` from a control of `kind`
// stands for, if any.
std::optional<form::Event> EventOf(form::ControlKind kind, WORD notification);

// Moves the control to the row's place for `dpi` and gives it `font`, when
// the window has moved to a monitor of another scale or a label's text has
// changed.
void PlaceControl(const form::ControlRow& row, HWND control, HFONT font, int dpi);

// The fonts of the table at one DPI, made once each; deleted with the set.
class FontSet {
public:
    explicit FontSet(int dpi) : dpi_(dpi) {}

    // The row's own font, or the window's when the row names none; the
    // output area's script is in a fixed-pitch font.
    HFONT For(const form::ControlRow& row);

private:
    struct Entry {
        form::ControlFont font;
        Font handle;
    };
    int dpi_;
    std::vector<Entry> fonts_;
    Font script_;
};

} // namespace tolvane::win32
