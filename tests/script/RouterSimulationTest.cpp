// Reads the 6.x/7.x scripts back the way a router applies them: a small
// evaluator for the mangle rules (per-rule nth counters, PCC as a hash modulo
// its divisor), the names each command refers to, and a router holding items
// that the main script adds to and the undo script removes from.

#include "RouterOsCommand.h"
#include "RouterOsScript.h"

#include <gtest/gtest.h>

#include <cstdint>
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

using testing::Command;
using testing::ParsedScript;
using testing::ParseFlatScript;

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

// --- Addresses -----------------------------------------------------------------

struct Prefix {
    std::uint32_t network = 0;
    std::uint32_t mask = 0;
    bool Contains(std::uint32_t address) const { return (address & mask) == network; }
};

Prefix ParsePrefix(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0, length = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%u.%u.%u.%u/%u", &a, &b, &c, &d, &length), 5) << text;
    const std::uint32_t mask = length == 0 ? 0 : ~std::uint32_t{0} << (32 - length);
    return {(a << 24 | b << 16 | c << 8 | d) & mask, mask};
}

std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// --- The mangle evaluator ----------------------------------------------------

struct Packet {
    std::string chain; // prerouting or output
    std::uint32_t src = 0;
    std::uint32_t dst = 0;
    std::string inInterface; // empty in output
    bool newConnection = false;
    bool toRouter = false; // dst-address-type=local
};

struct Connection {
    std::string mark; // empty: no-mark
    int timesMarked = 0;
};

struct Verdict {
    std::string routingMark;
};

class Mangle {
public:
    explicit Mangle(const ParsedScript& script) {
        for (const Command& command : script.commands) {
            if (command.menu == "/ip firewall address-list" && command.verb == "add") {
                lists_[command.Get("list")].push_back(ParsePrefix(command.Get("address")));
            } else if (command.menu == "/ip firewall mangle" && command.verb == "add") {
                rules_.push_back({command, 0});
            }
        }
    }

    Verdict Apply(const Packet& packet, Connection& connection) {
        Verdict verdict;
        for (Rule& rule : rules_) {
            if (rule.command.Get("chain") != packet.chain || !Matches(rule, packet, connection)) {
                continue;
            }
            const std::string action = rule.command.Get("action");
            if (action == "accept") {
                return verdict;
            }
            if (action == "mark-connection") {
                connection.mark = rule.command.Get("new-connection-mark");
                ++connection.timesMarked;
            } else if (action == "mark-routing") {
                verdict.routingMark = rule.command.Get("new-routing-mark");
            } else {
                ADD_FAILURE() << "action the evaluator does not know: " << action;
            }
            if (rule.command.Get("passthrough") == "no") {
                return verdict;
            }
        }
        return verdict;
    }

private:
    struct Rule {
        Command command;
        std::uint64_t nthCount;
    };

    bool InList(const std::string& list, std::uint32_t address) const {
        const auto found = lists_.find(list);
        EXPECT_NE(found, lists_.end()) << "no address list " << list;
        if (found == lists_.end()) {
            return false;
        }
        for (const Prefix& prefix : found->second) {
            if (prefix.Contains(address)) {
                return true;
            }
        }
        return false;
    }

    // Every condition but nth first; the nth counter counts only the packets
    // that pass all the others, as the router's does.
    bool Matches(Rule& rule, const Packet& packet, const Connection& connection) const {
        std::optional<std::string> nth;
        for (const auto& argument : rule.command.arguments) {
            const std::string& name = argument.name;
            const std::string value = argument.value.value_or("");
            bool ok = true;
            if (name == "chain" || name == "action" || name == "comment" || name == "passthrough" ||
                name.starts_with("new-")) {
                continue;
            } else if (name == "nth") {
                nth = value;
                continue;
            } else if (name == "src-address-list") {
                ok = InList(value, packet.src);
            } else if (name == "dst-address-list") {
                ok = InList(value, packet.dst);
            } else if (name == "dst-address-type") {
                EXPECT_EQ(value, "!local");
                ok = !packet.toRouter;
            } else if (name == "connection-state") {
                EXPECT_EQ(value, "new");
                ok = packet.newConnection;
            } else if (name == "in-interface") {
                ok = packet.inInterface == value;
            } else if (name == "connection-mark") {
                ok = connection.mark == (value == "no-mark" ? "" : value);
            } else if (name == "per-connection-classifier") {
                ok = PccMatches(value, packet);
            } else {
                ADD_FAILURE() << "matcher the evaluator does not know: " << name;
            }
            if (!ok) {
                return false;
            }
        }
        if (nth) {
            unsigned every = 0, which = 0;
            EXPECT_EQ(std::sscanf(nth->c_str(), "%u,%u", &every, &which), 2) << *nth;
            EXPECT_TRUE(which >= 1 && which <= every) << *nth;
            const std::uint64_t count = ++rule.nthCount;
            return (count - 1) % every + 1 == which;
        }
        return true;
    }

    // both-addresses:W/r matches when a hash of the two addresses is r modulo W.
    static bool PccMatches(const std::string& value, const Packet& packet) {
        unsigned every = 0, remainder = 0;
        EXPECT_EQ(std::sscanf(value.c_str(), "both-addresses:%u/%u", &every, &remainder), 2)
            << value;
        EXPECT_LT(remainder, every) << value;
        std::uint64_t h = (std::uint64_t{packet.src} << 32 | packet.dst) + 0x9E3779B97F4A7C15u;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
        h ^= h >> 31;
        return every != 0 && h % every == remainder;
    }

    std::map<std::string, std::vector<Prefix>> lists_;
    std::vector<Rule> rules_;
};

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

// The mark of line i, as the script names it.
std::map<std::string, int> LineOfMark(const ParsedScript& script) {
    std::map<std::string, int> lines;
    for (const Command& command : script.commands) {
        if (command.menu == "/ip route") {
            const std::string mark = command.Get("routing-table") + command.Get("routing-mark");
            const std::string gateway = command.Get("gateway");
            lines[mark] = std::stoi(gateway.substr(gateway.find('-') + 1));
        }
    }
    return lines;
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
            const std::uint32_t dst =
                Address(random() % 200 + 1, random() % 256, random() % 256, random() % 254 + 1);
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
        for (std::size_t i = 1; i <= mix.weights.size(); ++i) {
            const double expected = double(connections) * mix.weights[i - 1] / total;
            if (mix.mode == BalanceMode::Nth) {
                EXPECT_EQ(share[i], expected) << "line " << i;
            } else {
                // A hash splits by chance: within five standard deviations.
                const double p = double(mix.weights[i - 1]) / total;
                const double sigma = std::sqrt(connections * p * (1 - p));
                EXPECT_NEAR(share[i], expected, 5 * sigma + 1) << "line " << i;
            }
        }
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
            if (menu == "/routing table") {
                EXPECT_TRUE(command.Has("fib")) << "a table without fib stays out of routing";
                EXPECT_FALSE(command.Find("fib")) << "fib is a flag word, not fib=yes";
                tables.insert(command.Get("name"));
            } else if (menu == "/interface pppoe-client") {
                interfaces.insert(command.Get("name"));
            } else if (menu == "/ip firewall address-list") {
                lists.insert(command.Get("list"));
            }
            for (const char* name : {"in-interface", "out-interface", "gateway"}) {
                if (const std::string* value = command.Find(name)) {
                    EXPECT_EQ(interfaces.count(*value), 1u) << name << "=" << *value;
                }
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
                if (*mark != "no-mark") {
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
    std::set<std::string> verbs;
    std::set<std::string> properties; // arguments and the properties [find] may test
};

using PropertyList = std::map<std::string, MenuProperties>;

// RouterOS 6.x, from the wiki's manual pages:
const PropertyList& V6Properties() {
    static const PropertyList list = {
        // https://wiki.mikrotik.com/wiki/Manual:Interface/PPPoE (PPPoE Client, Properties)
        {"/interface pppoe-client",
         {{"add", "remove"},
          {"ac-name", "add-default-route", "allow", "comment", "default-route-distance",
           "dial-on-demand", "disabled", "interface", "keepalive-timeout", "max-mru", "max-mtu",
           "mrru", "name", "password", "profile", "service-name", "use-peer-dns", "user"}}},
        // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/Address_list
        {"/ip firewall address-list",
         {{"add", "remove"}, {"address", "comment", "disabled", "list", "timeout"}}},
        // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/Mangle (Properties)
        {"/ip firewall mangle",
         {{"add", "remove"},
          {"action", "chain", "comment", "connection-mark", "connection-state", "disabled",
           "dst-address", "dst-address-list", "dst-address-type", "in-interface",
           "new-connection-mark", "new-routing-mark", "nth", "out-interface", "passthrough",
           "per-connection-classifier", "routing-mark", "src-address", "src-address-list"}}},
        // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/NAT (Properties)
        {"/ip firewall nat",
         {{"add", "remove"},
          {"action", "chain", "comment", "connection-mark", "disabled", "out-interface",
           "src-address", "src-address-list", "to-addresses"}}},
        // https://wiki.mikrotik.com/wiki/Manual:IP/Route (Properties): routing-mark, no tables
        {"/ip route",
         {{"add", "remove"},
          {"check-gateway", "comment", "disabled", "distance", "dst-address", "gateway",
           "routing-mark", "scope", "target-scope"}}},
        // https://wiki.mikrotik.com/wiki/Manual:IP/Firewall/Filter (Properties); a cleared
        // matcher is written !name, as /export writes it
        {"/ip firewall filter",
         {{"set"}, {"action", "chain", "comment", "connection-mark", "connection-state"}}},
    };
    return list;
}

// RouterOS 7.x, from the help pages:
const PropertyList& V7Properties() {
    static const PropertyList list = {
        // https://help.mikrotik.com/docs/spaces/ROS/pages/331612230/routing+table
        // (fib is a flag; comment and disabled are on every menu's items)
        {"/routing table", {{"add", "remove"}, {"comment", "disabled", "fib", "name"}}},
        // https://help.mikrotik.com/docs/display/ROS/PPPoE (PPPoE Client, Properties)
        {"/interface pppoe-client",
         {{"add", "remove"},
          {"ac-name", "add-default-route", "allow", "comment", "default-route-distance",
           "dial-on-demand", "disabled", "interface", "keepalive-timeout", "max-mru", "max-mtu",
           "mrru", "name", "password", "profile", "service-name", "use-peer-dns", "user"}}},
        // https://help.mikrotik.com/docs/display/ROS/Address-lists
        {"/ip firewall address-list",
         {{"add", "remove"}, {"address", "comment", "disabled", "list", "timeout"}}},
        // https://help.mikrotik.com/docs/display/ROS/Mangle (Properties)
        {"/ip firewall mangle",
         {{"add", "remove"},
          {"action", "chain", "comment", "connection-mark", "connection-state", "disabled",
           "dst-address", "dst-address-list", "dst-address-type", "in-interface",
           "new-connection-mark", "new-routing-mark", "nth", "out-interface", "passthrough",
           "per-connection-classifier", "routing-mark", "src-address", "src-address-list"}}},
        // https://help.mikrotik.com/docs/display/ROS/NAT (Properties)
        {"/ip firewall nat",
         {{"add", "remove"},
          {"action", "chain", "comment", "connection-mark", "disabled", "out-interface",
           "src-address", "src-address-list", "to-addresses"}}},
        // https://help.mikrotik.com/docs/display/ROS/IP+Routing (Static routes): routing-table;
        // routing-mark is gone from routes
        {"/ip route",
         {{"add", "remove"},
          {"blackhole", "check-gateway", "comment", "disabled", "distance", "dst-address",
           "gateway", "routing-table", "scope", "target-scope"}}},
        // https://help.mikrotik.com/docs/display/ROS/Filter (Properties)
        {"/ip firewall filter",
         {{"set", "unset"}, {"action", "chain", "comment", "connection-mark", "connection-state"}}},
    };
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
    for (const Command& command : script.commands) {
        const auto menu = list.find(command.menu);
        ASSERT_NE(menu, list.end()) << what << ": " << command.menu;
        EXPECT_EQ(menu->second.verbs.count(command.verb), 1u)
            << what << ": " << command.menu << " " << command.verb;
        std::vector<std::string> names = SelectorProperties(command.selector);
        EXPECT_EQ(command.selector.empty(), command.verb == "add") << what;
        for (const auto& argument : command.arguments) {
            names.push_back(argument.name.starts_with("!") ? argument.name.substr(1)
                                                           : argument.name);
            if (command.verb == "unset") {
                EXPECT_FALSE(argument.value) << what << ": unset takes names only";
            }
        }
        for (const std::string& name : names) {
            EXPECT_EQ(menu->second.properties.count(name), 1u)
                << what << ": " << command.menu << " has no " << name;
        }
    }
}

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
    }
}

// --- Undo ----------------------------------------------------------------------

// Items by menu, each a map of its properties; enough of a router to apply
// add, set, unset and remove with [find name=value name~regex].
class Router {
public:
    using Item = std::map<std::string, std::string>;
    std::map<std::string, std::vector<Item>> menus;

    void Run(const ParsedScript& script) {
        for (const Command& command : script.commands) {
            std::vector<Item>& items = menus[command.menu];
            if (command.verb == "add") {
                Item item;
                for (const auto& argument : command.arguments) {
                    item[argument.name] = argument.value.value_or("yes");
                }
                items.push_back(item);
                continue;
            }
            const auto selected = [&](const Item& item) { return Selects(command.selector, item); };
            if (command.verb == "remove") {
                std::erase_if(items, selected);
                CheckNothingNamesARemovedItem(command.menu);
                continue;
            }
            for (Item& item : items) {
                if (!selected(item)) {
                    continue;
                }
                for (const auto& argument : command.arguments) {
                    if (command.verb == "unset") {
                        item.erase(argument.name);
                    } else if (argument.name.starts_with("!")) {
                        item.erase(argument.name.substr(1));
                    } else {
                        item[argument.name] = argument.value.value_or("yes");
                    }
                }
            }
        }
    }

private:
    static bool Selects(const std::string& selector, const Item& item) {
        static const std::regex condition(R"(([a-z-]+)(=|~)(\"((?:[^\"\\]|\\.)*)\"|[^ \]]+))");
        EXPECT_TRUE(selector.starts_with("[find ")) << selector;
        bool any = false;
        for (auto it = std::sregex_iterator(selector.begin(), selector.end(), condition);
             it != std::sregex_iterator(); ++it) {
            any = true;
            const auto& m = *it;
            const std::string value = m[4].matched ? m[4].str() : m[3].str();
            const auto found = item.find(m[1]);
            const std::string have = found == item.end() ? "" : found->second;
            const bool ok =
                m[2] == "=" ? have == value : std::regex_search(have, std::regex(value));
            if (!ok) {
                return false;
            }
        }
        EXPECT_TRUE(any) << selector;
        return any;
    }

    // A remove must not leave an item naming what it removed: routes name
    // interfaces and tables, rules name interfaces, lists and tables.
    void CheckNothingNamesARemovedItem(const std::string& menu) {
        std::set<std::string> names;
        const auto collect = [&](const char* holder, const char* property) {
            if (const auto found = menus.find(holder); found != menus.end()) {
                for (const Item& item : found->second) {
                    names.insert(item.at(property));
                }
            }
        };
        collect("/interface pppoe-client", "name");
        collect("/routing table", "name");
        collect("/ip firewall address-list", "list");
        for (const auto& [other, items] : menus) {
            for (const Item& item : items) {
                for (const char* reference :
                     {"gateway", "in-interface", "out-interface", "routing-table",
                      "src-address-list", "dst-address-list"}) {
                    const auto found = item.find(reference);
                    EXPECT_TRUE(found == item.end() || names.count(found->second) == 1)
                        << "after removing from " << menu << ", " << other << " still names "
                        << found->second;
                }
                if (other == "/ip firewall mangle" && item.count("new-routing-mark") == 1 &&
                    menus.count("/routing table") == 1) {
                    EXPECT_EQ(names.count(item.at("new-routing-mark")), 1u)
                        << "after removing from " << menu;
                }
            }
        }
    }
};

// What an administrator's router holds before the script runs.
Router RouterWithOwnConfiguration(RouterOsVersion version) {
    Router router;
    if (version == RouterOsVersion::V7) {
        router.menus["/routing table"] = {{{"name", "vpn"}, {"fib", "yes"}}};
    }
    router.menus["/interface pppoe-client"] = {{{"name", "pppoe-out1"}, {"interface", "ether1"}}};
    router.menus["/ip firewall filter"] = {
        {{"chain", "forward"},
         {"action", "fasttrack-connection"},
         {"connection-state", "established,related"}},
        {{"chain", "forward"}, {"action", "accept"}, {"comment", "tolvane is not my name"}}};
    router.menus["/ip firewall mangle"] = {{{"chain", "forward"}, {"action", "change-mss"}}};
    router.menus["/ip firewall nat"] = {
        {{"chain", "srcnat"}, {"action", "masquerade"}, {"out-interface", "pppoe-out1"}}};
    router.menus["/ip firewall address-list"] = {{{"list", "blocked"}, {"address", "1.2.3.4"}}};
    router.menus["/ip route"] = {{{"dst-address", "10.9.0.0/16"}, {"gateway", "pppoe-out1"}}};
    return router;
}

TEST(RouterSimulation, UndoRemovesExactlyWhatTheScriptAdded) {
    for (const Mix& mix : Mixes()) {
        SCOPED_TRACE(Describe(mix.version, mix.mode, mix.weights));
        ScriptRequest request;
        request.version = mix.version;
        request.mode = mix.mode;
        request.params.adslnum = std::to_string(mix.weights.size());
        request.params.lanip = "192.168.2.0/24,10.20.0.0/16";
        request.weights = mix.weights;
        const ScriptResult script = GenerateScript(request);
        const ScriptResult undo = GenerateUndoScript(request);
        ASSERT_FALSE(script.error);
        ASSERT_FALSE(undo.error);

        Router router = RouterWithOwnConfiguration(mix.version);
        const Router before = router;
        router.Run(ParseFlatScript(script.text));
        EXPECT_NE(router.menus, before.menus);
        EXPECT_EQ(router.menus["/ip firewall filter"][0]["connection-mark"], "no-mark");
        router.Run(ParseFlatScript(undo.text));
        EXPECT_EQ(router.menus, before.menus);

        // Paste the undo, paste the script again: the same router as the first time.
        Router again = RouterWithOwnConfiguration(mix.version);
        again.Run(ParseFlatScript(script.text));
        again.Run(ParseFlatScript(undo.text));
        again.Run(ParseFlatScript(script.text));
        Router once = RouterWithOwnConfiguration(mix.version);
        once.Run(ParseFlatScript(script.text));
        EXPECT_EQ(again.menus, once.menus);
    }
}

TEST(RouterSimulation, UndoComesBeforeANewScriptWithMoreLines) {
    ScriptRequest two;
    two.version = RouterOsVersion::V7;
    two.params.adslnum = "2";
    ScriptRequest three = two;
    three.params.adslnum = "3";
    Router router = RouterWithOwnConfiguration(RouterOsVersion::V7);
    router.Run(ParseFlatScript(GenerateScript(two).text));
    router.Run(ParseFlatScript(GenerateUndoScript(two).text));
    router.Run(ParseFlatScript(GenerateScript(three).text));
    Router fresh = RouterWithOwnConfiguration(RouterOsVersion::V7);
    fresh.Run(ParseFlatScript(GenerateScript(three).text));
    EXPECT_EQ(router.menus, fresh.menus);
}

} // namespace
} // namespace tolvane
