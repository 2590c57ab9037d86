#pragma once

// UTF-8 as the script's escaping and the command line's messages both read
// it: which bytes form valid sequences, and which code points would make text
// on screen differ from the bytes behind it.

#include <cstddef>
#include <string_view>

namespace tolvane::utf8 {

// Length of the valid UTF-8 sequence that starts text[i] (a byte >= 0x80),
// or 0 when there is none: no overlong forms, surrogates or code points past
// U+10FFFF.
constexpr std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() - i < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (at(k) < 0x80 || at(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The code point of one valid multi-byte sequence.
constexpr char32_t CodePoint(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence.front());
    char32_t cp = lead & (sequence.size() == 2 ? 0x1F : sequence.size() == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < sequence.size(); ++k) {
        cp = cp << 6 | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    }
    return cp;
}

// C1 controls, and the bidirectional and line-breaking code points that would
// make a screen show other lines, or another order, than the bytes hold.
constexpr bool MovesText(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace tolvane::utf8
