#include "ui/win32/Controls.h"

#include "ui/win32/OutputArea.h"
#include "win32/Fields.h"
#include "win32/Fonts.h"
#include "win32/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvane::win32 {
namespace {

using form::Align;
using form::ControlKind;
using form::ControlRow;

struct NativeControl {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle = 0;
};

DWORD StaticAlign(Align align) {
    switch (align) {
    case Align::Centre:
        return SS_CENTER;
    case Align::Right:
        return SS_RIGHT;
    case Align::Left:
    case Align::TopLeft:
        break;
    }
    return SS_LEFT;
}

DWORD EditAlign(Align align) {
    switch (align) {
    case Align::Centre:
        return ES_CENTER;
    case Align::Right:
        return ES_RIGHT;
    case Align::Left:
    case Align::TopLeft:
        break;
    }
    return ES_LEFT;
}

// Flat: single-line borders, no 3-D bevel. Labels are transparent through the
// parent's WM_CTLCOLORSTATIC brush.
NativeControl NativeFor(const ControlRow& row) {
    switch (row.kind) {
    case ControlKind::Label:
        return {L"STATIC", SS_NOPREFIX | StaticAlign(row.align)};
    case ControlKind::TextField:
        return {L"EDIT", WS_BORDER | ES_AUTOHSCROLL | EditAlign(row.align)};
    case ControlKind::CheckBox:
        return {L"BUTTON", BS_AUTOCHECKBOX | BS_FLAT};
    case ControlKind::Button:
        return {L"BUTTON", BS_PUSHBUTTON | BS_FLAT};
    case ControlKind::OutputArea:
        return {kOutputAreaClass, WS_VSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::DropDownList:
        return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL};
    case ControlKind::ListBox:
        // Its own height, not a whole number of items, so it keeps its row.
        // Drawn by the window (DrawListItem): rows as tall as the font, each
        // cut with an ellipsis before the scroll bar.
        return {L"LISTBOX",
                LBS_NOINTEGRALHEIGHT | LBS_NOSEL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                    LBS_HASSTRINGS | WS_VSCROLL,
                WS_EX_CLIENTEDGE};
    }
    return {L"STATIC", SS_LEFT};
}

// Items of a drop-down list the window makes room for below it.
constexpr int kListItemsShown = 6;

// The row's place in pixels at `dpi`. A label takes the size of its `text`,
// keeping its left edge, like the Qt window's.
RECT PlaceFor(const ControlRow& row, const std::wstring& text, HFONT font, int dpi) {
    using form::TwipsToPixels;
    const int left = TwipsToPixels(row.left, dpi);
    const int top = TwipsToPixels(row.top, dpi);
    RECT place{left, top, left + TwipsToPixels(row.width, dpi),
               top + TwipsToPixels(row.height, dpi)};
    if (row.kind == ControlKind::DropDownList) {
        // A drop-down list's height includes its opened list.
        place.bottom = top + TwipsToPixels(row.height, dpi) * (kListItemsShown + 1);
    }
    if (row.kind == ControlKind::Label) {
        // One line where it fits the label's room; else wrapped at the room,
        // as the STATIC control wraps it.
        const int room = TwipsToPixels(form::LabelRoomTwips(row), dpi);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        RECT bounds{};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const bool oneLine = bounds.right <= room;
        if (!oneLine) {
            bounds = {0, 0, room, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        place.top += oneLine ? form::LabelDropPixels(row, bounds.bottom, dpi) : 0;
        place.right = left + bounds.right;
        place.bottom = place.top + bounds.bottom;
    }
    return place;
}

// A list box's rows: the font's height and a little room above and below.
void FitListRows(HWND list, HFONT font, int dpi) {
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    const int height = metrics.tmHeight + metrics.tmExternalLeading + 2 * MulDiv(2, dpi, 96);
    SendMessageW(list, LB_SETITEMHEIGHT, 0, height);
}

constexpr const wchar_t* kFocusProc = L"TolvaneFocusProc";

// Buttons tell their parent of the focus only with BS_NOTIFY, which would turn
// a quick second click into a double-click; every kind tells it alike here.
LRESULT CALLBACK FocusProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(control, kFocusProc));
    if (message == WM_NCDESTROY) {
        RemovePropW(control, kFocusProc);
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    const LRESULT result = CallWindowProcW(original, control, message, wParam, lParam);
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        SendMessageW(GetParent(control), kFocusMessage, message == WM_SETFOCUS,
                     reinterpret_cast<LPARAM>(control));
    }
    return result;
}

} // namespace

void ReportFocus(HWND control) {
    if (control == nullptr || GetPropW(control, kFocusProc) != nullptr) {
        return;
    }
    SetPropW(control, kFocusProc,
             reinterpret_cast<HANDLE>(GetWindowLongPtrW(control, GWLP_WNDPROC)));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FocusProc));
}

void DrawListItem(const DRAWITEMSTRUCT& item) {
    if (item.itemID == static_cast<UINT>(-1)) {
        return;
    }
    RECT row = item.rcItem;
    FillRect(item.hDC, &row, GetSysColorBrush(COLOR_WINDOW));
    const auto length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    if (length > 0) {
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const auto copied = SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID,
                                         reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(item.hDC, font);
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(IsWindowEnabled(item.hwndItem) ? COLOR_WINDOWTEXT
                                                                          : COLOR_GRAYTEXT));
        InflateRect(&row, -MulDiv(2, GetDeviceCaps(item.hDC, LOGPIXELSX), 96), 0);
        DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &row,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(item.hDC, old);
    }
}

HWND CreateControl(const ControlRow& row, HWND parent, HFONT font, int dpi) {
    const int id = kFirstControlId + static_cast<int>(form::IndexOf(row.id));
    const NativeControl native = NativeFor(row);
    const bool list = row.kind == ControlKind::DropDownList || row.kind == ControlKind::ListBox;
    // A list's text is its items, one a line.
    const std::wstring text = list ? std::wstring() : Widen(form::TextOf(row));
    const RECT place = PlaceFor(row, text, font, dpi);
    const DWORD style = WS_CHILD | native.style | (row.shown ? WS_VISIBLE : 0) |
                        (row.tabIndex >= 0 ? WS_TABSTOP : 0) | (row.enabled ? 0 : WS_DISABLED);
    HWND control = CreateWindowExW(
        native.exStyle, native.windowClass, text.c_str(), style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) {
        return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (row.kind == ControlKind::TextField) {
        SendMessageW(control, EM_SETLIMITTEXT, 0, 0); // no cap of our own
        SelectAllOnCtrlA(control);
    }
    if (row.kind == ControlKind::DropDownList) {
        SetListItems(control, row.kind, form::TextOf(row));
        SendMessageW(control, CB_SETCURSEL, 0, 0);
    } else if (row.kind == ControlKind::ListBox) {
        FitListRows(control, font, dpi);
        SetListItems(control, row.kind, form::TextOf(row));
    }
    return control;
}

void SetListItems(HWND control, ControlKind kind, std::string_view items) {
    const bool box = kind == ControlKind::ListBox;
    SendMessageW(control, box ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
    if (items.empty()) {
        return;
    }
    const std::wstring all = Widen(items);
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(L'\n', start), all.size());
        const std::wstring item = all.substr(start, end - start);
        SendMessageW(control, box ? LB_ADDSTRING : CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(item.c_str()));
        start = end + 1;
    }
}

void PlaceControl(const ControlRow& row, HWND control, HFONT font, int dpi) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (row.kind == ControlKind::ListBox) {
        FitListRows(control, font, dpi);
    }
    const RECT place = PlaceFor(row, WindowText(control), font, dpi);
    SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(control, nullptr, TRUE);
}

const ControlRow* RowOfId(int id) {
    const auto rows = form::MainWindowControls();
    const auto index = static_cast<std::size_t>(id - kFirstControlId);
    return id >= kFirstControlId && index < rows.size() ? &rows[index] : nullptr;
}

std::optional<form::Event> EventOf(ControlKind kind, WORD notification) {
    switch (kind) {
    case ControlKind::CheckBox:
    case ControlKind::Button:
        if (notification == BN_CLICKED) {
            return form::Event::Click;
        }
        break;
    case ControlKind::DropDownList:
        // A drop-down list's Click is a change of its chosen item.
        if (notification == CBN_SELCHANGE) {
            return form::Event::Click;
        }
        break;
    case ControlKind::TextField:
        if (notification == EN_CHANGE) {
            return form::Event::Change;
        }
        break;
    case ControlKind::ListBox:
        if (notification == LBN_DBLCLK) {
            return form::Event::Open;
        }
        break;
    case ControlKind::Label:
    case ControlKind::OutputArea:
        break;
    }
    return std::nullopt;
}

HFONT FontSet::For(const ControlRow& row) {
    if (row.kind == ControlKind::OutputArea) {
        if (!script_) {
            script_ = Font(FixedPitchFont(form::kWindowFont.points, dpi_));
        }
        return script_.get();
    }
    form::ControlFont font = form::FontOf(row);
    if (font.family == nullptr && !font.system) {
        font = form::kWindowFont;
    }
    for (const Entry& entry : fonts_) {
        if (entry.font.system == font.system &&
            (font.system || std::strcmp(entry.font.family, font.family) == 0) &&
            entry.font.points == font.points && entry.font.bold == font.bold) {
            return entry.handle.get();
        }
    }
    HFONT handle = font.system ? SystemFont(font.points, font.bold, dpi_)
                               : SongFont(Widen(font.family).c_str(), font.points, font.bold, dpi_);
    fonts_.push_back({font, Font(handle)});
    return handle;
}

} // namespace tolvane::win32
