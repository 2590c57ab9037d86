#include "router/Ipv4.h"

#include "text/Ipv4.h"

namespace tolvane::router::ipv4 {

std::optional<Prefix> Parse(std::string_view text) {
    const auto parsed = text.find('/') == std::string_view::npos
                            ? tolvane::ipv4::ParsePrefix(std::string(text) + "/32")
                            : tolvane::ipv4::ParsePrefix(text);
    if (!parsed) {
        return std::nullopt;
    }
    return Prefix{parsed->address, parsed->length};
}

std::string FormatAddress(std::uint32_t address) {
    return tolvane::ipv4::FormatAddress(address);
}

std::string FormatNetwork(const Prefix& prefix) {
    return FormatAddress(prefix.Network()) + "/" + std::to_string(prefix.length);
}

} // namespace tolvane::router::ipv4
