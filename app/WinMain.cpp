// The Windows window's entry point: the same form as the Qt window, on the
// Windows API alone.

#include "ui/win32/Form1.h"
#include "ui/win32/Language.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    tolvane::form::SetLanguage(tolvane::win32::WindowsLanguage());
    tolvane::win32::Form1 form;
    if (!form.Create(showCommand)) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab and Space on a focused button, as in a dialog.
        if (!IsDialogMessageW(form.Window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
