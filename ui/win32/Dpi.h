#pragma once

#include <windows.h>

namespace tolvane::win32 {

// The dots per inch `window` is drawn at: its monitor's on Windows 10 and
// later, the system's before that.
int WindowDpi(HWND window);

// The dots per inch of the primary monitor, as the program started.
int SystemDpi();

// The outer size of a window with `style` whose client area is `client`.
SIZE WindowSizeFor(SIZE client, DWORD style, DWORD exStyle, int dpi);

} // namespace tolvane::win32
