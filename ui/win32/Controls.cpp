#include "Controls.h"

#include "OutputArea.h"
#include "Utf16.h"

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
    }
    return {L"STATIC", SS_LEFT};
}

SIZE TextSize(HWND control, HFONT font) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    RECT bounds{};
    DrawTextW(dc, text.c_str(), length, &bounds, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {bounds.right, bounds.bottom};
}

} // namespace

HWND CreateControl(const ControlRow& row, HWND parent, int id) {
    const NativeControl native = NativeFor(row);
    const DWORD style = WS_CHILD | native.style | (row.shown ? WS_VISIBLE : 0) |
                        (row.tabIndex >= 0 ? WS_TABSTOP : 0);
    HWND control = CreateWindowExW(
        native.exStyle, native.windowClass, Widen(row.text).c_str(), style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr && row.kind == ControlKind::TextField) {
        SendMessageW(control, EM_SETLIMITTEXT, 0, 0); // no cap of our own
    }
    return control;
}

void PlaceControl(const ControlRow& row, HWND control, HFONT font, int dpi) {
    using form::TwipsToPixels;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SIZE size{TwipsToPixels(row.width, dpi), TwipsToPixels(row.height, dpi)};
    if (row.kind == ControlKind::Label) {
        size = TextSize(control, font);
    }
    SetWindowPos(control, nullptr, TwipsToPixels(row.left, dpi), TwipsToPixels(row.top, dpi),
                 size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(control, nullptr, TRUE);
}

FontSet::~FontSet() {
    for (const Entry& entry : fonts_) {
        DeleteObject(entry.handle);
    }
}

HFONT FontSet::For(const ControlRow& row) {
    const form::ControlFont& font = row.font.family != nullptr ? row.font : form::kWindowFont;
    for (const Entry& entry : fonts_) {
        if (std::strcmp(entry.font.family, font.family) == 0 && entry.font.points == font.points &&
            entry.font.bold == font.bold) {
            return entry.handle;
        }
    }
    // The GB2312 character set makes the system pick a font with the Chinese
    // glyphs; the default GUI font would draw them as boxes.
    const int height = -static_cast<int>(std::lround(font.points * dpi_ / 72.0));
    HFONT handle =
        CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                    GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, Widen(font.family).c_str());
    fonts_.push_back({font, handle});
    return handle;
}

} // namespace tolvane::win32
