#pragma once

#include <windows.h>

// Sent when a window moves to a monitor of another scale; headers for older
// Windows do not name it.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace tolvane::win32 {

// The dots per inch `window` is drawn at: its monitor's on Windows 10 and
// later, the system's before that (and for no window).
int WindowDpi(HWND window);

// The outer size of a window with `style` whose client area is `client`.
SIZE WindowSizeFor(SIZE client, DWORD style, DWORD exStyle, int dpi);

} // namespace tolvane::win32
