// The Windows window's entry point: the same form as the Qt window, on the
// Windows API alone.

#include "ui/win32/Form1.h"
#include "ui/win32/Language.h"
#include "ui/win32/Settings.h"
#include "win32/Text.h"

#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    tolvane::form::SetLanguage(tolvane::win32::WindowsLanguage());
    tolvane::win32::Form1 form;
    if (!form.Create(showCommand)) {
        return 1;
    }
    tolvane::win32::RegistryMemory memory;
    form.Recall(memory);
    // tolvane.exe FILE: FILE is read as the router's export, as "Open with" gives it.
    int count = 0;
    if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 1) {
            form.ReadExport(tolvane::win32::Narrow(arguments[1]));
        }
        LocalFree(arguments);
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
