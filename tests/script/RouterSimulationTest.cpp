// Reads the 6.x/7.x scripts back the way a router applies them, through the
// model router (tests/support/RouterModel.h): shares by weight, the names each
// command refers to, the scripts' checks, refusals and undo, route selection
// and the forward chain.

#include "RouterModel.h"
#include "RouterOsCommand.h"
#include "Uplinks.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using testing::UplinksOf;

using testing::Address;
using testing::Command;
using testing::Connection;
using testing::DefaultConfiguration;
using testing::Forward;
using testing::ForwardPacket;
using testing::ForwardVerdict;
using testing::Gateway;
using testing::IsAddress;
using testing::LineState;
using testing::Mangle;
using testing::Masquerader;
using testing::Packet;
using testing::ParsedScript;
using testing::ParseFlatScript;
using testing::ParsePrefix;
using testing::Prefix;
using testing::Router;
using testing::Routing;
using testing::SplitGateway;
using testing::Verdict;

std::string Describe(RouterOsVersion version, BalanceMode mode, const std::vector<int>& weights) {
    std::ostringstream text;
    text << (version == RouterOsVersion::V6 ? "6.x " : "7.x ")
         << (mode == BalanceMode::Nth ? "nth" : "pcc") << " weights";
    for (const int w : weights) {
        text << ' ' << w;
    }
    return text.str();
}

ParsedScript Generate(RouterOsVersion version, BalanceMode mode, const std::vector<int>& weights,
                      std::string lan = "192.168.2.0/24") {
    ScriptRequest request;
    request.version = version;
    request.mode = mode;
    request.params.adslnum = std::to_string(weights.size());
    request.params.lanip = std::move(lan);
    request.weights = weights;
    const ScriptResult result = GenerateScript(request);
    EXPECT_FALSE(result.error) << result.error->message;
    ParsedScript script = ParseFlatScript(result.text);
    EXPECT_TRUE(script.errors.empty()) << script.errors.front();
    return script;
}

struct Mix {
    RouterOsVersion version;
    BalanceMode mode;
    std::vector<int> weights;
};

std::vector<Mix> Mixes() {
    std::vector<Mix> mixes;
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            for (const auto& weights : std::vector<std::vector<int>>{
                     {1}, {1, 1}, {1, 1, 1}, {3, 1}, {1, 2, 2, 5}, {16, 1, 7}}) {
                mixes.push_back({version, mode, weights});
            }
        }
    }
    return mixes;
}

// Public hosts, one per line, for up to four lines.
std::vector<std::string> ProbesFor(std::size_t lines) {
    const std::vector<std::string> hosts = {"1.1.1.1", "8.8.8.8", "9.9.9.9", "208.67.222.222"};
    return {hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(lines)};
}

// Two public hosts a line, "a+b", for up to four lines.
std::vector<std::string> TwoProbesFor(std::size_t lines) {
    const std::vector<std::string> hosts = {"1.1.1.1+9.9.9.9", "8.8.8.8+208.67.222.222",
                                            "1.0.0.1+149.112.112.112", "8.8.4.4+208.67.220.220"};
    return {hosts.begin(), hosts.begin() + static_cast<std::ptrdiff_t>(lines)};
}

// The mark of line i, as the script names it.
std::map<std::string, int> LineOfMark(const ParsedScript& script) {
    std::map<std::string, int> lines;
    for (const Command& command : script.commands) {
        if (command.menu == "/ip route" && command.Get("distance") == "1") {
            const std::string mark = command.Get("routing-table") + command.Get("routing-mark");
            const std::string gateway = command.Get("gateway");
            lines[mark] = std::stoi(gateway.substr(gateway.find('-') + 1));
        }
    }
    return lines;
}

// Line i's count in `share[i]` follows its weight: exactly for nth, whose
// counters go round; within five standard deviations for PCC's hash.
void ExpectSharesByWeight(const Mix& mix, const std::vector<int>& share, int connections,
                          int total) {
    for (std::size_t i = 1; i <= mix.weights.size(); ++i) {
        const double expected = double(connections) * mix.weights[i - 1] / total;
        if (mix.mode == BalanceMode::Nth) {
            EXPECT_EQ(share[i], expected) << "line " << i;
        } else {
            const double p = double(mix.weights[i - 1]) / total;
            EXPECT_NEAR(share[i], expected, 5 * std::sqrt(connections * p * (1 - p)) + 1)
                << "line " << i;
        }
    }
}

TEST(RouterSimulation, EveryNewLanConnectionGetsOneLineInProportionToTheWeights) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        const ParsedScript script =
            Generate(mix.version, mix.mode, mix.weights, "192.168.2.0/24, 10.20.0.0/16");
        Mangle mangle(script);
        const auto lineOfMark = LineOfMark(script);
        int total = 0;
        for (const int w : mix.weights) {
            total += w;
        }
        const int connections = 120 * total; // a whole number of nth rounds
        std::vector<int> share(mix.weights.size() + 1, 0);
        std::mt19937 random(7);
        for (int n = 0; n < connections; ++n) {
            const std::uint32_t src = n % 2 == 0 ? Address(192, 168, 2, random() % 254 + 1)
                                                 : Address(10, 20, random() % 256, random() % 256);
            // Anywhere on the internet: not in the private ranges, never balanced.
            unsigned octet = random() % 200 + 1;
            octet += octet == 10 || octet == 172 || octet == 192 || octet == 127 ? 1 : 0;
            const std::uint32_t dst =
                Address(octet, random() % 256, random() % 256, random() % 254 + 1);
            Connection connection;
            const Verdict first =
                mangle.Apply({"prerouting", src, dst, "bridge", true, false}, connection);
            ASSERT_EQ(connection.timesMarked, 1) << "connection " << n;
            ASSERT_EQ(lineOfMark.count(connection.mark), 1u) << connection.mark;
            EXPECT_EQ(first.routingMark, connection.mark);
            // Later packets of the connection keep to its line.
            const Verdict later =
                mangle.Apply({"prerouting", src, dst, "bridge", false, false}, connection);
            EXPECT_EQ(later.routingMark, connection.mark);
            EXPECT_EQ(connection.timesMarked, 1);
            ++share[lineOfMark.at(connection.mark)];
        }
        ExpectSharesByWeight(mix, share, connections, total);
    }
}

TEST(RouterSimulation, RepliesLeaveByTheLineTheConnectionCameIn) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        const ParsedScript script = Generate(mix.version, mix.mode, mix.weights);
        const auto lineOfMark = LineOfMark(script);
        const std::uint32_t lanHost = Address(192, 168, 2, 10);
        const std::uint32_t remote = Address(203, 0, 113, 5);
        const std::uint32_t publicAddress = Address(198, 51, 100, 1);
        for (std::size_t i = 1; i <= mix.weights.size(); ++i) {
            Mangle mangle(script);
            const std::string line = "ADSL-" + std::to_string(i);
            // A port forward or remote administration arrives on line i.
            Connection connection;
            const Verdict arrival =
                mangle.Apply({"prerouting", remote, publicAddress, line, true, true}, connection);
            EXPECT_EQ(connection.timesMarked, 1);
            ASSERT_EQ(lineOfMark.count(connection.mark), 1u);
            EXPECT_EQ(lineOfMark.at(connection.mark), int(i));
            EXPECT_EQ(arrival.routingMark, "") << "incoming packets are routed as usual";
            // The LAN host's reply, forwarded by the router.
            const Verdict forwarded =
                mangle.Apply({"prerouting", lanHost, remote, "bridge", false, false}, connection);
            EXPECT_EQ(forwarded.routingMark, connection.mark);
            // The router's own reply.
            const Verdict own =
                mangle.Apply({"output", publicAddress, remote, "", false, false}, connection);
            EXPECT_EQ(own.routingMark, connection.mark);
            EXPECT_EQ(connection.timesMarked, 1) << "the mark is never changed";
        }
    }
}

TEST(RouterSimulation, TrafficInsideTheLanOrToTheRouterIsNotBalanced) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        const ParsedScript script =
            Generate(mix.version, mix.mode, mix.weights, "192.168.2.0/24 10.20.0.0/16");
        Mangle mangle(script);
        const std::vector<Packet> packets = {
            {"prerouting", Address(192, 168, 2, 10), Address(192, 168, 2, 20), "bridge", true,
             false},
            {"prerouting", Address(192, 168, 2, 10), Address(10, 20, 3, 4), "bridge", true, false},
            {"prerouting", Address(10, 20, 3, 4), Address(192, 168, 2, 1), "bridge", true, true},
            {"prerouting", Address(192, 168, 2, 10), Address(198, 51, 100, 1), "bridge", true,
             true},
            {"output", Address(198, 51, 100, 1), Address(9, 9, 9, 9), "", true, false},
        };
        for (const Packet& packet : packets) {
            for (int repeat = 0; repeat < 20; ++repeat) {
                Connection connection;
                const Verdict verdict = mangle.Apply(packet, connection);
                EXPECT_EQ(connection.mark, "") << packet.chain << " " << packet.dst;
                EXPECT_EQ(verdict.routingMark, "") << packet.chain << " " << packet.dst;
            }
        }
    }
}

TEST(RouterSimulation, EveryNameUsedIsDefinedFirst) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        const ParsedScript script = Generate(mix.version, mix.mode, mix.weights);
        const bool v7 = mix.version == RouterOsVersion::V7;
        std::set<std::string> tables, interfaces, lists, connectionMarks, routingMarks;
        std::set<std::string> routeTables;
        for (const Command& command : script.commands) {
            const std::string& menu = command.menu;
            if (command.verb == ":error") {
                continue; // a check names what it looks for
            }
            if (menu == "/routing table") {
                EXPECT_TRUE(command.Has("fib")) << "a table without fib stays out of routing";
                EXPECT_FALSE(command.Find("fib")) << "fib is a flag word, not fib=yes";
                tables.insert(command.Get("name"));
            } else if (menu == "/interface pppoe-client") {
                interfaces.insert(command.Get("name"));
            } else if (menu == "/ip firewall address-list") {
                lists.insert(command.Get("list"));
            }
            const bool member = menu == "/interface list member";
            for (const char* name : {"in-interface", "out-interface", "gateway"}) {
                if (const std::string* value = command.Find(name)) {
                    EXPECT_EQ(interfaces.count(*value), 1u) << name << "=" << *value;
                }
            }
            if (member) {
                EXPECT_EQ(interfaces.count(command.Get("interface")), 1u);
            }
            for (const char* name : {"src-address-list", "dst-address-list"}) {
                if (const std::string* value = command.Find(name)) {
                    EXPECT_EQ(lists.count(*value), 1u) << name << "=" << *value;
                }
            }
            if (const std::string* mark = command.Find("new-connection-mark")) {
                connectionMarks.insert(*mark);
            }
            if (const std::string* mark = command.Find("connection-mark")) {
                if (*mark != "no-mark" && *mark != "!no-mark") {
                    EXPECT_EQ(connectionMarks.count(*mark), 1u) << "never set: " << *mark;
                }
            }
            if (const std::string* mark = command.Find("new-routing-mark")) {
                routingMarks.insert(*mark);
                if (v7) {
                    EXPECT_EQ(tables.count(*mark), 1u) << "no table before use: " << *mark;
                }
            }
            if (menu == "/ip route") {
                EXPECT_EQ(command.Has("routing-mark"), !v7);
                EXPECT_EQ(command.Has("routing-table"), v7);
                routeTables.insert(command.Get(v7 ? "routing-table" : "routing-mark"));
            }
        }
        EXPECT_EQ(interfaces.size(), mix.weights.size());
        EXPECT_EQ(routingMarks.size(), mix.weights.size());
        EXPECT_EQ(routeTables, routingMarks) << "every routing mark has its route, and no other";
        if (v7) {
            EXPECT_EQ(tables, routingMarks);
        } else {
            EXPECT_TRUE(tables.empty());
        }
    }
}

// --- Menus and properties --------------------------------------------------

struct MenuProperties {
    std::set<std::string> verbs;      // "find" for the menus the checks look in
    std::set<std::string> properties; // arguments and the properties [find] may test
};

using PropertyList = std::map<std::string, MenuProperties>;

// Menus both versions share, with the same properties.
void AddCommon(PropertyList& list) {
    // 6.x https://wiki.mikrotik.com/wiki/Manual:Interface (name is on every
    // interface); 7.x https://help.mikrotik.com/docs/display/ROS/Interface
    list["/interface"] = {{"find"}, {"name"}};
    // 6.x https://wiki.mikrotik.com/wiki/Manual:Interface/List; 7.x
    // https://help.mikrotik.com/docs/display/ROS/Interface+Lists (lists and members)
    list["/interface list"] = {{"find"}, {"name", "comment"}};
    list["/interface list member"] = {{"add", "remove", "find"},
                                      {"comment", "disabled", "interface", "list"}};
    // 6.x https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/Filter (Properties);
    // 7.x https://help.mikrotik.com/docs/display/ROS/Filter. place-before is the
    // console's argument of add in ordered lists: 6.x
    // https://wiki.mikrotik.com/wiki/Manual:Console (General Commands, add); 7.x
    // https://help.mikrotik.com/docs/display/ROS/Command+Line+Interface.
    list["/ip firewall filter"] = {
        {"add", "remove", "find"},
        {"action", "chain", "comment", "connection-mark", "connection-state", "place-before"}};
    // The lines' watchers and the state they keep: 6.x
    // https://wiki.mikrotik.com/wiki/Manual:System/Scheduler and
    // https://wiki.mikrotik.com/wiki/Manual:Scripting (environment); 7.x
    // https://help.mikrotik.com/docs/display/ROS/Scheduler and
    // https://help.mikrotik.com/docs/display/ROS/Scripting.
    list["/system scheduler"] = {{"add", "remove", "find"},
                                 {"comment", "interval", "name", "on-event", "policy"}};
    list["/system script environment"] = {{"remove", "find"}, {"name"}};
    // The bridge-port check: a port's `interface` (6.x
    // https://wiki.mikrotik.com/wiki/Manual:Interface/Bridge, Port Settings; 7.x
    // https://help.mikrotik.com/docs/display/ROS/Bridging+and+Switching, Port Settings).
    list["/interface bridge port"] = {{"find"}, {"bridge", "interface"}};
    // The DHCP client: its settings, its lease script and the lease it reports
    // (status, gateway). 6.x https://wiki.mikrotik.com/wiki/Manual:IP/DHCP_Client
    // (script from 6.39); 7.x https://help.mikrotik.com/docs/display/ROS/DHCP
    // (DHCP Client: Properties, Status).
    list["/ip dhcp-client"] = {{"add", "remove", "find", "set", "get"},
                               {"add-default-route", "comment", "default-route-distance",
                                "disabled", "gateway", "interface", "script", "status",
                                "use-peer-dns", "use-peer-ntp"}};
    // The scripts that give back what was changed on the router's own
    // clients: name, source, comment, and run. 6.x
    // https://wiki.mikrotik.com/wiki/Manual:Scripting; 7.x
    // https://help.mikrotik.com/docs/display/ROS/Scripting (Script repository).
    list["/system script"] = {{"add", "remove", "find", "run"}, {"comment", "name", "source"}};
}

// RouterOS 6.x, from the wiki's manual pages:
const PropertyList& V6Properties() {
    static const PropertyList list = [] {
        PropertyList list = {
            // https://wiki.mikrotik.com/wiki/Manual:Interface/PPPoE (PPPoE Client, Properties)
            {"/interface pppoe-client",
             {{"add", "remove", "find", "set"},
              {"ac-name", "add-default-route", "allow", "comment", "default-route-distance",
               "dial-on-demand", "disabled", "interface", "keepalive-timeout", "max-mru", "max-mtu",
               "mrru", "name", "password", "profile", "service-name", "use-peer-dns", "user"}}},
            // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/Address_list
            {"/ip firewall address-list",
             {{"add", "remove", "find"}, {"address", "comment", "disabled", "list", "timeout"}}},
            // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/Mangle (Properties):
            // chain=postrouting with out-interface; connection-mark=no-mark next to
            // nth (every,packet) and connection-state=new; the same page's nth and PCC
            // examples (https://wiki.mikrotik.com/wiki/Manual:PCC)
            {"/ip firewall mangle",
             {{"add", "remove", "find"},
              {"action", "chain", "comment", "connection-mark", "connection-state", "disabled",
               "dst-address", "dst-address-list", "dst-address-type", "in-interface",
               "new-connection-mark", "new-routing-mark", "nth", "out-interface", "passthrough",
               "per-connection-classifier", "routing-mark", "src-address", "src-address-list"}}},
            // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/NAT (Properties, with
            // ipsec-policy=in|out,ipsec|none); the 6.x default configuration's own
            // masquerade carries ipsec-policy=out,none
            // (https://wiki.mikrotik.com/wiki/Manual:IP/IPsec, NAT and Fasttrack Bypass)
            {"/ip firewall nat",
             {{"add", "remove", "find"},
              {"action", "chain", "comment", "connection-mark", "disabled", "ipsec-policy",
               "out-interface", "src-address", "src-address-list", "to-addresses"}}},
            // https://wiki.mikrotik.com/wiki/Manual:IP/Route (Properties): routing-mark and
            // distance, no tables; check-gateway (arp|ping), scope and target-scope (the same
            // properties the 7.x Failover (WAN Backup) page uses for recursive routes);
            // type (unicast|blackhole|prohibit|unreachable)
            {"/ip route",
             {{"add", "remove", "find", "set"},
              {"check-gateway", "comment", "disabled", "distance", "dst-address", "gateway",
               "routing-mark", "scope", "target-scope", "type"}}},
        };
        AddCommon(list);
        return list;
    }();
    return list;
}

// RouterOS 7.x, from the help pages:
const PropertyList& V7Properties() {
    static const PropertyList list = [] {
        PropertyList list = {
            // https://help.mikrotik.com/docs/spaces/ROS/pages/331612230/routing+table
            // (fib is a flag; comment and disabled are on every menu's items)
            {"/routing table", {{"add", "remove", "find"}, {"comment", "disabled", "fib", "name"}}},
            // https://help.mikrotik.com/docs/display/ROS/PPPoE (PPPoE Client, Properties)
            {"/interface pppoe-client",
             {{"add", "remove", "find", "set"},
              {"ac-name", "add-default-route", "allow", "comment", "default-route-distance",
               "dial-on-demand", "disabled", "interface", "keepalive-timeout", "max-mru", "max-mtu",
               "mrru", "name", "password", "profile", "service-name", "use-peer-dns", "user"}}},
            // https://help.mikrotik.com/docs/display/ROS/MACVLAN (Property Reference)
            {"/interface macvlan",
             {{"add", "remove", "find"},
              {"arp", "arp-timeout", "comment", "disabled", "interface", "loop-protect",
               "mac-address", "mode", "mtu", "name"}}},
            // https://help.mikrotik.com/docs/display/ROS/Address-lists
            {"/ip firewall address-list",
             {{"add", "remove", "find"}, {"address", "comment", "disabled", "list", "timeout"}}},
            // https://help.mikrotik.com/docs/display/ROS/Mangle (Properties: chain
            // postrouting, out-interface, connection-mark with no-mark, nth, connection-state)
            {"/ip firewall mangle",
             {{"add", "remove", "find"},
              {"action", "chain", "comment", "connection-mark", "connection-state", "disabled",
               "dst-address", "dst-address-list", "dst-address-type", "in-interface",
               "new-connection-mark", "new-routing-mark", "nth", "out-interface", "passthrough",
               "per-connection-classifier", "routing-mark", "src-address", "src-address-list"}}},
            // https://help.mikrotik.com/docs/display/ROS/NAT (Properties: ipsec-policy);
            // ipsec-policy=out,none on masquerade:
            // https://help.mikrotik.com/docs/display/ROS/IPsec, "NAT and Fasttrack Bypass"
            {"/ip firewall nat",
             {{"add", "remove", "find"},
              {"action", "chain", "comment", "connection-mark", "disabled", "ipsec-policy",
               "out-interface", "src-address", "src-address-list", "to-addresses"}}},
            // https://help.mikrotik.com/docs/display/ROS/IP+Routing (Static routes):
            // routing-table and distance; routing-mark is gone from routes. check-gateway,
            // scope and target-scope: the same page, and the recursive routes of
            // https://help.mikrotik.com/docs/spaces/ROS/pages/26476608/Failover+WAN+Backup
            // (scope=10 on the host route, target-scope=11 check-gateway=ping on the rest).
            // gateway=<address>@main: the next hop looked up in main, from a route of
            // another table (https://help.mikrotik.com/docs/display/ROS/
            // Moving+from+ROSv6+to+v7+with+examples, "Use of Routing Tables and Policy
            // Routing"; the model router reads the "@")
            {"/ip route",
             {{"add", "remove", "find", "set"},
              {"blackhole", "check-gateway", "comment", "disabled", "distance", "dst-address",
               "gateway", "routing-table", "scope", "target-scope"}}},
        };
        AddCommon(list);
        return list;
    }();
    return list;
}

// The names a [find ...] selector tests: "[find action=x comment~\"y\"]".
std::vector<std::string> SelectorProperties(const std::string& selector) {
    std::vector<std::string> names;
    const std::regex word(R"(([a-z-]+)(=|~))");
    for (auto it = std::sregex_iterator(selector.begin(), selector.end(), word);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

void CheckAgainst(const PropertyList& list, const std::string& text, const std::string& what) {
    const ParsedScript script = ParseFlatScript(text);
    ASSERT_TRUE(script.errors.empty()) << what << ": " << script.errors.front();
    for (const std::string& menu : script.menus) {
        EXPECT_EQ(list.count(menu), 1u) << what << ": menu " << menu;
    }
    const auto check = [&](const std::string& menuName, const std::string& verb,
                           const std::vector<std::string>& names) {
        const auto menu = list.find(menuName);
        ASSERT_NE(menu, list.end()) << what << ": " << menuName;
        EXPECT_EQ(menu->second.verbs.count(verb), 1u) << what << ": " << menuName << " " << verb;
        for (const std::string& name : names) {
            EXPECT_EQ(menu->second.properties.count(name), 1u)
                << what << ": " << menuName << " has no " << name;
        }
    };
    static const std::regex pick(R"(\[:pick \[(/[a-z -]+?) (find[^\]]*)\] 0\])");
    static const std::regex get(R"(\[(/[a-z -]+?) get \[(find[^\]]*)\] ([a-z-]+)\])");
    for (const Command& command : script.commands) {
        if (command.condition) {
            check(command.condition->menu, "find", SelectorProperties(command.condition->selector));
        }
        if (command.verb == ":error") {
            continue;
        }
        std::vector<std::string> names = SelectorProperties(command.selector);
        EXPECT_EQ(command.selector.empty(), command.verb == "add") << what;
        for (const auto& argument : command.arguments) {
            names.push_back(argument.name.starts_with("!") ? argument.name.substr(1)
                                                           : argument.name);
            // A command as a value: the menu it looks in and what it tests.
            const std::string value = argument.value.value_or("");
            std::smatch m;
            if (value.starts_with("[") || value.starts_with("(")) {
                if (std::regex_search(value, m, get)) {
                    check(m[1], "get", {m[3]});
                    check(m[1], "find", SelectorProperties(m[2]));
                } else {
                    ASSERT_TRUE(std::regex_match(value, m, pick)) << what << ": " << value;
                    check(m[1], "find", SelectorProperties(m[2]));
                }
            }
        }
        check(command.menu, command.verb, names);
    }
}

ScriptRequest MixedRequest(RouterOsVersion version, BalanceMode mode);

TEST(RouterSimulation, EveryMenuAndPropertyIsOneTheVersionHas) {
    for (const Mix& mix : Mixes()) {
        const std::string what = Describe(mix.version, mix.mode, mix.weights);
        ScriptRequest request;
        request.version = mix.version;
        request.mode = mix.mode;
        request.params.adslnum = std::to_string(mix.weights.size());
        request.weights = mix.weights;
        const auto& list = mix.version == RouterOsVersion::V6 ? V6Properties() : V7Properties();
        CheckAgainst(list, GenerateScript(request).text, what);
        CheckAgainst(list, GenerateUndoScript(request).text, what + " undo");
        request.probes = ProbesFor(mix.weights.size());
        CheckAgainst(list, GenerateScript(request).text, what + " probes");
        request.probes = TwoProbesFor(mix.weights.size());
        request.keepUplinks = {"ether1", "lte1"};
        CheckAgainst(list, GenerateScript(request).text, what + " two probes, kept uplinks");
        ScriptRequest mixed = MixedRequest(mix.version, mix.mode);
        CheckAgainst(list, GenerateScript(mixed).text, what + " every kind");
        CheckAgainst(list, GenerateUndoScript(mixed).text, what + " every kind, undo");
        mixed.probes = ProbesFor(4);
        CheckAgainst(list, GenerateScript(mixed).text, what + " every kind, probes");
        ScriptRequest steered = request;
        steered.steering = {{SteerKind::Only, 1, {{"203.0.113.0/24", false, {}}}},
                            {SteerKind::Sources,
                             static_cast<int>(mix.weights.size()),
                             {{"192.168.2.10", false, {}}}},
                            {SteerKind::Destinations, 1, {{"198.51.100.0/24", false, {}}}}};
        if (mix.mode == BalanceMode::Pcc) {
            steered.classifier = Classifier::SrcAddress;
        }
        const ScriptResult steeredScript = GenerateScript(steered);
        ASSERT_FALSE(steeredScript.error) << steeredScript.error->message;
        CheckAgainst(list, steeredScript.text, what + " steering");
    }
}

ScriptRequest SampleRequest(RouterOsVersion version) {
    ScriptRequest request;
    request.version = version;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "2";
    request.weights = {2, 1};
    request.wanInterfaces = {"ether2", "ether3"};
    request.keepUplinks = {"ether1"}; // the default configuration's DHCP client
    return request;
}

std::size_t ItemCount(const Router& router) {
    std::size_t count = 0;
    for (const auto& [menu, items] : router.menus) {
        count += items.size();
    }
    return count;
}

TEST(RouterModel, OnTheDefaultConfigurationTheScriptPassesItsChecksAndAddsWhatItSays) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        const ScriptRequest request = SampleRequest(version);
        const std::string text = GenerateScript(request).text;
        const ParsedScript script = ParseFlatScript(text);
        Router router = DefaultConfiguration(version);
        const std::size_t before = ItemCount(router);
        ASSERT_EQ(router.Run(script), "");
        std::size_t adds = 0;
        for (const Command& command : script.commands) {
            adds += command.verb == "add" && command.menu != "/system script" ? 1 : 0;
        }
        // Every add ran (the PPPoE clients also appear as interfaces) but the
        // records of the router's own clients on the lines' ports (there are
        // none, ether1's is kept) and one of the kept ether1's two routes: it
        // has no DHCP client here, so its table routes through the interface.
        EXPECT_EQ(ItemCount(router), before + adds + 2 - 1);
        EXPECT_EQ(router.Count("/ip route", "[find comment=\"tolvane: kept uplink 1\" "
                                            "gateway=ether1]"),
                  1u);
        EXPECT_EQ(router.Count("/system script", "[find comment~\"^tolvane: \"]"), 0u);
        const FootprintResult described = DescribeScript(request);
        for (const auto& line : described.footprint.lines) {
            EXPECT_TRUE(router.Has("/interface pppoe-client", "name", line.pppoe));
            EXPECT_TRUE(router.Has("/interface pppoe-client", "interface", line.wan));
            EXPECT_TRUE(router.Has("/interface list member", "interface", line.pppoe));
            if (!line.table.empty()) {
                EXPECT_TRUE(router.Has("/routing table", "name", line.table));
            }
        }
        for (const std::string& list : described.footprint.addressLists) {
            EXPECT_TRUE(router.Has("/ip firewall address-list", "list", list));
        }
        // The guard stands right before the FastTrack rule, which is unchanged.
        const auto& filter = router.menus["/ip firewall filter"];
        const auto fasttrack =
            std::find_if(filter.begin(), filter.end(), [](const Router::Item& rule) {
                return rule.at("action") == "fasttrack-connection";
            });
        ASSERT_NE(fasttrack, filter.begin());
        EXPECT_EQ((fasttrack - 1)->at("comment"), "tolvane: marked connections skip FastTrack");
        EXPECT_EQ(*fasttrack, DefaultConfiguration(version).menus["/ip firewall filter"][5]);

        // A second run stops at its checks and changes nothing.
        const Router once = router;
        const std::string error = router.Run(script);
        EXPECT_NE(error.find("exists already; nothing was changed"), std::string::npos) << error;
        EXPECT_EQ(router.menus, once.menus);
    }
}

TEST(RouterModel, AFailedCheckChangesNothing) {
    struct Case {
        std::string what;
        std::function<void(Router&)> change;
        std::string error;
        bool v7Only = false;
    };
    using I = Router::Item;
    const std::vector<Case> cases = {
        {"ether3 is missing",
         [](Router& r) {
             std::erase(r.menus["/interface"], I{{"name", "ether3"}});
         },
         "tolvane: line 2: there is no interface ether3; nothing was changed"},
        {"ether3 is a bridge port",
         [](Router& r) {
             r.menus["/interface bridge port"].push_back(
                 {{"bridge", "bridge"}, {"interface", "ether3"}});
         },
         "tolvane: line 2: ether3 is a port of a bridge, where a PPPoE client does not work; "
         "take it out first with /interface bridge port remove [find interface=ether3]; nothing "
         "was changed"},
        {"the kept uplink is missing",
         [](Router& r) {
             std::erase(r.menus["/interface"], I{{"name", "ether1"}});
         },
         "tolvane: there is no interface ether1 to keep outside the balancing; nothing was "
         "changed"},
        {"ADSL-1 is taken",
         [](Router& r) {
             r.menus["/interface"].push_back({{"name", "ADSL-1"}});
         },
         "tolvane: line 1: an interface named ADSL-1 exists already; nothing was changed"},
        {"the internal list exists",
         [](Router& r) {
             r.menus["/ip firewall address-list"].push_back(
                 {{"list", "tolvane-internal"}, {"address", "10.0.0.0/8"}});
         },
         "tolvane: an address list named tolvane-internal exists already; nothing was changed"},
        {"a table is taken",
         [](Router& r) {
             r.menus["/routing table"].push_back({{"name", "tolvane-line-2"}});
         },
         "tolvane: line 2: a routing table named tolvane-line-2 exists already; nothing was "
         "changed",
         true},
        {"no WAN list",
         [](Router& r) {
             std::erase_if(r.menus["/interface list"],
                           [](const I& list) { return list.at("name") == "WAN"; });
             std::erase_if(r.menus["/interface list member"],
                           [](const I& member) { return member.at("list") == "WAN"; });
         },
         "tolvane: there is no interface list WAN for the lines to join; nothing was changed"},
        {"an earlier run's rule",
         [](Router& r) {
             r.menus["/ip firewall nat"].push_back(
                 {{"chain", "srcnat"}, {"comment", "tolvane: line 9"}});
         },
         "tolvane: /ip firewall nat holds items of an earlier run; run its undo script first; "
         "nothing was changed"},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const std::string text = GenerateScript(SampleRequest(version)).text;
        for (const Case& c : cases) {
            if (c.v7Only && version == RouterOsVersion::V6) {
                continue;
            }
            SCOPED_TRACE(c.what);
            Router router = DefaultConfiguration(version);
            c.change(router);
            const Router before = router;
            EXPECT_EQ(router.Run(text), c.error);
            EXPECT_EQ(router.menus, before.menus);
        }
    }
    // Without its checks the same script half-applies on a router missing
    // ether3: what the checks are for, and proof the model refuses it.
    ParsedScript unchecked =
        ParseFlatScript(GenerateScript(SampleRequest(RouterOsVersion::V7)).text);
    std::erase_if(unchecked.commands, [](const Command& c) { return c.verb == ":error"; });
    Router router = DefaultConfiguration(RouterOsVersion::V7);
    std::erase(router.menus["/interface"], Router::Item{{"name", "ether3"}});
    const Router before = router;
    EXPECT_EQ(router.Run(unchecked), "interface=ether3: no such item in /interface");
    EXPECT_NE(router.menus, before.menus);
}

TEST(RouterModel, UndoGivesBackExactlyWhatWasThere) {
    // Probes: 0 none, 1 one a line, 2 two a line with an uplink kept.
    for (const auto& [mix, probes] : [] {
             std::vector<std::pair<Mix, int>> all;
             for (const Mix& mix : Mixes()) {
                 for (const int probes : {0, 1, 2}) {
                     all.push_back({mix, probes});
                 }
             }
             return all;
         }()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights) + " probes " +
                     std::to_string(probes));
        ScriptRequest request;
        request.version = mix.version;
        request.mode = mix.mode;
        request.params.adslnum = std::to_string(mix.weights.size());
        request.params.lanip = "192.168.2.0/24,10.20.0.0/16";
        request.weights = mix.weights;
        request.direct = "198.51.100.0/24";
        if (probes == 1) {
            request.probes = ProbesFor(mix.weights.size());
        } else if (probes == 2) {
            request.probes = TwoProbesFor(mix.weights.size());
            request.keepUplinks = {"ether1"};
        }
        const ScriptResult script = GenerateScript(request);
        const ScriptResult undo = GenerateUndoScript(request);
        ASSERT_FALSE(script.error);
        ASSERT_FALSE(undo.error);

        Router router = DefaultConfiguration(mix.version, {"WAN-1", "WAN-2", "WAN-3", "WAN-4"});
        // The admin's own FastTrack rule for a second chain, with a mark of theirs.
        router.menus["/ip firewall filter"].push_back({{"chain", "forward"},
                                                       {"action", "fasttrack-connection"},
                                                       {"connection-mark", "voip"}});
        const Router before = router;
        // On a router the script never ran on, the undo changes nothing.
        ASSERT_EQ(router.Run(undo.text), "");
        EXPECT_EQ(router.menus, before.menus);

        ASSERT_EQ(router.Run(script.text), "");
        EXPECT_NE(router.menus, before.menus);
        ASSERT_EQ(router.Run(undo.text), "");
        EXPECT_EQ(router.menus, before.menus);

        // Script, undo, script: the same router as after the first run.
        Router again = before;
        Router once = before;
        ASSERT_EQ(once.Run(script.text), "");
        ASSERT_EQ(again.Run(script.text), "");
        ASSERT_EQ(again.Run(undo.text), "");
        ASSERT_EQ(again.Run(script.text), "");
        EXPECT_EQ(again.menus, once.menus);
    }
}

TEST(RouterModel, UndoComesBeforeANewScriptWithMoreLines) {
    ScriptRequest two;
    two.version = RouterOsVersion::V7;
    two.params.adslnum = "2";
    ScriptRequest three = two;
    three.params.adslnum = "3";
    const std::vector<std::string> ports = {"WAN-1", "WAN-2", "WAN-3"};
    Router router = DefaultConfiguration(RouterOsVersion::V7, ports);
    ASSERT_EQ(router.Run(GenerateScript(two).text), "");
    EXPECT_NE(router.Run(GenerateScript(three).text), "") << "a second script without the undo";
    ASSERT_EQ(router.Run(GenerateUndoScript(two).text), "");
    ASSERT_EQ(router.Run(GenerateScript(three).text), "");
    Router fresh = DefaultConfiguration(RouterOsVersion::V7, ports);
    ASSERT_EQ(fresh.Run(GenerateScript(three).text), "");
    EXPECT_EQ(router.menus, fresh.menus);
}

TEST(RouterModel, InternalDestinationsGetNoRoutingMark) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        ScriptRequest request;
        request.version = mix.version;
        request.mode = mix.mode;
        request.params.adslnum = std::to_string(mix.weights.size());
        request.weights = mix.weights;
        request.direct = "198.51.100.0/24";
        const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
        Mangle mangle(script);
        const std::uint32_t lanHost = Address(192, 168, 2, 10);
        // A WireGuard peer's network, another VLAN, the modem's page, a given range.
        for (const std::uint32_t dst : {Address(10, 8, 0, 5), Address(172, 20, 1, 1),
                                        Address(192, 168, 1, 1), Address(198, 51, 100, 7)}) {
            for (int repeat = 0; repeat < 8; ++repeat) {
                Connection connection;
                const Verdict verdict =
                    mangle.Apply({"prerouting", lanHost, dst, "bridge", true, false}, connection);
                EXPECT_EQ(verdict.routingMark, "") << dst;
                EXPECT_EQ(connection.mark, "") << dst;
            }
        }
        // The internet still is balanced.
        Connection connection;
        const Verdict out = mangle.Apply(
            {"prerouting", lanHost, Address(203, 0, 113, 9), "bridge", true, false}, connection);
        EXPECT_NE(out.routingMark, "");
    }
}

// The line a marked packet leaves by, when the lines in `down` are down.
std::string Lookup(const Router& router, const std::string& table,
                   const std::set<std::string>& down) {
    return Routing(router, {down, {}}).Egress(table, Address(203, 0, 113, 7));
}

// The model's own rules, on routes written by hand: a recursive route needs
// its gateway resolved within its target scope, and with check-gateway a
// provider that answers.
TEST(RouterModel, ARouteIsActiveOnlyWhenItsGatewayResolvesAndAnswers) {
    using I = Router::Item;
    const I host{{"dst-address", "1.1.1.1/32"}, {"gateway", "ADSL-1"}, {"scope", "10"}};
    const I recursive{{"dst-address", "0.0.0.0/0"},
                      {"gateway", "1.1.1.1"},
                      {"check-gateway", "ping"},
                      {"target-scope", "11"}};
    struct Case {
        std::string what;
        std::vector<I> routes;
        LineState state;
        std::string egress; // of the last route; "" when it is not active
    };
    const auto with = [](I route, const char* name, const char* value) {
        route[name] = value;
        return route;
    };
    const std::vector<Case> cases = {
        {"resolved and answering", {host, recursive}, {}, "ADSL-1"},
        {"the host route's session is down", {host, recursive}, {{"ADSL-1"}, {}}, ""},
        {"the provider is dead", {host, recursive}, {{}, {"ADSL-1"}}, ""},
        {"dead, but nobody pings",
         {host, with(recursive, "check-gateway", "")},
         {{}, {"ADSL-1"}},
         "ADSL-1"},
        {"the host route's scope is past the target scope",
         {with(host, "scope", "30"), recursive},
         {},
         ""},
        {"the default target scope reaches scope 10",
         {host, with(recursive, "target-scope", "10")},
         {},
         "ADSL-1"},
        {"no host route", {recursive}, {}, ""},
        {"a host route through a missing interface",
         {with(host, "gateway", "ADSL-9"), recursive},
         {},
         ""},
        // A default route of scope 30 through another line does not resolve
        // the probe: the ping cannot escape by line 2.
        {"line 1 down, line 2's default route",
         {I{{"dst-address", "0.0.0.0/0"}, {"gateway", "ADSL-2"}, {"distance", "5"}}, host,
          recursive},
         {{"ADSL-1"}, {}},
         ""},
        {"the same with target-scope 30: resolved by line 2, wrongly",
         {I{{"dst-address", "0.0.0.0/0"}, {"gateway", "ADSL-2"}, {"distance", "5"}}, host,
          with(recursive, "target-scope", "30")},
         {{"ADSL-1"}, {}},
         "ADSL-2"},
        // In another table a plain gateway resolves there alone; "@" names
        // the table it resolves in.
        {"in table t, the host route in main",
         {host, with(recursive, "routing-table", "t")},
         {},
         ""},
        {"in table t, through 1.1.1.1@main",
         {host, with(with(recursive, "routing-table", "t"), "gateway", "1.1.1.1@main")},
         {},
         "ADSL-1"},
        {"in table t, through 1.1.1.1@main, the provider dead",
         {host, with(with(recursive, "routing-table", "t"), "gateway", "1.1.1.1@main")},
         {{}, {"ADSL-1"}},
         ""},
        {"in table t, the host route in t too",
         {with(host, "routing-table", "t"), with(recursive, "routing-table", "t")},
         {},
         "ADSL-1"},
        {"in main, through 1.1.1.1@t, the host route in main",
         {host, with(recursive, "gateway", "1.1.1.1@t")},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Router router = DefaultConfiguration(RouterOsVersion::V7, {"ADSL-1", "ADSL-2"});
        router.menus["/ip route"] = c.routes;
        EXPECT_EQ(Routing(router, c.state).Via(c.routes.back()), c.egress);
    }
}

TEST(RouterModel, ADeadLinesConnectionsLeaveByALiveLineInsideItsOwnTable) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const int lines : {1, 2, 3, 5}) {
            SCOPED_TRACE((version == RouterOsVersion::V6 ? "6.x, " : "7.x, ") +
                         std::to_string(lines) + " lines");
            ScriptRequest request;
            request.version = version;
            request.params.adslnum = std::to_string(lines);
            std::vector<std::string> ports;
            for (int i = 1; i <= lines; ++i) {
                ports.push_back("WAN-" + std::to_string(i));
            }
            Router router = DefaultConfiguration(version, ports);
            ASSERT_EQ(router.Run(GenerateScript(request).text), "");
            EXPECT_EQ(router.menus["/ip route"].size(), 1u + lines * lines) << "N² routes";
            const auto pppoe = [](int i) { return "ADSL-" + std::to_string(i); };
            const auto table = [](int i) { return "tolvane-line-" + std::to_string(i); };
            for (int i = 1; i <= lines; ++i) {
                EXPECT_EQ(Lookup(router, table(i), {}), pppoe(i));
                // Line 1 down: its table leads on to line 2, the next in its ring;
                // the other tables keep their own line.
                const std::string next = lines > 1 ? pppoe(i % lines + 1) : "";
                EXPECT_EQ(Lookup(router, table(i), {pppoe(i)}), next);
                for (int j = 1; j <= lines; ++j) {
                    if (j != i) {
                        EXPECT_EQ(Lookup(router, table(j), {pppoe(i)}), pppoe(j));
                    }
                }
            }
            // Only the last line alive: every table leads to it. All down: none.
            std::set<std::string> down;
            for (int i = 1; i < lines; ++i) {
                down.insert(pppoe(i));
            }
            for (int i = 1; i <= lines; ++i) {
                EXPECT_EQ(Lookup(router, table(i), down), pppoe(lines));
            }
            down.insert(pppoe(lines));
            for (int i = 1; i <= lines; ++i) {
                EXPECT_EQ(Lookup(router, table(i), down), "");
            }
        }
    }
}

TEST(RouterModel, TheFastTrackGuardOpensNothingAndKeepsMarkedConnectionsOffFastTrack) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const Router before = DefaultConfiguration(version);
        Router after = before;
        ASSERT_EQ(after.Run(GenerateScript(SampleRequest(version)).text), "");
        for (const char* state : {"new", "established", "related", "invalid", "untracked"}) {
            for (const bool marked : {false, true}) {
                for (const bool fromWan : {false, true}) {
                    for (const bool dstnat : {false, true}) {
                        const ForwardPacket packet{state, marked, fromWan, dstnat};
                        SCOPED_TRACE(std::string(state) + (marked ? " marked" : "") +
                                     (fromWan ? " from WAN" : "") + (dstnat ? " dstnat" : ""));
                        const ForwardVerdict was = Forward(before, packet);
                        const ForwardVerdict is = Forward(after, packet);
                        EXPECT_EQ(is.accepted, was.accepted) << "the guard changed a verdict";
                        EXPECT_EQ(is.fasttracked, was.fasttracked && !marked);
                    }
                }
            }
        }
        // The default drops new connections from WAN that are not port forwards.
        EXPECT_FALSE(Forward(after, {"new", true, true, false}).accepted);
    }
}

// A public address for the n-th new connection, outside every internal range
// and every probe.
std::uint32_t Internet(std::mt19937& random) {
    return Address(203, 0, 113, random() % 254 + 1) ^ (random() % 2 == 0 ? 0 : 0x0B000000);
}

struct Landing {
    std::map<std::string, int> lines; // new LAN connections per egress; "" for none
    std::string own;                  // where the router's own traffic leaves
};

// `connections` new LAN connections and the router's own traffic, on a router
// that ran `script`, with the lines in `state`.
Landing Land(const Router& router, const ParsedScript& script, const LineState& state,
             int connections) {
    Mangle mangle(script);
    const Routing routing(router, state);
    Landing landing;
    std::mt19937 random(11);
    for (int n = 0; n < connections; ++n) {
        const std::uint32_t dst = Internet(random);
        Connection connection;
        const Verdict verdict = mangle.Apply(
            {"prerouting", Address(192, 168, 2, random() % 254 + 1), dst, "bridge", true, false},
            connection);
        EXPECT_NE(verdict.routingMark, "");
        ++landing.lines[routing.Egress(verdict.routingMark, dst)];
    }
    landing.own = routing.Egress("", Address(93, 184, 216, 34));
    return landing;
}

ScriptRequest ProbedRequest(RouterOsVersion version, BalanceMode mode, std::vector<int> weights) {
    ScriptRequest request;
    request.version = version;
    request.mode = mode;
    request.params.adslnum = std::to_string(weights.size());
    request.probes = ProbesFor(weights.size());
    request.weights = std::move(weights);
    return request;
}

TEST(RouterModel, WithALinesProviderDeadNewConnectionsLandOnLiveLines) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            for (const std::vector<int>& weights :
                 std::vector<std::vector<int>>{{1, 1}, {2, 1, 1}, {1, 3, 1, 2}}) {
                const ScriptRequest request = ProbedRequest(version, mode, weights);
                const std::size_t lines = weights.size();
                SCOPED_TRACE(Describe(version, mode, weights));
                Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2", "WAN-3", "WAN-4"});
                const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
                ASSERT_EQ(router.Run(script), "");
                const auto pppoe = [](std::size_t i) { return "ADSL-" + std::to_string(i); };
                const int connections = 60 * 7;

                // All well: every line takes connections; the router's own
                // traffic leaves by line 1.
                const Landing well = Land(router, script, {}, connections);
                EXPECT_EQ(well.own, pppoe(1));
                for (std::size_t i = 1; i <= lines; ++i) {
                    EXPECT_GT(well.lines.count(pppoe(i)), 0u) << pppoe(i);
                }
                // A LAN host's new connection to a probe host (its resolver,
                // say): 6.x keeps it in main, where the host route pins it to
                // the probe's line; 7.x balances it like any other, and its
                // line's table reaches the host by another line while the
                // probe's provider is dead.
                for (std::size_t i = 1; i <= lines; ++i) {
                    SCOPED_TRACE("probe of " + pppoe(i));
                    const std::uint32_t probe = ParsePrefix(request.probes[i - 1] + "/32").network;
                    for (std::uint32_t host = 9; host < 9 + 4 * lines; ++host) {
                        Mangle mangle(script);
                        Connection connection;
                        const Verdict verdict =
                            mangle.Apply({"prerouting", Address(192, 168, 2, host), probe, "bridge",
                                          true, false},
                                         connection);
                        if (version == RouterOsVersion::V6) {
                            EXPECT_EQ(verdict.routingMark, "") << "never balanced";
                            EXPECT_EQ(Routing(router, {}).Egress("", probe), pppoe(i));
                            continue;
                        }
                        ASSERT_NE(verdict.routingMark, "") << "balanced";
                        EXPECT_NE(Routing(router, {}).Egress(verdict.routingMark, probe), "");
                        LineState dead;
                        dead.dead.insert(pppoe(i));
                        const std::string egress =
                            Routing(router, dead).Egress(verdict.routingMark, probe);
                        EXPECT_NE(egress, "");
                        EXPECT_NE(egress, pppoe(i));
                    }
                }

                // Line d's provider dead behind a live session, or its session
                // down: nothing lands on it, and the router's own traffic takes
                // the first live line.
                for (std::size_t d = 1; d <= lines; ++d) {
                    for (const bool sessionDown : {false, true}) {
                        SCOPED_TRACE(pppoe(d) + (sessionDown ? " down" : " dead"));
                        LineState state;
                        (sessionDown ? state.down : state.dead).insert(pppoe(d));
                        const Landing landing = Land(router, script, state, connections);
                        int landed = 0;
                        for (const auto& [egress, count] : landing.lines) {
                            EXPECT_NE(egress, "") << count << " connections had no route";
                            EXPECT_NE(egress, pppoe(d)) << count << " connections on the dead line";
                            landed += count;
                        }
                        EXPECT_EQ(landed, connections);
                        EXPECT_EQ(landing.own, pppoe(d == 1 ? 2 : 1));
                    }
                }
            }
        }
    }
}

// Without probes a session that stays up keeps its line's share, whatever is
// behind it: what the probes are for, and proof the model can see it.
TEST(RouterModel, WithoutProbesADeadProviderKeepsItsShare) {
    ScriptRequest request = ProbedRequest(RouterOsVersion::V7, BalanceMode::Nth, {1, 1});
    request.probes.clear();
    Router router = DefaultConfiguration(RouterOsVersion::V7, {"WAN-1", "WAN-2"});
    const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
    ASSERT_EQ(router.Run(script), "");
    const Landing landing = Land(router, script, {{}, {"ADSL-1"}}, 200);
    EXPECT_EQ(landing.lines.at("ADSL-1"), 100);
}

// tolvane-script --ros 7 --mode nth --adslnum 2 --probes 1.1.1.1,8.8.8.8, with
// line 1's probe silent: everything goes by line 2.
TEST(RouterModel, TwoLinesWithLineOnesProbeSilentUseLineTwo) {
    const ScriptRequest request = ProbedRequest(RouterOsVersion::V7, BalanceMode::Nth, {1, 1});
    ASSERT_EQ(request.probes, (std::vector<std::string>{"1.1.1.1", "8.8.8.8"}));
    Router router = DefaultConfiguration(RouterOsVersion::V7, {"WAN-1", "WAN-2"});
    const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
    ASSERT_EQ(router.Run(script), "");
    const Landing landing = Land(router, script, {{}, {"ADSL-1"}}, 200);
    EXPECT_EQ(landing.lines, (std::map<std::string, int>{{"ADSL-2", 200}}));
    EXPECT_EQ(landing.own, "ADSL-2");
    for (const char* table : {"tolvane-line-1", "tolvane-line-2"}) {
        EXPECT_EQ(Routing(router, {{}, {"ADSL-1"}}).Egress(table, Address(9, 9, 9, 9)), "ADSL-2");
    }
    std::printf("line 1's probe silent: %d of 200 new LAN connections by ADSL-2, router's own by "
                "%s\n",
                landing.lines.count("ADSL-2") == 1 ? landing.lines.at("ADSL-2") : 0,
                landing.own.c_str());
}

// On 7.x every default route, main's included, names the probes' table for
// its next hop, where the host routes to the probes are; read pessimistically,
// a plain gateway would be looked up in the route's own table, which has no
// route to a probe, and no default route would be active. 6.x looks next hops
// up in main, where its host routes are, and has no "@".
TEST(RouterModel, DefaultRoutesResolveTheirProbesInTheProbesTableOnlyBecauseTheySaySo) {
    const std::string named = "@tolvane-probes";
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const bool v7 = version == RouterOsVersion::V7;
        SCOPED_TRACE(v7 ? "7.x" : "6.x");
        const std::string text =
            GenerateScript(ProbedRequest(version, BalanceMode::Nth, {1, 1})).text;
        std::string plain = text;
        for (std::size_t at; (at = plain.find(named)) != std::string::npos;) {
            plain.erase(at, named.size());
        }
        EXPECT_EQ(plain != text, v7);
        for (const bool asWritten : {true, false}) {
            SCOPED_TRACE(asWritten ? "as written" : "without the @");
            Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
            ASSERT_EQ(router.Run(asWritten ? text : plain), "");
            const Routing routing(router, {});
            const bool active = asWritten || !v7;
            int defaults = 0;
            for (const Router::Item& route : router.menus["/ip route"]) {
                if (route.at("dst-address") != "0.0.0.0/0") {
                    // The host routes go through their line's interface either way.
                    EXPECT_NE(routing.Via(route), "") << route.at("dst-address");
                    continue;
                }
                ++defaults;
                EXPECT_EQ(route.at("gateway").ends_with(named), asWritten && v7);
                EXPECT_EQ(routing.Via(route) != "", active) << route.at("gateway");
            }
            EXPECT_EQ(defaults, 6) << "two in each line's table, two in main";
            for (int i = 1; i <= 2; ++i) {
                const std::string pppoe = "ADSL-" + std::to_string(i);
                EXPECT_EQ(routing.Egress("tolvane-line-" + std::to_string(i), Address(9, 9, 9, 9)),
                          active ? pppoe : "");
            }
        }
    }
}

TEST(RouterModel, AProbeHostWithARouteAlreadyStopsTheScript) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const ScriptRequest request = ProbedRequest(version, BalanceMode::Pcc, {1, 1});
        Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
        router.menus["/ip route"].push_back(
            {{"dst-address", "8.8.8.8/32"}, {"gateway", "ether1"}, {"comment", "admin's"}});
        const Router before = router;
        EXPECT_EQ(router.Run(GenerateScript(request).text),
                  "tolvane: line 2: a route to the probe host 8.8.8.8 exists already; nothing "
                  "was changed");
        EXPECT_EQ(router.menus, before.menus);
    }
}

// --- Marks that hold, probes in pairs, uplinks kept --------------------------

// A SYN sent again before the first reply is still a new connection. The
// share rules see only unmarked connections, in a cascade, so it keeps its
// line and counts once, and the nth shares still follow the weights exactly.
TEST(RouterSimulation, ARetransmittedSynKeepsItsLineAndTheSharesFollowTheWeights) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        const ParsedScript script = Generate(mix.version, mix.mode, mix.weights);
        Mangle mangle(script);
        const auto lineOfMark = LineOfMark(script);
        int total = 0;
        for (const int w : mix.weights) {
            total += w;
        }
        const int connections = 120 * total;
        std::vector<int> share(mix.weights.size() + 1, 0);
        std::vector<std::pair<Packet, Connection>> open;
        std::mt19937 random(5);
        for (int n = 0; n < connections; ++n) {
            const Packet syn{"prerouting",
                             Address(192, 168, 2, random() % 254 + 1),
                             Internet(random),
                             "bridge",
                             true,
                             false};
            Connection connection;
            const Verdict first = mangle.Apply(syn, connection);
            ASSERT_EQ(lineOfMark.count(connection.mark), 1u) << connection.mark;
            EXPECT_EQ(first.routingMark, connection.mark);
            ++share[lineOfMark.at(connection.mark)];
            open.push_back({syn, connection});
            // Between new connections, an earlier one's SYN again, unanswered.
            auto& [again, earlier] = open[random() % open.size()];
            const std::string mark = earlier.mark;
            const Verdict retransmit = mangle.Apply(again, earlier);
            EXPECT_EQ(earlier.mark, mark);
            EXPECT_EQ(earlier.timesMarked, 1);
            EXPECT_EQ(retransmit.routingMark, mark);
        }
        ExpectSharesByWeight(mix, share, connections, total);
    }
}

// Without connection-state=new an arrival rule would also mark the replies
// to connections the router or the LAN opened.
TEST(RouterSimulation, OnlyNewConnectionsArrivingOnALineTakeItsMark) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const ParsedScript script = Generate(version, BalanceMode::Nth, {1, 1});
        Mangle mangle(script);
        const std::uint32_t remote = Address(203, 0, 113, 5);
        const std::uint32_t router = Address(198, 51, 100, 1);
        Connection reply;
        mangle.Apply({"prerouting", remote, router, "ADSL-2", false, true}, reply);
        EXPECT_EQ(reply.mark, "");
        Connection arrival;
        mangle.Apply({"prerouting", remote, router, "ADSL-2", true, true}, arrival);
        EXPECT_EQ(arrival.mark, "tolvane-line-2");
    }
}

// Line 1 down: its table's backup route carries a new connection out line 2,
// where masquerade gives it line 2's address. The postrouting rule marks it
// for line 2, so when line 1 is back its packets stay on line 2.
TEST(RouterModel, AConnectionABackupRouteCarriedKeepsThatLine) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        ScriptRequest request = ProbedRequest(version, BalanceMode::Nth, {1, 1});
        request.probes.clear();
        Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
        const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
        ASSERT_EQ(router.Run(script), "");
        Mangle mangle(script);
        const std::uint32_t lan = Address(192, 168, 2, 20);
        const std::uint32_t dst = Address(203, 0, 113, 80);
        const Routing lineOneDown(router, {{"ADSL-1"}, {}});
        const Routing allUp(router, {});

        Connection connection;
        const Verdict syn =
            mangle.Apply({"prerouting", lan, dst, "bridge", true, false}, connection);
        ASSERT_EQ(connection.mark, "tolvane-line-1") << "nth's first connection";
        const std::string out = lineOneDown.Egress(syn.routingMark, dst);
        ASSERT_EQ(out, "ADSL-2");
        mangle.Apply({"postrouting", lan, dst, "", true, false}, connection, out);
        EXPECT_EQ(connection.mark, "tolvane-line-2");

        const Verdict later =
            mangle.Apply({"prerouting", lan, dst, "bridge", false, false}, connection);
        EXPECT_EQ(allUp.Egress(later.routingMark, dst), "ADSL-2");
        // Only new connections: an established one that leaves elsewhere keeps its mark.
        mangle.Apply({"postrouting", lan, dst, "", false, false}, connection, "ADSL-1");
        EXPECT_EQ(connection.mark, "tolvane-line-2");

        // A connection that leaves by its own line keeps its own mark.
        Connection second;
        const Verdict next =
            mangle.Apply({"prerouting", lan, dst + 1, "bridge", true, false}, second);
        ASSERT_EQ(second.mark, "tolvane-line-2");
        mangle.Apply({"postrouting", lan, dst + 1, "", true, false}, second,
                     allUp.Egress(next.routingMark, dst + 1));
        EXPECT_EQ(second.mark, "tolvane-line-2");
        EXPECT_EQ(second.timesMarked, 2);
    }
}

// check-gateway's pings are the router's own traffic. Once their connection
// carries line 1's mark, the output chain's routing mark would send them by
// line 1's table, which leads out line 2 when line 1's provider is dead:
// the probe would answer there and keep line 1 up. The accept before the
// output marks keeps them in main, on the probe's host route.
TEST(RouterModel, ProbePingsKeepTheMainTableWhateverTheirConnectionsMark) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        const ScriptRequest request = ProbedRequest(version, BalanceMode::Pcc, {1, 1});
        Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
        const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
        ASSERT_EQ(router.Run(script), "");
        const std::uint32_t self = Address(198, 51, 100, 1);
        const std::uint32_t probe = Address(1, 1, 1, 1);
        const Routing providerDead(router, {{}, {"ADSL-1"}});
        Mangle mangle(script);
        Connection ping;
        ping.mark = "tolvane-line-1";
        const Verdict verdict = mangle.Apply({"output", self, probe, "", false, false}, ping);
        EXPECT_EQ(verdict.routingMark, "");
        // 7.x resolves the probe in the probes' table, where its host route is.
        EXPECT_EQ(providerDead.Egress(version == RouterOsVersion::V7 ? "tolvane-probes"
                                                                     : verdict.routingMark,
                                      probe),
                  "ADSL-1");
        EXPECT_EQ(providerDead.Egress("tolvane-line-1", probe), "ADSL-2") << "what it prevents";
        // The router's other traffic keeps its connection's line.
        const Verdict other =
            mangle.Apply({"output", self, Address(203, 0, 113, 9), "", false, false}, ping);
        EXPECT_EQ(other.routingMark, "tolvane-line-1");
    }
    // Without probes there is nothing to keep in main.
    const ParsedScript plain = Generate(RouterOsVersion::V7, BalanceMode::Nth, {1, 1});
    EXPECT_EQ(std::count_if(plain.commands.begin(), plain.commands.end(),
                            [](const Command& c) {
                                return c.Get("chain") == "output" && c.Get("action") == "accept";
                            }),
              0);
}

// Traffic that matches an IPsec policy leaves a line unchanged, whichever
// masquerade comes first; the rest is masqueraded.
TEST(RouterModel, TrafficOfAnIpsecPolicyIsNotMasqueraded) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        Router router = DefaultConfiguration(version);
        ASSERT_EQ(router.Run(GenerateScript(SampleRequest(version)).text), "");
        for (const char* line : {"ADSL-1", "ADSL-2"}) {
            EXPECT_EQ(Masquerader(router, line, false), "-") << "the default rule, on WAN";
            EXPECT_EQ(Masquerader(router, line, true), "");
        }
        // Without the default rule, ours decide alone.
        router.menus["/ip firewall nat"].erase(router.menus["/ip firewall nat"].begin());
        EXPECT_EQ(Masquerader(router, "ADSL-2", false), "tolvane: line 2");
        EXPECT_EQ(Masquerader(router, "ADSL-2", true), "");
    }
}

// Two probes a line: the line stays up while either answers, and each
// table and main then fall to the next line.
TEST(RouterModel, ALineWithTwoProbesIsUpWhileEitherAnswers) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        ScriptRequest request = ProbedRequest(version, BalanceMode::Nth, {1, 1});
        request.probes = {"1.1.1.1+9.9.9.9", "8.8.8.8+208.67.222.222"};
        Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
        ASSERT_EQ(router.Run(GenerateScript(request).text), "");
        const std::uint32_t dst = Address(203, 0, 113, 7);
        struct Case {
            std::set<std::string> silent;
            LineState state;
            std::string line1, line2, main;
        };
        const std::vector<Case> cases = {
            {{}, {}, "ADSL-1", "ADSL-2", "ADSL-1"},
            {{"1.1.1.1"}, {}, "ADSL-1", "ADSL-2", "ADSL-1"},
            {{"9.9.9.9"}, {}, "ADSL-1", "ADSL-2", "ADSL-1"},
            {{"1.1.1.1", "9.9.9.9"}, {}, "ADSL-2", "ADSL-2", "ADSL-2"},
            {{"8.8.8.8", "208.67.222.222"}, {}, "ADSL-1", "ADSL-1", "ADSL-1"},
            {{}, {{}, {"ADSL-1"}}, "ADSL-2", "ADSL-2", "ADSL-2"},
            {{}, {{"ADSL-2"}, {}}, "ADSL-1", "ADSL-1", "ADSL-1"},
        };
        for (const Case& c : cases) {
            std::string what;
            for (const std::string& host : c.silent) {
                what += host + " ";
            }
            SCOPED_TRACE("silent: " + what);
            const Routing routing(router, c.state, c.silent);
            EXPECT_EQ(routing.Egress("tolvane-line-1", dst), c.line1);
            EXPECT_EQ(routing.Egress("tolvane-line-2", dst), c.line2);
            EXPECT_EQ(routing.Egress("", dst), c.main);
        }
        // Each probe host is reached by its own line alone: on 6.x in main, on
        // 7.x in the probes' table, while main sends it by the first line.
        for (const auto& [host, line] : std::vector<std::pair<std::uint32_t, std::string>>{
                 {Address(1, 1, 1, 1), "ADSL-1"},
                 {Address(9, 9, 9, 9), "ADSL-1"},
                 {Address(8, 8, 8, 8), "ADSL-2"},
                 {Address(208, 67, 222, 222), "ADSL-2"}}) {
            if (version == RouterOsVersion::V6) {
                EXPECT_EQ(Routing(router, {}).Egress("", host), line);
            } else {
                EXPECT_EQ(Routing(router, {}).Egress("tolvane-probes", host), line);
                EXPECT_EQ(Routing(router, {}).Egress("", host), "ADSL-1");
            }
        }
    }
}

// An uplink the router keeps (the default configuration's DHCP client on
// ether1) keeps main's first route; the lines' stand behind it at other
// distances (the model fails a tie), and take over when it is gone.
TEST(RouterModel, AKeptUplinkStaysAheadOfTheLinesInMain) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const bool two : {false, true}) {
            SCOPED_TRACE(std::string(version == RouterOsVersion::V6 ? "6.x" : "7.x") +
                         (two ? " two probes" : " one probe"));
            ScriptRequest request = ProbedRequest(version, BalanceMode::Pcc, {1, 1});
            if (two) {
                request.probes = {"1.1.1.1+9.9.9.9", "8.8.8.8+208.67.222.222"};
            }
            request.keepUplinks = {"ether1"};
            Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
            router.menus["/ip route"].push_back(
                {{"dst-address", "0.0.0.0/0"}, {"gateway", "ether1"}, {"distance", "1"}});
            ASSERT_EQ(router.Run(GenerateScript(request).text), "");
            const std::uint32_t dst = Address(203, 0, 113, 7);
            EXPECT_EQ(Routing(router, {}).Egress("", dst), "ether1");
            EXPECT_EQ(Routing(router, {{"ether1"}, {}}).Egress("", dst), "ADSL-1");
            EXPECT_EQ(Routing(router, {{"ether1", "ADSL-1"}, {}}).Egress("", dst), "ADSL-2");
            std::set<int> distances;
            for (const Router::Item& route : router.menus["/ip route"]) {
                if (route.count("routing-table") + route.count("routing-mark") == 0 &&
                    route.at("dst-address") == "0.0.0.0/0") {
                    EXPECT_TRUE(distances.insert(std::stoi(route.at("distance"))).second)
                        << "two default routes in main at distance " << route.at("distance");
                }
            }
            EXPECT_EQ(distances.size(), two ? 5u : 3u);
        }
    }
}

// --- Uplinks of every kind, and backup lines ----------------------------------

// The default configuration with the uplinks an office router already has:
// the default DHCP client on ether1 with its lease bound (10.0.1.0/24 by
// 10.0.1.1), a PPPoE client pppoe-out1 of the admin's own dialing on ether3,
// and ether5 out of the bridge with a static address in 198.51.100.0/24.
// `dhcpClient` false: ether1 has no DHCP client, the script adds one.
// What arrives on a kept uplink is answered through it wherever main puts its
// route: an LTE interface behind the lines, and ether1's DHCP client, whose
// lease gives the gateway its table follows.
TEST(RouterModel, AKeptUplinkAnswersWhatArrivesOnItWhateverItsDistance) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        ScriptRequest request;
        request.version = version;
        request.mode = BalanceMode::Nth;
        request.params.adslnum = "2";
        request.weights = {1, 1};
        request.probes = {"1.1.1.1", "8.8.8.8"}; // main's routes of the lines are the script's
        request.keepUplinks = {"ether1", "lte1"};
        Router router = DefaultConfiguration(version, {"lte1", "WAN-1", "WAN-2"});
        router.menus["/ip dhcp-client"] = {{{"interface", "ether1"},
                                            {"add-default-route", "yes"},
                                            {"use-peer-dns", "yes"},
                                            {"disabled", "no"}}};
        ASSERT_EQ(router.Lease("ether1", "10.0.1.0/24", "10.0.1.1"), "");
        router.menus["/ip route"].push_back(
            {{"dst-address", "0.0.0.0/0"}, {"gateway", "lte1"}, {"distance", "5"}});
        const Router before = router;
        const std::string text = GenerateScript(request).text;
        ASSERT_EQ(router.Run(text), "");
        const ParsedScript script = ParseFlatScript(text);
        const std::uint32_t remote = Address(203, 0, 113, 5);
        const std::uint32_t lanHost = Address(192, 168, 2, 10);
        const std::uint32_t own = Address(198, 51, 100, 1);
        const struct {
            std::string uplink, table;
        } kept[] = {{"ether1", "tolvane-kept-1"}, {"lte1", "tolvane-kept-2"}};
        for (const auto& k : kept) {
            SCOPED_TRACE(k.uplink);
            Mangle mangle(script);
            Connection connection;
            mangle.Apply({"prerouting", remote, own, k.uplink, true, true}, connection);
            EXPECT_EQ(connection.mark, k.table);
            EXPECT_EQ(
                mangle.Apply({"prerouting", lanHost, remote, "bridge", false, false}, connection)
                    .routingMark,
                k.table)
                << "a port forward's reply";
            EXPECT_EQ(
                mangle.Apply({"output", own, remote, "", false, false}, connection).routingMark,
                k.table)
                << "the router's own reply";
            EXPECT_EQ(connection.timesMarked, 1);
            // Even with every other uplink down, and with lte1 behind the lines in main.
            EXPECT_EQ(Routing(router, {{"ether1", "lte1", "ADSL-1", "ADSL-2"}, {}})
                          .Egress(k.table, remote),
                      "");
            std::set<std::string> othersDown = {"ether1", "lte1", "ADSL-1", "ADSL-2"};
            othersDown.erase(k.uplink);
            EXPECT_EQ(Routing(router, {othersDown, {}}).Egress(k.table, remote), k.uplink);
        }
        EXPECT_EQ(Routing(router, {{"ether1"}, {}}).Egress("", remote), "ADSL-1")
            << "main still puts lte1 behind the lines";
        // The undo gives ether1's client back without a script.
        Router undone = router;
        ASSERT_EQ(undone.Run(GenerateUndoScript(request).text), "");
        EXPECT_EQ(undone.menus, before.menus);
        // ether1's table follows its lease on its own port, and waits without one.
        ASSERT_EQ(router.Lease("ether1", "10.0.2.0/24", "10.0.2.1"), "");
        EXPECT_EQ(router.Count("/ip route", "[find comment=\"tolvane: kept uplink 1's DHCP "
                                            "gateway\" gateway=10.0.2.1%ether1 disabled=no]"),
                  1u);
        ASSERT_EQ(router.Lease("ether1", "", ""), "");
        EXPECT_EQ(Routing(router, {}).Egress("tolvane-kept-1", remote), "");
    }
    // A lease script of the admin's on the kept client stops the script.
    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.params.adslnum = "2";
    request.keepUplinks = {"ether1"};
    Router router = DefaultConfiguration(RouterOsVersion::V7, {"WAN-1", "WAN-2"});
    router.menus["/ip dhcp-client"] = {{{"interface", "ether1"},
                                        {"add-default-route", "yes"},
                                        {"script", ":log info lease"},
                                        {"disabled", "no"}}};
    const Router before = router;
    const std::string error = router.Run(GenerateScript(request).text);
    EXPECT_NE(error.find("kept uplink ether1 has a lease script of its own"), std::string::npos)
        << error;
    EXPECT_EQ(router.menus, before.menus);
}

Router UplinkRouter(RouterOsVersion version, bool dhcpClient = true) {
    Router router = DefaultConfiguration(version);
    std::erase(router.menus["/interface bridge port"],
               Router::Item{{"bridge", "bridge"}, {"interface", "ether5"}});
    router.menus["/interface"].push_back({{"name", "pppoe-out1"}, {"type", "pppoe-out"}});
    router.menus["/interface pppoe-client"].push_back({{"name", "pppoe-out1"},
                                                       {"interface", "ether3"},
                                                       {"user", "office@isp"},
                                                       {"add-default-route", "yes"},
                                                       {"use-peer-dns", "no"},
                                                       {"disabled", "no"}});
    router.menus["/ip route"].push_back({{"dst-address", "198.51.100.0/24"},
                                         {"gateway", "ether5"},
                                         {"scope", "10"},
                                         {"connect", "ether5"}});
    router.menus["/ip dhcp-client"] = {};
    if (dhcpClient) {
        router.menus["/ip dhcp-client"].push_back({{"interface", "ether1"},
                                                   {"comment", "defconf"},
                                                   {"add-default-route", "yes"},
                                                   {"use-peer-dns", "yes"},
                                                   {"disabled", "no"}});
        EXPECT_EQ(router.Lease("ether1", "10.0.1.0/24", "10.0.1.1"), "");
    }
    return router;
}

// The Done-when request: a new PPPoE line, the admin's PPPoE client, the
// DHCP uplink and a static backup line.
ScriptRequest MixedRequest(RouterOsVersion version, BalanceMode mode) {
    ScriptRequest request;
    request.version = version;
    request.mode = mode;
    request.params.adslnum = "4";
    request.uplinks = UplinksOf(
        {"pppoe:ether2", "existing:pppoe-out1", "dhcp:ether1", "static:ether5@198.51.100.1"});
    request.weights = {2, 1, 1, 0};
    return request;
}

std::string VersionName(RouterOsVersion version) {
    return version == RouterOsVersion::V6 ? "6.x" : "7.x";
}

// New LAN connections by the interface they leave by, as Land counts them.
std::map<std::string, int> Shares(const Router& router, const ScriptRequest& request,
                                  const LineState& state, int connections) {
    const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
    return Land(router, script, state, connections).lines;
}

// Nth is exact; PCC's hash within five standard deviations.
void ExpectShares(BalanceMode mode, const std::map<std::string, int>& shares,
                  const std::map<std::string, double>& expected, int connections) {
    int landed = 0;
    for (const auto& [egress, count] : shares) {
        EXPECT_EQ(expected.count(egress), 1u) << count << " connections by " << egress;
        landed += count;
    }
    EXPECT_EQ(landed, connections);
    for (const auto& [egress, part] : expected) {
        const auto found = shares.find(egress);
        const int count = found == shares.end() ? 0 : found->second;
        if (mode == BalanceMode::Nth || part == 0 || part == 1) {
            EXPECT_EQ(count, part * connections) << egress;
        } else {
            EXPECT_NEAR(count, part * connections,
                        5 * std::sqrt(connections * part * (1 - part)) + 1)
                << egress;
        }
    }
}

// Each kind beside a new PPPoE line, and all four: the checks pass, every
// add runs, new connections leave by each line's own interface by weight,
// and of the router's own uplinks a line's loses its default route (its
// former values recorded for the undo) and an adopted DHCP client gets its
// lease script; those that are no line are kept.
TEST(RouterModel, EveryKindOfLineTakesItsShareByWeight) {
    struct Case {
        std::vector<std::string> uplinks;
        std::vector<int> weights;
        std::map<std::string, double> expected; // by egress interface
    };
    const std::vector<Case> cases = {
        {{"pppoe:ether2", "pppoe:ether4"}, {1, 1}, {{"ADSL-1", 0.5}, {"ADSL-2", 0.5}}},
        {{"pppoe:ether2", "existing:pppoe-out1"}, {1, 1}, {{"ADSL-1", 0.5}, {"pppoe-out1", 0.5}}},
        {{"pppoe:ether2", "dhcp:ether1"}, {1, 3}, {{"ADSL-1", 0.25}, {"ether1", 0.75}}},
        {{"static:ether5@198.51.100.1", "pppoe:ether2"},
         {2, 1},
         {{"ether5", 2.0 / 3}, {"ADSL-2", 1.0 / 3}}},
        {{"pppoe:ether2", "existing:pppoe-out1", "dhcp:ether1", "static:ether5@198.51.100.1"},
         {2, 1, 1, 0},
         {{"ADSL-1", 0.5}, {"pppoe-out1", 0.25}, {"ether1", 0.25}}},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            for (const Case& c : cases) {
                std::string what = Describe(version, mode, c.weights);
                for (const std::string& uplink : c.uplinks) {
                    what += " " + uplink;
                }
                SCOPED_TRACE(what);
                ScriptRequest request;
                request.version = version;
                request.mode = mode;
                request.params.adslnum = std::to_string(c.uplinks.size());
                request.uplinks = UplinksOf(c.uplinks);
                request.weights = c.weights;
                const auto isLine = [&](const char* uplink) {
                    return std::find(c.uplinks.begin(), c.uplinks.end(), uplink) != c.uplinks.end();
                };
                const bool dhcp = isLine("dhcp:ether1");
                const bool existing = isLine("existing:pppoe-out1");
                if (!dhcp) {
                    request.keepUplinks.emplace_back("ether1");
                }
                if (!existing) {
                    request.keepUplinks.emplace_back("pppoe-out1");
                }
                const ScriptResult result = GenerateScript(request);
                ASSERT_FALSE(result.error) << result.error->message;
                Router router = UplinkRouter(version);
                router.menus["/interface bridge port"].clear(); // ether4 for a second line
                const Router before = router;
                ASSERT_EQ(router.Run(result.text), "");
                ExpectShares(mode, Shares(router, request, {}, 1200), c.expected, 1200);
                // The admin's own uplinks: a line's without its default route,
                // its former value recorded; a kept one untouched but for its
                // DHCP client's lease script, which its table follows.
                Router::Item pppoe = router.menus["/interface pppoe-client"].front();
                Router::Item pppoeBefore = before.menus.at("/interface pppoe-client").front();
                EXPECT_EQ(pppoe.at("add-default-route"), existing ? "no" : "yes");
                EXPECT_EQ(
                    router.Count("/system script", "[find name=\"tolvane-line-2-pppoe-route\"]"),
                    existing ? 1u : 0u);
                Router::Item client = router.menus["/ip dhcp-client"].front();
                Router::Item clientBefore = before.menus.at("/ip dhcp-client").front();
                EXPECT_EQ(client.at("add-default-route"), dhcp ? "no" : "yes");
                ASSERT_EQ(client.count("script"), 1u);
                EXPECT_EQ(client.at("script").find("kept uplink 1's DHCP gateway") ==
                              std::string::npos,
                          dhcp);
                client.erase("script");
                for (Router::Item* item : {&pppoe, &pppoeBefore, &client, &clientBefore}) {
                    item->erase("add-default-route");
                    item->erase("use-peer-dns");
                }
                EXPECT_EQ(pppoe, pppoeBefore);
                EXPECT_EQ(client, clientBefore);
                EXPECT_EQ(router.menus["/ip dhcp-client"].size(), 1u) << "no second client";
                // Every line in the WAN list once: ether1 was there already.
                for (const char* iface : {"ether1", "pppoe-out1", "ether5"}) {
                    EXPECT_LE(router.Count("/interface list member",
                                           std::string("[find list=WAN interface=") + iface + "]"),
                              1u);
                }
            }
        }
    }
}

// The admin's PPPoE client made a line: its own default route (at a distance
// of the admin's) gives way to the script's, so the router's own traffic goes
// by the lines and their probes; the undo gives the client's route back as it
// was. The model has no routes of a client's own, so they are added here.
TEST(RouterModel, AnAdoptedPppoeClientsDefaultRouteGivesWayAndComesBack) {
    const auto ownEgress = [](const Router& router, const LineState& state) {
        Router seen = router;
        for (const Router::Item& client : router.menus.at("/interface pppoe-client")) {
            if (client.at("add-default-route") == "yes") {
                const auto distance = client.find("default-route-distance");
                seen.menus["/ip route"].push_back(
                    {{"dst-address", "0.0.0.0/0"},
                     {"gateway", client.at("name")},
                     {"distance", distance == client.end() ? "1" : distance->second},
                     {"dynamic", client.at("name")}});
            }
        }
        return Routing(seen, state).Egress("", Address(93, 184, 216, 34));
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const bool probes : {false, true}) {
            SCOPED_TRACE(VersionName(version) + (probes ? " probes" : ""));
            ScriptRequest request;
            request.version = version;
            request.params.adslnum = "2";
            request.uplinks = UplinksOf({"existing:pppoe-out1", "pppoe:ether2"});
            if (probes) {
                request.probes = ProbesFor(2);
            }
            Router router = UplinkRouter(version, false);
            // At 1 the client's own route, were it left on, would stand ahead of the lines'.
            router.menus["/interface pppoe-client"].front()["default-route-distance"] = "1";
            const Router before = router;
            EXPECT_EQ(ownEgress(before, {}), "pppoe-out1");
            ASSERT_EQ(router.Run(GenerateScript(request).text), "");
            const Router::Item& client = router.menus["/interface pppoe-client"].front();
            EXPECT_EQ(client.at("add-default-route"), "no");
            EXPECT_EQ(client.at("default-route-distance"), "1");
            struct Case {
                LineState state;
                std::string egress;
            };
            std::vector<Case> cases = {{{}, "pppoe-out1"},
                                       {{{"pppoe-out1"}, {}}, "ADSL-2"},
                                       {{{"ADSL-2"}, {}}, "pppoe-out1"},
                                       {{{"pppoe-out1", "ADSL-2"}, {}}, ""}};
            if (probes) {
                cases.push_back({{{}, {"pppoe-out1"}}, "ADSL-2"});
                cases.push_back({{{}, {"ADSL-2"}}, "pppoe-out1"});
            }
            for (const Case& c : cases) {
                std::string what;
                for (const auto& name : c.state.down) {
                    what += "down " + name + " ";
                }
                for (const auto& name : c.state.dead) {
                    what += "dead " + name + " ";
                }
                SCOPED_TRACE(what);
                EXPECT_EQ(ownEgress(router, c.state), c.egress);
            }
            Router undone = router;
            ASSERT_EQ(undone.Run(GenerateUndoScript(request).text), "");
            EXPECT_EQ(undone.menus, before.menus);
            EXPECT_EQ(ownEgress(undone, {}), "pppoe-out1");
        }
    }
}

// Weight 0: the backup carries nothing while any line with a weight is up,
// whichever is down, and everything once all of them are; each table's
// routes reach it last. With probes too, where a dead provider counts as
// down.
TEST(RouterModel, ABackupLineCarriesNothingUntilEveryWeightedLineIsDown) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            for (const bool probes : {false, true}) {
                SCOPED_TRACE(VersionName(version) + (mode == BalanceMode::Nth ? " nth" : " pcc") +
                             (probes ? " probes" : ""));
                ScriptRequest request = MixedRequest(version, mode);
                if (probes) {
                    request.probes = ProbesFor(4);
                }
                Router router = UplinkRouter(version);
                ASSERT_EQ(router.Run(GenerateScript(request).text), "");
                const std::vector<std::string> weighted = {"ADSL-1", "pppoe-out1", "ether1"};
                // Every subset of the weighted lines down.
                for (unsigned mask = 0; mask < 8; ++mask) {
                    LineState state;
                    std::string what;
                    for (unsigned w = 0; w < 3; ++w) {
                        if ((mask & (1u << w)) != 0) {
                            (probes && w == 2 ? state.dead : state.down).insert(weighted[w]);
                            what += weighted[w] + " ";
                        }
                    }
                    SCOPED_TRACE("down: " + what);
                    const auto shares = Shares(router, request, state, 400);
                    int onBackup = 0;
                    for (const auto& [egress, count] : shares) {
                        EXPECT_NE(egress, "") << count << " connections had no route";
                        EXPECT_EQ(state.down.count(egress) + state.dead.count(egress), 0u)
                            << count << " connections on a line that is down";
                        onBackup += egress == "ether5" ? count : 0;
                    }
                    EXPECT_EQ(onBackup, mask == 7 ? 400 : 0);
                }
            }
        }
    }
}

// Line by line of each kind: down, its share moves to the live lines with a
// weight; back, it takes its share again. A DHCP line is down when its lease
// is lost, and comes back on a lease with another gateway, which its routes
// follow.
TEST(RouterModel, EachKindFailsOverAndReturns) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(VersionName(version));
        const ScriptRequest request = MixedRequest(version, BalanceMode::Nth);
        const std::map<std::string, double> all = {
            {"ADSL-1", 0.5}, {"pppoe-out1", 0.25}, {"ether1", 0.25}};
        for (const std::string failed : {"ADSL-1", "pppoe-out1", "ether1"}) {
            SCOPED_TRACE(failed + " fails");
            Router router = UplinkRouter(version);
            ASSERT_EQ(router.Run(GenerateScript(request).text), "");
            LineState state;
            if (failed == "ether1") {
                ASSERT_EQ(router.Lease("ether1", "", ""), "") << "the lease is lost";
            } else {
                state.down.insert(failed);
            }
            const auto during = Shares(router, request, state, 1200);
            EXPECT_EQ(during.count(failed), 0u);
            EXPECT_EQ(during.count("ether5"), 0u) << "the backup stays idle";
            int landed = 0;
            for (const auto& [egress, count] : during) {
                EXPECT_NE(egress, "");
                landed += count;
            }
            EXPECT_EQ(landed, 1200);
            if (failed == "ether1") {
                ASSERT_EQ(router.Lease("ether1", "10.0.2.0/24", "10.0.2.1"), "");
                for (const Router::Item& route : router.menus["/ip route"]) {
                    if (route.count("comment") == 1 &&
                        route.at("comment").ends_with(", line 3's DHCP gateway")) {
                        EXPECT_EQ(route.at("gateway"), "10.0.2.1%ether1");
                        EXPECT_EQ(route.at("check-gateway"), "ping");
                        EXPECT_EQ(route.at("disabled"), "no");
                    }
                }
            }
            ExpectShares(BalanceMode::Nth, Shares(router, request, {}, 1200), all, 1200);
        }
    }
}

// The script's checks for the other kinds stop it before any change.
TEST(RouterModel, AnUplinkThatIsNotAsTheLineSaysStopsTheScript) {
    struct Case {
        std::string what;
        std::function<void(Router&)> change;
        std::string error;
    };
    using I = Router::Item;
    const std::vector<Case> cases = {
        {"no pppoe-out1",
         [](Router& r) {
             std::erase_if(r.menus["/interface"],
                           [](const I& i) { return i.at("name") == "pppoe-out1"; });
             r.menus["/interface pppoe-client"].clear();
         },
         "tolvane: line 2: there is no interface pppoe-out1 to balance; nothing was changed"},
        {"ether1 in the bridge",
         [](Router& r) {
             r.menus["/interface bridge port"].push_back(
                 {{"bridge", "bridge"}, {"interface", "ether1"}});
         },
         "tolvane: line 3: ether1 is a port of a bridge, which carries no address or DHCP client "
         "of its own; take it out first with /interface bridge port remove [find "
         "interface=ether1]; nothing was changed"},
        {"the DHCP client disabled",
         [](Router& r) { r.menus["/ip dhcp-client"].front()["disabled"] = "yes"; },
         "tolvane: line 3: the DHCP client on ether1 is disabled; enable it or remove it first; "
         "nothing was changed"},
        {"the DHCP client has a script",
         [](Router& r) { r.menus["/ip dhcp-client"].front()["script"] = ":log info lease"; },
         "tolvane: line 3: the DHCP client on ether1 has a lease script of its own, which the "
         "line's would replace; nothing was changed"},
        {"ether5's address in another network",
         [](Router& r) {
             for (I& route : r.menus["/ip route"]) {
                 if (route.count("connect") == 1) {
                     route["dst-address"] = "203.0.113.0/24";
                 }
             }
         },
         "tolvane: line 4: ether5 has no address in the network of the gateway 198.51.100.1; "
         "nothing was changed"},
        {"ether5 in the bridge",
         [](Router& r) {
             r.menus["/interface bridge port"].push_back(
                 {{"bridge", "bridge"}, {"interface", "ether5"}});
         },
         "tolvane: line 4: ether5 is a port of a bridge, which carries no address or DHCP client "
         "of its own; take it out first with /interface bridge port remove [find "
         "interface=ether5]; nothing was changed"},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const std::string text = GenerateScript(MixedRequest(version, BalanceMode::Pcc)).text;
        for (const Case& c : cases) {
            SCOPED_TRACE(VersionName(version) + ": " + c.what);
            Router router = UplinkRouter(version);
            c.change(router);
            const Router before = router;
            EXPECT_EQ(router.Run(text), c.error);
            EXPECT_EQ(router.menus, before.menus);
        }
        // A second run finds the first one's lease script and stops.
        Router router = UplinkRouter(version);
        ASSERT_EQ(router.Run(text), "");
        const Router once = router;
        EXPECT_NE(router.Run(text), "");
        EXPECT_EQ(router.menus, once.menus);
    }
}

// With no client on the port the script adds one, tagged: its routes wait
// disabled for the lease, then follow it; the undo removes the client.
TEST(RouterModel, AnAddedDhcpClientsLineWaitsForItsLease) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(VersionName(version));
        const ScriptRequest request = MixedRequest(version, BalanceMode::Nth);
        Router router = UplinkRouter(version, false);
        const Router before = router;
        ASSERT_EQ(router.Run(GenerateScript(request).text), "");
        ASSERT_EQ(router.menus["/ip dhcp-client"].size(), 1u);
        const Router::Item client = router.menus["/ip dhcp-client"].front();
        EXPECT_EQ(client.at("comment"), "tolvane: line 3");
        EXPECT_EQ(client.at("add-default-route"), "no") << "main's route is the line's own";
        EXPECT_EQ(Routing(router, {}).Egress("tolvane-line-3", Address(203, 0, 113, 7)), "ADSL-1")
            << "no lease yet: line 3's table goes round to line 1, past the backup";
        ASSERT_EQ(router.Lease("ether1", "10.0.1.0/24", "10.0.1.1"), "");
        EXPECT_EQ(Routing(router, {}).Egress("tolvane-line-3", Address(203, 0, 113, 7)), "ether1");
        EXPECT_EQ(router.Count("/ip route", "[find comment=\"tolvane: line 3 main, line 3's DHCP "
                                            "gateway\" gateway=10.0.1.1%ether1 distance=4 "
                                            "check-gateway=ping disabled=no]"),
                  1u)
            << "main's route for line 3, behind the lines before it, follows the lease";
        ExpectShares(BalanceMode::Nth, Shares(router, request, {}, 400),
                     {{"ADSL-1", 0.5}, {"pppoe-out1", 0.25}, {"ether1", 0.25}}, 400);
        ASSERT_EQ(router.Run(GenerateUndoScript(request).text), "");
        EXPECT_EQ(router.menus, before.menus);
    }
}

// The undo gives back exactly what the router had, after the script and a
// lease that changed its gateway: the admin's PPPoE client untouched, the
// adopted DHCP client without a script again, ether1's WAN membership kept.
TEST(RouterModel, UndoGivesBackTheRoutersOwnUplinksAsTheyWere) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const bool probes : {false, true}) {
            SCOPED_TRACE(VersionName(version) + (probes ? " probes" : ""));
            ScriptRequest request = MixedRequest(version, BalanceMode::Pcc);
            if (probes) {
                request.probes = TwoProbesFor(4);
            }
            Router router = UplinkRouter(version);
            ASSERT_EQ(router.Lease("ether1", "10.0.2.0/24", "10.0.2.1"), "");
            Router before = router;
            ASSERT_EQ(router.Run(GenerateScript(request).text), "");
            ASSERT_EQ(router.Lease("ether1", "10.0.1.0/24", "10.0.1.1"), "");
            ASSERT_EQ(before.Lease("ether1", "10.0.1.0/24", "10.0.1.1"), "");
            ASSERT_EQ(router.Run(GenerateUndoScript(request).text), "");
            EXPECT_EQ(router.menus, before.menus);
            // The lease script went with the undo: a later lease changes no route of ours.
            ASSERT_EQ(router.Lease("ether1", "10.0.3.0/24", "10.0.3.1"), "");
            EXPECT_EQ(router.Count("/ip route", "[find comment~\"^tolvane: \"]"), 0u);
        }
    }
}

// Probes for every kind: each probe's host route leaves by its own line,
// through the DHCP line's current gateway too.
TEST(RouterModel, EveryKindReachesItsProbeByItsOwnLine) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(VersionName(version));
        ScriptRequest request = MixedRequest(version, BalanceMode::Nth);
        request.probes = ProbesFor(4);
        Router router = UplinkRouter(version);
        ASSERT_EQ(router.Run(GenerateScript(request).text), "");
        // The host routes: in main on 6.x, in the probes' table on 7.x.
        const std::string hosts = version == RouterOsVersion::V7 ? "tolvane-probes" : "";
        const std::vector<std::string> egress = {"ADSL-1", "pppoe-out1", "ether1", "ether5"};
        for (std::size_t n = 0; n < 4; ++n) {
            const std::uint32_t probe = ParsePrefix(request.probes[n] + "/32").network;
            EXPECT_EQ(Routing(router, {}).Egress(hosts, probe), egress[n]) << request.probes[n];
        }
        ASSERT_EQ(router.Lease("ether1", "10.0.2.0/24", "10.0.2.1"), "");
        EXPECT_EQ(Routing(router, {}).Egress(hosts, Address(9, 9, 9, 9)), "ether1");
        EXPECT_EQ(
            router.Count("/ip route", "[find dst-address=9.9.9.9/32 gateway=10.0.2.1%ether1]"), 1u);
    }
}

// Two modems that both answer at 192.168.1.1, on ether4 and ether5: each
// line's routes leave by its own port, and a modem whose upstream is gone
// while its port stays up is left by its ping, in the line tables and main.
TEST(RouterModel, StaticLinesAtOneAddressKeepTheirPortsAndAreLeftWhenTheirModemIsDead) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(VersionName(version));
        ScriptRequest request = MixedRequest(version, BalanceMode::Nth);
        request.params.adslnum = "2";
        request.uplinks = UplinksOf({"static:ether4@192.168.1.1", "static:ether5@192.168.1.1"});
        request.weights = {};
        request.keepUplinks = {"pppoe-out1"}; // the admin's own, no line
        Router router = UplinkRouter(version, false);
        std::erase(router.menus["/interface bridge port"],
                   Router::Item{{"bridge", "bridge"}, {"interface", "ether4"}});
        for (const char* port : {"ether4", "ether5"}) {
            router.menus["/ip route"].push_back({{"dst-address", "192.168.1.0/24"},
                                                 {"gateway", port},
                                                 {"scope", "10"},
                                                 {"connect", port}});
        }
        ASSERT_EQ(router.Run(GenerateScript(request).text), "");
        const std::uint32_t dst = Address(203, 0, 113, 7);
        struct Case {
            std::set<std::string> dead;
            std::string line1, line2, main;
        };
        const Case cases[] = {
            {{}, "ether4", "ether5", "ether4"},
            {{"ether4"}, "ether5", "ether5", "ether5"},
            {{"ether5"}, "ether4", "ether4", "ether4"},
        };
        for (const Case& c : cases) {
            const Routing routing(router, {{}, c.dead});
            SCOPED_TRACE(c.dead.empty() ? "both modems answer" : *c.dead.begin() + " is dead");
            EXPECT_EQ(routing.Egress("tolvane-line-1", dst), c.line1);
            EXPECT_EQ(routing.Egress("tolvane-line-2", dst), c.line2);
            EXPECT_EQ(routing.Egress("", dst), c.main);
        }
    }
}

// A queue-tree recipe's rule that marks every forwarded connection would
// overwrite the lines' marks: the script stops before changing anything. One
// that marks only unmarked connections, or the router's own input, is fine.
TEST(RouterModel, AnAdminsConnectionMarksStopTheScript) {
    using Item = Router::Item;
    struct Case {
        Item rule;
        bool stops;
    };
    const Case cases[] = {
        {{{"chain", "forward"}, {"action", "mark-connection"}, {"new-connection-mark", "all-conn"}},
         true},
        {{{"chain", "prerouting"},
          {"action", "mark-connection"},
          {"new-connection-mark", "voip"},
          {"disabled", "no"}},
         true},
        {{{"chain", "forward"},
          {"action", "mark-connection"},
          {"connection-mark", "no-mark"},
          {"new-connection-mark", "all-conn"}},
         false},
        {{{"chain", "input"}, {"action", "mark-connection"}, {"new-connection-mark", "admin"}},
         false},
        {{{"chain", "forward"},
          {"action", "mark-connection"},
          {"new-connection-mark", "all-conn"},
          {"disabled", "yes"}},
         false},
        {{{"chain", "forward"}, {"action", "mark-packet"}, {"new-packet-mark", "all"}}, false},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(VersionName(version) + " " + c.rule.at("chain") + " " +
                         c.rule.at("action"));
            Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
            router.menus["/ip firewall mangle"].push_back(c.rule);
            const Router before = router;
            ScriptRequest request = ProbedRequest(version, BalanceMode::Pcc, {1, 1});
            request.probes = {};
            const std::string stopped = router.Run(GenerateScript(request).text);
            if (c.stops) {
                EXPECT_NE(stopped.find("sets connection marks"), std::string::npos) << stopped;
                EXPECT_EQ(router.menus, before.menus);
            } else {
                EXPECT_EQ(stopped, "");
            }
        }
    }
}

// A DHCP client of the router's own that is no line's, on a script written
// without an export: its default route ahead of the lines' stops the script
// with the fix, and so does a kept one whose route stands behind the lines';
// kept ahead of them, or adding no default route, it lets the script run.
TEST(RouterModel, OtherUplinksDefaultRoutesStopTheScriptUnlessKeptAhead) {
    struct Case {
        const char* what;
        bool keep;
        const char* distance;
        const char* addDefaultRoute;
        const char* stop; // in the error; empty: the script runs
    };
    const Case cases[] = {
        {"ether1 neither a line nor kept", false, "1", "yes", "(--keep-uplinks PORT)"},
        {"ether1 kept", true, "1", "yes", ""},
        {"ether1 kept behind the lines", true, "5", "yes", "lower its default-route-distance"},
        {"ether1 adds no default route", false, "1", "no", ""},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(VersionName(version) + ": " + c.what);
            ScriptRequest request;
            request.version = version;
            request.mode = BalanceMode::Nth;
            request.params.adslnum = "1";
            request.uplinks = UplinksOf({"pppoe:ether2"});
            request.keepUplinks = {"pppoe-out1"}; // the admin's own PPPoE client, ahead at 1
            if (c.keep) {
                request.keepUplinks.emplace_back("ether1");
            }
            Router router = UplinkRouter(version);
            Router::Item& client = router.menus["/ip dhcp-client"].front();
            client["default-route-distance"] = c.distance;
            client["add-default-route"] = c.addDefaultRoute;
            const Router before = router;
            const std::string error = router.Run(GenerateScript(request).text);
            if (std::string(c.stop).empty()) {
                EXPECT_EQ(error, "");
            } else {
                EXPECT_NE(error.find(c.stop), std::string::npos) << error;
                EXPECT_EQ(router.menus, before.menus) << "a check changes nothing";
            }
        }
    }
}

// Three sessions on ether1 of a default configuration and a line on ether2:
// each session is a line of its own, the 7.x ones after the first on a
// virtual interface with a MAC of its own, the 6.x ones on the port.
ScriptRequest SessionsRequest(RouterOsVersion version, BalanceMode mode) {
    ScriptRequest request;
    request.version = version;
    request.mode = mode;
    request.params.adslnum = "4";
    request.uplinks = UplinksOf({"pppoe:ether1", "pppoe:ether1", "pppoe:ether1", "pppoe:ether2"});
    request.weights = {1, 1, 2, 1};
    return request;
}

// Ether1 as a line's port: out of WAN, its DHCP client and lease gone.
Router SessionsRouter(RouterOsVersion version) {
    Router router = DefaultConfiguration(version);
    router.menus["/ip dhcp-client"] = {};
    std::erase_if(router.menus["/ip route"], [](const Router::Item& route) {
        return route.count("gateway") == 1 &&
               route.at("gateway").find("ether1") != std::string::npos;
    });
    if (version == RouterOsVersion::V7) {
        router.menus["/interface macvlan"] = {}; // the menu is there, empty
    }
    return router;
}

TEST(RouterModel, SessionsOnOnePortBalanceByWeightFailOverAloneAndUndoTakesTheirInterfaces) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            SCOPED_TRACE(VersionName(version) + (mode == BalanceMode::Nth ? " nth" : " pcc"));
            const ScriptRequest request = SessionsRequest(version, mode);
            const ScriptResult script = GenerateScript(request);
            ASSERT_FALSE(script.error) << script.error->message;
            // The port's own DHCP client is adapted once, not once a session.
            std::size_t adapted = 0;
            for (std::size_t at = 0;
                 (at = script.text.find("\n/ip dhcp-client set [find interface=ether1]", at)) !=
                 std::string::npos;
                 ++at) {
                ++adapted;
            }
            EXPECT_EQ(adapted, 1u);
            EXPECT_EQ(script.text.find("interface!=ether1 and interface!=ether1"),
                      std::string::npos);
            Router router = SessionsRouter(version);
            const Router before = router;
            ASSERT_EQ(router.Run(script.text), "");

            std::map<std::string, std::string> dialsOn;
            for (const Router::Item& client : router.menus["/interface pppoe-client"]) {
                dialsOn[client.at("name")] = client.at("interface");
            }
            const bool own = version == RouterOsVersion::V7;
            EXPECT_EQ(dialsOn["ADSL-1"], "ether1");
            EXPECT_EQ(dialsOn["ADSL-2"], own ? "ether1-session2" : "ether1");
            EXPECT_EQ(dialsOn["ADSL-3"], own ? "ether1-session3" : "ether1");
            EXPECT_EQ(dialsOn["ADSL-4"], "ether2");
            EXPECT_EQ(router.Count("/interface macvlan", "[find interface=ether1]"), own ? 2u : 0u);
            const bool warned = std::any_of(
                script.warnings.begin(), script.warnings.end(), [](const ScriptWarning& warning) {
                    return warning.kind == ScriptWarning::Kind::SharedMac;
                });
            EXPECT_EQ(warned, !own) << "6.x says the sessions share the port's MAC";

            ExpectShares(mode, Shares(router, request, {}, 1000),
                         {{"ADSL-1", 0.2}, {"ADSL-2", 0.2}, {"ADSL-3", 0.4}, {"ADSL-4", 0.2}},
                         1000);
            // One session drops; the others on its port keep their shares.
            LineState state;
            state.down.insert("ADSL-3");
            const auto during = Shares(router, request, state, 1000);
            EXPECT_EQ(during.count("ADSL-3"), 0u);
            for (const char* live : {"ADSL-1", "ADSL-2", "ADSL-4"}) {
                EXPECT_GT(during.count(live) == 1 ? during.at(live) : 0, 150) << live;
            }
            ExpectShares(mode, Shares(router, request, {}, 1000),
                         {{"ADSL-1", 0.2}, {"ADSL-2", 0.2}, {"ADSL-3", 0.4}, {"ADSL-4", 0.2}},
                         1000);

            ASSERT_EQ(router.Run(GenerateUndoScript(request).text), "");
            EXPECT_EQ(router.menus, before.menus) << "the virtual interfaces go with the rest";
        }
    }
}

// The 7.x undo removes tagged virtual interfaces whatever request it is
// written for, and goes on past a RouterOS without the menu.
TEST(RouterModel, TheUndoRemovesTaggedVirtualInterfacesForAnyRequest) {
    ScriptRequest plain;
    plain.version = RouterOsVersion::V7;
    plain.params.adslnum = "2";
    plain.wanInterfaces = {"ether2", "ether3"};
    Router router = SessionsRouter(RouterOsVersion::V7);
    const Router before = router;
    ASSERT_EQ(
        router.Run(GenerateScript(SessionsRequest(RouterOsVersion::V7, BalanceMode::Nth)).text),
        "");
    ASSERT_EQ(router.Run(GenerateUndoScript(plain).text), "");
    EXPECT_EQ(router.menus, before.menus);

    const ParsedScript undo = ParseFlatScript(GenerateUndoScript(plain).text);
    const auto macvlan =
        std::find_if(undo.commands.begin(), undo.commands.end(),
                     [](const Command& c) { return c.menu == "/interface macvlan"; });
    ASSERT_NE(macvlan, undo.commands.end());
    EXPECT_TRUE(macvlan->onErrorGoOn) << "a RouterOS before 7.12 must not stop the undo there";
}

} // namespace
} // namespace tolvane
