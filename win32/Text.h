#pragma once

// The program speaks UTF-8 and Windows speaks UTF-16; these convert at the
// border between them.

#include <windows.h>

#include <string>
#include <string_view>

namespace tolvane::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The whole text of `window`, or of a control.
std::wstring WindowText(HWND window);

} // namespace tolvane::win32
