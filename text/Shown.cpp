#include "text/Shown.h"

#include "text/Utf8.h"

#include <cstdint>

namespace tolvane::text {
namespace {

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHex[value >> shift & 0xF]);
    }
}

void AppendByte(std::string& out, unsigned char byte) {
    out += "\\x";
    AppendHex(out, byte, 2);
}

void AppendCodePoint(std::string& out, char32_t cp) {
    out += cp > 0xFFFF ? "\\U" : "\\u";
    AppendHex(out, cp, cp > 0xFFFF ? 8 : 4);
}

enum class Kind {
    Terminal, // a message or a path: quotes, backslashes and spaces stay
    Value,    // a value between quotes: nothing in it passes for something else
};

// Appends the code point (or stray byte) at text[i] and returns its length.
std::size_t AppendOne(std::string& out, std::string_view text, std::size_t i, Kind kind) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        const bool value = kind == Kind::Value;
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            out.push_back('\\');
            out.push_back(byte == '\n' ? 'n' : byte == '\r' ? 'r' : 't');
        } else if (byte < 0x20 || byte == 0x7F || (value && (byte == '"' || byte == '\\'))) {
            AppendByte(out, byte);
        } else if (value && byte == ' ' &&
                   ((i > 0 && text[i - 1] == ' ') || (i + 1 < text.size() && text[i + 1] == ' '))) {
            out += "\\x20";
        } else {
            out.push_back(static_cast<char>(byte));
        }
        return 1;
    }
    const std::size_t length = utf8::SequenceLength(text, i);
    if (length == 0) {
        AppendByte(out, byte);
        return 1;
    }
    const char32_t cp = utf8::CodePoint(text.substr(i, length));
    if (utf8::MovesText(cp) || utf8::IsWideBlank(cp) ||
        (kind == Kind::Value && utf8::LooksLikeNothing(cp))) {
        AppendCodePoint(out, cp);
    } else {
        out.append(text.substr(i, length));
    }
    return length;
}

std::string Shown(std::string_view text, Kind kind) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        i += AppendOne(out, text, i, kind);
    }
    return out;
}

} // namespace

std::string Quoted(std::string_view value) {
    std::string out = "\"";
    std::size_t i = 0;
    for (std::size_t shown = 0; i < value.size() && shown < kShownLength; ++shown) {
        i += AppendOne(out, value, i, Kind::Value);
    }
    out += i < value.size() ? "\"…" : "\"";
    return out;
}

std::string ShownBody(std::string_view value) {
    return Shown(value, Kind::Value);
}

std::string ForTerminal(std::string_view message) {
    return Shown(message, Kind::Terminal);
}

} // namespace tolvane::text
