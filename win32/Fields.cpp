#include "win32/Fields.h"

namespace tolvane::win32 {
namespace {

constexpr const wchar_t* kOriginalProc = L"TolvaneFieldProc";
constexpr WPARAM kCtrlA = 1; // the character TranslateMessage makes of Ctrl+A

LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropW(field, kOriginalProc));
    if (message == WM_CHAR && wParam == kCtrlA) {
        SendMessageW(field, EM_SETSEL, 0, -1);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        RemovePropW(field, kOriginalProc);
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return CallWindowProcW(original, field, message, wParam, lParam);
}

} // namespace

void SelectAllOnCtrlA(HWND field) {
    if (field == nullptr || GetPropW(field, kOriginalProc) != nullptr) {
        return; // once is enough
    }
    const auto original = GetWindowLongPtrW(field, GWLP_WNDPROC);
    SetPropW(field, kOriginalProc, reinterpret_cast<HANDLE>(original));
    SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc));
}

} // namespace tolvane::win32
