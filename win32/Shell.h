#pragma once

#include <windows.h>

#include <string>

namespace tolvane::win32 {

// Opens `address` through the Windows shell, owned by `owner`. The result is
// ignored: there is nothing useful to tell the user.
void ShellOpen(HWND owner, const std::wstring& address);

} // namespace tolvane::win32
