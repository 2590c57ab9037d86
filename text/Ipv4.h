#pragma once

// IPv4 addresses and prefixes, read strictly: decimal digits only, with no
// sign, blank or leading zero, which the router might read otherwise. The
// generator's fields and a router's export are read the same way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::ipv4 {

constexpr std::uint32_t Mask(int length) {
    return length == 0 ? 0 : ~std::uint32_t{0} << (32 - length);
}

// An address and a prefix length; host bits may be set.
struct Prefix {
    std::uint32_t address = 0;
    int length = 0;

    constexpr std::uint32_t Network() const { return address & Mask(length); }
    constexpr bool Contains(const Prefix& other) const {
        return length <= other.length && (other.address & Mask(length)) == Network();
    }

    friend bool operator==(const Prefix&, const Prefix&) = default;
};

// A whole number of at most three digits, at most `max`.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max);

// a.b.c.d/len; host bits may be set.
std::optional<Prefix> ParsePrefix(std::string_view text);

// a.b.c.d/len, or a.b.c.d as a /32: how an export writes addresses.
std::optional<Prefix> ParseAddressOrPrefix(std::string_view text);

std::string FormatAddress(std::uint32_t address);

// a.b.c.d/len, as given: host bits are not cleared.
std::string FormatPrefix(const Prefix& prefix);

// The network a.b.c.d/len the prefix lies in.
std::string FormatNetwork(const Prefix& prefix);

} // namespace tolvane::ipv4
