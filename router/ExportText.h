#pragma once

// Bytes to text for the export reader: the file's encoding, its line ends
// and the backslash that carries a command on to the next line. Nothing here
// knows RouterOS commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::router::exporttext {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

inline std::string_view TrimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return text.substr(i);
}

inline std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

enum class Utf16 { No, LittleEndian, BigEndian };

// A BOM (its length goes to `skip`), or ASCII text with a zero in every
// other byte.
Utf16 DetectUtf16(std::string_view bytes, std::size_t& skip);

// Lone surrogates become U+FFFD; a final odd byte is reported as a cut.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool& cut);

// A RouterOS binary .backup, plain or encrypted.
bool IsBackup(std::string_view bytes);

// The console's prompt, as a copied terminal holds it: "[admin@MikroTik] >",
// "[admin@MikroTik] /ip address> /export".
bool IsPrompt(std::string_view line);

// The physical lines of a text: LF, CR LF and a lone CR each end one.
class PhysicalLines {
public:
    explicit PhysicalLines(std::string_view text) : text_(text) {}

    // The next line, without its end; false after the last.
    bool Next(std::string_view& line);
    // The 1-based number of the line Next gave last.
    std::uint32_t Number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint32_t number_ = 0;
};

// Joins a command that goes on over several physical lines: one that ends in
// an odd number of backslashes goes on in the next (an even number is escaped
// backslashes), and the next starts with four blanks that are not part of it.
class Continuation {
public:
    // Inside a command that goes on.
    bool Open() const { return open_; }

    // Takes one physical line. Returns true with the whole command in
    // `command` when it ends on this line; the view lasts until the next call.
    bool Add(std::string_view line, std::string_view& command);

private:
    std::string joined_;
    bool open_ = false;
};

} // namespace tolvane::router::exporttext
