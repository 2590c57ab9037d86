#include "text/Ipv4.h"

namespace tolvane::ipv4 {

std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max) {
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value <= max ? std::optional(value) : std::nullopt;
}

std::optional<Prefix> ParsePrefix(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto length = ParseDecimal(text.substr(slash + 1), 32);
    std::string_view rest = text.substr(0, slash);
    Prefix prefix;
    for (int octet = 0; octet < 4; ++octet) {
        const std::size_t dot = octet < 3 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        const auto value = ParseDecimal(rest.substr(0, dot), 255);
        if (!value) {
            return std::nullopt;
        }
        prefix.address = prefix.address << 8 | *value;
        rest.remove_prefix(octet < 3 ? dot + 1 : dot);
    }
    if (!length) {
        return std::nullopt;
    }
    prefix.length = static_cast<int>(*length);
    return prefix;
}

std::optional<Prefix> ParseAddressOrPrefix(std::string_view text) {
    return text.find('/') == std::string_view::npos ? ParsePrefix(std::string(text) + "/32")
                                                    : ParsePrefix(text);
}

std::string FormatAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string FormatPrefix(const Prefix& prefix) {
    return FormatAddress(prefix.address) + "/" + std::to_string(prefix.length);
}

std::string FormatNetwork(const Prefix& prefix) {
    return FormatPrefix({prefix.Network(), prefix.length});
}

} // namespace tolvane::ipv4
