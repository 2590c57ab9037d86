// The Windows window's entry point: the same form as the Qt window, on the
// Windows API alone.

#include "Form1.h"

#include <objbase.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    // WIC for the picture and the shell for the web page want a
    // single-threaded apartment.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
        return 1;
    }
    int exitCode = 1;
    {
        tolvane::win32::Form1 form;
        if (form.Create(showCommand)) {
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                // Tab, Shift+Tab and Space on a focused button, as in a dialog.
                if (!IsDialogMessageW(form.Window(), &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            exitCode = static_cast<int>(message.wParam);
        }
    }
    CoUninitialize();
    return exitCode;
}
