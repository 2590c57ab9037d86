#include "router/Checks.h"

#include "router/Fill.h"
#include "router/Ipv4.h"
#include "router/Shown.h"

#include <algorithm>

namespace tolvane::router {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

bool Builtin(std::string_view list) {
    return list == "all" || list == "none" || list == "dynamic" || list == "static";
}

bool Covers(const std::string& a, const std::string& b) {
    const auto pa = ipv4::Parse(a);
    const auto pb = ipv4::Parse(b);
    return pa && pb && pa->Contains(*pb);
}

std::string Plural(const std::string& count, const char* one, const char* many) {
    return count + " " + (count == "1" ? one : many);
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
    const auto add = [&](Severity severity, FindingCode code, Values values) {
        findings.push_back({severity, code, std::move(values)});
    };

    const int major = config.MajorVersion();
    const int chosen = request.version == RouterOsVersion::V3   ? 3
                       : request.version == RouterOsVersion::V6 ? 6
                                                                : 7;
    if (major != 0 && major != chosen) {
        add(Severity::Warning, FindingCode::Version,
            {{"chosen", std::to_string(chosen)}, {"export", config.version}});
    }
    if (request.version == RouterOsVersion::V3) {
        return findings;
    }
    const FootprintResult described = DescribeScript(request);
    if (described.error) {
        add(Severity::Error, FindingCode::InvalidRequest, {{"message", described.error->message}});
        return findings;
    }
    const ScriptFootprint& footprint = described.footprint;

    if (!config.tolvaneItems.empty()) {
        const TaggedItem& first = config.tolvaneItems.front();
        add(Severity::Error, FindingCode::AlreadyApplied,
            {{"count", std::to_string(config.tolvaneItems.size())},
             {"menu", first.menu},
             {"comment", first.comment},
             {"line", std::to_string(first.line)}});
    }

    std::vector<std::string> scriptClients;
    for (const ScriptFootprint::Line& line : footprint.lines) {
        scriptClients.push_back(line.pppoe);
    }
    for (const ScriptFootprint::Line& line : footprint.lines) {
        if (const Interface* existing = config.FindInterface(line.pppoe)) {
            add(Severity::Error, FindingCode::NameTaken,
                {{"what", "interface"}, {"name", line.pppoe}, {"existing", existing->kind}});
        }
        if (!line.table.empty() &&
            std::find(config.routingTables.begin(), config.routingTables.end(), line.table) !=
                config.routingTables.end()) {
            add(Severity::Error, FindingCode::NameTaken,
                {{"what", "routing-table"}, {"name", line.table}});
        }
        if (const InterfaceList* list =
                footprint.wanList.empty() ? nullptr : config.FindList(footprint.wanList)) {
            if (std::find(list->members.begin(), list->members.end(), line.pppoe) !=
                list->members.end()) {
                add(Severity::Error, FindingCode::NameTaken,
                    {{"what", "list-member"}, {"name", line.pppoe}, {"list", list->name}});
            }
        }
    }
    for (const std::string& name : footprint.addressLists) {
        for (const AddressList& list : config.addressLists) {
            if (list.name == name) {
                add(Severity::Error, FindingCode::NameTaken,
                    {{"what", "address-list"},
                     {"name", name},
                     {"entries", std::to_string(list.entries)}});
            }
        }
    }

    for (std::size_t n = 0; n < footprint.lines.size(); ++n) {
        const std::string& wan = footprint.lines[n].wan;
        const std::string line = std::to_string(n + 1);
        for (const PppoeClient& client : config.pppoeClients) {
            if (client.interface == wan && !client.disabled &&
                std::find(scriptClients.begin(), scriptClients.end(), client.name) ==
                    scriptClients.end()) {
                add(Severity::Error, FindingCode::WanBusy,
                    {{"line", line}, {"interface", wan}, {"client", client.name}});
            }
        }
        // The script's own check stops it on the router; better to know now.
        for (const BridgePort& port : config.bridgePorts) {
            if (port.interface == wan && !port.disabled) {
                add(Severity::Error, FindingCode::BridgePort,
                    {{"line", line}, {"interface", wan}, {"bridge", port.bridge}});
            }
        }
        if (config.FindInterface(wan) == nullptr) {
            add(Severity::Warning, FindingCode::UnknownInterface,
                {{"line", line}, {"interface", wan}});
        }
    }

    std::vector<std::string> networks;
    for (const Address& address : config.addresses) {
        if (!address.disabled && !address.network.empty()) {
            networks.push_back(address.network);
        }
    }
    for (const std::string& prefix : footprint.lan) {
        const bool onRouter = std::any_of(networks.begin(), networks.end(), [&](const auto& net) {
            return Covers(net, prefix) || Covers(prefix, net);
        });
        if (!onRouter) {
            add(Severity::Warning, FindingCode::LanMismatch,
                {{"prefix", prefix}, {"side", "request"}});
        }
    }
    for (const std::string& network : LanNetworks(config)) {
        const bool covered =
            std::any_of(footprint.lan.begin(), footprint.lan.end(),
                        [&](const auto& prefix) { return Covers(prefix, network); });
        if (!covered) {
            add(Severity::Warning, FindingCode::LanMismatch,
                {{"prefix", network}, {"side", "router"}});
        }
    }

    for (const DhcpClient& client : config.dhcpClients) {
        if (!client.disabled && client.addDefaultRoute) {
            add(Severity::Warning, FindingCode::DefaultRoute,
                {{"source", "dhcp-client"},
                 {"name", client.interface},
                 {"distance", std::to_string(client.defaultRouteDistance)}});
        }
    }
    for (const Route& route : config.routes) {
        if (!route.disabled && route.table == "main" && route.dstAddress == "0.0.0.0/0") {
            add(Severity::Warning, FindingCode::DefaultRoute,
                {{"source", "route"},
                 {"name", route.gateway},
                 {"distance", std::to_string(route.distance)}});
        }
    }
    for (const PppoeClient& client : config.pppoeClients) {
        if (!client.disabled && client.addDefaultRoute &&
            std::find(scriptClients.begin(), scriptClients.end(), client.name) ==
                scriptClients.end()) {
            add(Severity::Warning, FindingCode::DefaultRoute,
                {{"source", "pppoe-client"},
                 {"name", client.name},
                 {"distance", std::to_string(client.defaultRouteDistance)}});
        }
    }

    for (const MangleRule& rule : config.mangleRules) {
        if (rule.disabled || (rule.chain != "prerouting" && rule.chain != "output")) {
            continue;
        }
        const bool marks = rule.action == "mark-connection" || rule.action == "mark-routing";
        const bool stops = rule.action.starts_with("mark-") && !rule.passthrough;
        if (marks || stops || rule.action == "accept") {
            const std::string& mark =
                !rule.newRoutingMark.empty() ? rule.newRoutingMark : rule.newConnectionMark;
            add(Severity::Warning, FindingCode::MangleFirst,
                {{"position", std::to_string(rule.position)},
                 {"chain", rule.chain},
                 {"action", rule.action},
                 {"mark", mark},
                 {"passthrough", rule.passthrough ? "yes" : "no"}});
        }
    }

    if (!footprint.wanList.empty() && !Builtin(footprint.wanList) &&
        config.FindList(footprint.wanList) == nullptr) {
        add(Severity::Warning, FindingCode::NoWanList, {{"list", footprint.wanList}});
    }

    // The lines' masquerade leaves IPsec traffic alone; a masquerade on the
    // list the lines join comes first and decides for them.
    std::string masquerade = "none";
    for (const Masquerade& rule : config.masquerades) {
        if (!rule.disabled && !footprint.wanList.empty() &&
            rule.outInterfaceList == footprint.wanList) {
            masquerade = rule.ipsecPolicy == "out,none" ? "leaves" : "nats";
            break;
        }
    }
    if (config.ipsecPolicies > 0 || masquerade == "nats") {
        add(config.ipsecPolicies > 0 && masquerade == "nats" ? Severity::Warning : Severity::Note,
            FindingCode::Ipsec,
            {{"policies", std::to_string(config.ipsecPolicies)},
             {"masquerade", masquerade},
             {"list", footprint.wanList}});
    }

    // A probe's host route takes the router's queries to it by one line.
    for (std::size_t n = 0; n < footprint.lines.size(); ++n) {
        for (const std::string& probe : footprint.lines[n].probes) {
            if (std::find(config.dnsServers.begin(), config.dnsServers.end(), probe) !=
                config.dnsServers.end()) {
                add(Severity::Warning, FindingCode::ProbeIsDns,
                    {{"line", std::to_string(n + 1)}, {"probe", probe}});
            }
        }
    }

    std::size_t enabled = 0;
    const FastTrackRule* first = nullptr;
    for (const FastTrackRule& rule : config.fastTrack) {
        if (!rule.disabled) {
            ++enabled;
            first = first == nullptr ? &rule : first;
        }
    }
    if (first != nullptr) {
        add(Severity::Note, FindingCode::FastTrack,
            {{"position", std::to_string(first->position)},
             {"chain", first->chain},
             {"count", std::to_string(enabled)}});
    }
    return findings;
}

bool HasError(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string_view CodeName(FindingCode code) {
    switch (code) {
    case FindingCode::AlreadyApplied:
        return "already-applied";
    case FindingCode::NameTaken:
        return "name-taken";
    case FindingCode::WanBusy:
        return "wan-busy";
    case FindingCode::BridgePort:
        return "bridge-port";
    case FindingCode::UnknownInterface:
        return "unknown-interface";
    case FindingCode::LanMismatch:
        return "lan-mismatch";
    case FindingCode::DefaultRoute:
        return "default-route";
    case FindingCode::MangleFirst:
        return "mangle-first";
    case FindingCode::NoWanList:
        return "no-wan-list";
    case FindingCode::Version:
        return "version";
    case FindingCode::FastTrack:
        return "fasttrack";
    case FindingCode::InvalidRequest:
        return "invalid-request";
    case FindingCode::Ipsec:
        return "ipsec";
    case FindingCode::ProbeIsDns:
        return "probe-is-dns";
    }
    return "unknown";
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
    const auto v = [&](std::string_view name) { return Shown(f.Value(name)); };
    std::string text;
    switch (f.code) {
    case FindingCode::AlreadyApplied:
        text = "the router already has " + Plural(v("count"), "item", "items") +
               " tagged \"tolvane: \" (the first in " + v("menu") + ", comment \"" + v("comment") +
               "\", export line " + v("line") + "); run the undo script first";
        break;
    case FindingCode::NameTaken:
        if (f.Value("what") == "interface") {
            text = "the script adds the PPPoE client " + v("name") +
                   ", but the router already has an interface of that name (" + v("existing") + ")";
        } else if (f.Value("what") == "routing-table") {
            text = "the script adds the routing table " + v("name") + ", which already exists";
        } else if (f.Value("what") == "address-list") {
            text = "the script fills the address list " + v("name") +
                   ", which the router already has (" + Plural(v("entries"), "entry", "entries") +
                   ")";
        } else {
            text = "the script adds " + v("name") + " to the interface list " + v("list") +
                   ", which already holds it";
        }
        break;
    case FindingCode::WanBusy:
        text = "line " + v("line") + " dials on " + v("interface") +
               ", which already carries the PPPoE client " + v("client") +
               " that the script does not replace; remove or disable that client first";
        break;
    case FindingCode::BridgePort:
        text = "line " + v("line") + "'s WAN interface " + v("interface") +
               " is a port of the bridge " + v("bridge") +
               ", where a PPPoE client cannot dial; take it out of the bridge first (the script's "
               "own check stops it there)";
        break;
    case FindingCode::UnknownInterface:
        text = "line " + v("line") + "'s WAN interface " + v("interface") +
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
        text += " adds a default route to the main table at distance " + v("distance") +
                "; it competes with the lines' default routes";
        break;
    case FindingCode::MangleFirst:
        text = "mangle rule " + v("position") + " (chain=" + v("chain") + " action=" + v("action") +
               (f.Value("mark").empty() ? "" : " mark=" + v("mark")) +
               (f.Value("passthrough") == "no" ? " passthrough=no" : "") +
               ") comes before the script's rules and takes the LAN's traffic first";
        break;
    case FindingCode::NoWanList:
        text = "the interface list " + v("list") +
               " does not exist on the router; create it or choose another list for the lines";
        break;
    case FindingCode::Version:
        text = "the script is for RouterOS " + v("chosen") +
               ".x, but the export is from RouterOS " + v("export");
        break;
    case FindingCode::FastTrack:
        text = "FastTrack is on (filter rule " + v("position") + ", chain=" + v("chain") +
               "); the script adds its own rule before it so that connections with a line's mark "
               "are not fast-tracked, and leaves yours as it is";
        break;
    case FindingCode::InvalidRequest:
        // The generator's own message, escaped by it already.
        text = std::string(f.Value("message"));
        break;
    case FindingCode::Ipsec: {
        const std::string policies = Plural(v("policies"), "IPsec policy", "IPsec policies");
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
        text = "line " + v("line") + "'s probe " + v("probe") +
               " is one of the router's DNS servers (/ip dns servers): its host route takes the "
               "router's queries to it by line " +
               v("line") +
               " alone, so they fail while that line is down; choose another probe or resolver";
        break;
    }
    return std::string(SeverityName(f.severity)) + "[" + std::string(CodeName(f.code)) +
           "]: " + text;
}

} // namespace tolvane::router
