#include "router/Ipv4.h"

namespace tolvane::router::ipv4 {
namespace {

std::optional<std::uint32_t> Decimal(std::string_view text, std::uint32_t max) {
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Prefix> Parse(std::string_view text) {
    Prefix prefix;
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        const auto length = Decimal(text.substr(slash + 1), 32);
        if (!length) {
            return std::nullopt;
        }
        prefix.length = static_cast<int>(*length);
        text = text.substr(0, slash);
    }
    for (int octet = 0; octet < 4; ++octet) {
        const std::size_t dot = octet < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        const auto value = Decimal(text.substr(0, dot), 255);
        if (!value) {
            return std::nullopt;
        }
        prefix.address = prefix.address << 8 | *value;
        text.remove_prefix(octet < 3 ? dot + 1 : dot);
    }
    return prefix;
}

std::string FormatAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string FormatNetwork(const Prefix& prefix) {
    return FormatAddress(prefix.Network()) + "/" + std::to_string(prefix.length);
}

} // namespace tolvane::router::ipv4
