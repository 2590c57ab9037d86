#include "router/ExportText.h"

#include <algorithm>
#include <array>

namespace tolvane::router::exporttext {
namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

Utf16 DetectUtf16(std::string_view bytes, std::size_t& skip) {
    skip = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            skip = 2;
            return Utf16::LittleEndian;
        }
        if (b0 == 0xFE && b1 == 0xFF) {
            skip = 2;
            return Utf16::BigEndian;
        }
    }
    const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 8);
    if (units < 2) {
        return Utf16::No;
    }
    bool little = true;
    bool big = true;
    for (std::size_t k = 0; k < units; ++k) {
        const char lo = bytes[2 * k];
        const char hi = bytes[2 * k + 1];
        little = little && hi == 0 && lo != 0;
        big = big && lo == 0 && hi != 0;
    }
    return little ? Utf16::LittleEndian : big ? Utf16::BigEndian : Utf16::No;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool& cut) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t k) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[k]);
        const auto b = static_cast<unsigned char>(bytes[k + 1]);
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    std::size_t k = 0;
    for (; k + 1 < bytes.size(); k += 2) {
        char32_t cp = unit(k);
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 3 < bytes.size()) {
            const char32_t low = unit(k + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    cut = k < bytes.size();
    return out;
}

bool IsBackup(std::string_view bytes) {
    // The first four bytes of a RouterOS backup, little-endian: 0xB1A1AC88
    // plain, 0x7291A8EF with RC4, 0x7391A8EF with AES.
    constexpr std::array<std::string_view, 3> kMagic = {std::string_view("\x88\xAC\xA1\xB1", 4),
                                                        std::string_view("\xEF\xA8\x91\x72", 4),
                                                        std::string_view("\xEF\xA8\x91\x73", 4)};
    return std::any_of(kMagic.begin(), kMagic.end(),
                       [&](std::string_view magic) { return bytes.starts_with(magic); });
}

bool IsPrompt(std::string_view line) {
    if (!line.starts_with('[')) {
        return false;
    }
    const std::size_t close = line.find(']');
    if (close == line.npos || line.substr(0, close).find('@') == line.npos) {
        return false;
    }
    const std::string_view rest = TrimLeft(line.substr(close + 1));
    const std::size_t prompt = rest.find('>');
    if (prompt == rest.npos) {
        return false;
    }
    const std::string_view menu = Trim(rest.substr(0, prompt));
    return menu.empty() || (menu.starts_with('/') && menu.find('=') == menu.npos);
}

bool PhysicalLines::Next(std::string_view& line) {
    if (pos_ >= text_.size()) {
        return false;
    }
    std::size_t eol = text_.find_first_of("\r\n", pos_);
    if (eol == std::string_view::npos) {
        eol = text_.size();
    }
    line = text_.substr(pos_, eol - pos_);
    pos_ = eol + (text_.substr(eol).starts_with("\r\n") ? 2 : 1);
    ++number_;
    return true;
}

bool Continuation::Add(std::string_view line, std::string_view& command) {
    if (!open_) {
        joined_.clear();
    } else {
        for (int blank = 0; blank < 4 && !line.empty() && line.front() == ' '; ++blank) {
            line.remove_prefix(1);
        }
    }
    std::size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') {
        ++backslashes;
    }
    const bool more = backslashes % 2 == 1;
    if (more) {
        line.remove_suffix(1);
    }
    if (open_ || more) {
        joined_.append(line);
    }
    open_ = more;
    if (open_) {
        return false;
    }
    command = joined_.empty() ? line : std::string_view(joined_);
    return true;
}

} // namespace tolvane::router::exporttext
