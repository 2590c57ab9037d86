#include "TerminalText.h"

#include "Utf8.h"

#include <cstdio>

namespace tolvane {

std::string ShowEscaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    char escape[16];
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte == '\n') {
                shown += "\\n";
            } else if (byte == '\r') {
                shown += "\\r";
            } else if (byte == '\t') {
                shown += "\\t";
            } else if (byte < 0x20 || byte == 0x7F) {
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                shown += escape;
            } else {
                shown.push_back(static_cast<char>(byte));
            }
            ++at;
            continue;
        }
        const std::size_t length = utf8::SequenceLength(text, at);
        const char32_t codePoint = length == 0 ? 0 : utf8::CodePoint(text.substr(at, length));
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
            ++at;
        } else if (utf8::MovesText(codePoint)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(codePoint));
            shown += escape;
            at += length;
        } else {
            shown.append(text.substr(at, length));
            at += length;
        }
    }
    return shown;
}

} // namespace tolvane
