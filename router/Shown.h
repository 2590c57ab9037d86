#pragma once

#include <string>
#include <string_view>

namespace tolvane::router {

// A value from an export as it may safely appear in a message: controls,
// backslashes, bytes that are no UTF-8 and code points that move text
// shown as \XX bytes, and values past 80 characters cut with "…".
std::string Shown(std::string_view text);

} // namespace tolvane::router
