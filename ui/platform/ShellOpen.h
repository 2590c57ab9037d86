#pragma once

// Free of Qt so that it builds wherever the Windows headers are.

#include <string>

namespace tolvane::ui {

// Opens `address` through the Windows shell, owned by the window `owner`
// (an HWND). The result is ignored: there is nothing useful to tell the user.
void ShellOpen(void* owner, const std::wstring& address);

} // namespace tolvane::ui
