// The reader on small hand-written exports: the forms RouterOS prints, and
// what people hand over instead of an export.

#include "router/ExportReader.h"
#include "router/Checks.h"
#include "router/CommandSyntax.h"
#include "router/Fill.h"
#include "router/Summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane::router {
namespace {

RouterConfig Read(std::string_view text) {
    ExportResult result = ReadExport(text);
    EXPECT_TRUE(result.config) << result.refusal;
    EXPECT_FALSE(result.truncated);
    return result.config ? std::move(*result.config) : RouterConfig{};
}

std::string Names(const RouterConfig& config) {
    std::string out;
    for (const Interface& port : config.interfaces) {
        out += (out.empty() ? "" : " ") + port.name + ":" + port.kind;
    }
    return out;
}

TEST(DecodeEscapes, EveryRouterOsEscape) {
    struct Case {
        std::string_view body;
        std::string value;
    };
    const Case cases[] = {
        {R"(say \"hi\")", "say \"hi\""},
        {R"(a\\b)", "a\\b"},
        {R"(\n\r\t)", "\n\r\t"},
        {R"(\a\b\f\v)", "\a\b\f\v"},
        {R"(\$name\?)", "$name?"},
        {R"(two\_words)", "two words"},
        // GBK for 局域 and a byte that is no UTF-8 at all.
        {R"(\BE\D6\D3\F2)", "\xBE\xD6\xD3\xF2"},
        {R"(\FF)", "\xFF"},
        // Lower case after a backslash is a letter escape, not hex.
        {R"(\be)", "\be"},
        // A backslash at the very end, or an unknown escape, keeps the character.
        {R"(end\)", "end\\"},
        {R"(\q\G1)", "qG1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeRouterOsEscapes(c.body), c.value) << c.body;
    }
}

TEST(ReadExport, HeaderGivesVersionAndModel) {
    const RouterConfig c = Read("# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
                                "# software id = 13ER-6PI0\n#\n# model = RB1100Dx4\n"
                                "# serial number = D8550FC5A75C\n/interface bridge\nadd name=br\n");
    EXPECT_EQ(c.version, "7.16.1");
    EXPECT_EQ(c.MajorVersion(), 7);
    EXPECT_EQ(c.model, "RB1100Dx4");
    const RouterConfig old = Read("# jan/13/2016 12:51:42 by RouterOS 6.34.2\n/ip address\n");
    EXPECT_EQ(old.MajorVersion(), 6);
}

// The same router written four ways reads the same.
TEST(ReadExport, SpaceSlashTerseAndCrLfFormsReadAlike) {
    const std::string spaced = "# by RouterOS 7.12\n"
                               "/interface ethernet\n"
                               "set [ find default-name=ether1 ] name=wan1\n"
                               "/ip firewall mangle\n"
                               "add action=mark-routing chain=prerouting new-routing-mark=r1 "
                               "passthrough=no\n"
                               "/ip address\n"
                               "add address=10.0.0.1/24 interface=wan1 network=10.0.0.0\n";
    const std::string slashed = "# by RouterOS 7.12\n"
                                "/interface/ethernet\n"
                                "set [ find default-name=ether1 ] name=wan1\n"
                                "/ip/firewall/mangle\n"
                                "add action=mark-routing chain=prerouting new-routing-mark=r1 "
                                "passthrough=no\n"
                                "/ip/address\n"
                                "add address=10.0.0.1/24 interface=wan1 network=10.0.0.0\n";
    const std::string terse = "# by RouterOS 7.12\n"
                              "/interface ethernet set [ find default-name=ether1 ] name=wan1\n"
                              "/ip firewall mangle add action=mark-routing chain=prerouting "
                              "new-routing-mark=r1 passthrough=no\n"
                              "/ip address add address=10.0.0.1/24 interface=wan1 "
                              "network=10.0.0.0\n";
    std::string crlf;
    for (const char ch : spaced) {
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    for (const std::string& text : {spaced, slashed, terse, crlf}) {
        const RouterConfig c = Read(text);
        EXPECT_EQ(Names(c), "wan1:ethernet") << text;
        ASSERT_EQ(c.mangleRules.size(), 1u) << text;
        EXPECT_EQ(c.mangleRules[0].newRoutingMark, "r1");
        EXPECT_FALSE(c.mangleRules[0].passthrough);
        ASSERT_EQ(c.addresses.size(), 1u);
        EXPECT_EQ(c.addresses[0].Network(), "10.0.0.0/24");
        EXPECT_EQ(SummaryJson(c, false), SummaryJson(Read(spaced), false));
    }
}

TEST(ReadExport, ContinuationsJoinInsideAndOutsideQuotes) {
    // RouterOS cuts long lines anywhere, even inside a value or an escape
    // pair, and indents the rest by four blanks.
    const RouterConfig c = Read("# by RouterOS 6.49\n"
                                "/interface pppoe-client\n"
                                "add add-default-route=yes comment=\"tolvane: li\\\n"
                                "    ne 1\" disabled=no interface=\\\n"
                                "    ether2 name=pppoe-out1 user=\\\n"
                                "    \"\\D0\\9F\\\n"
                                "    \\D1\\80\"\n");
    ASSERT_EQ(c.pppoeClients.size(), 1u);
    EXPECT_EQ(c.pppoeClients[0].interface, "ether2");
    EXPECT_EQ(c.pppoeClients[0].user, "\xD0\x9F\xD1\x80");
    EXPECT_FALSE(c.pppoeClients[0].disabled);
    ASSERT_EQ(c.tolvaneItems.size(), 1u);
    EXPECT_EQ(c.tolvaneItems[0].comment, "tolvane: line 1");
    EXPECT_EQ(c.tolvaneItems[0].line, 3u);
    // Five blanks: the fifth is part of the value.
    const RouterConfig spaced = Read("# by RouterOS 7.1\n/interface list\n"
                                     "add comment=\"a\\\n     b\" name=L\n"
                                     "/interface list member\nadd comment=\"tolvane: x\\\n"
                                     "     y\" interface=e list=L\n");
    ASSERT_EQ(spaced.tolvaneItems.size(), 1u);
    EXPECT_EQ(spaced.tolvaneItems[0].comment, "tolvane: x y");
}

TEST(ReadExport, SelectorsAndTargetsOfSet) {
    const RouterConfig c = Read("# by RouterOS 7.15\n"
                                "/interface ethernet\n"
                                "set [ find default-name=ether2 ] name=uplink\n"
                                "set [ find default-name=sfp-sfpplus1 ] disabled=yes\n"
                                "/interface bridge\n"
                                "add name=br1\n"
                                "set [ find name=br1 ] name=lan-bridge\n"
                                "/interface vlan\n"
                                "add interface=uplink name=vlan6 vlan-id=6\n"
                                "set vlan6 name=vlan-iptv\n"
                                "/port\n"
                                "set 0 name=serial0\n"
                                "/ppp profile\n"
                                "set *FFFFFFFE use-encryption=yes\n");
    EXPECT_EQ(Names(c), "uplink:ethernet sfp-sfpplus1:ethernet lan-bridge:bridge vlan-iptv:vlan");
    EXPECT_EQ(c.interfaces[0].defaultName, "ether2");
    std::vector<std::string> unused;
    for (const Item& item : c.items) {
        if (!item.used) {
            unused.push_back(c.menus[item.menu] + " " + c.commands[item.command]);
        }
    }
    EXPECT_EQ(unused, (std::vector<std::string>{"/port set", "/ppp profile set"}));
}

TEST(ReadExport, UnknownMenusCommandsAndCommentsAreKeptNotFatal) {
    const RouterConfig c = Read("# 2026-03-24 20:34:06 by RouterOS 7.20.8\n"
                                "#error exporting \"/interface/wifi/security\"(timeout)\n"
                                "/future menu\n"
                                "frobnicate level=11 \"odd word\"\n"
                                ":local x 1\n"
                                "/ip address\n"
                                "add address=192.0.2.1/24 interface=ether1\n"
                                "# a note in the middle\n"
                                "/ip route\n"
                                "add dst-address=0.0.0.0/0 gateway=192.0.2.254 distance=5 "
                                "routing-table=isp2\n");
    ASSERT_EQ(c.exportErrors.size(), 1u);
    EXPECT_EQ(c.exportErrors[0].text, "#error exporting \"/interface/wifi/security\"(timeout)");
    EXPECT_EQ(c.exportErrors[0].section, "/interface wifi security");
    EXPECT_EQ(c.exportErrors[0].line, 2u);
    ASSERT_EQ(c.items.size(), 4u);
    EXPECT_EQ(c.menus[c.items[0].menu], "/future menu");
    EXPECT_EQ(c.commands[c.items[0].command], "frobnicate");
    EXPECT_FALSE(c.items[0].used);
    EXPECT_EQ(c.commands[c.items[1].command], ":local");
    EXPECT_TRUE(c.items[2].used);
    EXPECT_EQ(c.items[3].line, 10u);
    ASSERT_EQ(c.routes.size(), 1u);
    EXPECT_EQ(c.routes[0].distance, 5);
    EXPECT_EQ(c.routes[0].table, "isp2");
}

TEST(ReadExport, VersionDecidesWhetherADhcpClientRunsByDefault) {
    const auto dhcp = [](std::string_view version, std::string_view line) {
        const RouterConfig c = Read("# by RouterOS " + std::string(version) +
                                    "\n/ip dhcp-client\n" + std::string(line));
        return c.dhcpClients.at(0).disabled;
    };
    EXPECT_TRUE(dhcp("6.48", "add interface=ether1\n"));
    EXPECT_FALSE(dhcp("6.48", "add disabled=no interface=ether1\n"));
    EXPECT_FALSE(dhcp("7.16", "add interface=ether1\n"));
    EXPECT_TRUE(dhcp("7.16", "add disabled=yes interface=ether1\n"));
}

// A verbose export prints every property; defaults change nothing read.
TEST(ReadExport, VerboseExportOfAPort) {
    const RouterConfig c =
        Read("# nov/14/2022 17:12:03 by RouterOS 6.49.7\n/interface ethernet\n"
             "set [ find default-name=ether1 ] advertise=\\\n"
             "    10M-half,10M-full,100M-half,100M-full,1000M-half,1000M-full arp=enabled \\\n"
             "    arp-timeout=auto auto-negotiation=yes bandwidth=unlimited/unlimited \\\n"
             "    disabled=no full-duplex=yes l2mtu=1598 loop-protect=default mac-address=\\\n"
             "    64:D1:54:E7:9C:D4 mtu=1500 name=ether1 orig-mac-address=64:D1:54:E7:9C:D4 \\\n"
             "    rx-flow-control=off speed=100Mbps tx-flow-control=off\n");
    EXPECT_EQ(Names(c), "ether1:ethernet");
    EXPECT_TRUE(c.interfaces[0].declared);
}

TEST(ReadExport, PasswordsAreDroppedWhileReading) {
    const std::string text = "# by RouterOS 6.45\n"
                             "/interface pppoe-client\n"
                             "add name=isp interface=ether1 user=bob password=\"s3cr\\\n"
                             "    et-one\" disabled=no\n"
                             "/interface wireguard\n"
                             "add name=wg0 private-key=\"c2VjcmV0LWtleQ==\"\n"
                             "/ip ipsec peer\nadd address=1.2.3.4 secret=shared-secret-2\n";
    const ExportResult result = ReadExport(text);
    ASSERT_TRUE(result.config);
    const std::string summary = SummaryJson(*result.config, result.truncated);
    for (const char* secret : {"s3cr", "et-one", "c2VjcmV0LWtleQ", "shared-secret-2"}) {
        EXPECT_EQ(summary.find(secret), std::string::npos) << secret;
    }
    ASSERT_EQ(result.config->pppoeClients.size(), 1u);
    EXPECT_EQ(result.config->pppoeClients[0].user, "bob");
}

TEST(ReadExport, Utf16FilesFromWindowsEditorsAreRead) {
    const std::string text =
        "# by RouterOS 7.10\r\n/interface bridge\r\nadd name=br-\xE5\xB1\x80\r\n";
    const auto utf16 = [&](bool big, bool bom) {
        std::string out = bom ? (big ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : "";
        // The text is ASCII but for one BMP character, U+5C40.
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t cp = static_cast<unsigned char>(text[i]);
            if (cp == 0xE5) {
                cp = 0x5C40;
                i += 2;
            }
            const char hi = static_cast<char>(cp >> 8);
            const char lo = static_cast<char>(cp & 0xFF);
            out += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const std::vector<std::pair<bool, bool>> forms = {{false, true}, {true, true}, {false, false}};
    for (const auto& [big, bom] : forms) {
        const ExportResult result = ReadExport(utf16(big, bom));
        ASSERT_TRUE(result.config) << result.refusal;
        EXPECT_TRUE(result.utf16);
        EXPECT_FALSE(result.truncated);
        EXPECT_EQ(Names(*result.config), "br-\xE5\xB1\x80:bridge");
    }
    // An odd last byte: the file was cut.
    EXPECT_TRUE(ReadExport(utf16(false, true) + "#").truncated);
    // A UTF-8 BOM is skipped.
    EXPECT_EQ(Read("\xEF\xBB\xBF" + text).version, "7.10");
}

TEST(ReadExport, RefusesWhatIsNoExportInOneLine) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"blank lines", "\n\r\n  \n", "empty"},
        {"plain backup", std::string("\x88\xAC\xA1\xB1\x10\x00\x00\x00", 8), ".backup"},
        {"RC4 backup", std::string("\xEF\xA8\x91\x72\x10\x00\x00\x00", 8), ".backup"},
        {"AES backup", std::string("\xEF\xA8\x91\x73\x10\x00\x00\x00", 8), ".backup"},
        {"binary", std::string("/ip\0\x01\x02", 6), "binary"},
        {"html", "<!DOCTYPE html>\n<html><body>/ip address</body></html>\n",
         "not a RouterOS export"},
        {"shell script", "#!/bin/sh\necho hello\n", "not a RouterOS export"},
        {"json", "{\"interfaces\": []}\n", "not a RouterOS export"},
    };
    for (const Case& c : cases) {
        const ExportResult result = ReadExport(c.bytes);
        EXPECT_FALSE(result.config) << c.what;
        EXPECT_NE(result.refusal.find(c.says), std::string::npos)
            << c.what << ": " << result.refusal;
        EXPECT_NE(result.refusal.find("/export file="), std::string::npos) << c.what;
        EXPECT_EQ(result.refusal.find('\n'), std::string::npos) << c.what;
    }
}

TEST(ReadExport, RefusesFilesOverTheLimitBeforeReading) {
    std::string big = "# by RouterOS 7.1\n/ip address\n";
    big.resize(kMaxExportBytes + 1, ' ');
    const ExportResult result = ReadExport(big);
    EXPECT_FALSE(result.config);
    EXPECT_NE(result.refusal.find("64 MiB"), std::string::npos) << result.refusal;
    big.resize(kMaxExportBytes);
    EXPECT_TRUE(ReadExport(big).config);
}

// Tiny items cost memory whatever they hold: one menu holds at most
// MaxItemsIn(menu), fewer where each item becomes a record (routes, list
// members), and the one past it is refused by menu, cap and line.
TEST(ReadExport, RefusesAMenuWithMoreItemsThanTheCap) {
    const auto make = [](const std::string& menu, const std::string& item, std::size_t count) {
        std::string text = "# by RouterOS 7.16\n/interface list\nadd name=WAN\n" + menu + "\n";
        for (std::size_t i = 0; i < count; ++i) {
            text += item;
        }
        return text;
    };
    const struct {
        std::string menu;
        std::string item;
        std::string shown;
        std::size_t cap;
    } cases[] = {
        {"/ip route", "add\n", "/ip route", kMaxRecordsPerMenu},
        {"/interface list member", "add interface=e1 list=WAN\n", "/interface list member",
         kMaxRecordsPerMenu},
        {"/interface vlan", "{\n", "/interface vlan", kMaxRecordsPerMenu},
        {"/ip firewall filter", "add\n", "/ip firewall filter", kMaxItemsPerMenu},
        {"/ip fire\x1B]0;x\x07wall", "add\n", "/ip fire\\x1B]0;x\\x07wall", kMaxItemsPerMenu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaxItemsIn(c.menu), c.cap) << c.menu;
        const ExportResult full = ReadExport(make(c.menu, c.item, c.cap));
        EXPECT_TRUE(full.config) << c.menu << ": " << full.refusal;
        const ExportResult over = ReadExport(make(c.menu, c.item, c.cap + 1));
        EXPECT_FALSE(over.config) << c.menu;
        EXPECT_EQ(over.reason, Refusal::TooManyItems) << c.menu;
        EXPECT_EQ(over.refusal.rfind(c.shown + " holds more than " + std::to_string(c.cap) +
                                         " items (line " + std::to_string(c.cap + 5) +
                                         " is one too many)",
                                     0),
                  0u)
            << over.refusal;
    }
}

TEST(ReadExport, ACutFileKeepsWhatIsWholeAndSaysSo) {
    const std::string head = "# by RouterOS 7.16\n/interface pppoe-client\n"
                             "add interface=ether1 name=isp1 user=a disabled=no\n";
    struct Case {
        const char* what;
        std::string tail;
        bool truncated;
    };
    const Case cases[] = {
        {"after a continuation", "add interface=ether2 name=isp2 \\\n", true},
        {"inside a quote", "add interface=ether2 name=\"isp2", true},
        {"inside a selector", "set [ find name=isp1", true},
        {"inside a quote, blank lines after", "add comment=\"half\n\n\n", true},
        {"at a line end", "add interface=ether2 name=isp2", false},
    };
    for (const Case& c : cases) {
        const ExportResult result = ReadExport(head + c.tail);
        ASSERT_TRUE(result.config) << c.what;
        EXPECT_EQ(result.truncated, c.truncated) << c.what;
        ASSERT_GE(result.config->pppoeClients.size(), 1u) << c.what;
        EXPECT_EQ(result.config->pppoeClients[0].name, "isp1") << c.what;
        EXPECT_EQ(result.config->pppoeClients.size(), c.truncated ? 1u : 2u) << c.what;
    }
}

TEST(ReadExport, RemovedItemsAreGone) {
    const RouterConfig c = Read("# by RouterOS 7.16\n/interface pppoe-client\n"
                                "add interface=ether1 name=old user=a\n"
                                "add interface=ether2 name=kept user=b\n"
                                "remove [ find name=old ]\n");
    ASSERT_EQ(c.pppoeClients.size(), 1u);
    EXPECT_EQ(c.pppoeClients[0].name, "kept");
    EXPECT_EQ(c.FindInterface("old"), nullptr);
    EXPECT_NE(c.FindInterface("ether1"), nullptr);
}

} // namespace
} // namespace tolvane::router

namespace tolvane::router {
namespace {

// What the IPsec and DNS findings read: enabled policies that are no
// template, the resolvers as listed, and the masquerade's IPsec matcher.
TEST(ReadExport, IpsecPoliciesResolversAndTheMasqueradesIpsecMatcher) {
    const auto config =
        ReadExport("# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
                   "/ip ipsec policy\n"
                   "set 0 disabled=yes\n"
                   "add dst-address=10.9.0.0/16 src-address=192.168.2.0/24 tunnel=yes\n"
                   "add disabled=yes dst-address=10.8.0.0/16 src-address=192.168.2.0/24\n"
                   "add group=g template=yes\n"
                   "/ip dns\n"
                   "set allow-remote-requests=yes servers=9.9.9.9,1.1.1.1\n"
                   "/ip firewall nat\n"
                   "add action=masquerade chain=srcnat ipsec-policy=out,none "
                   "out-interface-list=WAN\n"
                   "add action=masquerade chain=srcnat out-interface=ether5\n")
            .config;
    ASSERT_TRUE(config);
    EXPECT_EQ(config->ipsecPolicies, 1u);
    EXPECT_EQ(config->dnsServers, (std::vector<std::string>{"9.9.9.9", "1.1.1.1"}));
    ASSERT_EQ(config->masquerades.size(), 2u);
    EXPECT_EQ(config->masquerades[0].ipsecPolicy, "out,none");
    EXPECT_EQ(config->masquerades[1].ipsecPolicy, "");
    // The terse form, one command a line.
    const auto terse = ReadExport("# jan/02/2024 10:00:00 by RouterOS 6.49.10\n"
                                  "/ip dns set servers=77.88.8.8,77.88.8.1\n"
                                  "/ip ipsec policy add dst-address=10.9.0.0/16 "
                                  "src-address=10.1.0.0/16\n")
                           .config;
    ASSERT_TRUE(terse);
    EXPECT_EQ(terse->dnsServers, (std::vector<std::string>{"77.88.8.8", "77.88.8.1"}));
    EXPECT_EQ(terse->ipsecPolicies, 1u);
}

} // namespace
} // namespace tolvane::router
