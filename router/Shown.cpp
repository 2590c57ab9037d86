#include "router/Shown.h"

#include "script/Utf8.h"

#include <cstdio>

namespace tolvane::router {

std::string Shown(std::string_view text) {
    constexpr std::size_t kMax = 80;
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (shown >= kMax) {
            out += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : utf8::SequenceLength(text, i);
        const bool plain =
            byte >= 0x20 && byte != 0x7F && byte != '\\' &&
            (byte < 0x80 ? true
                         : length > 0 && !utf8::MovesText(utf8::CodePoint(text.substr(i, length))));
        if (plain) {
            out.append(text.substr(i, length));
        } else {
            length = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < length; ++k) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "\\%02X", static_cast<unsigned char>(text[i + k]));
                out += hex;
            }
        }
        i += length;
        ++shown;
    }
    return out;
}

} // namespace tolvane::router
