// The --summary JSON: its exact form for one small export.

#include "router/Summary.h"
#include "router/ExportReader.h"

#include <gtest/gtest.h>

namespace tolvane::router {
namespace {

TEST(SummaryJson, ExactFormOfASmallExport) {
    const auto result = ReadExport(
        "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
        "/interface bridge\nadd name=bridge\n"
        "/interface ethernet\nset [ find default-name=ether1 ] name=wan\n"
        "/interface pppoe-client\n"
        "add add-default-route=yes default-route-distance=2 disabled=no interface=wan "
        "name=isp password=\"do-not-show\" user=\"me@isp\"\n"
        "/interface list\nadd name=WAN\nadd name=LAN\n"
        "/interface list member\nadd interface=isp list=WAN\nadd interface=bridge list=LAN\n"
        "/interface bridge port\nadd bridge=bridge interface=ether2\n"
        "/ip address\nadd address=192.168.88.1/24 comment=\"\\E5\\B1\\80 \\B1\" interface=bridge "
        "network=192.168.88.0\n"
        "/ip dhcp-client\nadd add-default-route=no interface=ether3\n"
        "/ip firewall address-list\nadd address=10.0.0.0/8 list=\"my \\\"list\\\"\"\n"
        "/ip firewall filter\nadd action=fasttrack-connection chain=forward "
        "connection-mark=no-mark\n"
        "/ip firewall mangle\nadd action=accept chain=prerouting comment=\"tolvane: lan\"\n"
        "/ip firewall nat\nadd action=masquerade chain=srcnat out-interface-list=WAN\n"
        "/ip route\nadd dst-address=0.0.0.0/0 gateway=isp routing-table=t1\n"
        "/routing table\nadd fib name=t1\n");
    ASSERT_TRUE(result.config);
    EXPECT_EQ(SummaryJson(*result.config, result.truncated), R"({
  "format": 2,
  "version": "7.16.1",
  "truncated": false,
  "interfaces": [
    {"name": "bridge", "kind": "bridge"},
    {"name": "wan", "kind": "ethernet"},
    {"name": "isp", "kind": "pppoe-client"},
    {"name": "ether2", "kind": "ethernet"},
    {"name": "ether3", "kind": "ethernet"}
  ],
  "interface_lists": {
    "WAN": ["isp"],
    "LAN": ["bridge"]
  },
  "addresses": [
    {"address": "192.168.88.1/24", "network": "192.168.88.0/24", "interface": "bridge", "disabled": false}
  ],
  "pppoe_clients": [
    {"name": "isp", "interface": "wan", "user": "me@isp", "add_default_route": true, "default_route_distance": 2, "disabled": false}
  ],
  "dhcp_clients": [
    {"interface": "ether3", "add_default_route": false, "default_route_distance": 1, "disabled": false}
  ],
  "routes": [
    {"dst_address": "0.0.0.0/0", "gateway": "isp", "distance": 1, "table": "t1", "disabled": false}
  ],
  "routing_tables": [
    "t1"
  ],
  "address_lists": {
    "my \\x22list\\x22": 1
  },
  "fasttrack": [
    {"filter_rule": 1, "chain": "forward", "connection_mark": "no-mark", "disabled": false}
  ],
  "mangle_rules": 1,
  "masquerade": [
    {"out_interface": "", "out_interface_list": "WAN", "disabled": false}
  ],
  "tolvane_items": 1,
  "lan_networks": [
    "192.168.88.0/24"
  ],
  "wan_candidates": [
    "wan",
    "ether3"
  ],
  "uplinks": [
    {"source": "pppoe-client", "name": "isp", "port": "wan", "user": "me@isp", "gateway": "", "line": "existing:isp", "default_route": true, "disabled": false}
  ]
}
)");
}

// Disabled uplinks are listed too, with the line each would be; a route
// whose port the export does not show can be no line.
TEST(SummaryJson, UplinksDisabledOrNotOfferableAreListed) {
    const auto result = ReadExport("# by RouterOS 7.16\n"
                                   "/ip address\nadd address=198.51.100.2/24 interface=ether5\n"
                                   "/ip dhcp-client\nadd disabled=yes interface=ether1\n"
                                   "/ip route\nadd gateway=198.51.100.1\nadd gateway=192.0.2.1\n");
    ASSERT_TRUE(result.config);
    const std::string json = SummaryJson(*result.config, false);
    for (
        const char* uplink :
        {R"({"source": "dhcp-client", "name": "ether1", "port": "ether1", "user": "", "gateway": "", "line": "dhcp:ether1", "default_route": true, "disabled": true})",
         R"({"source": "route", "name": "ether5", "port": "ether5", "user": "", "gateway": "198.51.100.1", "line": "static:ether5@198.51.100.1", "default_route": true, "disabled": false})",
         R"({"source": "route", "name": "192.0.2.1", "port": "", "user": "", "gateway": "192.0.2.1", "line": "", "default_route": true, "disabled": false})"}) {
        EXPECT_NE(json.find(uplink), std::string::npos) << uplink << "\n" << json;
    }
}

// Sessions an admin dials by hand on a port's virtual interfaces: each
// listed with its port, and the uplink on it offered as a line; an export
// without them has no such key.
TEST(SummaryJson, HandMadeVirtualInterfacesAreListedWithTheLineEachOffers) {
    const auto result =
        ReadExport("# by RouterOS 7.16\n"
                   "/interface macvlan\n"
                   "add interface=ether1 mac-address=02:00:00:00:01:02 name=macvlan1\n"
                   "add interface=ether1 name=macvlan2\nadd interface=ether1 name=spare\n"
                   "/interface pppoe-client\n"
                   "add add-default-route=yes disabled=no interface=ether1 name=pppoe-out1\n"
                   "add add-default-route=yes disabled=no interface=macvlan1 name=pppoe-out2\n"
                   "/ip dhcp-client\nadd interface=macvlan2\n");
    ASSERT_TRUE(result.config);
    const std::string json = SummaryJson(*result.config, false);
    EXPECT_NE(json.find(R"(  "virtual_interfaces": [
    {"name": "macvlan1", "port": "ether1", "line": 3, "uplink": "existing:pppoe-out2"},
    {"name": "macvlan2", "port": "ether1", "line": 4, "uplink": "dhcp:macvlan2"},
    {"name": "spare", "port": "ether1", "line": 5, "uplink": ""}
  ])"),
              std::string::npos)
        << json;
    const auto plain = ReadExport("# by RouterOS 7.16\n/ip dhcp-client\nadd interface=ether1\n");
    ASSERT_TRUE(plain.config);
    EXPECT_EQ(SummaryJson(*plain.config, false).find("virtual_interfaces"), std::string::npos);
}

TEST(SummaryJson, BytesThatAreNoUtf8AndControlsStayValidJson) {
    const auto result = ReadExport("# by RouterOS 6.49\n/interface bridge\n"
                                   "add name=\"\\BE\\D6\\D3\\F2-\\01\\7F\"\n");
    ASSERT_TRUE(result.config);
    const std::string json = SummaryJson(*result.config, true);
    EXPECT_NE(json.find(R"({"name": "\\xBE\\xD6\\xD3\\xF2-\\x01\\x7F", "kind": "bridge"})"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"version\": \"6.49\""), std::string::npos);
    EXPECT_NE(json.find("\"truncated\": true"), std::string::npos);
    // No header: the version is null.
    const auto bare = ReadExport("/ip address\nadd address=10.0.0.1/8 interface=ether1\n");
    ASSERT_TRUE(bare.config);
    EXPECT_NE(SummaryJson(*bare.config, false).find("\"version\": null"), std::string::npos);
}

// A version or name carrying a BOM, a direction override, a C1 control or a
// tag character is written escaped, so the summary shows what the export
// holds and cannot be made to read as something else.
TEST(SummaryJson, CodePointsThatHideOrReorderTextAreEscaped) {
    const auto result = ReadExport("# 2025-09-04 20:00:51 by RouterOS 7.19.4\xEF\xBB\xBF\n"
                                   "/interface bridge\n"
                                   "add name=\"a\\E2\\80\\AEb\\C2\\85c\\F3\\A0\\80\\81\"\n");
    ASSERT_TRUE(result.config);
    const std::string json = SummaryJson(*result.config, false);
    EXPECT_NE(json.find(R"("version": "7.19.4\\uFEFF")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"({"name": "a\\u202Eb\\u0085c\\U000E0001", "kind": "bridge"})"),
              std::string::npos)
        << json;
}

// Names that differ only in bytes that are no UTF-8, or in what hides in
// them, stay different keys: a summary never has one key twice.
TEST(SummaryJson, NamesThatLookAlikeStayDistinctKeys) {
    const auto result = ReadExport("# by RouterOS 7.16\n/interface list\n"
                                   "add name=\"L\\FE\"\nadd name=\"L\\FF\"\n"
                                   "add name=\"W\\E3\\85\\A4\"\nadd name=W\n"
                                   "add name=\"a\\\\xFF\"\nadd name=\"a\\FF\"\n"
                                   "/ip firewall address-list\n"
                                   "add address=10.0.0.1 list=\"x\\C2\\A0\"\n"
                                   "add address=10.0.0.2 list=\"x \"\n");
    ASSERT_TRUE(result.config);
    const std::string json = SummaryJson(*result.config, false);
    for (const char* key :
         {R"("L\\xFE": [])", R"("L\\xFF": [])", R"("W\\u3164": [])", R"("W": [])",
          R"("a\\x5CxFF": [])", R"("a\\xFF": [])", R"("x\\u00A0": 1)", R"("x ": 1)"}) {
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
    }
}

} // namespace
} // namespace tolvane::router
