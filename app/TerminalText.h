#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// `text` as it may be printed to a terminal: control characters (C0, DEL, C1),
// the bidirectional controls and the line and paragraph separators are shown
// as escapes, and so is each byte that is not part of valid UTF-8, so a path or
// a value in a message cannot move the cursor, clear the screen or reorder
// what follows it.
std::string ShowEscaped(std::string_view text);

} // namespace tolvane
