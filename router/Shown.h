#pragma once

#include <string>
#include <string_view>

namespace tolvane::router {

// A value from an export in the one notation messages use (utf8::AppendShown,
// described in the README), made so that no value can pass for another or
// for the text around it: besides controls, stray bytes, format characters
// and wide blanks, `"` is \x22, `\` is \x5C, each space of a run of two or
// more is \x20, and code points that show as nothing or as a blank (Hangul
// fillers, the combining grapheme joiner, variation selectors, the braille
// blank) are \uHHHH or \UHHHHHHHH. Nothing is cut.
std::string ShownBody(std::string_view text);

// ShownBody cut after 80 characters with "…".
std::string Shown(std::string_view text);

// Shown in quotes, "…" after the closing quote when cut: how every finding
// and fill-in line gives a value from the export.
std::string Quoted(std::string_view text);

} // namespace tolvane::router
