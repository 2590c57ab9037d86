// Each finding on a small export that shows it, and on one that does not.

#include "router/Checks.h"
#include "RouterFixture.h"
#include "Uplinks.h"
#include "router/ExportReader.h"
#include "router/Fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvane::router {
namespace {

using tolvane::testing::UplinksOf;

// A 7.x router on which a two-line script for ether2 and ether3 clashes
// with nothing.
constexpr std::string_view kClean =
    "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
    "/interface bridge\n"
    "add name=bridge\n"
    "/interface ethernet\n"
    "set [ find default-name=ether2 ] comment=isp-a\n"
    "set [ find default-name=ether3 ] comment=isp-b\n"
    "/interface list\n"
    "add name=WAN\n"
    "add name=LAN\n"
    "/interface bridge port\n"
    "add bridge=bridge interface=ether4\n"
    "/interface list member\n"
    "add interface=bridge list=LAN\n"
    "/ip address\n"
    "add address=192.168.2.1/24 interface=bridge network=192.168.2.0\n";

ScriptRequest TwoLines() {
    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "2";
    request.wanInterfaces = {"ether2", "ether3"};
    return request;
}

ScriptFootprint Footprint(const ScriptRequest& request) {
    const FootprintResult described = DescribeScript(request);
    EXPECT_FALSE(described.error);
    return described.footprint;
}

std::vector<Finding> Check(std::string_view text, const ScriptRequest& request) {
    const ExportResult result = ReadExport(text);
    EXPECT_TRUE(result.config) << result.refusal;
    return result.config ? CheckRequest(*result.config, request) : std::vector<Finding>{};
}

std::vector<std::string> Lines(const std::vector<Finding>& findings) {
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        lines.push_back(FormatFinding(finding));
    }
    return lines;
}

TEST(CheckRequest, TheCleanRouterGivesNoFinding) {
    EXPECT_EQ(Lines(Check(kClean, TwoLines())), std::vector<std::string>{});
}

struct Case {
    const char* name;
    FindingCode code;
    Severity severity;
    // Text added to the clean export, and a change to the request, that show
    // the finding; and a near miss that must not.
    std::function<std::string(const ScriptFootprint&)> shows;
    std::function<void(ScriptRequest&)> showsRequest;
    std::function<std::string(const ScriptFootprint&)> missesBy;
    std::function<void(ScriptRequest&)> missesRequest;
    const char* message; // a part of the English line
};

const auto kNoChange = [](ScriptRequest&) {};
const auto kNothing = [](const ScriptFootprint&) { return std::string(); };

std::vector<Case> Cases() {
    return {
        {"already-applied", FindingCode::AlreadyApplied, Severity::Error,
         [](const ScriptFootprint&) {
             return "/ip firewall nat\nadd action=masquerade chain=srcnat comment=\"tolvane: line "
                    "1\" out-interface=ADSL-1\n";
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return "/ip firewall nat\nadd action=masquerade chain=srcnat comment=\"mine: "
                    "tolvane: line 1\" out-interface=ADSL-1\n";
         },
         kNoChange, "run the undo script first"},
        {"name-taken by an interface", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint& f) {
             return "/interface pppoe-client\nadd interface=ether5 name=" + f.lines[0].pppoe +
                    " user=x\n";
         },
         kNoChange,
         [](const ScriptFootprint& f) {
             return "/interface pppoe-client\nadd interface=ether5 name=" + f.lines[0].pppoe +
                    "-old user=x\n";
         },
         kNoChange, "already has an interface of that name (\"pppoe-client\")"},
        {"name-taken by a routing table", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint& f) {
             return "/routing table\nadd fib name=" + f.lines[1].table + "\n";
         },
         kNoChange,
         [](const ScriptFootprint& f) {
             return "/routing table\nadd fib name=" + f.lines[1].table + "x\n";
         },
         kNoChange, "which already exists"},
        {"name-taken by an address list", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint& f) {
             return "/ip firewall address-list\nadd address=10.0.0.0/8 list=" + f.addressLists[0] +
                    "\n";
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall address-list\nadd address=10.0.0.0/8 list=other\n");
         },
         kNoChange, "(1 entry)"},
        {"name-taken by a list member", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint& f) {
             return "/interface list member\nadd interface=" + f.lines[0].pppoe + " list=WAN\n";
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/interface list member\nadd interface=ether5 list=WAN\n");
         },
         kNoChange, "to the interface list \"WAN\", which already holds it"},
        {"wan-busy", FindingCode::WanBusy, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string("/interface pppoe-client\nadd disabled=no interface=ether2 "
                                "name=old-isp user=u\n");
         },
         kNoChange,
         // RouterOS adds PPPoE clients disabled: this one does not dial.
         [](const ScriptFootprint&) {
             return std::string(
                 "/interface pppoe-client\nadd interface=ether2 name=old-isp user=u\n");
         },
         kNoChange,
         "line 1 dials on \"ether2\", which already carries the PPPoE client \"old-isp\""},
        {"bridge-port", FindingCode::BridgePort, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string("/interface bridge port\nadd bridge=bridge interface=ether3\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string(
                 "/interface bridge port\nadd bridge=bridge disabled=yes interface=ether3\n");
         },
         kNoChange, "take it out of the bridge first"},
        {"ipsec: the WAN masquerade would NAT the tunnels", FindingCode::Ipsec, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip ipsec policy\nadd dst-address=10.9.0.0/16 "
                                "src-address=192.168.2.0/24 tunnel=yes\n/ip firewall nat\nadd "
                                "action=masquerade chain=srcnat out-interface-list=WAN\n");
         },
         kNoChange,
         // A disabled policy and a template match no traffic.
         [](const ScriptFootprint&) {
             return std::string("/ip ipsec policy\nadd disabled=yes dst-address=10.9.0.0/16 "
                                "src-address=192.168.2.0/24\nadd group=g template=yes\n/ip "
                                "firewall nat\nadd action=masquerade chain=srcnat "
                                "ipsec-policy=out,none out-interface-list=WAN\n");
         },
         kNoChange,
         "the masquerade on \"WAN\" has no ipsec-policy=out,none; the router has 1 IPsec policy, "
         "and once the lines join \"WAN\" that rule NATs the tunnels' traffic on them"},
        {"ipsec: left alone", FindingCode::Ipsec, Severity::Note,
         [](const ScriptFootprint&) {
             return std::string("/ip ipsec policy\nadd dst-address=10.9.0.0/16 "
                                "src-address=192.168.2.0/24\nadd dst-address=10.8.0.0/16 "
                                "src-address=192.168.2.0/24\n/ip firewall nat\nadd "
                                "action=masquerade chain=srcnat ipsec-policy=out,none "
                                "out-interface-list=WAN\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall nat\nadd action=masquerade chain=srcnat "
                                "ipsec-policy=out,none out-interface-list=WAN\n");
         },
         kNoChange,
         "the router has 2 IPsec policies; the lines' masquerade leaves their traffic alone "
         "(ipsec-policy=out,none), as the masquerade on \"WAN\" does"},
        {"probe-is-dns", FindingCode::ProbeIsDns, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip dns\nset allow-remote-requests=yes servers=1.0.0.1,9.9.9.9\n");
         },
         [](ScriptRequest& r) {
             r.version = RouterOsVersion::V6;
             r.probes = {"8.8.8.8", "149.112.112.112+9.9.9.9"};
         },
         [](const ScriptFootprint&) { return std::string("/ip dns\nset servers=9.9.9.10\n"); },
         [](ScriptRequest& r) {
             r.version = RouterOsVersion::V6;
             r.probes = {"8.8.8.8", "149.112.112.112+9.9.9.9"};
         },
         "line 2's probe \"9.9.9.9\" is one of the router's DNS servers"},
        // The resolvers the DHCP server gives the LAN; 7.x's probes' table
        // carries none of the LAN's queries.
        {"probe-is-dns given to the LAN", FindingCode::ProbeIsDns, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip dhcp-server network\nadd address=192.168.2.0/24 "
                                "dns-server=192.168.2.1,8.8.8.8 gateway=192.168.2.1\n");
         },
         [](ScriptRequest& r) {
             r.version = RouterOsVersion::V6;
             r.probes = {"8.8.8.8", "9.9.9.9"};
         },
         [](const ScriptFootprint&) {
             return std::string("/ip dhcp-server network\nadd address=192.168.2.0/24 "
                                "dns-server=192.168.2.1,8.8.8.8 gateway=192.168.2.1\n");
         },
         [](ScriptRequest& r) {
             r.probes = {"8.8.8.8", "9.9.9.9"};
         },
         "line 1's probe \"8.8.8.8\" is a DNS server the router's DHCP server gives the LAN"},
        {"unknown-interface", FindingCode::UnknownInterface, Severity::Warning, kNothing,
         [](ScriptRequest& r) {
             r.wanInterfaces = {"ether2", "sfp1"};
         },
         kNothing,
         [](ScriptRequest& r) {
             r.wanInterfaces = {"ether3", "ether2"};
         },
         "line 2's WAN interface \"sfp1\" does not appear in the export"},
        {"lan-mismatch", FindingCode::LanMismatch, Severity::Warning, kNothing,
         [](ScriptRequest& r) { r.params.lanip = "192.168.2.0/24,10.9.0.0/24"; }, kNothing,
         [](ScriptRequest& r) { r.params.lanip = "192.168.0.0/16"; },
         "the LAN prefix \"10.9.0.0/24\" is no network of the router's addresses"},
        {"default-route", FindingCode::DefaultRoute, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip dhcp-client\nadd interface=ether5\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip dhcp-client\nadd add-default-route=no interface=ether5\n");
         },
         kNoChange,
         "the DHCP client on \"ether5\" adds a default route to the main table at distance 1"},
        {"default-route by a static route", FindingCode::DefaultRoute, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip route\nadd distance=3 gateway=198.51.100.1\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip route\nadd gateway=198.51.100.1 routing-table=other\n");
         },
         kNoChange,
         "a static route via \"198.51.100.1\" adds a default route to the main table at distance "
         "3"},
        {"mangle-first", FindingCode::MangleFirst, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-packet chain=forward "
                                "new-packet-mark=p\nadd action=mark-routing chain=prerouting "
                                "new-routing-mark=vpn passthrough=no src-address=192.168.2.9\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-packet chain=forward "
                                "new-packet-mark=p\nadd action=mark-routing chain=prerouting "
                                "disabled=yes new-routing-mark=vpn passthrough=no\n");
         },
         kNoChange,
         "mangle rule 2 (chain=\"prerouting\" action=\"mark-routing\" mark=\"vpn\" "
         "passthrough=no) comes before the script's rules"},
        // The router's own policy routing, with its list and table; the
        // mark-routing rule is a mangle-first finding too.
        {"own-policy-routing", FindingCode::OwnPolicyRouting, Severity::Note,
         [](const ScriptFootprint&) {
             return std::string(
                 "/routing table\nadd fib name=to-isp2\n/ip firewall address-list\nadd "
                 "address=203.0.113.0/24 list=isp2-nets\nadd address=198.51.100.0/24 "
                 "list=isp2-nets\n/ip firewall mangle\nadd action=mark-routing chain=prerouting "
                 "dst-address-list=isp2-nets new-routing-mark=to-isp2\n/ip route\nadd "
                 "gateway=198.51.100.1 routing-table=to-isp2\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-routing chain=prerouting "
                                "disabled=yes dst-address-list=isp2-nets "
                                "new-routing-mark=to-isp2\n");
         },
         kNoChange,
         "mangle rule 1 routes the LAN's traffic to the address list \"isp2-nets\" (2 entries) "
         "by the routing mark \"to-isp2\" (1 route in its table)"},
        // Only with steering rules: a rule of the router's that marks new
        // connections first (also a mangle-first finding).
        {"steer-clash", FindingCode::SteerClash, Severity::Warning,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-connection chain=prerouting "
                                "connection-mark=no-mark new-connection-mark=voip protocol=udp\n");
         },
         [](ScriptRequest& r) {
             r.steering = {{SteerKind::Destinations, 1, {{"203.0.113.0/24", false, {}}}}};
         },
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-connection chain=forward "
                                "connection-mark=no-mark new-connection-mark=voip protocol=udp\n");
         },
         [](ScriptRequest& r) {
             r.steering = {{SteerKind::Destinations, 1, {{"203.0.113.0/24", false, {}}}}};
         },
         "mangle rule 1 (action=\"mark-connection\" mark=\"voip\") marks new LAN connections "
         "before the script's steering rules"},
        // The table that waits for one line: only when a rule goes by that line alone.
        {"name-taken by a line's own table", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint& f) {
             return "/routing table\nadd fib name=" + f.lines[1].onlyTable + "\n";
         },
         [](ScriptRequest& r) {
             r.steering = {{SteerKind::Only, 2, {{"203.0.113.0/24", false, {}}}}};
         },
         [](const ScriptFootprint&) {
             return std::string("/routing table\nadd fib name=tolvane-line-2-only\n");
         },
         [](ScriptRequest& r) {
             r.steering = {{SteerKind::Destinations, 2, {{"203.0.113.0/24", false, {}}}}};
         },
         "the routing table \"tolvane-line-2-only\", which already exists"},
        // The tables that are no line's: the probes' and a kept uplink's.
        {"name-taken by the probes' table", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string("/routing table\nadd fib name=tolvane-probes\n");
         },
         [](ScriptRequest& r) {
             r.probes = {"9.9.9.9", "1.1.1.1"};
         },
         [](const ScriptFootprint&) {
             return std::string("/routing table\nadd fib name=tolvane-probes\n");
         },
         kNoChange, "the routing table \"tolvane-probes\", which already exists"},
        {"name-taken by a kept uplink's table", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string("/interface lte\nadd name=lte1\n/routing table\nadd fib "
                                "name=tolvane-kept-1\n");
         },
         [](ScriptRequest& r) { r.keepUplinks = {"lte1"}; },
         [](const ScriptFootprint&) {
             return std::string("/interface lte\nadd name=lte1\n/routing table\nadd fib "
                                "name=tolvane-kept-2\n");
         },
         [](ScriptRequest& r) { r.keepUplinks = {"lte1"}; },
         "the routing table \"tolvane-kept-1\", which already exists"},
        {"name-taken by a steering list", FindingCode::NameTaken, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string(
                 "/ip firewall address-list\nadd address=10.0.0.0/8 list=tolvane-steer-1\n");
         },
         [](ScriptRequest& r) {
             r.steering = {{SteerKind::Sources, 2, {{"192.168.2.10", false, {}}}}};
         },
         [](const ScriptFootprint&) {
             return std::string(
                 "/ip firewall address-list\nadd address=10.0.0.0/8 list=tolvane-steer-2\n");
         },
         [](ScriptRequest& r) {
             r.steering = {{SteerKind::Sources, 2, {{"192.168.2.10", false, {}}}}};
         },
         "the address list \"tolvane-steer-1\""},
        // The queue-tree recipe marks every forwarded connection; marking only
        // unmarked ones leaves the lines' marks alone.
        {"connection-marks", FindingCode::ConnectionMarks, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-connection chain=forward "
                                "new-connection-mark=all-conn passthrough=yes\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall mangle\nadd action=mark-connection chain=forward "
                                "connection-mark=no-mark new-connection-mark=all-conn\nadd "
                                "action=mark-connection chain=input new-connection-mark=admin\n");
         },
         kNoChange,
         "mangle rule 1 (chain=\"forward\" action=mark-connection "
         "new-connection-mark=\"all-conn\") "
         "sets connection marks on traffic the lines mark too"},
        // The script's own check stops on a missing list: an error here too.
        {"no-wan-list", FindingCode::NoWanList, Severity::Error, kNothing,
         [](ScriptRequest& r) { r.wanList = "UPLINKS"; }, kNothing,
         [](ScriptRequest& r) { r.wanList = "all"; },
         "the interface list \"UPLINKS\" does not exist on the router"},
        {"probe-route", FindingCode::ProbeRoute, Severity::Error,
         [](const ScriptFootprint&) {
             return std::string("/ip route\nadd dst-address=9.9.9.9/32 gateway=192.0.2.1 "
                                "routing-table=other\n");
         },
         [](ScriptRequest& r) {
             r.probes = {"9.9.9.9", "1.1.1.1"};
         },
         [](const ScriptFootprint&) {
             return std::string("/ip route\nadd dst-address=9.9.9.0/24 gateway=192.0.2.1\n"
                                "add dst-address=9.9.9.10/32 gateway=192.0.2.1\n");
         },
         [](ScriptRequest& r) {
             r.probes = {"9.9.9.9", "1.1.1.1"};
         },
         "line 1's probe host \"9.9.9.9\" already has a route (table \"other\", export line "},
        {"version", FindingCode::Version, Severity::Warning, kNothing,
         [](ScriptRequest& r) { r.version = RouterOsVersion::V6; }, kNothing, kNoChange,
         "the script is for RouterOS 6.x, but the export is from RouterOS \"7.16.1\""},
        {"fasttrack", FindingCode::FastTrack, Severity::Note,
         [](const ScriptFootprint&) {
             return std::string("/ip firewall filter\nadd action=accept chain=input\nadd "
                                "action=fasttrack-connection chain=forward "
                                "connection-state=established,related hw-offload=yes\n");
         },
         kNoChange,
         [](const ScriptFootprint&) {
             return std::string(
                 "/ip firewall filter\nadd action=fasttrack-connection "
                 "chain=forward connection-state=established,related disabled=yes\n");
         },
         kNoChange, "FastTrack is on (filter rule 2, chain=\"forward\")"},
    };
}

TEST(CheckRequest, EachFindingShowsAndANearMissDoesNot) {
    // A case for 6.x reads the 7.x export too: its version finding is none of the case's.
    const auto checked = [](const std::string& text, const ScriptRequest& request,
                            FindingCode code) {
        std::vector<Finding> findings = Check(text, request);
        if (request.version == RouterOsVersion::V6 && code != FindingCode::Version) {
            std::erase_if(findings,
                          [](const Finding& f) { return f.code == FindingCode::Version; });
        }
        return findings;
    };
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ScriptRequest request = TwoLines();
        c.showsRequest(request);
        const auto shown =
            checked(std::string(kClean) + c.shows(Footprint(request)), request, c.code);
        // A member of a list is an interface too, so that case also names
        // the interface; every other case shows its finding alone.
        const Finding* found = nullptr;
        for (const Finding& finding : shown) {
            if (finding.code == c.code &&
                FormatFinding(finding).find(c.message) != std::string::npos) {
                found = &finding;
            }
        }
        ASSERT_NE(found, nullptr) << ::testing::PrintToString(Lines(shown));
        // A rule that marks in prerouting is a mangle-first finding; one that
        // marks routing is the router's own policy routing too.
        const bool alsoMangleFirst = c.code == FindingCode::OwnPolicyRouting ||
                                     c.code == FindingCode::SteerClash ||
                                     c.code == FindingCode::MangleFirst;
        EXPECT_EQ(shown.size(),
                  (c.code == FindingCode::NameTaken && std::string(c.name).ends_with("member")) ||
                          alsoMangleFirst
                      ? 2u
                      : 1u)
            << ::testing::PrintToString(Lines(shown));
        EXPECT_EQ(found->severity, c.severity);
        EXPECT_TRUE(FormatFinding(*found).starts_with(std::string(SeverityName(c.severity)) + "[" +
                                                      std::string(CodeName(c.code)) + "]: "));
        EXPECT_EQ(HasError(shown), c.severity == Severity::Error);

        ScriptRequest near = TwoLines();
        c.missesRequest(near);
        const auto missed =
            checked(std::string(kClean) + c.missesBy(Footprint(near)), near, c.code);
        EXPECT_EQ(Lines(missed), std::vector<std::string>{});
    }
}

TEST(CheckRequest, ARouterLanNetworkMissingFromTheRequestIsNamed) {
    const std::string text =
        std::string(kClean) + "/ip address\nadd address=10.20.0.1/16 interface=bridge\n";
    const auto lines = Lines(Check(text, TwoLines()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "warning[lan-mismatch]: the router's LAN network \"10.20.0.0/16\" is missing "
              "from the LAN field, so its traffic is not balanced");
}

TEST(CheckRequest, ValuesFromTheExportAreShownEscaped) {
    // Client names that would pass for something else, each quoted and
    // shown in the README's notation.
    struct Case {
        const char* raw; // the name as the export writes it
        const char* shown;
    };
    const Case cases[] = {
        {"evil\\0A\\E2\\80\\AEname", "\"evil\\n\\u202Ename\""}, // newline, RLO
        {"a\\E3\\85\\A4b", "\"a\\u3164b\""},                    // Hangul filler
        {"a\\CD\\8Fb", "\"a\\u034Fb\""},                        // grapheme joiner
        {"a\\EF\\B8\\8Fb", "\"a\\uFE0Fb\""},                    // variation selector
        {"a\\C2\\A0b", "\"a\\u00A0b\""},                        // no-break space
        {"a\\E2\\81\\A6b", "\"a\\u2066b\""},                    // bidi isolate
        {"\\\"x\\\" that", "\"\\x22x\\x22 that\""},             // quotes inside
        {"a\\\\x22", "\"a\\x5Cx22\""},                          // a backslash
        {"x          y",
         "\"x\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20\\x20y\""}, // a run of blanks
    };
    for (const Case& c : cases) {
        const std::string text = std::string(kClean) +
                                 "/interface pppoe-client\nadd disabled=no interface=ether2 "
                                 "name=\"" +
                                 c.raw + "\" user=u\n";
        const auto lines = Lines(Check(text, TwoLines()));
        ASSERT_FALSE(lines.empty()) << c.raw;
        // The way out names the client again, as a line's uplink.
        std::string use = c.shown;
        use.insert(1, "existing:");
        EXPECT_EQ(lines[0], "error[wan-busy]: line 1 dials on \"ether2\", which already carries "
                            "the PPPoE client " +
                                std::string(c.shown) +
                                "; to balance that client as it is, with its session kept up, "
                                "make the line " +
                                use +
                                " instead of a new client, or else remove or disable it first")
            << c.raw;
    }
}

TEST(CheckRequest, ThreeXRequestsAreCheckedForTheVersionOnly) {
    ScriptRequest request;
    request.version = RouterOsVersion::V3;
    const auto lines =
        Lines(Check(std::string(kClean) + "/ip dhcp-client\nadd interface=ether5\n", request));
    EXPECT_EQ(lines, std::vector<std::string>{"warning[version]: the script is for RouterOS 3.x, "
                                              "but the export is from RouterOS \"7.16.1\""});
}

TEST(CheckRequest, ARequestTheGeneratorRefusesIsAnError) {
    ScriptRequest request = TwoLines();
    request.params.adslnum = "0";
    const auto findings = Check(kClean, request);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, FindingCode::InvalidRequest);
    EXPECT_TRUE(HasError(findings));
}

// An "#error exporting" line is a warning naming its section, and each check
// that reads that section says it could not be made.
TEST(CheckRequest, ASectionTheExportCouldNotPrintLeavesItsChecksUnmade) {
    struct Case {
        const char* line;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"#error exporting \"/interface/wifi/security\"(timeout)",
         {"warning[export-error]: the export could not print \"/interface wifi security\" (line "
          "2, #error exporting), so what it holds there is missing"}},
        {"#error exporting \"/ip/route\"",
         {"warning[export-error]: the export could not print \"/ip route\" (line 2, #error "
          "exporting), so what it holds there is missing",
          "warning[not-checked]: the check already-applied could not be made: it reads \"/ip "
          "route\", which the export could not print (line 2)",
          "warning[not-checked]: the check default-route could not be made: it reads \"/ip "
          "route\", which the export could not print (line 2)",
          "warning[not-checked]: the check probe-route could not be made: it reads \"/ip "
          "route\", which the export could not print (line 2)"}},
        {"#error exporting \"/interface/pppoe-client\"",
         {"warning[export-error]: the export could not print \"/interface pppoe-client\" (line "
          "2, #error exporting), so what it holds there is missing",
          "warning[not-checked]: the check already-applied could not be made: it reads "
          "\"/interface pppoe-client\", which the export could not print (line 2)",
          "warning[not-checked]: the check name-taken could not be made: it reads \"/interface "
          "pppoe-client\", which the export could not print (line 2)",
          "warning[not-checked]: the check wan-busy could not be made: it reads \"/interface "
          "pppoe-client\", which the export could not print (line 2)",
          "warning[not-checked]: the check unknown-interface could not be made: it reads "
          "\"/interface pppoe-client\", which the export could not print (line 2)",
          "warning[not-checked]: the check default-route could not be made: it reads "
          "\"/interface pppoe-client\", which the export could not print (line 2)"}},
    };
    for (const Case& c : cases) {
        std::string text(kClean);
        text.insert(text.find('\n') + 1, std::string(c.line) + "\n");
        EXPECT_EQ(Lines(Check(text, TwoLines())), c.expected) << c.line;
    }
    // A line that uses an interface as it is: whether it exists cannot be
    // told either, which is said instead of an error.
    ScriptRequest asIs = TwoLines();
    asIs.wanInterfaces.clear();
    asIs.uplinks = UplinksOf({"existing:pppoe-out1", "pppoe:ether3"});
    std::string text(kClean);
    text.insert(text.find('\n') + 1, "#error exporting \"/interface/pppoe-client\"\n");
    const std::vector<std::string> lines = Lines(Check(text, asIs));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "warning[not-checked]: the check unknown-uplink could not be made: it "
                        "reads \"/interface pppoe-client\", which the export could not print "
                        "(line 2)"),
              lines.end())
        << ::testing::PrintToString(lines);
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("error[")) << line;
    }
}

// Each line is checked for what the script does with it: a new client clashes
// with one already on its port, a line that uses an uplink as it is clashes
// with nothing of its own, and one naming an interface the router lacks is
// an error.
TEST(CheckRequest, LinesAreCheckedByTheirKind) {
    const std::string text =
        std::string(kClean) +
        "/interface ethernet\nset [ find default-name=ether5 ] comment=isp-c\n"
        "/interface pppoe-client\n"
        "add add-default-route=yes disabled=no interface=ether2 name=old-isp user=u\n"
        "/ip address\nadd address=198.51.100.2/24 interface=ether5\n"
        "/ip dhcp-client\nadd interface=ether1\n"
        "/ip route\nadd distance=3 gateway=198.51.100.1\n";
    const struct {
        std::vector<std::string> uplinks;
        std::vector<std::string> pppoeNames; // empty: the default names
        std::vector<std::string> shown;      // parts of the findings' lines
        std::vector<std::string> notShown;
    } cases[] = {
        {{"pppoe:ether2", "pppoe:ether3"},
         {},
         {"error[wan-busy]: line 1 dials on \"ether2\", which already carries the PPPoE client "
          "\"old-isp\"; to balance that client as it is, with its session kept up, make the line "
          "\"existing:old-isp\" instead of a new client",
          "warning[default-route]: the PPPoE client \"old-isp\"",
          "warning[default-route]: the DHCP client on \"ether1\"",
          "warning[default-route]: a static route via \"198.51.100.1\""},
         {"unknown-uplink"}},
        // Named like the client it uses: no name-taken, no wan-busy, and its
        // default route is the line's own.
        {{"existing:old-isp", "pppoe:ether3"},
         {"old-isp", "isp-b"},
         {"warning[default-route]: the DHCP client on \"ether1\""},
         {"error[", "the PPPoE client \"old-isp\""}},
        {{"dhcp:ether1", "static:ether5@198.51.100.1"},
         {},
         {"warning[default-route]: the PPPoE client \"old-isp\""},
         {"error[", "the DHCP client on", "a static route via"}},
        {{"existing:lte1", "pppoe:ether3"},
         {},
         {"error[unknown-uplink]: line 1 uses the interface \"lte1\" as it is, but the export has "
          "no interface of that name"},
         {"wan-busy", "unknown-interface"}},
        {{"pppoe:ether9", "existing:old-isp"},
         {},
         {"warning[unknown-interface]: line 1's WAN interface \"ether9\""},
         {"error[", "unknown-uplink"}},
    };
    for (const auto& c : cases) {
        ScriptRequest request = TwoLines();
        request.wanInterfaces.clear();
        request.uplinks = UplinksOf(c.uplinks);
        request.pppoeNames = c.pppoeNames;
        const std::vector<Finding> findings = Check(text, request);
        const std::string all = [&] {
            std::string joined;
            for (const std::string& line : Lines(findings)) {
                joined += line + "\n";
            }
            return joined;
        }();
        SCOPED_TRACE(::testing::PrintToString(c.uplinks) + "\n" + all);
        EXPECT_EQ(all.find("invalid-request"), std::string::npos);
        for (const std::string& part : c.shown) {
            EXPECT_NE(all.find(part), std::string::npos) << part;
        }
        for (const std::string& part : c.notShown) {
            EXPECT_EQ(all.find(part), std::string::npos) << part;
        }
    }
}

// The exports of routers that already have their uplinks, filled in from
// their own uplinks, clash with nothing.
TEST(CheckRequest, RoutersFilledInFromTheirOwnUplinksHaveNoError) {
    for (const char* name : {"v7_defconf_two_pppoe.rsc", "v7_defconf_dhcp_beside_pppoe.rsc"}) {
        SCOPED_TRACE(name);
        const auto read = ReadExport(testing::ReadFixture(name));
        ASSERT_TRUE(read.config);
        ScriptRequest request;
        request.mode = BalanceMode::Pcc;
        request.params.adslnum = "2";
        const FillResult filled = FillRequest(*read.config, request, {}, {true, std::nullopt});
        ASSERT_EQ(filled.request.uplinks.size(), 2u);
        const std::vector<Finding> findings = CheckRequest(*read.config, filled.request);
        EXPECT_FALSE(HasError(findings)) << ::testing::PrintToString(Lines(findings));
        for (const Finding& finding : findings) {
            EXPECT_NE(finding.code, FindingCode::WanBusy);
            EXPECT_NE(finding.code, FindingCode::DefaultRoute) << FormatFinding(finding);
        }
    }
}

// The default configuration of a 7.x router, filled in and checked as a
// first-time user would.
TEST(CheckRequest, DefaultConfigurationFilledAndChecked) {
    const auto config = ReadExport(testing::ReadFixture("v7_defconf_rb2011.rsc")).config;
    ASSERT_TRUE(config);
    ScriptRequest request;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "2";
    request.wanInterfaces = {"ether1", "ether2"};
    ExplicitFields given;
    given.wanInterfaces = true;
    const FillResult filled = FillRequest(*config, request, given);
    EXPECT_EQ(filled.request.version, RouterOsVersion::V7);
    EXPECT_EQ(filled.request.params.lanip, "192.168.88.0/24");
    const auto lines = Lines(CheckRequest(*config, filled.request));
    const std::vector<std::string> expected = {
        "error[bridge-port]: line 2's WAN interface \"ether2\" is a port of the bridge "
        "\"bridge\", where a PPPoE client cannot dial; take it out of the bridge first (the "
        "script's own check stops it there)",
        "warning[default-route]: the DHCP client on \"ether1\" adds a default route to the main "
        "table at distance 1; it competes with the lines' default routes",
        "note[fasttrack]: FastTrack is on (filter rule 8, chain=\"forward\"); the script adds its "
        "own "
        "rule before it so that connections with a line's mark are not fast-tracked, and leaves "
        "yours as it is",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(HasError(CheckRequest(*config, filled.request)));
}

// The default configuration's resolvers, and the same router with a tunnel.
TEST(CheckRequest, DefaultConfigurationWithProbesAndAnIpsecPolicy) {
    auto config = ReadExport(testing::ReadFixture("v7_defconf_rb2011.rsc")).config;
    ASSERT_TRUE(config);
    EXPECT_EQ(config->dnsServers, (std::vector<std::string>{"1.1.1.1", "8.8.8.8"}));
    EXPECT_EQ(config->ipsecPolicies, 0u);
    ScriptRequest request = TwoLines();
    request.version = RouterOsVersion::V6;
    request.wanInterfaces = {"sfp1", "ether1"};
    request.probes = {"9.9.9.9+8.8.8.8", "1.0.0.1"};
    request.params.lanip = "192.168.88.0/24";
    std::vector<std::string> found;
    for (const Finding& finding : CheckRequest(*config, request)) {
        if (finding.code == FindingCode::ProbeIsDns || finding.code == FindingCode::Ipsec) {
            found.push_back(FormatFinding(finding));
        }
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         "warning[probe-is-dns]: line 1's probe \"8.8.8.8\" is one of the router's "
                         "DNS servers (/ip dns servers): its host route takes the router's queries "
                         "to it by line 1 alone, so they fail while that line is down; choose "
                         "another probe or resolver"}));
    config->ipsecPolicies = 1;
    found.clear();
    for (const Finding& finding : CheckRequest(*config, request)) {
        if (finding.code == FindingCode::Ipsec) {
            found.push_back(FormatFinding(finding));
        }
    }
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "note[ipsec]: the router has 1 IPsec policy; the lines' masquerade leaves "
                  "their traffic alone (ipsec-policy=out,none), as the masquerade on \"WAN\" "
                  "does"}));
}

// Sessions on one port: the virtual interfaces need 7.12, their names must
// be free, and the port must be out of a bridge; with one MAC, none is added.
TEST(CheckRequest, SessionsOnOnePortNeedAVersionWithMacvlanAndFreeNames) {
    ScriptRequest request = TwoLines();
    request.params.adslnum = "3";
    request.wanInterfaces = {"ether2", "ether2", "ether3"};
    const auto codes = [&](std::string_view text, const ScriptRequest& r) {
        std::vector<std::string> found;
        for (const Finding& finding : Check(text, r)) {
            found.push_back(std::string(CodeName(finding.code)) + " " +
                            std::string(finding.Value("line")) +
                            std::string(finding.Value("name")));
        }
        return found;
    };
    std::string old(kClean);
    old.replace(old.find("7.16.1"), 6, "7.11.2");
    EXPECT_EQ(codes(kClean, request), std::vector<std::string>{});
    EXPECT_EQ(codes(old, request), std::vector<std::string>{"no-macvlan 2"});
    ScriptRequest oneMac = request;
    oneMac.oneMacPorts = {"ether2"};
    EXPECT_EQ(codes(old, oneMac), std::vector<std::string>{});
    EXPECT_EQ(codes(std::string(kClean) + "/interface macvlan\nadd interface=ether5 "
                                          "name=ether2-session2\n",
                    request),
              std::vector<std::string>{"name-taken ether2-session2"});
    EXPECT_EQ(codes(std::string(kClean) + "/interface bridge port\nadd bridge=bridge "
                                          "interface=ether2\n",
                    request),
              (std::vector<std::string>{"bridge-port 1", "bridge-port 2"}));
}

// Each code has its own stable name and an English line; a code the table
// or the texts left out would show here as a name shared or a bare tag.
TEST(FindingCodes, EachHasItsOwnNameAndAnEnglishLine) {
    std::set<std::string_view> names;
    for (std::size_t n = 0; n < kFindingCodeCount; ++n) {
        const auto code = static_cast<FindingCode>(n);
        SCOPED_TRACE(n);
        EXPECT_TRUE(names.insert(CodeName(code)).second) << CodeName(code);
        // The refused request's line is the generator's own message.
        const std::string line = FormatFinding({Severity::Note, code, {{"message", "refused"}}});
        const std::string tag = "note[" + std::string(CodeName(code)) + "]: ";
        EXPECT_TRUE(line.starts_with(tag)) << line;
        EXPECT_GT(line.size(), tag.size()) << line;
    }
}

} // namespace
} // namespace tolvane::router
