#pragma once

// How a message shows text that came from outside: a typed value, a value read
// from a router's export, a path. One notation everywhere (the README's), so
// that no value can pass for another or push text onto a line of its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::text {

inline constexpr std::size_t kShownLength = 80;

// A value in quotes, as every message shows one: \n \r \t; \xHH for other C0
// controls, DEL, each byte that is not valid UTF-8, `"` (\x22), `\` (\x5C) and
// each space of a run of two or more (\x20); \uHHHH (\UHHHHHHHH past U+FFFF)
// for C1 controls, format characters, the line and paragraph separators,
// blanks other than the space and code points that show as nothing. Past
// kShownLength characters (code points or stray bytes) it is cut, with "…"
// after the closing quote.
std::string Quoted(std::string_view value);

// What Quoted puts between the quotes, for the whole value: where the quotes
// are the container's own (the summary's JSON strings).
std::string ShownBody(std::string_view value);

// A whole message or a path as it may reach a terminal: the same escapes for
// controls, stray bytes, format characters and wide blanks, while `"`, `\` and
// spaces stay, so a message already holding quoted values shows them as they
// are and a path keeps its separators.
std::string ForTerminal(std::string_view message);

} // namespace tolvane::text
