#pragma once

#include <windows.h>

namespace tolvane::win32 {

// Makes Ctrl+A select all of `field`'s text, as the fields of Windows itself
// do; the classic EDIT control, and wine's, only beep.
void SelectAllOnCtrlA(HWND field);

} // namespace tolvane::win32
