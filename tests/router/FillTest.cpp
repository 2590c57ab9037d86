// What an export fills into a request, and that it says so.

#include "router/Fill.h"
#include "RouterFixture.h"
#include "Uplinks.h"
#include "router/ExportReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <string>
#include <vector>

namespace tolvane::router {
namespace {

using tolvane::testing::UplinksOf;
using tolvane::testing::UplinkTexts;

RouterConfig Read(std::string_view text) {
    auto result = ReadExport(text);
    EXPECT_TRUE(result.config) << result.refusal;
    return result.config ? std::move(*result.config) : RouterConfig{};
}

ScriptRequest Lines(const char* count) {
    ScriptRequest request;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = count;
    return request;
}

std::vector<std::string> Described(const FillResult& result) {
    std::vector<std::string> lines;
    for (const FillChoice& choice : result.choices) {
        lines.push_back(DescribeChoice(choice));
    }
    return lines;
}

// Two PPPoE uplinks in the WAN list, a LAN list on a bridge, 6.x.
constexpr std::string_view kTwoUplinks =
    "# jan/02/2024 10:00:00 by RouterOS 6.49.10\n"
    "/interface bridge\nadd name=lan\n"
    "/interface pppoe-client\n"
    "add add-default-route=yes disabled=no interface=ether1 name=isp-a user=alice@a\n"
    "add disabled=no interface=ether5 name=isp-b password=hunter2 user=bob@b\n"
    "/interface list\nadd name=WAN\nadd name=LAN\n"
    "/interface list member\n"
    "add interface=isp-a list=WAN\nadd interface=isp-b list=WAN\nadd interface=lan list=LAN\n"
    "/ip address\n"
    "add address=10.1.1.1/24 interface=lan network=10.1.1.0\n"
    "add address=10.1.2.1/24 interface=lan network=10.1.2.0\n"
    "add address=10.1.3.1/24 disabled=yes interface=lan network=10.1.3.0\n";

TEST(FillRequest, FillsEverythingTheExportShowsAndSaysWhy) {
    const FillResult result = FillRequest(Read(kTwoUplinks), Lines("2"), {});
    EXPECT_EQ(result.request.version, RouterOsVersion::V6);
    EXPECT_EQ(result.request.params.lanip, "10.1.1.0/24,10.1.2.0/24");
    EXPECT_EQ(result.request.wanList, "WAN");
    EXPECT_EQ(result.request.wanInterfaces, (std::vector<std::string>{"ether1", "ether5"}));
    ASSERT_EQ(result.request.logins.size(), 2u);
    EXPECT_EQ(result.request.logins[0].user, "alice@a");
    EXPECT_EQ(result.request.logins[1].user, "bob@b");
    EXPECT_EQ(result.request.logins[0].password, "");
    EXPECT_EQ(result.request.logins[1].password, "");
    const std::vector<std::string> expected = {
        "version 6.x: the export is from RouterOS \"6.49.10\"",
        "LAN \"10.1.1.0/24,10.1.2.0/24\": the networks of the addresses on the LAN interface "
        "list's interfaces",
        "WAN interface list \"WAN\": the export has this interface list",
        "WAN interface of line 1 \"ether1\": a member of the interface list \"WAN\"",
        "WAN interface of line 2 \"ether5\": a member of the interface list \"WAN\"",
        "PPPoE user of line 1 \"alice@a\": the user of the PPPoE client \"isp-a\" on that "
        "interface; type its password",
        "PPPoE user of line 2 \"bob@b\": the user of the PPPoE client \"isp-b\" on that "
        "interface; type its password",
    };
    EXPECT_EQ(Described(result), expected);
}

// Each network once, in the order of its first address; a repeated network
// with another length is another network, and a copy of a config views the
// same interface names after the original is gone.
TEST(FillRequest, LanNetworksKeepTheirFirstAddressOrderAndLine) {
    const RouterConfig config = [] {
        const RouterConfig read = Read("/interface bridge\nadd name=br\n/ip address\n"
                                       "add address=10.1.2.1/24 interface=br\n"
                                       "add address=10.1.1.1/24 interface=br\n"
                                       "add address=10.1.2.7/24 interface=br\n"
                                       "add address=10.1.1.9/25 interface=br\n"
                                       "add address=10.1.9.1/24 disabled=yes interface=br\n"
                                       "add address=10.1.8.1/24 interface=ether2\n"
                                       "add address=192.168.5.1 interface=br\n");
        return RouterConfig(read);
    }();
    EXPECT_EQ(LanNetworks(config), (std::vector<std::string>{"10.1.2.0/24", "10.1.1.0/24",
                                                             "10.1.1.0/25", "192.168.5.1/32"}));
    ASSERT_EQ(config.addresses.size(), 7u);
    EXPECT_EQ(config.addresses[5].interface, "ether2");
    const FillResult result = FillRequest(config, Lines("1"), {});
    EXPECT_EQ(result.request.params.lanip, "10.1.2.0/24,10.1.1.0/24,10.1.1.0/25,192.168.5.1/32");
    const auto lan = std::find_if(result.choices.begin(), result.choices.end(),
                                  [](const FillChoice& c) { return c.field == FillField::Lan; });
    ASSERT_NE(lan, result.choices.end());
    ASSERT_EQ(lan->from.size(), 1u);
    EXPECT_EQ(lan->from[0].value, "10.1.2.0/24");
    EXPECT_EQ(lan->from[0].line, 4u);
}

TEST(FillRequest, NeverTouchesWhatTheAdminSet) {
    ScriptRequest request = Lines("2");
    request.version = RouterOsVersion::V7;
    request.params.lanip = "192.168.7.0/24";
    request.wanList = "UPLINK";
    request.wanInterfaces = {"sfp1", "sfp2"};
    request.logins = {{"u1", "p1"}, {"u2", "p2"}};
    ExplicitFields all;
    all.version = all.lan = all.wanList = all.wanInterfaces = all.pppoeUsers = true;
    const FillResult result = FillRequest(Read(kTwoUplinks), request, all);
    EXPECT_TRUE(result.choices.empty());
    EXPECT_EQ(result.request.version, RouterOsVersion::V7);
    EXPECT_EQ(result.request.params.lanip, "192.168.7.0/24");
    EXPECT_EQ(result.request.wanList, "UPLINK");
    EXPECT_EQ(result.request.wanInterfaces, request.wanInterfaces);
    EXPECT_EQ(result.request.logins[1].password, "p2");
}

TEST(FillRequest, PppoeUsersFollowTheWanInterfacesTheAdminGave) {
    ScriptRequest request = Lines("2");
    request.wanInterfaces = {"ether5", "ether7"};
    ExplicitFields given;
    given.wanInterfaces = true;
    const FillResult result = FillRequest(Read(kTwoUplinks), request, given);
    ASSERT_EQ(result.request.logins.size(), 2u);
    EXPECT_EQ(result.request.logins[0].user, "bob@b");
    // No client on ether7: that line keeps the placeholder login.
    EXPECT_EQ(result.request.logins[1].user, PppoeLogin{}.user);
    EXPECT_EQ(result.request.logins[1].password, PppoeLogin{}.password);
}

TEST(FillRequest, TooFewWanCandidatesFillNothingAndSaySo) {
    const FillResult result = FillRequest(Read(kTwoUplinks), Lines("3"), {});
    EXPECT_TRUE(result.request.wanInterfaces.empty());
    const auto lines = Described(result);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "WAN interfaces not filled in: 3 lines, but the export offers \"ether1,ether5\""),
        lines.end());
}

TEST(FillRequest, FreePortsBridgesAndWanLikeLists) {
    // No LAN list: the bridge's network. No WAN list, one list named like
    // one. Ports: ether1 has an address, ether2 is bridged, ether3 is a
    // bonding slave; ether4 and ether5 are free.
    const RouterConfig config = Read("# 2025-01-01 00:00:00 by RouterOS 7.17\n"
                                     "/interface bridge\nadd name=br\n"
                                     "/interface ethernet\n"
                                     "set [ find default-name=ether4 ] comment=spare\n"
                                     "set [ find default-name=ether5 ] comment=spare\n"
                                     "/interface bonding\nadd name=bond1 slaves=ether3\n"
                                     "/interface list\nadd name=uplinks-wan\n"
                                     "/interface bridge port\nadd bridge=br interface=ether2\n"
                                     "/ip address\n"
                                     "add address=172.16.5.1/24 interface=br network=172.16.5.0\n"
                                     "add address=203.0.113.2/30 interface=ether1\n");
    const FillResult result = FillRequest(config, Lines("2"), {});
    EXPECT_EQ(result.request.params.lanip, "172.16.5.0/24");
    EXPECT_EQ(result.request.wanList, "uplinks-wan");
    EXPECT_EQ(result.request.wanInterfaces, (std::vector<std::string>{"ether4", "ether5"}));
    const auto lines = Described(result);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "LAN \"172.16.5.0/24\": the networks of the addresses on bridges (the "
                        "export has no LAN list)");
    EXPECT_EQ(lines[2],
              "WAN interface list \"uplinks-wan\": the only interface list whose name holds WAN");
    EXPECT_EQ(lines[3], "WAN interfaces: passed over \"ether2\": a port of a bridge (\"br\"), "
                        "where a PPPoE client cannot dial (/interface bridge port, line 12)");
    // ether3 is named only as a slave: no port of its own, never offered.
    EXPECT_EQ(lines[4], "WAN interface of line 1 \"ether4\": an Ethernet port with no address, "
                        "in no bridge and not in the LAN list");
}

TEST(FillRequest, VersionsOtherThanSixAndSevenAreNotGuessed) {
    ScriptRequest request = Lines("1");
    request.version = RouterOsVersion::V7;
    const FillResult result =
        FillRequest(Read("# jan/01/2012 by RouterOS 5.26\n/ip address\n"), request, {});
    EXPECT_EQ(result.request.version, RouterOsVersion::V7);
    ASSERT_FALSE(result.choices.empty());
    EXPECT_FALSE(result.choices[0].applied);
    EXPECT_EQ(DescribeChoice(result.choices[0]),
              "version not filled in: the export is from RouterOS \"5.26\", neither 6.x nor 7.x");
}

// Each port that could not carry a line, whichever way it would have been
// offered, is passed over with its reason; a near miss is offered.
TEST(FillRequest, PortsThatCannotCarryALineArePassedOverWithTheReason) {
    struct Case {
        const char* what;
        std::string lines; // added to an export with a WAN list
        PassOver why;
        const char* offered; // what is offered instead of ether1, before ether9
    };
    const Case cases[] = {
        {"VLAN on a list member",
         "/interface vlan\nadd interface=ether1 name=v10 vlan-id=10\n"
         "/interface list member\nadd interface=ether1 list=WAN\n",
         PassOver::Carries, "ether9"},
        {"macvlan on a free port",
         "/interface macvlan\nadd interface=ether1 name=mv1\n"
         "/interface ethernet\nset [ find default-name=ether1 ] comment=x\n",
         PassOver::Carries, "ether9"},
        {"bridge port in the WAN list",
         "/interface bridge port\nadd bridge=br interface=ether1\n"
         "/interface list member\nadd interface=ether1 list=WAN\n",
         PassOver::BridgePort, "ether9"},
        {"bonding slave under a PPPoE client",
         "/interface bonding\nadd name=bond1 slaves=ether1\n"
         "/interface pppoe-client\nadd interface=ether1 name=p1\n",
         PassOver::BondingSlave, "ether9"},
        {"LAN member in the WAN list",
         "/interface list member\nadd interface=ether1 list=LAN\nadd interface=ether1 "
         "list=WAN\n",
         PassOver::LanMember, "ether9"},
        {"disabled port", "/interface ethernet\nset [ find default-name=ether1 ] disabled=yes\n",
         PassOver::Disabled, "ether9"},
        {"disabled member", "/interface list member\nadd disabled=yes interface=ether1 list=WAN\n",
         PassOver::DisabledMember, "ether9"},
        {"near miss: a disabled bridge port in the WAN list",
         "/interface bridge port\nadd bridge=br disabled=yes interface=ether1\n"
         "/interface list member\nadd interface=ether1 list=WAN\n",
         PassOver::Disabled, "ether1,ether9"},
    };
    for (const Case& c : cases) {
        const RouterConfig config =
            Read("# 2025-01-01 00:00:00 by RouterOS 7.17\n/interface bridge\nadd name=br\n"
                 "/interface list\nadd name=WAN\nadd name=LAN\n" +
                 c.lines + "/interface ethernet\nset [ find default-name=ether9 ] comment=y\n");
        PassedOverPorts passed;
        std::string offered;
        for (const WanCandidate& candidate : WanCandidates(config, "WAN", &passed)) {
            offered += (offered.empty() ? "" : ",") + candidate.name;
        }
        EXPECT_EQ(offered, c.offered) << c.what;
        const bool near = std::string_view(c.what).starts_with("near miss");
        ASSERT_EQ(passed.first.size(), near ? 0u : 1u) << c.what;
        if (near) {
            continue;
        }
        EXPECT_EQ(passed.first[0].name, "ether1") << c.what;
        EXPECT_EQ(PassOverName(passed.first[0].why), PassOverName(c.why)) << c.what;
        EXPECT_EQ(passed.count[static_cast<std::size_t>(c.why)], 1u) << c.what;
        // Filling in says why, in one line per reason.
        const FillResult filled = FillRequest(config, Lines("1"), {});
        const auto lines = Described(filled);
        const auto said = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("WAN interfaces: passed over \"ether1\"");
        });
        EXPECT_NE(said, lines.end()) << c.what << ::testing::PrintToString(lines);
    }
}

// Thousands of ports enslaved to one bonding are one line, with the count.
TEST(FillRequest, ManyPassedOverPortsAreOneLineWithTheCount) {
    std::string slaves;
    std::string ports = "/interface ethernet\n";
    for (int i = 1; i <= 5000; ++i) {
        slaves += (slaves.empty() ? "ether" : ",ether") + std::to_string(i);
        ports += "set [ find default-name=ether" + std::to_string(i) + " ] mtu=1500\n";
    }
    const RouterConfig config = Read("# 2025-01-01 00:00:00 by RouterOS 7.17\n" + ports +
                                     "/interface bonding\nadd name=bond1 slaves=" + slaves + "\n");
    const auto lines = Described(FillRequest(config, Lines("1"), {}));
    const auto said = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("WAN interfaces: passed over");
    });
    ASSERT_NE(said, lines.end());
    EXPECT_EQ(*said, "WAN interfaces: passed over \"ether1\", \"ether2\", \"ether3\", \"ether4\", "
                     "\"ether5\" (5000 in all): slaves of a bonding");
}

// The router's own uplinks become kept uplinks unless they are a line's, and
// the lines' default routes start above the router's own.
TEST(FillRequest, TheRoutersOwnUplinksAreKeptAndItsDefaultRoutesStayAhead) {
    const auto defconf = ReadExport(testing::ReadFixture("v7_defconf_rb2011.rsc")).config;
    ASSERT_TRUE(defconf);
    ScriptRequest request = Lines("2");
    request.wanInterfaces = {"ether9", "ether10"};
    ExplicitFields given;
    given.wanInterfaces = true;
    FillResult result = FillRequest(*defconf, request, given);
    EXPECT_EQ(result.request.keepUplinks, (std::vector<std::string>{"ether1"}));
    EXPECT_EQ(result.request.distanceBase, 1) << "the DHCP client's default distance";
    EXPECT_EQ(
        Described(result).back(),
        "kept uplink \"ether1\": its DHCP client adds a default route, which stays ahead of the "
        "lines'");
    // A line on ether1 makes it no uplink.
    request.wanInterfaces = {"ether1", "ether10"};
    EXPECT_TRUE(FillRequest(*defconf, request, given).request.keepUplinks.empty());

    // A DHCP client at distance 5, a static route at 3 through an address on
    // ether6, another through an interface, and routes that do not count.
    const std::string text = "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
                             "/ip address\nadd address=198.51.100.2/24 interface=ether6\n"
                             "/ip dhcp-client\n"
                             "add default-route-distance=5 interface=ether4\n"
                             "add add-default-route=no interface=ether7\n"
                             "add disabled=yes default-route-distance=9 interface=ether8\n"
                             "/ip route\n"
                             "add distance=3 gateway=198.51.100.1\n"
                             "add gateway=lte1\n"
                             "add distance=7 gateway=ether2 routing-table=other\n"
                             "add distance=8 dst-address=10.0.0.0/8 gateway=ether3\n"
                             "add disabled=yes distance=9 gateway=ether3\n";
    ScriptRequest lines = Lines("2");
    lines.wanInterfaces = {"ether2", "ether3"};
    result = FillRequest(Read(text), lines, given);
    EXPECT_EQ(result.request.keepUplinks, (std::vector<std::string>{"ether4", "ether6", "lte1"}));
    EXPECT_EQ(result.request.distanceBase, 5);
    std::vector<std::string> said = Described(result);
    said.erase(said.begin(), said.begin() + 2); // version and LAN
    EXPECT_EQ(
        said,
        (std::vector<std::string>{
            "the lines' default routes start at distance 6: the router's own default "
            "routes reach distance 5",
            "kept uplink \"ether4\": its DHCP client adds a default route, which stays ahead "
            "of the lines'",
            "kept uplink \"ether6\": the router's default route via \"198.51.100.1\" leaves by it "
            "and stays ahead of the lines'",
            "kept uplink \"lte1\": the router's default route via \"lte1\" leaves by it and stays "
            "ahead of the lines'"}));
    // Uplinks the admin gave stay as given; the distances still follow the router.
    lines.keepUplinks = {"lte1"};
    given.keepUplinks = true;
    result = FillRequest(Read(text), lines, given);
    EXPECT_EQ(result.request.keepUplinks, (std::vector<std::string>{"lte1"}));
    EXPECT_EQ(result.request.distanceBase, 5);
    const ScriptResult script = GenerateScript(result.request);
    ASSERT_FALSE(script.error) << script.error->message;
    EXPECT_NE(script.text.find("default-route-distance=6 use-peer-dns=no"), std::string::npos);
    EXPECT_NE(script.text.find("default-route-distance=7 use-peer-dns=no"), std::string::npos);
}

// Every kind of uplink a router can have, enabled or not, and the near
// misses that are none: each uplink once, in export order.
TEST(RouterUplinks, EachKindOnceInExportOrderDisabledOnesListedNotOffered) {
    const RouterConfig config =
        Read("# 2025-01-01 00:00:00 by RouterOS 7.17\n"
             "/interface lte\nset [ find default-name=lte1 ] comment=backup\n"
             "/interface ovpn-client\n"
             "add add-default-route=yes connect-to=192.0.2.9 name=ovpn-out1 user=vpn\n"
             "add connect-to=192.0.2.9 name=ovpn-out2 user=vpn\n"
             "/interface pppoe-client\n"
             "add add-default-route=yes disabled=no interface=ether2 name=isp-a user=alice\n"
             "add interface=ether3 name=isp-old user=old\n"
             "add disabled=no interface=ether4 name=isp-b user=bob\n"
             "/interface wireguard\nadd listen-port=13231 name=wg1\n"
             "/ip address\n"
             "add address=198.51.100.2/24 interface=ether5\n"
             "add address=203.0.113.2/24 interface=ether6\n"
             "/ip dhcp-client\n"
             "add interface=ether1\n"
             "add add-default-route=no interface=ether7\n"
             "/ip route\n"
             "add gateway=198.51.100.1\n"
             "add disabled=yes distance=5 gateway=203.0.113.1\n"
             "add dst-address=10.0.0.0/8 gateway=203.0.113.1\n"
             "add gateway=198.51.100.7 routing-table=other\n"
             "add distance=3 gateway=wg1\n"
             "add distance=4 gateway=192.0.2.1\n"
             "add distance=6 gateway=10.9.9.1%ether8\n"
             "add distance=7 gateway=isp-b\n");
    struct Expected {
        UplinkSource source;
        const char* name;
        const char* line;
        bool defaultRoute;
        bool disabled;
    };
    const std::vector<Expected> expected = {
        {UplinkSource::Interface, "lte1", "existing:lte1", true, false},
        {UplinkSource::Interface, "ovpn-out1", "existing:ovpn-out1", true, false},
        // 7.x adds a PPPoE client disabled unless told otherwise.
        {UplinkSource::PppoeClient, "isp-a", "existing:isp-a", true, false},
        {UplinkSource::PppoeClient, "isp-old", "existing:isp-old", false, true},
        // No default route of its own, but a static one leaves by it.
        {UplinkSource::PppoeClient, "isp-b", "existing:isp-b", true, false},
        {UplinkSource::DhcpClient, "ether1", "dhcp:ether1", true, false},
        {UplinkSource::StaticRoute, "ether5", "static:ether5@198.51.100.1", true, false},
        {UplinkSource::StaticRoute, "ether6", "static:ether6@203.0.113.1", true, true},
        {UplinkSource::Interface, "wg1", "existing:wg1", true, false},
        // A gateway on no network of the router: which port is unknown.
        {UplinkSource::StaticRoute, "192.0.2.1", "", true, false},
        {UplinkSource::StaticRoute, "ether8", "static:ether8@10.9.9.1", true, false},
    };
    const std::vector<RouterUplink> uplinks = RouterUplinks(config);
    ASSERT_EQ(uplinks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(uplinks[i].source, expected[i].source);
        EXPECT_EQ(uplinks[i].name, expected[i].name);
        EXPECT_EQ(uplinks[i].AsLine(), expected[i].line);
        EXPECT_EQ(uplinks[i].defaultRoute, expected[i].defaultRoute);
        EXPECT_EQ(uplinks[i].disabled, expected[i].disabled);
        EXPECT_EQ(uplinks[i].Offered(), !expected[i].disabled && *expected[i].line != '\0');
    }
    EXPECT_EQ(uplinks[2].user, "alice");
    EXPECT_EQ(uplinks[2].port, "ether2");
    EXPECT_EQ(uplinks[2].section, "/interface pppoe-client");
    EXPECT_EQ(uplinks[2].line, 8u);
}

// An uplink on a disabled port is disabled too; an enabled item of a name
// wins over a disabled one.
TEST(RouterUplinks, ADisabledPortDisablesItsUplink) {
    const RouterConfig config = Read("# by RouterOS 7.17\n"
                                     "/interface ethernet\n"
                                     "set [ find default-name=ether1 ] disabled=yes\n"
                                     "/ip dhcp-client\n"
                                     "add interface=ether1\n"
                                     "add disabled=yes interface=ether2\n"
                                     "add interface=ether2\n");
    const std::vector<RouterUplink> uplinks = RouterUplinks(config);
    ASSERT_EQ(uplinks.size(), 2u);
    EXPECT_TRUE(uplinks[0].disabled);
    EXPECT_FALSE(uplinks[0].Offered());
    EXPECT_EQ(uplinks[1].name, "ether2");
    EXPECT_FALSE(uplinks[1].disabled);
    EXPECT_EQ(uplinks[1].line, 7u);
}

UplinkLines FromRouter(std::optional<std::vector<std::string>> chosen = std::nullopt) {
    return {true, chosen ? std::optional(UplinksOf(*chosen)) : std::nullopt};
}

// Asked for, the router's own uplinks are the first lines, the rest new
// clients on ports no uplink uses; the uplinks left over are kept.
TEST(FillRequest, TheRoutersUplinksBecomeTheLinesWhenAsked) {
    const std::string twoPppoe = testing::ReadFixture("v7_defconf_two_pppoe.rsc");
    const std::string dhcpAndPppoe = testing::ReadFixture("v7_defconf_dhcp_beside_pppoe.rsc");
    const std::string oneClientFreePort = "# by RouterOS 7.17\n"
                                          "/interface ethernet\n"
                                          "set [ find default-name=ether4 ] comment=spare\n"
                                          "/interface pppoe-client\n"
                                          "add add-default-route=yes disabled=no "
                                          "interface=ether1 name=isp-a user=alice\n";
    const struct Case {
        const char* what;
        const std::string& text;
        const char* lines;
        UplinkLines uplinks;
        std::vector<std::string> expected; // the request's uplinks
        std::vector<std::string> kept;
    } cases[] = {
        {"two PPPoE clients",
         twoPppoe,
         "2",
         FromRouter(),
         {"existing:pppoe-out1", "existing:pppoe-out2"},
         {}},
        {"DHCP beside PPPoE, export order",
         dhcpAndPppoe,
         "2",
         FromRouter(),
         {"existing:pppoe-out1", "dhcp:ether1"},
         {}},
        {"one line: the other uplink kept",
         dhcpAndPppoe,
         "1",
         FromRouter(),
         {"existing:pppoe-out1"},
         {"ether1"}},
        {"the admin's choice",
         dhcpAndPppoe,
         "1",
         FromRouter({{"dhcp:ether1"}}),
         {"dhcp:ether1"},
         {"pppoe-out1"}},
        {"a new client on the free port",
         oneClientFreePort,
         "2",
         FromRouter(),
         {"existing:isp-a", "pppoe:ether4"},
         {}},
        {"more lines than uplinks and free ports", twoPppoe, "3", FromRouter(), {}, {}},
        {"not asked for", twoPppoe, "2", UplinkLines{}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RouterConfig config = Read(c.text);
        const FillResult result = FillRequest(config, Lines(c.lines), {}, c.uplinks);
        EXPECT_EQ(UplinkTexts(result.request.uplinks), c.expected);
        EXPECT_EQ(result.request.keepUplinks, c.kept);
        if (!c.expected.empty()) {
            // Lines of kinds replace WAN interfaces, and need no login.
            EXPECT_TRUE(result.request.wanInterfaces.empty());
            EXPECT_TRUE(result.request.logins.empty());
        }
    }
}

TEST(FillRequest, UplinksTheAdminGaveOrWanInterfacesAreNeverReplaced) {
    const RouterConfig config = Read(testing::ReadFixture("v7_defconf_two_pppoe.rsc"));
    ScriptRequest request = Lines("2");
    request.wanInterfaces = {"ether4", "ether5"};
    ExplicitFields given;
    given.wanInterfaces = true;
    FillResult result = FillRequest(config, request, given, FromRouter());
    EXPECT_TRUE(result.request.uplinks.empty());
    EXPECT_EQ(result.request.wanInterfaces, request.wanInterfaces);

    request = Lines("2");
    request.uplinks = UplinksOf({"pppoe:ether4", "existing:pppoe-out2"});
    given = {};
    given.uplinks = true;
    result = FillRequest(config, request, given, FromRouter());
    EXPECT_EQ(result.request.uplinks, request.uplinks);
    EXPECT_TRUE(result.request.wanInterfaces.empty());
    // pppoe-out1 is no line: kept, as --keep-uplinks keeps it.
    EXPECT_EQ(result.request.keepUplinks, (std::vector<std::string>{"pppoe-out1"}));
}

// Each line says what it is and where the export says so; a PPPoE client's
// user is shown, its password never asked for.
TEST(FillRequest, EachUplinkLineSaysWhatItIs) {
    const RouterConfig config = Read(testing::ReadFixture("v7_defconf_dhcp_beside_pppoe.rsc"));
    const FillResult result = FillRequest(config, Lines("2"), {}, FromRouter());
    std::vector<std::string> lines;
    for (const FillChoice& choice : result.choices) {
        if (choice.field == FillField::Uplink || choice.field == FillField::PppoeUser) {
            lines.push_back(DescribeChoice(choice));
            ASSERT_EQ(choice.from.size(), 1u);
            EXPECT_NE(choice.from[0].line, 0u) << lines.back();
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "uplink of line 1 \"existing:pppoe-out1\": the router's PPPoE client "
                         "\"pppoe-out1\", used as it is: its session stays up",
                         "PPPoE user of line 1 \"carol@isp-c.example\": the user of the PPPoE "
                         "client \"pppoe-out1\", which the line uses as it is; no password needed",
                         "uplink of line 2 \"dhcp:ether1\": the router's DHCP client on that port",
                     }));
}

} // namespace
} // namespace tolvane::router
