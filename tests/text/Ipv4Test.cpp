// The one IPv4 prefix type, as the generator's fields and an export use it.

#include "text/Ipv4.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolvane::ipv4 {
namespace {

TEST(Ipv4, ReadsStrictlyWithOrWithoutALength) {
    struct Case {
        const char* text;
        std::optional<Prefix> prefix;          // ParsePrefix
        std::optional<Prefix> addressOrPrefix; // ParseAddressOrPrefix
    };
    const Prefix lan{0xC0A80201, 24};
    const Case cases[] = {
        {"192.168.2.1/24", lan, lan},
        {"192.168.2.1", std::nullopt, Prefix{0xC0A80201, 32}},
        {"0.0.0.0/0", Prefix{0, 0}, Prefix{0, 0}},
        {"255.255.255.255/32", Prefix{0xFFFFFFFF, 32}, Prefix{0xFFFFFFFF, 32}},
        // What the router might read otherwise, or not at all.
        {"192.168.02.1/24", std::nullopt, std::nullopt},
        {"192.168.2.1/024", std::nullopt, std::nullopt},
        {"+192.168.2.1/24", std::nullopt, std::nullopt},
        {"192.168.2.256/24", std::nullopt, std::nullopt},
        {"192.168.2.1/33", std::nullopt, std::nullopt},
        {"192.168.2.1/", std::nullopt, std::nullopt},
        {"192.168.2/24", std::nullopt, std::nullopt},
        {"192.168.2.1./24", std::nullopt, std::nullopt},
        {"192.168.2.1 /24", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsePrefix(c.text), c.prefix) << c.text;
        EXPECT_EQ(ParseAddressOrPrefix(c.text), c.addressOrPrefix) << c.text;
    }
}

TEST(Ipv4, NetworksAndContainment) {
    const Prefix host{0xC0A80281, 25}; // 192.168.2.129/25
    EXPECT_EQ(host.Network(), 0xC0A80280u);
    EXPECT_EQ(FormatPrefix(host), "192.168.2.129/25");
    EXPECT_EQ(FormatNetwork(host), "192.168.2.128/25");
    EXPECT_EQ(FormatNetwork({0xC0A80281, 0}), "0.0.0.0/0");

    EXPECT_TRUE((Prefix{0xC0A80000, 16}.Contains(host)));
    EXPECT_TRUE(host.Contains(host));
    EXPECT_TRUE((Prefix{0x01020304, 0}.Contains(host))); // /0 holds everything
    EXPECT_FALSE(host.Contains({0xC0A80000, 16}));       // a wider prefix is not inside
    EXPECT_FALSE(host.Contains({0xC0A8027F, 32}));       // the other half of the /24
}

} // namespace
} // namespace tolvane::ipv4
