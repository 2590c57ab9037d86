#pragma once

#include "text/Utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::testing {

// Length of the well-formed UTF-8 sequence at text[i] (a byte >= 0x80) that
// shows on screen as what it is, or 0: not UTF-8, a C1 control, a format
// character (category Cf) or a line or paragraph separator.
inline std::size_t HonestUtf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() - i < length) {
        return 0;
    }
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = cp << 6 | (byte(k) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return cp <= 0x9F || utf8::MovesText(cp) ? 0 : length;
}

// Reads a RouterOS string literal the way the router's console does: `text`
// must be exactly one literal, opened and closed by `quote`. Returns its value,
// or nothing when the literal is malformed or something follows it. Stricter
// than the router in one way: the literal itself must show on screen as what
// it holds, so a raw control, a byte that is not UTF-8 or a bidirectional or
// line-separator code point in it is refused; as \XX bytes they are read.
inline std::optional<std::string> ReadRouterOsString(std::string_view text,
                                                     std::string_view quote) {
    if (quote.empty() || !text.starts_with(quote)) {
        return std::nullopt;
    }
    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string value;
    std::size_t i = quote.size();
    while (i < text.size()) {
        if (text.substr(i).starts_with(quote)) {
            return i + quote.size() == text.size() ? std::optional(value) : std::nullopt;
        }
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '$' || c == '?') {
            return std::nullopt; // ends the line, substitutes or asks for help
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::nullopt; // a raw control
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = HonestUtf8Length(text, i);
            if (length == 0) {
                return std::nullopt;
            }
            value.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (c != '\\') {
            value.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        if (text.substr(i + 1).starts_with(quote)) {
            value.append(quote);
            i += 1 + quote.size();
            continue;
        }
        const char e = text[i + 1];
        switch (e) {
        case '\\':
        case '$':
        case '?':
        case '"':
            value.push_back(e);
            i += 2;
            continue;
        case 'n':
            value.push_back('\n');
            i += 2;
            continue;
        case 'r':
            value.push_back('\r');
            i += 2;
            continue;
        case 't':
            value.push_back('\t');
            i += 2;
            continue;
        default:
            break;
        }
        if (i + 2 < text.size() && hexDigit(e) >= 0 && hexDigit(text[i + 2]) >= 0) {
            value.push_back(static_cast<char>(hexDigit(e) * 16 + hexDigit(text[i + 2])));
            i += 3;
            continue;
        }
        return std::nullopt;
    }
    return std::nullopt; // never closed
}

} // namespace tolvane::testing
