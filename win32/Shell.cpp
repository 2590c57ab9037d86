#include "win32/Shell.h"

#include <shellapi.h>

namespace tolvane::win32 {

void ShellOpen(HWND owner, const std::wstring& address) {
    ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_HIDE);
}

} // namespace tolvane::win32
