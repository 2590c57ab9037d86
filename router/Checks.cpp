#include "router/Checks.h"

#include "router/Fill.h"
#include "text/Ipv4.h"
#include "text/Shown.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

namespace tolvane::router {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Prefixes as address ranges, sorted by their start, each with the furthest
// end among it and those before it: which of them reach a range is then one
// binary search, so checking n prefixes against m takes n log m, not n × m.
// Twelve bytes a prefix, for exports with hundreds of thousands of networks.
class Ranges {
public:
    void Reserve(std::size_t count) { ranges_.reserve(count); }
    void Add(const ipv4::Prefix& prefix) { ranges_.push_back(RangeOf(prefix)); }

    // Call once, after the last Add and before the first question.
    void Sort() {
        std::sort(ranges_.begin(), ranges_.end());
        reachSoFar_.reserve(ranges_.size());
        std::uint32_t reach = 0;
        for (const auto& range : ranges_) {
            reach = std::max(reach, range.second);
            reachSoFar_.push_back(reach);
        }
    }

    // Some range overlaps `prefix` (for prefixes: one holds the other).
    bool Overlaps(const ipv4::Prefix& prefix) const {
        const Range range = RangeOf(prefix);
        const std::size_t before = Starting(range.second);
        return before > 0 && reachSoFar_[before - 1] >= range.first;
    }

    // Some range holds all of `prefix`.
    bool Holds(const ipv4::Prefix& prefix) const {
        const Range range = RangeOf(prefix);
        const std::size_t before = Starting(range.first);
        return before > 0 && reachSoFar_[before - 1] >= range.second;
    }

private:
    using Range = std::pair<std::uint32_t, std::uint32_t>; // first and last address

    static Range RangeOf(const ipv4::Prefix& prefix) {
        const std::uint32_t first = prefix.Network();
        return {first, static_cast<std::uint32_t>(
                           first + ((std::uint64_t{1} << (32 - prefix.length)) - 1))};
    }

    // How many ranges start at or before `at`.
    std::size_t Starting(std::uint32_t at) const {
        return static_cast<std::size_t>(
            std::upper_bound(ranges_.begin(), ranges_.end(), Range{at, UINT32_MAX}) -
            ranges_.begin());
    }

    std::vector<Range> ranges_;
    std::vector<std::uint32_t> reachSoFar_;
};

std::string Plural(const std::string& count, const char* one, const char* many) {
    return count + " " + (count == "1" ? one : many);
}

// A section the export could not print hides `menu` when it is that menu or
// one above it.
bool Hides(std::string_view section, std::string_view menu) {
    if (menu == "/interface *") {
        if (section == "/interface") {
            return true;
        }
        if (!section.starts_with("/interface ")) {
            return false;
        }
        const std::string_view kind = section.substr(11);
        return kind.find(' ') == kind.npos && kind != "list";
    }
    return menu == section || (menu.starts_with(section) && menu.size() > section.size() &&
                               menu[section.size()] == ' ');
}

using Add = std::function<void(Severity, FindingCode, Values)>;

// What the checks share: the export, the request, what the script would add
// and each line's uplink.
struct Context {
    const RouterConfig& config;
    const ScriptRequest& request;
    Add addAs;
    // With the severity of the code's row.
    void add(FindingCode code, Values values);
    FootprintResult described{};
    const ScriptFootprint& footprint() const { return described.footprint; }
    // Each line's uplink; without uplink kinds every line is a new PPPoE client.
    std::vector<tolvane::Uplink> uplinks{};
    std::vector<std::string> scriptClients{};
    std::vector<std::string> usedAsIs{}; // the interfaces existing: lines name
    // An interface the export could not print is not known to be missing.
    bool interfacesHidden = false;

    bool IsNewClient(std::size_t n) const {
        return KindRow(uplinks[n].kind).newClient && !footprint().lines[n].pppoe.empty();
    }
};

bool IsLine(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A check adds its findings; false stops the checks after it.
using Check = bool (*)(Context&);

bool CheckVersion(Context& c) {
    const int major = c.config.MajorVersion();
    const int chosen = MajorNumber(c.request.version);
    if (major != 0 && major != chosen) {
        c.add(FindingCode::Version,
              {{"chosen", std::to_string(chosen)}, {"export", c.config.version}});
    }
    return c.request.version != RouterOsVersion::V3;
}

bool CheckRequestValid(Context& c) {
    c.described = DescribeScript(c.request);
    if (c.described.error) {
        c.add(FindingCode::InvalidRequest, {{"message", c.described.error->message}});
        return false;
    }
    const ScriptFootprint& footprint = c.footprint();
    for (std::size_t n = 0; n < footprint.lines.size(); ++n) {
        const tolvane::Uplink pppoe{UplinkKind::Pppoe, footprint.lines[n].wan, {}};
        c.uplinks.push_back(
            c.request.uplinks.size() == footprint.lines.size() ? c.request.uplinks[n] : pppoe);
    }
    for (std::size_t n = 0; n < footprint.lines.size(); ++n) {
        if (c.IsNewClient(n)) {
            c.scriptClients.push_back(footprint.lines[n].pppoe);
        } else if (KindRow(c.uplinks[n].kind).usedAsIs) {
            c.usedAsIs.push_back(c.uplinks[n].port);
        }
    }
    c.interfacesHidden =
        std::any_of(c.config.exportErrors.begin(), c.config.exportErrors.end(),
                    [](const ExportError& error) { return Hides(error.section, "/interface *"); });
    return true;
}

bool CheckExportErrors(Context& c);

bool CheckAlreadyApplied(Context& c) {
    if (!c.config.tolvaneItems.empty()) {
        const TaggedItem& first = c.config.tolvaneItems.front();
        c.add(FindingCode::AlreadyApplied, {{"count", std::to_string(c.config.tolvaneItems.size())},
                                            {"menu", first.menu},
                                            {"comment", first.comment},
                                            {"line", std::to_string(first.line)}});
    }
    return true;
}

// Names the script adds that the router has, and the virtual interfaces an
// older 7.x lacks: one pass, line by line.
bool CheckNames(Context& c) {
    const RouterConfig& config = c.config;
    const ScriptFootprint& footprint = c.footprint();
    // MACVLAN came with 7.12 (https://help.mikrotik.com/docs/display/ROS/MACVLAN).
    const bool noMacvlan =
        config.MajorVersion() == 7 && config.MinorVersion() >= 0 && config.MinorVersion() < 12;
    for (std::size_t n = 0; n < footprint.lines.size(); ++n) {
        const ScriptFootprint::Line& line = footprint.lines[n];
        if (const Interface* existing =
                c.IsNewClient(n) ? config.FindInterface(line.pppoe) : nullptr) {
            c.add(FindingCode::NameTaken,
                  {{"what", "interface"}, {"name", line.pppoe}, {"existing", existing->kind}});
        }
        if (const Interface* existing =
                line.macvlan.empty() ? nullptr : config.FindInterface(line.macvlan)) {
            c.add(FindingCode::NameTaken, {{"what", "virtual-interface"},
                                           {"name", line.macvlan},
                                           {"existing", existing->kind}});
        }
        if (!line.macvlan.empty() && noMacvlan) {
            c.add(
                FindingCode::NoMacvlan,
                {{"line", std::to_string(n + 1)}, {"port", line.wan}, {"export", config.version}});
        }
        for (const std::string& table : {line.table, line.onlyTable}) {
            if (!table.empty() &&
                std::find(config.routingTables.begin(), config.routingTables.end(), table) !=
                    config.routingTables.end()) {
                c.add(FindingCode::NameTaken, {{"what", "routing-table"}, {"name", table}});
            }
        }
        if (const InterfaceList* list =
                footprint.wanList.empty() ? nullptr : config.FindList(footprint.wanList)) {
            if (c.IsNewClient(n) && std::find(list->members.begin(), list->members.end(),
                                              line.pppoe) != list->members.end()) {
                c.add(FindingCode::NameTaken,
                      {{"what", "list-member"}, {"name", line.pppoe}, {"list", list->name}});
            }
        }
    }
    for (const std::string& table : footprint.routingTables) {
        if (std::find(config.routingTables.begin(), config.routingTables.end(), table) !=
            config.routingTables.end()) {
            c.add(FindingCode::NameTaken, {{"what", "routing-table"}, {"name", table}});
        }
    }
    for (const std::string& name : footprint.addressLists) {
        for (const AddressList& list : config.addressLists) {
            if (list.name == name) {
                c.add(FindingCode::NameTaken, {{"what", "address-list"},
                                               {"name", name},
                                               {"entries", std::to_string(list.entries)}});
            }
        }
    }
    return true;
}

// Each line's port or interface: one pass, line by line.
bool CheckUplinks(Context& c) {
    const RouterConfig& config = c.config;
    for (std::size_t n = 0; n < c.footprint().lines.size(); ++n) {
        const std::string& wan = c.uplinks[n].port;
        const std::string line = std::to_string(n + 1);
        if (KindRow(c.uplinks[n].kind).usedAsIs) {
            // The script routes through it and stops on the router when it is missing.
            if (config.FindInterface(wan) == nullptr && !c.interfacesHidden) {
                c.add(FindingCode::UnknownUplink, {{"line", line}, {"interface", wan}});
            }
            continue;
        }
        if (KindRow(c.uplinks[n].kind).newClient) {
            // Only a new client beside one the router has clashes: that one
            // can be the line instead.
            for (const PppoeClient& client : config.pppoeClients) {
                if (client.interface == wan && !client.disabled &&
                    !IsLine(c.scriptClients, client.name) && !IsLine(c.usedAsIs, client.name)) {
                    c.add(FindingCode::WanBusy,
                          {{"line", line},
                           {"interface", wan},
                           {"client", client.name},
                           {"use", FormatUplink({UplinkKind::Existing, client.name, {}})}});
                }
            }
            // The script's own check stops it on the router; better to know now.
            for (const BridgePort& port : config.bridgePorts) {
                if (port.interface == wan && !port.disabled) {
                    c.add(FindingCode::BridgePort,
                          {{"line", line}, {"interface", wan}, {"bridge", port.bridge}});
                }
            }
        }
        if (config.FindInterface(wan) == nullptr) {
            c.add(FindingCode::UnknownInterface, {{"line", line}, {"interface", wan}});
        }
    }
    return true;
}

bool CheckLan(Context& c) {
    const RouterConfig& config = c.config;
    Ranges requested;
    requested.Reserve(c.footprint().lan.size());
    {
        const auto counts = [](const Address& address) {
            return !address.disabled && address.ipv4;
        };
        Ranges onRouter;
        onRouter.Reserve(static_cast<std::size_t>(
            std::count_if(config.addresses.begin(), config.addresses.end(), counts)));
        for (const Address& address : config.addresses) {
            if (counts(address)) {
                onRouter.Add({address.networkAddress, address.networkLength});
            }
        }
        onRouter.Sort();
        for (const ipv4::Prefix& lan : c.footprint().lan) {
            if (!onRouter.Overlaps(lan)) {
                c.add(FindingCode::LanMismatch,
                      {{"prefix", ipv4::FormatNetwork(lan)}, {"side", "request"}});
            }
            requested.Add(lan);
        }
    } // the router's ranges go before the LAN's addresses are gathered
    requested.Sort();
    for (const Address* address : FindLanAddresses(config).first) {
        if (!requested.Holds({address->networkAddress, address->networkLength})) {
            c.add(FindingCode::LanMismatch, {{"prefix", address->Network()}, {"side", "router"}});
        }
    }
    return true;
}

bool CheckDefaultRoutes(Context& c) {
    const RouterConfig& config = c.config;
    // A line's own uplink is balanced, not competing: its default route is no finding.
    std::vector<std::string> linePorts;
    std::vector<std::string> lineGateways;
    for (const tolvane::Uplink& uplink : c.uplinks) {
        const UplinkKindRow& kind = KindRow(uplink.kind);
        if (kind.leasedGateway) {
            linePorts.push_back(uplink.port);
        } else if (kind.fixedGateway) {
            lineGateways.push_back(uplink.gateway);
        } else if (kind.usedAsIs) {
            lineGateways.push_back(uplink.port); // a route via the interface itself
        }
    }
    for (const DhcpClient& client : config.dhcpClients) {
        if (!client.disabled && client.addDefaultRoute && !IsLine(linePorts, client.interface)) {
            c.add(FindingCode::DefaultRoute,
                  {{"source", "dhcp-client"},
                   {"name", client.interface},
                   {"distance", std::to_string(client.defaultRouteDistance)}});
        }
    }
    for (const Route& route : config.routes) {
        const std::string gateway = route.gateway.substr(
            0, std::min(route.gateway.find_first_of("%@"), route.gateway.size()));
        if (!route.disabled && route.table == "main" && route.dstAddress == "0.0.0.0/0" &&
            !IsLine(lineGateways, gateway)) {
            c.add(FindingCode::DefaultRoute, {{"source", "route"},
                                              {"name", route.gateway},
                                              {"distance", std::to_string(route.distance)}});
        }
    }
    for (const PppoeClient& client : config.pppoeClients) {
        if (!client.disabled && client.addDefaultRoute && !IsLine(c.scriptClients, client.name) &&
            !IsLine(c.usedAsIs, client.name)) {
            c.add(FindingCode::DefaultRoute,
                  {{"source", "pppoe-client"},
                   {"name", client.name},
                   {"distance", std::to_string(client.defaultRouteDistance)}});
        }
    }
    return true;
}

// One connection carries one mark: a rule of the admin's that sets
// connection marks on passing traffic (the usual queue-tree recipe) would
// overwrite the line's, unless it marks only unmarked connections.
bool OverwritesMarks(const MangleRule& rule) {
    return !rule.disabled && rule.action == "mark-connection" && rule.connectionMark != "no-mark" &&
           (rule.chain == "prerouting" || rule.chain == "forward" || rule.chain == "postrouting");
}

bool CheckConnectionMarks(Context& c) {
    for (const MangleRule& rule : c.config.mangleRules) {
        if (OverwritesMarks(rule)) {
            c.add(FindingCode::ConnectionMarks, {{"position", std::to_string(rule.position)},
                                                 {"chain", rule.chain},
                                                 {"mark", rule.newConnectionMark}});
        }
    }
    return true;
}

bool CheckMangleFirst(Context& c) {
    for (const MangleRule& rule : c.config.mangleRules) {
        if (rule.disabled || (rule.chain != "prerouting" && rule.chain != "output") ||
            OverwritesMarks(rule)) {
            continue;
        }
        const bool marks = rule.action == "mark-connection" || rule.action == "mark-routing";
        const bool stops = rule.action.starts_with("mark-") && !rule.passthrough;
        if (marks || stops || rule.action == "accept") {
            const std::string& mark =
                !rule.newRoutingMark.empty() ? rule.newRoutingMark : rule.newConnectionMark;
            c.add(FindingCode::MangleFirst, {{"position", std::to_string(rule.position)},
                                             {"chain", rule.chain},
                                             {"action", rule.action},
                                             {"mark", mark},
                                             {"passthrough", rule.passthrough ? "yes" : "no"}});
        }
    }
    return true;
}

// The router's own policy routing: traffic it sends by a routing mark of
// its own, which the script's rules never see and which does not fail
// over with the lines.
bool CheckOwnPolicyRouting(Context& c) {
    const RouterConfig& config = c.config;
    for (const MangleRule& rule : config.mangleRules) {
        if (rule.disabled || rule.chain != "prerouting" || rule.action != "mark-routing" ||
            rule.newRoutingMark.empty()) {
            continue;
        }
        const std::string& list =
            !rule.dstAddressList.empty() ? rule.dstAddressList : rule.srcAddressList;
        std::size_t entries = 0;
        for (const AddressList& each : config.addressLists) {
            entries += each.name == list ? each.entries : 0;
        }
        const auto routes =
            std::count_if(config.routes.begin(), config.routes.end(),
                          [&](const Route& route) { return route.table == rule.newRoutingMark; });
        c.add(FindingCode::OwnPolicyRouting, {{"position", std::to_string(rule.position)},
                                              {"mark", rule.newRoutingMark},
                                              {"list", list},
                                              {"side", list.empty()                   ? ""
                                                       : !rule.dstAddressList.empty() ? "dst"
                                                                                      : "src"},
                                              {"entries", std::to_string(entries)},
                                              {"routes", std::to_string(routes)}});
    }
    return true;
}

bool Steers(const Context& c) {
    return !c.request.steering.empty();
}

// The steering rules take only unmarked new connections: one the router's
// own rule marked first is never steered.
bool CheckSteerClash(Context& c) {
    for (const MangleRule& rule : c.config.mangleRules) {
        if (!rule.disabled && rule.chain == "prerouting" &&
            (rule.action == "mark-connection" ||
             (rule.action == "mark-routing" && !rule.passthrough))) {
            c.add(FindingCode::SteerClash,
                  {{"position", std::to_string(rule.position)},
                   {"action", rule.action},
                   {"mark", !rule.newConnectionMark.empty() ? rule.newConnectionMark
                                                            : rule.newRoutingMark}});
        }
    }
    return true;
}

// The script stops on the missing list and on a probe's route on the
// router; found here, they stop it before it is pasted.
bool CheckWanList(Context& c) {
    const std::string& list = c.footprint().wanList;
    if (!list.empty() && !IsBuiltinList(list) && c.config.FindList(list) == nullptr) {
        c.add(FindingCode::NoWanList, {{"list", list}});
    }
    return true;
}

bool CheckProbeRoutes(Context& c) {
    std::unordered_map<std::string_view, const Route*> routesTo;
    for (const Route& route : c.config.routes) {
        routesTo.emplace(route.dstAddress, &route);
    }
    const ScriptFootprint& footprint = c.footprint();
    for (std::size_t n = 0; n < footprint.lines.size(); ++n) {
        for (const std::string& probe : footprint.lines[n].probes) {
            for (const std::string& dst : {probe + "/32", probe}) {
                if (const auto found = routesTo.find(dst); found != routesTo.end()) {
                    c.add(FindingCode::ProbeRoute, {{"line", std::to_string(n + 1)},
                                                    {"probe", probe},
                                                    {"table", found->second->table},
                                                    {"at", std::to_string(found->second->line)}});
                    break;
                }
            }
        }
    }
    return true;
}

// The lines' masquerade leaves IPsec traffic alone; a masquerade on the
// list the lines join comes first and decides for them.
bool CheckIpsec(Context& c) {
    const std::string& wanList = c.footprint().wanList;
    std::string masquerade = "none";
    for (const Masquerade& rule : c.config.masquerades) {
        if (!rule.disabled && !wanList.empty() && rule.outInterfaceList == wanList) {
            masquerade = rule.ipsecPolicy == "out,none" ? "leaves" : "nats";
            break;
        }
    }
    const std::size_t policies = c.config.ipsecPolicies;
    if (policies > 0 || masquerade == "nats") {
        c.addAs(policies > 0 && masquerade == "nats" ? Severity::Warning : Severity::Note,
                FindingCode::Ipsec,
                {{"policies", std::to_string(policies)},
                 {"masquerade", masquerade},
                 {"list", wanList}});
    }
    return true;
}

// 6.x: a probe's host route in main takes every query to it, the router's
// and the LAN's, by one line. 7.x keeps those routes in the probes' table.
bool CheckProbeDns(Context& c) {
    const ScriptFootprint& footprint = c.footprint();
    for (std::size_t n = 0; n < footprint.lines.size() && c.request.version == RouterOsVersion::V6;
         ++n) {
        for (const std::string& probe : footprint.lines[n].probes) {
            const auto has = [&](const std::vector<std::string>& servers) {
                return std::find(servers.begin(), servers.end(), probe) != servers.end();
            };
            const bool router = has(c.config.dnsServers);
            if (router || has(c.config.lanDnsServers)) {
                c.add(FindingCode::ProbeIsDns, {{"line", std::to_string(n + 1)},
                                                {"probe", probe},
                                                {"source", router ? "router" : "lan"}});
            }
        }
    }
    return true;
}

bool CheckFastTrack(Context& c) {
    std::size_t enabled = 0;
    const FastTrackRule* first = nullptr;
    for (const FastTrackRule& rule : c.config.fastTrack) {
        if (!rule.disabled) {
            ++enabled;
            first = first == nullptr ? &rule : first;
        }
    }
    if (first != nullptr) {
        c.add(FindingCode::FastTrack, {{"position", std::to_string(first->position)},
                                       {"chain", first->chain},
                                       {"count", std::to_string(enabled)}});
    }
    return true;
}

bool UsesInterfacesAsTheyAre(const Context& c) {
    return !c.usedAsIs.empty();
}

// One row per finding code, in the order the checks run, so that findings
// come out in that order. Codes one pass finds together (line by line) share
// its check, which runs once, at the first of them. The texts: English in
// FormatFinding below; the window's line, details and fix in both languages
// in form/Findings.cpp (FindingText, Subject, Fix).
struct FindingRow {
    FindingCode code;
    std::string_view name; // stable, for searching and for scripts
    Severity severity;     // Ipsec: a warning or a note, as its check decides
    Check check;
    // The menus the check reads: when the export could not print one of them,
    // the check cannot be made. "/interface *" is every menu of one kind of
    // interface.
    std::array<std::string_view, 8> menus{};
    // Whether the check has anything to look at; none: always. It skips the
    // pass at the pass's first row, and the not-checked warning at any.
    bool (*applies)(const Context&) = nullptr;
    // Where a not-checked warning for it comes among the others for one section.
    int listed = 0;
};

constexpr FindingRow kRows[] = {
    {FindingCode::Version, "version", Severity::Warning, CheckVersion},
    {FindingCode::InvalidRequest, "invalid-request", Severity::Error, CheckRequestValid},
    {FindingCode::ExportError, "export-error", Severity::Warning, CheckExportErrors},
    {FindingCode::NotChecked, "not-checked", Severity::Warning, CheckExportErrors},
    {FindingCode::AlreadyApplied,
     "already-applied",
     Severity::Error,
     CheckAlreadyApplied,
     {"/interface pppoe-client", "/interface list member", "/ip firewall mangle",
      "/ip firewall nat", "/ip firewall filter", "/ip firewall address-list", "/ip route",
      "/routing table"},
     nullptr,
     1},
    {FindingCode::NameTaken,
     "name-taken",
     Severity::Error,
     CheckNames,
     {"/interface *", "/routing table", "/ip firewall address-list", "/interface list member"},
     nullptr,
     2},
    {FindingCode::NoMacvlan, "no-macvlan", Severity::Error, CheckNames},
    {FindingCode::WanBusy,
     "wan-busy",
     Severity::Error,
     CheckUplinks,
     {"/interface pppoe-client"},
     nullptr,
     3},
    {FindingCode::BridgePort,
     "bridge-port",
     Severity::Error,
     CheckUplinks,
     {"/interface bridge port"},
     nullptr,
     4},
    {FindingCode::UnknownInterface,
     "unknown-interface",
     Severity::Warning,
     CheckUplinks,
     {"/interface *"},
     nullptr,
     5},
    {FindingCode::UnknownUplink,
     "unknown-uplink",
     Severity::Error,
     CheckUplinks,
     {"/interface *"},
     UsesInterfacesAsTheyAre,
     6},
    {FindingCode::LanMismatch,
     "lan-mismatch",
     Severity::Warning,
     CheckLan,
     {"/ip address", "/interface list member"},
     nullptr,
     7},
    {FindingCode::DefaultRoute,
     "default-route",
     Severity::Warning,
     CheckDefaultRoutes,
     {"/ip dhcp-client", "/ip route", "/interface pppoe-client"},
     nullptr,
     8},
    {FindingCode::ConnectionMarks,
     "connection-marks",
     Severity::Error,
     CheckConnectionMarks,
     {"/ip firewall mangle"},
     nullptr,
     10},
    {FindingCode::MangleFirst,
     "mangle-first",
     Severity::Warning,
     CheckMangleFirst,
     {"/ip firewall mangle"},
     nullptr,
     9},
    {FindingCode::OwnPolicyRouting,
     "own-policy-routing",
     Severity::Note,
     CheckOwnPolicyRouting,
     {"/ip firewall mangle"},
     nullptr,
     14},
    {FindingCode::SteerClash,
     "steer-clash",
     Severity::Warning,
     CheckSteerClash,
     {"/ip firewall mangle"},
     Steers,
     15},
    {FindingCode::NoWanList,
     "no-wan-list",
     Severity::Error,
     CheckWanList,
     {"/interface list"},
     nullptr,
     11},
    {FindingCode::ProbeRoute,
     "probe-route",
     Severity::Error,
     CheckProbeRoutes,
     {"/ip route"},
     nullptr,
     12},
    {FindingCode::Ipsec, "ipsec", Severity::Note, CheckIpsec},
    {FindingCode::ProbeIsDns, "probe-is-dns", Severity::Warning, CheckProbeDns},
    {FindingCode::FastTrack,
     "fasttrack",
     Severity::Note,
     CheckFastTrack,
     {"/ip firewall filter"},
     nullptr,
     13},
};

constexpr bool EveryCodeOnce() {
    for (std::size_t code = 0; code < kFindingCodeCount; ++code) {
        std::size_t rows = 0;
        for (const FindingRow& row : kRows) {
            rows += static_cast<std::size_t>(row.code) == code ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return std::size(kRows) == kFindingCodeCount;
}
static_assert(EveryCodeOnce(), "every finding code has exactly one row");

constexpr bool ListedOnceEach() {
    for (const FindingRow& row : kRows) {
        if ((row.menus[0].empty()) != (row.listed == 0)) {
            return false; // a check that reads menus is listed, and only such a check
        }
        for (const FindingRow& other : kRows) {
            if (&other != &row && row.listed != 0 && other.listed == row.listed) {
                return false;
            }
        }
    }
    return true;
}
static_assert(ListedOnceEach(), "each check that reads menus has its own place in the list");

// A shared check runs once, at the first row of its pass.
constexpr bool PassesTogether() {
    for (std::size_t n = 0; n < std::size(kRows); ++n) {
        for (std::size_t later = n + 2; later < std::size(kRows); ++later) {
            if (kRows[later].check == kRows[n].check && kRows[later - 1].check != kRows[n].check) {
                return false;
            }
        }
    }
    return true;
}
static_assert(PassesTogether(), "the rows of one pass stand together");

const FindingRow& RowOf(FindingCode code) {
    for (const FindingRow& row : kRows) {
        if (row.code == code) {
            return row;
        }
    }
    return kRows[0]; // every code has a row (asserted above)
}

bool CheckExportErrors(Context& c) {
    // The checks that read menus, in the order their warnings are listed.
    static const std::vector<const FindingRow*> kListed = [] {
        std::vector<const FindingRow*> listed;
        for (const FindingRow& row : kRows) {
            if (row.listed != 0) {
                listed.push_back(&row);
            }
        }
        std::sort(listed.begin(), listed.end(),
                  [](const FindingRow* a, const FindingRow* b) { return a->listed < b->listed; });
        return listed;
    }();
    for (const ExportError& error : c.config.exportErrors) {
        c.add(FindingCode::ExportError,
              {{"section", error.section}, {"line", std::to_string(error.line)}});
        if (error.section.empty()) {
            continue;
        }
        for (const FindingRow* row : kListed) {
            if (row->applies != nullptr && !row->applies(c)) {
                continue;
            }
            if (std::any_of(row->menus.begin(), row->menus.end(), [&](std::string_view menu) {
                    return !menu.empty() && Hides(error.section, menu);
                })) {
                c.add(FindingCode::NotChecked, {{"check", std::string(row->name)},
                                                {"section", error.section},
                                                {"line", std::to_string(error.line)}});
            }
        }
    }
    return true;
}

void Context::add(FindingCode code, Values values) {
    addAs(RowOf(code).severity, code, std::move(values));
}

} // namespace

std::string_view Finding::Value(std::string_view name) const {
    for (const auto& [key, value] : values) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

std::vector<Finding> CheckRequest(const RouterConfig& config, const ScriptRequest& request) {
    std::vector<Finding> findings;
    // Per severity and code: how many were found, and the last one kept.
    std::map<std::pair<Severity, FindingCode>, std::pair<std::size_t, std::size_t>> kinds;
    Context context{config, request, [&](Severity severity, FindingCode code, Values values) {
                        auto& [count, last] = kinds[{severity, code}];
                        if (++count <= kFindingsKept) {
                            last = findings.size();
                            findings.push_back({severity, code, std::move(values)});
                        } else {
                            ++findings[last].alike;
                        }
                    }};
    Check last = nullptr;
    for (const FindingRow& row : kRows) {
        if (row.check == last) {
            continue; // its pass has run
        }
        last = row.check;
        if ((row.applies == nullptr || row.applies(context)) && !row.check(context)) {
            break;
        }
    }
    return findings;
}

bool HasError(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string_view CodeName(FindingCode code) {
    return RowOf(code).name;
}

std::string_view SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    return "note";
}

std::string FormatFinding(const Finding& f) {
    // Values from the export, quoted; n() is for the numbers and words this
    // file writes itself.
    const auto v = [&](std::string_view name) { return text::Quoted(f.Value(name)); };
    const auto n = [&](std::string_view name) { return std::string(f.Value(name)); };
    std::string text;
    switch (f.code) {
    case FindingCode::AlreadyApplied:
        text = "the router already has " + Plural(n("count"), "item", "items") +
               " tagged \"tolvane: \" (the first in " + text::ForTerminal(f.Value("menu")) +
               ", comment " + v("comment") + ", export line " + n("line") +
               "); run the undo script first";
        break;
    case FindingCode::NameTaken:
        if (f.Value("what") == "interface") {
            text = "the script adds the PPPoE client " + v("name") +
                   ", but the router already has an interface of that name (" + v("existing") + ")";
        } else if (f.Value("what") == "virtual-interface") {
            text = "the script adds the virtual interface " + v("name") +
                   " for a session's own MAC, but the router already has an interface of that "
                   "name (" +
                   v("existing") + "); rename or remove it, or give --one-mac for its port";
        } else if (f.Value("what") == "routing-table") {
            text = "the script adds the routing table " + v("name") + ", which already exists";
        } else if (f.Value("what") == "address-list") {
            text = "the script fills the address list " + v("name") +
                   ", which the router already has (" + Plural(n("entries"), "entry", "entries") +
                   ")";
        } else {
            text = "the script adds " + v("name") + " to the interface list " + v("list") +
                   ", which already holds it";
        }
        break;
    case FindingCode::WanBusy:
        text = "line " + n("line") + " dials on " + v("interface") +
               ", which already carries the PPPoE client " + v("client") +
               "; to balance that client as it is, with its session kept up, make the line " +
               v("use") + " instead of a new client, or else remove or disable it first";
        break;
    case FindingCode::UnknownUplink:
        text = "line " + n("line") + " uses the interface " + v("interface") +
               " as it is, but the export has no interface of that name; the script's own check "
               "stops it on the router";
        break;
    case FindingCode::BridgePort:
        text = "line " + n("line") + "'s WAN interface " + v("interface") +
               " is a port of the bridge " + v("bridge") +
               ", where a PPPoE client cannot dial; take it out of the bridge first (the script's "
               "own check stops it there)";
        break;
    case FindingCode::UnknownInterface:
        text = "line " + n("line") + "'s WAN interface " + v("interface") +
               " does not appear in the export; untouched ports do not, so check that it exists "
               "(the script's own checks stop it on the router if not)";
        break;
    case FindingCode::LanMismatch:
        text = f.Value("side") == "request"
                   ? "the LAN prefix " + v("prefix") + " is no network of the router's addresses"
                   : "the router's LAN network " + v("prefix") +
                         " is missing from the LAN field, so its traffic is not balanced";
        break;
    case FindingCode::DefaultRoute:
        if (f.Value("source") == "dhcp-client") {
            text = "the DHCP client on " + v("name");
        } else if (f.Value("source") == "route") {
            text = "a static route via " + v("name");
        } else {
            text = "the PPPoE client " + v("name");
        }
        text += " adds a default route to the main table at distance " + n("distance") +
                "; it competes with the lines' default routes";
        break;
    case FindingCode::ConnectionMarks:
        text = "mangle rule " + n("position") + " (chain=" + v("chain") +
               " action=mark-connection new-connection-mark=" + v("mark") +
               ") sets connection marks on traffic the lines mark too; a connection carries one "
               "mark, so it would overwrite the line's and the connection would fall to the main "
               "table: mark packets for your queues instead (action=mark-packet), or add "
               "connection-mark=no-mark to that rule";
        break;
    case FindingCode::MangleFirst:
        text = "mangle rule " + n("position") + " (chain=" + v("chain") + " action=" + v("action") +
               (f.Value("mark").empty() ? "" : " mark=" + v("mark")) +
               (f.Value("passthrough") == "no" ? " passthrough=no" : "") +
               ") comes before the script's rules and takes the LAN's traffic first";
        break;
    case FindingCode::NoWanList:
        text = "the interface list " + v("list") +
               " does not exist on the router; create it or choose another list for the lines";
        break;
    case FindingCode::Version:
        text = "the script is for RouterOS " + n("chosen") +
               ".x, but the export is from RouterOS " + v("export");
        break;
    case FindingCode::FastTrack:
        text = "FastTrack is on (filter rule " + n("position") + ", chain=" + v("chain") +
               "); the script adds its own rule before it so that connections with a line's mark "
               "are not fast-tracked, and leaves yours as it is";
        break;
    case FindingCode::InvalidRequest:
        // The generator's own message, escaped by it already.
        text = std::string(f.Value("message"));
        break;
    case FindingCode::Ipsec: {
        const std::string policies = Plural(n("policies"), "IPsec policy", "IPsec policies");
        if (f.Value("masquerade") == "nats") {
            text =
                "the masquerade on " + v("list") + " has no ipsec-policy=out,none" +
                (f.Value("policies") == "0"
                     ? std::string("; with no IPsec policy on the router that changes nothing "
                                   "today, and the lines' masquerade leaves IPsec traffic alone")
                     : "; the router has " + policies + ", and once the lines join " + v("list") +
                           " that rule NATs the tunnels' traffic on them before the lines' "
                           "masquerade, which leaves it alone; add ipsec-policy=out,none to "
                           "it");
        } else {
            text =
                "the router has " + policies +
                "; the lines' masquerade leaves their traffic alone (ipsec-policy=out,none)" +
                (f.Value("masquerade") == "leaves" ? ", as the masquerade on " + v("list") + " does"
                                                   : std::string());
        }
        break;
    }
    case FindingCode::ProbeIsDns:
        text = f.Value("source") == "lan"
                   ? "line " + n("line") + "'s probe " + v("probe") +
                         " is a DNS server the router's DHCP server gives the LAN (/ip "
                         "dhcp-server network dns-server): its host route takes the LAN's "
                         "queries to it by line " +
                         n("line") +
                         " alone, so they fail while that line is down; choose another probe "
                         "or resolver"
                   : "line " + n("line") + "'s probe " + v("probe") +
                         " is one of the router's DNS servers (/ip dns servers): its host route "
                         "takes the router's queries to it by line " +
                         n("line") +
                         " alone, so they fail while that line is down; choose another probe or "
                         "resolver";
        break;
    case FindingCode::ProbeRoute:
        text = "line " + n("line") + "'s probe host " + v("probe") +
               " already has a route (table " + v("table") + ", export line " + n("at") +
               "); the script's check stops on it, so remove that route or pick another host";
        break;
    case FindingCode::ExportError:
        text = (f.Value("section").empty() ? std::string("the export says it could not print a "
                                                         "section")
                                           : "the export could not print " + v("section")) +
               " (line " + n("line") + ", #error exporting), so what it holds there is missing";
        break;
    case FindingCode::NotChecked:
        text = "the check " + n("check") + " could not be made: it reads " + v("section") +
               ", which the export could not print (line " + n("line") + ")";
        break;
    case FindingCode::OwnPolicyRouting:
        text = "mangle rule " + n("position") + " routes the LAN's traffic" +
               (f.Value("side") == "dst"   ? " to the address list " + v("list")
                : f.Value("side") == "src" ? " from the address list " + v("list")
                                           : std::string()) +
               (f.Value("side").empty() ? std::string()
                                        : " (" + Plural(n("entries"), "entry", "entries") + ")") +
               " by the routing mark " + v("mark") + " (" + Plural(n("routes"), "route", "routes") +
               " in its table): the router steers it itself, ahead of the script, and it does not "
               "fail over with the lines; to have the script steer it with failover, give the "
               "addresses as --steer LINE:@FILE and disable the rule";
        break;
    case FindingCode::NoMacvlan:
        text = "line " + n("line") + " dials on a virtual interface with a MAC of its own on " +
               v("port") +
               " (/interface macvlan), which RouterOS has from 7.12; the export is "
               "from " +
               v("export") +
               ", which refuses the whole script: upgrade the router, "
               "or give --one-mac " +
               n("port") + " so the sessions share the port's MAC";
        break;
    case FindingCode::SteerClash:
        text = "mangle rule " + n("position") + " (action=" + v("action") +
               (f.Value("mark").empty() ? "" : " mark=" + v("mark")) +
               ") marks new LAN connections before the script's steering rules, which take only "
               "unmarked ones: the connections it marks are never steered; disable it, move it "
               "after the script's rules, or narrow it to leave the steered traffic alone";
        break;
    }
    return std::string(SeverityName(f.severity)) + "[" + std::string(CodeName(f.code)) +
           "]: " + text;
}

} // namespace tolvane::router
