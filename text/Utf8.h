#pragma once

// UTF-8 as the script's escaping and every message read it: which bytes form
// valid sequences, and which code points would make text on screen differ from
// the bytes behind it.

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

// The code points of general category Cf (format characters: the
// bidirectional marks and isolates, zero-width spaces and joiners, the byte
// order mark, tags), as ranges. Made with Python 3.11's unicodedata (Unicode
// 14.0):
//   [cp for cp in range(0x110000) if unicodedata.category(chr(cp)) == "Cf"]
// merged into runs.
struct Range {
    char32_t first;
    char32_t last;
};
inline constexpr Range kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

constexpr bool IsFormatCharacter(char32_t cp) {
    if (cp < 0xAD) {
        return false; // the common case: ASCII and Latin-1 letters
    }
    for (const Range& range : kFormatCharacters) {
        if (cp < range.first) {
            return false;
        }
        if (cp <= range.last) {
            return true;
        }
    }
    return false;
}

// C1 controls, format characters (category Cf) and the line and paragraph
// separators: what would make a screen show other lines, another order or
// fewer characters than the bytes hold.
constexpr bool MovesText(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || IsFormatCharacter(cp);
}

// Blanks other than the ASCII space (category Zs; the same data as above):
// they look like a space, so a value holding one looks like another value.
constexpr bool IsWideBlank(char32_t cp) {
    return cp == 0x00A0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Code points that show as nothing, or as a blank, in common fonts though
// they are neither format characters nor blanks.
constexpr bool LooksLikeNothing(char32_t cp) {
    return cp == 0x034F ||                   // combining grapheme joiner
           cp == 0x115F || cp == 0x1160 ||   // Hangul choseong and jungseong fillers
           cp == 0x3164 || cp == 0xFFA0 ||   // Hangul filler, halfwidth Hangul filler
           cp == 0x17B4 || cp == 0x17B5 ||   // Khmer inherent vowels
           (cp >= 0x180B && cp <= 0x180F) || // Mongolian variation selectors
           cp == 0x2800 ||                   // braille blank
           (cp >= 0xFE00 && cp <= 0xFE0F) || // variation selectors
           (cp >= 0xE0100 && cp <= 0xE01EF); // variation selectors supplement
}

} // namespace tolvane::utf8
