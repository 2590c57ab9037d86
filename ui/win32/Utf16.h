#pragma once

// The form speaks UTF-8 and Windows speaks UTF-16; these convert at the
// border between them and nowhere else.

#include <string>
#include <string_view>

namespace tolvane::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

} // namespace tolvane::win32
