#include "ui/win32/DetailsBox.h"

#include "form/Language.h"
#include "form/Texts.h"
#include "win32/Dpi.h"
#include "win32/Fonts.h"
#include "win32/Gdi.h"
#include "win32/Text.h"

#include <algorithm>
#include <cstddef>

namespace tolvane::win32 {
namespace {

constexpr int kTextId = 100;
constexpr int kCopyId = 101;

struct Box {
    std::wstring title;
    std::wstring text;
    std::wstring copy; // empty: no such button
    int dpi;
    HFONT font;

    int Scale(int pixels) const { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); }
};

HWND Add(HWND box, const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
         RECT at, int id, HFONT font) {
    HWND control = CreateWindowExW(
        exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, at.left, at.top,
        at.right - at.left, at.bottom - at.top, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// The text in a read-only field as tall as its lines, up to a screenful;
// the buttons below it on the right, OK last and the default.
void Populate(HWND window, const Box& box) {
    SetWindowTextW(window, box.title.c_str());
    const int margin = box.Scale(12);
    const int width = box.Scale(460);
    const int buttonWidth = box.Scale(110);
    const int buttonHeight = box.Scale(26);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, box.font);
    RECT lines{0, 0, width - box.Scale(24), 0};
    DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &lines,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const int most = box.Scale(360);
    const bool scrolls = lines.bottom > most;
    const int textHeight = std::min<int>(lines.bottom, most) + metrics.tmHeight / 2 + box.Scale(6);
    HWND text = Add(
        window, L"EDIT", box.text,
        WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | (scrolls ? WS_VSCROLL : 0),
        WS_EX_CLIENTEDGE, {margin, margin, margin + width, margin + textHeight}, kTextId, box.font);
    const int top = margin + textHeight + margin;
    int right = margin + width;
    Add(window, L"BUTTON", Widen(form::OkText()), WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
        {right - buttonWidth, top, right, top + buttonHeight}, IDOK, box.font);
    if (!box.copy.empty()) {
        right -= buttonWidth + box.Scale(8);
        Add(window, L"BUTTON", box.copy, WS_TABSTOP | BS_PUSHBUTTON, 0,
            {right - buttonWidth, top, right, top + buttonHeight}, kCopyId, box.font);
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const SIZE size =
        WindowSizeFor({margin * 2 + width, top + buttonHeight + margin}, style, exStyle, box.dpi);
    // Centred on the owner, as MessageBox is.
    RECT owner{};
    HWND parent = GetWindow(window, GW_OWNER);
    if (parent == nullptr || !GetWindowRect(parent, &owner)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
    }
    SetWindowPos(window, nullptr, owner.left + (owner.right - owner.left - size.cx) / 2,
                 owner.top + (owner.bottom - owner.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // OK has the focus, so Enter closes the box; the text is a Tab away.
    SendMessageW(text, EM_SETSEL, 0, 0);
    SetFocus(GetDlgItem(window, IDOK));
}

INT_PTR CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Populate(window, *reinterpret_cast<const Box*>(lParam));
        return FALSE; // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL: // Escape, or the close box
            EndDialog(window, IDOK);
            return TRUE;
        case kCopyId:
            if (HIWORD(wParam) == BN_CLICKED) {
                EndDialog(window, kCopyId);
            }
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CTLCOLORSTATIC:
        // The read-only text on the field's own colour, as a field reads.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kTextId) {
            auto* dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// An empty dialog frame: the title and the controls are set in WM_INITDIALOG,
// sized in pixels rather than dialog units.
struct Template {
    DLGTEMPLATE frame;
    WORD menu;
    WORD windowClass;
    wchar_t title;
};
static_assert(offsetof(Template, menu) == sizeof(DLGTEMPLATE), "DLGTEMPLATE is packed");

} // namespace

bool ShowDetailsBox(HWND owner, const std::string& title, const std::string& text,
                    const std::string& copy) {
    if (owner != nullptr) {
        owner = GetAncestor(owner, GA_ROOT);
    }
    alignas(DWORD) Template boxTemplate{};
    boxTemplate.frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const int dpi = WindowDpi(owner);
    // Left in the default GUI font, Chinese would show as boxes under wine.
    const Font font(form::CurrentLanguage() == form::Language::English
                        ? SystemFont(0, false, dpi)
                        : SongFont(L"宋体", 9, false, dpi));
    // A multi-line field breaks lines at CR LF alone.
    std::wstring lines;
    for (const wchar_t c : Widen(text)) {
        if (c == L'\n' && (lines.empty() || lines.back() != L'\r')) {
            lines += L'\r';
        }
        lines += c;
    }
    Box box{Widen(title), lines, Widen(copy), dpi, font.get()};
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &boxTemplate.frame, owner, BoxProc,
                                   reinterpret_cast<LPARAM>(&box)) == kCopyId;
}

} // namespace tolvane::win32
