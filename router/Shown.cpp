#include "router/Shown.h"

#include "script/Utf8.h"

#include <cstdint>

namespace tolvane::router {
namespace {

// Code points that show as nothing, or as a blank, in common fonts and that
// AppendShown leaves as they are.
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

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHex[value >> shift & 0xF]);
    }
}

// Appends the code point (or stray byte) at text[i] and returns its length.
std::size_t AppendOne(std::string& out, std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
        out += "\\x";
        AppendHex(out, byte, 2);
        return 1;
    }
    if (byte == ' ') {
        const bool run =
            (i > 0 && text[i - 1] == ' ') || (i + 1 < text.size() && text[i + 1] == ' ');
        out += run ? "\\x20" : " ";
        return 1;
    }
    if (byte < 0x80) {
        utf8::AppendShown(out, text.substr(i, 1));
        return 1;
    }
    const std::size_t length = utf8::SequenceLength(text, i);
    if (length == 0) {
        utf8::AppendShown(out, text.substr(i, 1));
        return 1;
    }
    const char32_t cp = utf8::CodePoint(text.substr(i, length));
    if (LooksLikeNothing(cp)) {
        out += cp > 0xFFFF ? "\\U" : "\\u";
        AppendHex(out, cp, cp > 0xFFFF ? 8 : 4);
    } else {
        utf8::AppendShown(out, text.substr(i, length));
    }
    return length;
}

} // namespace

std::string ShownBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        i += AppendOne(out, text, i);
    }
    return out;
}

std::string Shown(std::string_view text) {
    constexpr std::size_t kMax = 80;
    std::string out;
    std::size_t shown = 0;
    std::size_t i = 0;
    for (; i < text.size() && shown < kMax; ++shown) {
        i += AppendOne(out, text, i);
    }
    return i < text.size() ? out + "…" : out;
}

std::string Quoted(std::string_view text) {
    std::string shown = Shown(text);
    const bool cut = shown.ends_with("…");
    if (cut) {
        shown.resize(shown.size() - std::string_view("…").size());
    }
    return "\"" + shown + "\"" + (cut ? "…" : "");
}

} // namespace tolvane::router
