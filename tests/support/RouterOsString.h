#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::testing {

// Reads a RouterOS string literal the way the router's console does: `text`
// must be exactly one literal, opened and closed by `quote`. Returns its value,
// or nothing when the literal is malformed or something follows it.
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
