#pragma once

// IPv4 addresses and prefixes as an export writes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::router::ipv4 {

struct Prefix {
    std::uint32_t address = 0;
    int length = 32;

    std::uint32_t Network() const {
        return length == 0 ? 0 : address & (~std::uint32_t{0} << (32 - length));
    }
    bool Contains(const Prefix& other) const {
        return length <= other.length && Prefix{other.address, length}.Network() == Network();
    }
};

// a.b.c.d or a.b.c.d/len, read as the generator reads them.
std::optional<Prefix> Parse(std::string_view text);

std::string FormatAddress(std::uint32_t address);

// The network a.b.c.d/len the prefix lies in.
std::string FormatNetwork(const Prefix& prefix);

} // namespace tolvane::router::ipv4
