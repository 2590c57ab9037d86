#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// `text` as it may be printed to a terminal, in the generator's message
// notation (utf8::AppendShown): control characters (C0, DEL, C1), format
// characters (bidirectional controls, zero-width characters), the line and
// paragraph separators and blanks other than the space are shown as escapes,
// and so is each byte that is not part of valid UTF-8, so a path or a value in
// a message cannot move the cursor, clear the screen, reorder what follows it
// or pass for another value.
std::string ShowEscaped(std::string_view text);

} // namespace tolvane
