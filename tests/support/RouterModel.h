#pragma once

// A model router for tests: a small evaluator for the mangle rules (per-rule
// nth counters, PCC as a hash modulo its divisor), and a router holding items
// per menu that runs the flat scripts with their checks, refusals and
// place-before, looks routes up and runs the forward and srcnat chains.

#include "RouterOsCommand.h"
#include "RouterOsString.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tolvane::testing {

// --- Addresses -----------------------------------------------------------------

struct Prefix {
    std::uint32_t network = 0;
    std::uint32_t mask = 0;
    bool Contains(std::uint32_t address) const { return (address & mask) == network; }
};

inline Prefix ParsePrefix(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0, length = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%u.%u.%u.%u/%u", &a, &b, &c, &d, &length), 5) << text;
    const std::uint32_t mask = length == 0 ? 0 : ~std::uint32_t{0} << (32 - length);
    return {(a << 24 | b << 16 | c << 8 | d) & mask, mask};
}

inline std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// A gateway that is an address, not an interface's name.
inline bool IsAddress(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4;
}

// A gateway split at its "@": 7.x's "1.1.1.1@main" names the table its next
// hop is looked up in; `table` is empty when it names none. "1.1.1.1%ether4"
// names the interface the next hop is on, which no table is asked for.
struct Gateway {
    std::string address;
    std::string table;
    std::string iface;
};

inline Gateway SplitGateway(const std::string& text) {
    const std::size_t at = text.find('@');
    Gateway gateway{text.substr(0, at), at == std::string::npos ? "" : text.substr(at + 1), {}};
    if (const std::size_t percent = gateway.address.find('%'); percent != std::string::npos) {
        gateway.iface = gateway.address.substr(percent + 1);
        gateway.address.resize(percent);
    }
    return gateway;
}

// --- The mangle evaluator ----------------------------------------------------

struct Packet {
    std::string chain; // prerouting, output or postrouting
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

    // `out`: in postrouting, the interface routing chose.
    Verdict Apply(const Packet& packet, Connection& connection, const std::string& out = "") {
        Verdict verdict;
        for (Rule& rule : rules_) {
            if (rule.command.Get("chain") != packet.chain ||
                !Matches(rule, packet, connection, out)) {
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
    bool Matches(Rule& rule, const Packet& packet, const Connection& connection,
                 const std::string& out) const {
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
            } else if (name == "out-interface") {
                EXPECT_EQ(packet.chain, "postrouting") << "no out-interface before routing";
                ok = out == value;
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

    // CLASSIFIER:W/r matches when a hash of the fields the classifier names
    // is r modulo W: both addresses, or the source or destination alone.
    static bool PccMatches(const std::string& value, const Packet& packet) {
        unsigned every = 0, remainder = 0;
        char name[32] = {};
        EXPECT_EQ(std::sscanf(value.c_str(), "%31[a-z-]:%u/%u", name, &every, &remainder), 3)
            << value;
        EXPECT_LT(remainder, every) << value;
        const std::string classifier = name;
        std::uint64_t key = std::uint64_t{packet.src} << 32 | packet.dst;
        if (classifier == "src-address") {
            key = packet.src;
        } else if (classifier == "dst-address") {
            key = packet.dst;
        } else {
            EXPECT_EQ(classifier, "both-addresses") << "a classifier the model does not hash";
        }
        std::uint64_t h = key + 0x9E3779B97F4A7C15u;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
        h ^= h >> 31;
        return every != 0 && h % every == remainder;
    }

    std::map<std::string, std::vector<Prefix>> lists_;
    std::vector<Rule> rules_;
};

// --- A model router ----------------------------------------------------------

// Items by menu, each a map of its properties: enough of a router to run the
// scripts as it would, command by command up to the first error, with the
// references it checks when an item is added.
class Router {
public:
    using Item = std::map<std::string, std::string>;
    std::map<std::string, std::vector<Item>> menus;
    RouterOsVersion version = RouterOsVersion::V7;

    // The error that stopped the script, or "" when it ran to the end.
    std::string Run(const ParsedScript& script) {
        EXPECT_TRUE(script.errors.empty()) << script.errors.front();
        for (const Command& command : script.commands) {
            if (command.condition) {
                const bool empty = Count(command.condition->menu, command.condition->selector) == 0;
                if (empty != command.condition->whenEmpty) {
                    continue;
                }
            }
            if (command.verb == ":error") {
                return command.error;
            }
            std::string error = command.verb == "add"      ? Add(command)
                                : command.verb == "remove" ? Remove(command)
                                : command.verb == "set"    ? Set(command)
                                : command.verb == "run"    ? RunScripts(command)
                                                           : "unknown command " + command.verb;
            if (!error.empty() && !command.onErrorGoOn) {
                return error;
            }
        }
        return {};
    }

    std::string Run(const std::string& text) { return Run(ParseFlatScript(text)); }

    // A script that only reads, as the status script is, run on a const
    // router, so that it cannot change an item: find, get, :len, /ping,
    // :local, :set, :if, :foreach and :put. Anything else is refused. A
    // route's `active` is read as "not disabled"; a ping is answered where a
    // route of the router's leads to the host. The lines :put printed, or the
    // error that stopped it.
    struct ReadOnlyRun {
        std::vector<std::string> printed;
        std::string error;
    };
    ReadOnlyRun RunReadOnly(const std::string& text) const {
        ReadOnlyRun run;
        std::map<std::string, std::string> vars;
        try {
            RunStatements(text, vars, run.printed);
        } catch (const std::string& error) {
            run.error = error;
        }
        return run;
    }

    std::size_t Count(const std::string& menu, const std::string& selector) const {
        const auto found = menus.find(menu);
        if (found == menus.end()) {
            return 0;
        }
        return std::count_if(found->second.begin(), found->second.end(),
                             [&](const Item& item) { return Selects(selector, item); });
    }

    bool Has(const std::string& menu, const std::string& property, const std::string& value) const {
        const auto found = menus.find(menu);
        return found != menus.end() &&
               std::any_of(found->second.begin(), found->second.end(), [&](const Item& item) {
                   const auto p = item.find(property);
                   return p != item.end() && p->second == value;
               });
    }

    // What the router's DHCP client on `port` does when a lease with
    // `gateway` is bound or changes: the address's connected route, the
    // default route in main when the client adds one, then its script with
    // $bound 1 and $"gateway-address". An empty `gateway`: the lease is lost,
    // those routes go and the script runs with $bound 0.
    // (https://help.mikrotik.com/docs/display/ROS/DHCP, DHCP Client;
    // 6.x https://wiki.mikrotik.com/wiki/Manual:IP/DHCP_Client.)
    std::string Lease(const std::string& port, const std::string& network,
                      const std::string& gateway) {
        auto& clients = menus["/ip dhcp-client"];
        const auto client = std::find_if(clients.begin(), clients.end(),
                                         [&](const Item& c) { return c.at("interface") == port; });
        if (client == clients.end()) {
            return "no DHCP client on " + port;
        }
        std::erase_if(menus["/ip route"], [&](const Item& route) {
            return route.count("dynamic") == 1 && route.at("dynamic") == port;
        });
        if (gateway.empty()) {
            client->erase("gateway");
            (*client)["status"] = "searching...";
        } else {
            (*client)["gateway"] = gateway;
            (*client)["status"] = "bound";
            menus["/ip route"].push_back(
                {{"dst-address", network}, {"gateway", port}, {"scope", "10"}, {"dynamic", port}});
            if (client->count("add-default-route") == 0 ||
                client->at("add-default-route") == "yes") {
                const auto distance = client->find("default-route-distance");
                menus["/ip route"].push_back(
                    {{"dst-address", "0.0.0.0/0"},
                     {"gateway", gateway},
                     {"distance", distance == client->end() ? "1" : distance->second},
                     {"dynamic", port}});
            }
        }
        const auto script = client->find("script");
        if (script == client->end()) {
            return {};
        }
        // The one shape of lease script the model runs.
        static const std::regex shape(R"(^:if \(\$bound = 1\) do=\{(.*)\} else=\{(.*)\}$)");
        std::smatch m;
        if (!std::regex_match(script->second, m, shape)) {
            return "a lease script the model does not read: " + script->second;
        }
        std::string branch = m[gateway.empty() ? 2 : 1];
        const std::string variable = "$\"gateway-address\"";
        for (std::size_t at; (at = branch.find(variable)) != std::string::npos;) {
            branch.replace(at, variable.size(), "\"" + gateway + "\"");
        }
        return Run(branch + "\r\n");
    }

private:
    // --- The read-only runner ----------------------------------------------

    // Splits at ; and line ends outside quotes and brackets.
    static std::vector<std::string> Statements(const std::string& text) {
        std::vector<std::string> out;
        std::string current;
        int depth = 0;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted && c == '\\' && i + 1 < text.size()) {
                current += c;
                current += text[++i];
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == '(' || c == '[' || c == '{')) {
                ++depth;
            } else if (!quoted && (c == ')' || c == ']' || c == '}')) {
                --depth;
            } else if (!quoted && depth == 0 && (c == ';' || c == '\n' || c == '\r')) {
                if (current.find_first_not_of(' ') != std::string::npos) {
                    out.push_back(current.substr(current.find_first_not_of(' ')));
                }
                current.clear();
                continue;
            }
            current += c;
        }
        if (current.find_first_not_of(' ') != std::string::npos) {
            out.push_back(current.substr(current.find_first_not_of(' ')));
        }
        return out;
    }

    // The end of the group or string that starts at `at`.
    static std::size_t GroupEnd(const std::string& text, std::size_t at) {
        if (text[at] == '"') {
            std::size_t i = at + 1;
            while (i < text.size() && text[i] != '"') {
                i += text[i] == '\\' ? 2 : 1;
            }
            return i + 1;
        }
        int depth = 0;
        bool quoted = false;
        for (std::size_t i = at; i < text.size(); ++i) {
            if (quoted && text[i] == '\\') {
                ++i;
            } else if (text[i] == '"') {
                quoted = !quoted;
            } else if (!quoted && (text[i] == '(' || text[i] == '[' || text[i] == '{')) {
                ++depth;
            } else if (!quoted && (text[i] == ')' || text[i] == ']' || text[i] == '}') &&
                       --depth == 0) {
                return i + 1;
            }
        }
        throw std::string("unbalanced: " + text.substr(at));
    }

    void RunStatements(const std::string& text, std::map<std::string, std::string>& vars,
                       std::vector<std::string>& printed) const {
        for (const std::string& statement : Statements(text)) {
            RunStatement(statement, vars, printed);
        }
    }

    void RunStatement(const std::string& statement, std::map<std::string, std::string>& vars,
                      std::vector<std::string>& printed) const {
        static const std::regex local(R"(^:(local|set) ([a-z0-9]+) (.*)$)");
        static const std::regex ifDo(R"(^:if (\(.*\)) do=\{(.*)\}$)");
        static const std::regex each(R"(^:foreach ([a-z]+) in=(\[.*\]) do=\{(.*)\}$)");
        std::smatch m;
        if (std::regex_match(statement, m, local)) {
            if (m[1] == "set" && vars.count(m[2]) == 0) {
                throw std::string(":set of a variable not declared here: " + m[2].str());
            }
            vars[m[2]] = Value(m[3], vars);
        } else if (std::regex_match(statement, m, ifDo)) {
            if (Value(m[1], vars) == "true") {
                RunStatements(m[2], vars, printed);
            }
        } else if (std::regex_match(statement, m, each)) {
            for (const std::string& id : Split(Value(m[2], vars))) {
                vars[m[1]] = id;
                RunStatements(m[3], vars, printed);
            }
        } else if (statement.starts_with(":put ")) {
            printed.push_back(Value(statement.substr(5), vars));
        } else {
            throw std::string("not a reading command: " + statement);
        }
    }

    static std::vector<std::string> Split(const std::string& ids) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < ids.size()) {
            const std::size_t end = std::min(ids.find(';', start), ids.size());
            out.push_back(ids.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    // A value: a string, a number, $var, ( a . b + c > d ), or [command].
    std::string Value(const std::string& text, std::map<std::string, std::string>& vars) const {
        if (text.empty()) {
            throw std::string("no value");
        }
        if (text[0] == '"') {
            const auto value = ReadRouterOsString(text, "\"");
            if (!value) {
                throw std::string("not a string: " + text);
            }
            return *value;
        }
        if (text[0] == '$') {
            const auto found = vars.find(text.substr(1));
            if (found == vars.end()) {
                throw std::string("no variable " + text);
            }
            return found->second;
        }
        if (text[0] == '[') {
            return ReadCommand(text.substr(1, text.size() - 2), vars);
        }
        if (text[0] == '(') {
            return Expression(text.substr(1, text.size() - 2), vars);
        }
        return text; // a number or a word
    }

    std::string Expression(const std::string& text,
                           std::map<std::string, std::string>& vars) const {
        std::vector<std::string> operands;
        std::vector<std::string> operators;
        std::size_t i = 0;
        while (i < text.size()) {
            if (text[i] == ' ') {
                ++i;
            } else if (operands.size() == operators.size()) {
                const std::size_t end = std::string("\"[(").find(text[i]) != std::string::npos
                                            ? GroupEnd(text, i)
                                            : std::min(text.find(' ', i), text.size());
                operands.push_back(Value(text.substr(i, end - i), vars));
                i = end;
            } else {
                const std::size_t end = std::min(text.find(' ', i), text.size());
                operators.push_back(text.substr(i, end - i));
                i = end;
            }
        }
        std::string value = operands.at(0);
        for (std::size_t k = 0; k < operators.size(); ++k) {
            const std::string& op = operators[k];
            const std::string& next = operands.at(k + 1);
            if (op == ".") {
                value += next;
            } else if (op == "+") {
                value = std::to_string(std::stoll(value.empty() ? "0" : value) +
                                       std::stoll(next.empty() ? "0" : next));
            } else if (op == ">") {
                value = std::stoll(value) > std::stoll(next) ? "true" : "false";
            } else {
                throw std::string("operator " + op);
            }
        }
        return value;
    }

    std::string ReadCommand(const std::string& text,
                            std::map<std::string, std::string>& vars) const {
        static const std::regex len(R"(^:len (\[.*\])$)");
        static const std::regex find(R"(^(/[a-z -]+?) find (.*)$)");
        static const std::regex get(R"(^(/[a-z -]+?) get \$([a-z]+) ([a-z-]+)$)");
        static const std::regex ping(R"(^/ping ([0-9.]+) count=1( routing-table=([a-z-]+))?$)");
        std::smatch m;
        if (std::regex_match(text, m, len)) {
            const std::string ids = Value(m[1], vars);
            return std::to_string(ids.empty() ? 0 : Split(ids).size());
        }
        if (std::regex_match(text, m, find)) {
            std::string selector = m[2];
            const bool active =
                std::regex_search(selector, std::regex(R"(\bactive=yes| and active\b)"));
            const bool noMark = selector.find(" and !routing-mark") != std::string::npos;
            // Routes in main carry no routing-table here; a router shows main.
            const bool main = selector.find(" routing-table=main") != std::string::npos;
            if (main) {
                selector.erase(selector.find(" routing-table=main"), 19);
            }
            selector = std::regex_replace(
                selector, std::regex(R"( active=yes| and active\b| and !routing-mark)"), "");
            const auto items = menus.find(m[1]);
            std::string ids;
            for (std::size_t n = 0; items != menus.end() && n < items->second.size(); ++n) {
                const Item& item = items->second[n];
                const auto property = [&](const char* name) {
                    const auto p = item.find(name);
                    return p == item.end() ? std::string() : p->second;
                };
                if (Selects("[find " + selector + "]", item) &&
                    (!active || property("disabled") != "yes") &&
                    (!noMark || property("routing-mark").empty()) &&
                    (!main || property("routing-table").empty() ||
                     property("routing-table") == "main")) {
                    ids += (ids.empty() ? "" : ";") + m[1].str() + "#" + std::to_string(n);
                }
            }
            return ids;
        }
        if (std::regex_match(text, m, get)) {
            const std::string id = vars.at(m[2]);
            const std::size_t hash = id.find('#');
            const Item& item = menus.at(id.substr(0, hash)).at(std::stoul(id.substr(hash + 1)));
            const auto found = item.find(m[3]);
            return found == item.end() ? std::string() : found->second;
        }
        if (std::regex_match(text, m, ping)) {
            const std::string table = m[3].matched ? " routing-table=" + m[3].str() : "";
            return Count("/ip route", "[find dst-address=" + m[1].str() + "/32" + table + "]") > 0
                       ? "1"
                       : "0";
        }
        throw std::string("not a reading command: [" + text + "]");
    }

    // A value as the router reads it: a word or string as it is, a [get] of a
    // property, or ( a . b ) joined.
    std::string Evaluate(const std::string& value) const {
        static const std::regex get(R"(^\[(/[a-z -]+?) get (\[find[^\]]*\]) ([a-z-]+)\]$)");
        std::smatch m;
        if (std::regex_match(value, m, get)) {
            for (const Item& item : menus.at(m[1])) {
                if (Selects(m[2], item)) {
                    const auto found = item.find(m[3]);
                    return found == item.end() ? "" : found->second;
                }
            }
            ADD_FAILURE() << "get selects nothing: " << value;
            return {};
        }
        if (value.starts_with("(") && value.ends_with(")")) {
            static const std::regex part(R"rx(\[[^\]]*\][^\]]*\]|"(?:[^"\\]|\\.)*"|\.)rx");
            const std::string inner = value.substr(1, value.size() - 2);
            std::string joined;
            for (auto it = std::sregex_iterator(inner.begin(), inner.end(), part);
                 it != std::sregex_iterator(); ++it) {
                const std::string piece = it->str();
                if (piece == ".") {
                    continue;
                }
                joined += piece.starts_with("\"")
                              ? testing::ReadRouterOsString(piece, "\"").value_or("?")
                              : Evaluate(piece);
            }
            return joined;
        }
        return value;
    }

    // [find where a=b and c!=d and 1.2.3.4 in e]: the terms the scripts write.
    static bool SelectsWhere(const std::string& selector, const Item& item) {
        const auto get = [&](const std::string& name) {
            const auto found = item.find(name);
            return found == item.end() ? std::string() : found->second;
        };
        std::string terms = selector.substr(12, selector.size() - 13);
        static const std::regex term(R"((\S+) in (\S+)|([a-z-]+)(!=|=|>)(\S+))");
        std::size_t matched = 0;
        for (auto it = std::sregex_iterator(terms.begin(), terms.end(), term);
             it != std::sregex_iterator(); ++it) {
            const auto& t = *it;
            ++matched;
            if (t[1].matched) {
                if (get(t[2]).empty() ||
                    !ParsePrefix(get(t[2])).Contains(ParsePrefix(t[1].str() + "/32").network)) {
                    return false;
                }
            } else if (t[4] == ">") {
                // A number above; a property not shown has its default, none above.
                if (get(t[3]).empty() || std::stol(get(t[3])) <= std::stol(t[5].str())) {
                    return false;
                }
            } else if ((get(t[3]) == t[5].str()) != (t[4] == "=")) {
                return false;
            }
        }
        EXPECT_GT(matched, 0u) << selector;
        return true;
    }

    static bool Selects(const std::string& selector, const Item& item) {
        if (selector.starts_with("[find where ")) {
            return SelectsWhere(selector, item);
        }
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

    // What the router refuses when an item is added: a name taken, a
    // reference to nothing, the same entry twice.
    std::string Refusal(const std::string& menu, const Item& item) const {
        const auto get = [&](const char* p) {
            const auto found = item.find(p);
            return found == item.end() ? std::string() : found->second;
        };
        const auto needs = [&](const char* property, const char* in, const char* key) {
            const std::string value = get(property);
            return value.empty() || Has(in, key, value)
                       ? std::string()
                       : std::string(property) + "=" + value + ": no such item in " + in;
        };
        if (menu == "/interface macvlan" && version != RouterOsVersion::V7) {
            return "bad command name macvlan";
        }
        if (menu == "/interface pppoe-client" || menu == "/interface macvlan") {
            if (Has("/interface", "name", get("name"))) {
                return "an interface named " + get("name") + " exists";
            }
            return needs("interface", "/interface", "name");
        }
        if (menu == "/ip dhcp-client") {
            for (const Item& other :
                 menus.count(menu) == 1 ? menus.at(menu) : std::vector<Item>{}) {
                if (other.at("interface") == get("interface")) {
                    return "a DHCP client on " + get("interface") + " exists";
                }
            }
            return needs("interface", "/interface", "name");
        }
        if (menu == "/system script" && Has(menu, "name", get("name"))) {
            return "a script named " + get("name") + " exists";
        }
        if (menu == "/routing table" && Has(menu, "name", get("name"))) {
            return "a table named " + get("name") + " exists";
        }
        if (menu == "/interface list member") {
            for (const std::string& e : {needs("list", "/interface list", "name"),
                                         needs("interface", "/interface", "name")}) {
                if (!e.empty()) {
                    return e;
                }
            }
            for (const Item& other : menus.at(menu)) {
                if (other.at("list") == get("list") && other.at("interface") == get("interface")) {
                    return "already have such entry";
                }
            }
        }
        if (menu == "/ip firewall address-list") {
            for (const Item& other : menus.at(menu)) {
                if (other.at("list") == get("list") && other.at("address") == get("address")) {
                    return "already have such entry";
                }
            }
        }
        if (const Gateway gateway = SplitGateway(get("gateway")); !gateway.table.empty()) {
            // 7.x only; 6.x has no tables, and takes "x@y" for an interface's name.
            if (version != RouterOsVersion::V7 || !IsAddress(gateway.address)) {
                return "gateway=" + get("gateway") + ": no such interface";
            }
            if (gateway.table != "main" && !Has("/routing table", "name", gateway.table)) {
                return "gateway=" + get("gateway") + ": no such item in /routing table";
            }
        }
        if (const Gateway gateway = SplitGateway(get("gateway")); !gateway.iface.empty()) {
            if (!IsAddress(gateway.address) || !Has("/interface", "name", gateway.iface)) {
                return "gateway=" + get("gateway") + ": no such interface";
            }
        }
        for (const char* property : {"in-interface", "out-interface", "gateway"}) {
            if (property == std::string("gateway") &&
                IsAddress(SplitGateway(get(property)).address)) {
                continue; // any address is taken; the route is active once it resolves
            }
            if (const std::string e = needs(property, "/interface", "name"); !e.empty()) {
                return e;
            }
        }
        if (version == RouterOsVersion::V7) {
            for (const char* property : {"routing-table", "new-routing-mark"}) {
                if (const std::string e = needs(property, "/routing table", "name"); !e.empty()) {
                    return e;
                }
            }
        }
        return {};
    }

    std::string Add(const Command& command) {
        std::vector<Item>& items = menus[command.menu];
        Item item;
        std::size_t at = items.size();
        for (const auto& argument : command.arguments) {
            if (argument.name == "place-before") {
                // [:pick [<menu> find ...] 0]: the first item selected.
                static const std::regex pick(R"(\[:pick \[(/[a-z -]+?) (find[^\]]*)\] 0\])");
                std::smatch m;
                const std::string value = argument.value.value_or("");
                EXPECT_TRUE(std::regex_match(value, m, pick)) << value;
                EXPECT_EQ(m[1], command.menu);
                const std::string selector = "[" + m[2].str() + "]";
                const auto first = std::find_if(items.begin(), items.end(), [&](const Item& i) {
                    return Selects(selector, i);
                });
                if (first == items.end()) {
                    return "place-before: no such item";
                }
                at = static_cast<std::size_t>(first - items.begin());
                continue;
            }
            item[argument.name] = argument.value.value_or("yes");
        }
        if (std::string refusal = Refusal(command.menu, item); !refusal.empty()) {
            return refusal;
        }
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
        if (command.menu == "/interface pppoe-client") {
            menus["/interface"].push_back({{"name", item["name"]}, {"type", "pppoe-out"}});
        }
        if (command.menu == "/interface macvlan") {
            menus["/interface"].push_back({{"name", item["name"]}, {"type", "macvlan"}});
        }
        return {};
    }

    // Sets the properties on every selected item; an empty value is the
    // property's default, which the router does not show.
    std::string Set(const Command& command) {
        for (Item& item : menus[command.menu]) {
            if (!Selects(command.selector, item)) {
                continue;
            }
            for (const auto& argument : command.arguments) {
                const std::string value = Evaluate(argument.value.value_or("yes"));
                if (value.empty()) {
                    item.erase(argument.name);
                } else {
                    item[argument.name] = value;
                }
            }
            if (command.menu == "/ip dhcp-client") {
                FollowDefaultRoute(item);
            }
        }
        return {};
    }

    // A bound DHCP client's default route comes and goes with its
    // add-default-route, as the lease's gateway and distance say.
    void FollowDefaultRoute(const Item& client) {
        const auto get = [&](const char* p, const char* otherwise) {
            const auto found = client.find(p);
            return found == client.end() ? std::string(otherwise) : found->second;
        };
        const std::string port = get("interface", "");
        auto& routes = menus["/ip route"];
        const auto isDefault = [&](const Item& route) {
            return route.count("dynamic") == 1 && route.at("dynamic") == port &&
                   route.at("dst-address") == "0.0.0.0/0";
        };
        const bool wanted =
            get("status", "") == "bound" && get("add-default-route", "yes") == "yes";
        if (!wanted) {
            std::erase_if(routes, isDefault);
        } else if (std::none_of(routes.begin(), routes.end(), isDefault)) {
            routes.push_back({{"dst-address", "0.0.0.0/0"},
                              {"gateway", get("gateway", "")},
                              {"distance", get("default-route-distance", "1")},
                              {"dynamic", port}});
        }
    }

    // Each selected /system script's source, run as a script of its own.
    std::string RunScripts(const Command& command) {
        std::vector<std::string> sources;
        const auto scripts = menus.find(command.menu);
        for (const Item& item : scripts == menus.end() ? std::vector<Item>{} : scripts->second) {
            if (Selects(command.selector, item)) {
                sources.push_back(item.count("source") == 1 ? item.at("source") : "");
            }
        }
        for (const std::string& source : sources) {
            if (std::string error = Run(source + "\r\n"); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    std::string Remove(const Command& command) {
        if (command.menu == "/interface macvlan" && version != RouterOsVersion::V7) {
            return "bad command name macvlan";
        }
        // A menu the router holds no items in: nothing is selected, nothing changes.
        if (menus.find(command.menu) == menus.end()) {
            return {};
        }
        std::vector<Item>& items = menus[command.menu];
        for (const Item& item : items) {
            if (Selects(command.selector, item) && (command.menu == "/interface pppoe-client" ||
                                                    command.menu == "/interface macvlan")) {
                std::erase_if(menus["/interface"],
                              [&](const Item& i) { return i.at("name") == item.at("name"); });
            }
            // A DHCP client takes its lease's address and routes with it.
            if (Selects(command.selector, item) && command.menu == "/ip dhcp-client") {
                std::erase_if(menus["/ip route"], [&](const Item& route) {
                    return route.count("dynamic") == 1 &&
                           route.at("dynamic") == item.at("interface");
                });
            }
        }
        std::erase_if(items, [&](const Item& item) { return Selects(command.selector, item); });
        CheckNothingNamesARemovedItem(command.menu);
        return {};
    }

    // A remove must not leave an item naming what it removed: routes name
    // interfaces and tables, rules name interfaces and tables, members name
    // interfaces.
    void CheckNothingNamesARemovedItem(const std::string& menu) const {
        for (const auto& [other, items] : menus) {
            for (const Item& item : items) {
                for (const char* property :
                     {"gateway", "in-interface", "out-interface", "interface", "routing-table"}) {
                    const auto found = item.find(property);
                    if (found != item.end() && IsAddress(SplitGateway(found->second).address)) {
                        const std::string table = SplitGateway(found->second).table;
                        EXPECT_TRUE(table.empty() || table == "main" ||
                                    Has("/routing table", "name", table))
                            << "after removing from " << menu << ", " << other
                            << " still names the table " << table;
                        continue;
                    }
                    const char* holder =
                        std::string(property) == "routing-table" ? "/routing table" : "/interface";
                    EXPECT_TRUE(found == item.end() || Has(holder, "name", found->second))
                        << "after removing from " << menu << ", " << other << " still names "
                        << found->second;
                }
            }
        }
    }
};

// A router as it leaves the factory (the default configuration of a home
// router: ether1 in WAN, the LAN bridge, the default firewall with FastTrack,
// the masquerade that leaves IPsec alone), plus what an admin adds: a
// WireGuard tunnel to 10.8.0.0/16, ether2 and ether3 taken out of the bridge
// for the lines, and `extraPorts`.
inline Router DefaultConfiguration(RouterOsVersion version,
                                   std::vector<std::string> extraPorts = {}) {
    Router router;
    router.version = version;
    std::vector<Router::Item>& interfaces = router.menus["/interface"];
    for (const char* name : {"ether1", "ether2", "ether3", "ether4", "ether5", "bridge", "wg0"}) {
        interfaces.push_back({{"name", name}});
    }
    for (const std::string& port : extraPorts) {
        interfaces.push_back({{"name", port}});
    }
    router.menus["/system script"] = {};
    router.menus["/interface list"] = {{{"name", "WAN"}, {"comment", "defconf"}},
                                       {{"name", "LAN"}, {"comment", "defconf"}}};
    router.menus["/interface list member"] = {
        {{"list", "LAN"}, {"interface", "bridge"}, {"comment", "defconf"}},
        {{"list", "WAN"}, {"interface", "ether1"}, {"comment", "defconf"}}};
    using I = Router::Item;
    router.menus["/ip firewall filter"] = {
        I{{"chain", "input"},
          {"action", "accept"},
          {"connection-state", "established,related,untracked"}},
        I{{"chain", "input"}, {"action", "drop"}, {"connection-state", "invalid"}},
        I{{"chain", "input"}, {"action", "drop"}, {"in-interface-list", "!LAN"}},
        I{{"chain", "forward"}, {"action", "accept"}, {"ipsec-policy", "in,ipsec"}},
        I{{"chain", "forward"}, {"action", "accept"}, {"ipsec-policy", "out,ipsec"}},
        I{{"chain", "forward"},
          {"action", "fasttrack-connection"},
          {"connection-state", "established,related"},
          {"comment", "defconf: fasttrack"}},
        I{{"chain", "forward"},
          {"action", "accept"},
          {"connection-state", "established,related,untracked"}},
        I{{"chain", "forward"}, {"action", "drop"}, {"connection-state", "invalid"}},
        I{{"chain", "forward"},
          {"action", "drop"},
          {"connection-state", "new"},
          {"connection-nat-state", "!dstnat"},
          {"in-interface-list", "WAN"}},
    };
    router.menus["/interface bridge port"] = {{{"bridge", "bridge"}, {"interface", "ether4"}},
                                              {{"bridge", "bridge"}, {"interface", "ether5"}}};
    router.menus["/ip firewall nat"] = {{{"chain", "srcnat"},
                                         {"action", "masquerade"},
                                         {"out-interface-list", "WAN"},
                                         {"ipsec-policy", "out,none"}}};
    router.menus["/ip firewall mangle"] = {};
    router.menus["/ip firewall address-list"] = {};
    router.menus["/interface pppoe-client"] = {};
    router.menus["/ip dhcp-client"] = {};
    router.menus["/ip route"] = {{{"dst-address", "10.8.0.0/16"}, {"gateway", "wg0"}}};
    if (version == RouterOsVersion::V7) {
        router.menus["/routing table"] = {};
    }
    return router;
}

// The lines' state: sessions down, and providers dead behind a session that
// is still up (the BRAS answers, nothing past it does).
struct LineState {
    std::set<std::string> down; // PPPoE interfaces
    std::set<std::string> dead; // PPPoE interfaces whose provider is dead
};

// Route selection as the router does it, for the properties the scripts use.
// A route is active when its gateway is an interface that is up, or an
// address that resolves through an active route whose scope is at most the
// route's target-scope (30 and 10 by default), and, with check-gateway=ping,
// the gateway answers: its ping leaves by that resolved route, so it answers
// unless that line's provider is dead. A lookup takes the longest prefix, then
// the least distance, among a table's active routes; no fall-back to the main
// table, which 7.x documents nowhere.
// Where an address gateway resolves: on 6.x in the main table ("Nexthop
// lookup"); on 7.x in the table after its "@" ("1.1.1.1@main"), and without
// one, in the route's own table, the pessimistic reading, since no 7.x page
// says that a route of another table falls back to main.
// (https://help.mikrotik.com/docs/spaces/ROS/pages/26476608/Failover+WAN+Backup;
// https://help.mikrotik.com/docs/display/ROS/Moving+from+ROSv6+to+v7+with+examples;
// 6.x https://wiki.mikrotik.com/wiki/Manual:IP/Route, "Nexthop lookup".)
class Routing {
public:
    // `silent`: probe hosts that answer no ping, though their line works.
    Routing(const Router& router, LineState state, std::set<std::string> silent = {})
        : router_(router), state_(std::move(state)), silent_(std::move(silent)) {}

    // The interface a packet to `dst` leaves by, looking in `table` ("" for
    // main), or "" when the table has no active route to it.
    std::string Egress(const std::string& table, std::uint32_t dst) const {
        const Router::Item* route = Best(table, dst, 255, 0);
        return route != nullptr ? EgressOf(*route, 0) : "";
    }

    // The interface `route` sends by, or "" when it is not active.
    std::string Via(const Router::Item& route) const { return EgressOf(route, 0); }

private:
    static std::string Get(const Router::Item& item, const char* name, const char* otherwise) {
        const auto found = item.find(name);
        return found != item.end() ? found->second : otherwise;
    }

    std::string TableOf(const Router::Item& route) const {
        const std::string table = Get(
            route, router_.version == RouterOsVersion::V7 ? "routing-table" : "routing-mark", "");
        return table == "main" ? "" : table;
    }

    // The table ("" for main) `route`'s address gateway is looked up in.
    std::string NextHopTable(const Router::Item& route, const Gateway& gateway) const {
        if (router_.version == RouterOsVersion::V6) {
            EXPECT_EQ(gateway.table, "") << "6.x has no gateway@table";
            return "";
        }
        if (!gateway.table.empty()) {
            return gateway.table == "main" ? "" : gateway.table;
        }
        return TableOf(route);
    }

    // The interface the route sends by, "blackhole" for one that drops, or ""
    // when it is not active.
    std::string EgressOf(const Router::Item& route, int depth) const {
        if (Get(route, "blackhole", "no") == "yes" || Get(route, "type", "") == "blackhole") {
            EXPECT_EQ(route.count("gateway"), 0u) << "a blackhole route has no gateway";
            return "blackhole";
        }
        const Gateway gateway = SplitGateway(route.at("gateway"));
        if (!IsAddress(gateway.address)) {
            return router_.Has("/interface", "name", gateway.address) &&
                           state_.down.count(gateway.address) == 0
                       ? gateway.address
                       : "";
        }
        if (depth >= 4) {
            return ""; // a loop of recursive routes resolves nothing
        }
        const std::string check = Get(route, "check-gateway", "");
        EXPECT_TRUE(check.empty() || check == "ping") << check;
        if (!gateway.iface.empty()) {
            // On that port: up while it is, and with check-gateway while the
            // box there still answers.
            const bool up = router_.Has("/interface", "name", gateway.iface) &&
                            state_.down.count(gateway.iface) == 0;
            const bool unanswered =
                state_.dead.count(gateway.iface) == 1 || silent_.count(gateway.address) == 1;
            return up && !(check == "ping" && unanswered) ? gateway.iface : "";
        }
        const int targetScope = std::stoi(Get(route, "target-scope", "10"));
        const Router::Item* via =
            Best(NextHopTable(route, gateway), ParsePrefix(gateway.address + "/32").network,
                 targetScope, depth + 1, &route);
        const std::string egress = via != nullptr ? EgressOf(*via, depth + 1) : "";
        if (egress.empty()) {
            return "";
        }
        const bool unanswered =
            state_.dead.count(egress) == 1 || silent_.count(gateway.address) == 1;
        return check == "ping" && unanswered ? "" : egress;
    }

    // The best active route to `dst` in `table` of scope at most `maxScope`,
    // other than `self`.
    const Router::Item* Best(const std::string& table, std::uint32_t dst, int maxScope, int depth,
                             const Router::Item* self = nullptr) const {
        const Router::Item* best = nullptr;
        std::uint32_t bestMask = 0;
        int bestDistance = 256;
        for (const Router::Item& route : router_.menus.at("/ip route")) {
            const Prefix prefix = ParsePrefix(Get(route, "dst-address", "0.0.0.0/0"));
            if (&route == self || TableOf(route) != table || !prefix.Contains(dst) ||
                Get(route, "disabled", "no") == "yes" ||
                std::stoi(Get(route, "scope", "30")) > maxScope || EgressOf(route, depth).empty()) {
                continue;
            }
            const int distance = std::stoi(Get(route, "distance", "1"));
            if (best != nullptr && prefix.mask == bestMask) {
                EXPECT_NE(distance, bestDistance)
                    << "two active routes at one distance in " << (table.empty() ? "main" : table);
            }
            if (best == nullptr || prefix.mask > bestMask ||
                (prefix.mask == bestMask && distance < bestDistance)) {
                best = &route;
                bestMask = prefix.mask;
                bestDistance = distance;
            }
        }
        return best;
    }

    const Router& router_;
    LineState state_;
    std::set<std::string> silent_;
};

// The forward chain as the router runs it, for the properties the default
// rules and ours use. FastTrack marks the connection and goes on; the chain's
// end accepts.
struct ForwardPacket {
    std::string state; // new, established, related, invalid, untracked
    bool marked = false;
    bool fromWan = false;
    bool dstnat = false;
};

struct ForwardVerdict {
    bool accepted = true;
    bool fasttracked = false;
    bool operator==(const ForwardVerdict&) const = default;
};

inline ForwardVerdict Forward(const Router& router, const ForwardPacket& packet) {
    ForwardVerdict verdict;
    for (const Router::Item& rule : router.menus.at("/ip firewall filter")) {
        if (rule.at("chain") != "forward") {
            continue;
        }
        bool match = true;
        for (const auto& [name, value] : rule) {
            if (name == "chain" || name == "action" || name == "comment") {
                continue;
            } else if (name == "connection-state") {
                match = match &&
                        ("," + value + ",").find("," + packet.state + ",") != std::string::npos;
            } else if (name == "connection-mark") {
                EXPECT_TRUE(value == "!no-mark" || value == "voip") << value;
                match = match && value == "!no-mark" && packet.marked;
            } else if (name == "in-interface-list") {
                EXPECT_EQ(value, "WAN");
                match = match && packet.fromWan;
            } else if (name == "connection-nat-state") {
                EXPECT_EQ(value, "!dstnat");
                match = match && !packet.dstnat;
            } else if (name == "ipsec-policy") {
                match = false; // none of these packets is IPsec
            } else {
                ADD_FAILURE() << "filter property the model does not know: " << name;
            }
        }
        if (!match) {
            continue;
        }
        const std::string& action = rule.at("action");
        if (action == "fasttrack-connection") {
            verdict.fasttracked = true;
            continue;
        }
        verdict.accepted = action == "accept";
        return verdict;
    }
    return verdict;
}

// The srcnat chain for a packet leaving by `out`: the comment of the rule
// that masquerades it ("-" for one without), or "" when none does.
inline std::string Masquerader(const Router& router, const std::string& out, bool ipsec) {
    for (const Router::Item& rule : router.menus.at("/ip firewall nat")) {
        bool match = rule.at("chain") == "srcnat";
        for (const auto& [name, value] : rule) {
            if (name == "out-interface") {
                match = match && value == out;
            } else if (name == "out-interface-list") {
                match =
                    match && router.Count("/interface list member",
                                          "[find list=" + value + " interface=" + out + "]") > 0;
            } else if (name == "ipsec-policy") {
                EXPECT_EQ(value, "out,none");
                match = match && !ipsec;
            } else if (name != "chain" && name != "action" && name != "comment") {
                ADD_FAILURE() << "nat property the model does not know: " << name;
            }
        }
        if (match && rule.at("action") == "masquerade") {
            const auto comment = rule.find("comment");
            return comment == rule.end() ? "-" : comment->second;
        }
    }
    return "";
}

} // namespace tolvane::testing
