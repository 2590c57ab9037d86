#include "router/Fill.h"

#include "text/Ipv4.h"
#include "text/Shown.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tolvane::router {
namespace {

using NameSet = std::unordered_set<std::string>;

// The first enabled address of each network on `interfaces`, in export
// order. Later ones of a network are dropped after one sort of the
// addresses' indices, four bytes each: a set of hundreds of thousands of
// networks would take more than the addresses do.
std::vector<const Address*> FirstOfEachNetworkOn(const RouterConfig& config,
                                                 const std::vector<std::string>& interfaces) {
    const std::unordered_set<std::string_view> on(interfaces.begin(), interfaces.end());
    const auto counts = [&](const Address& address) {
        return !address.disabled && address.ipv4 && on.count(address.interface) != 0;
    };
    std::vector<std::uint32_t> order;
    order.reserve(static_cast<std::size_t>(
        std::count_if(config.addresses.begin(), config.addresses.end(), counts)));
    for (std::uint32_t i = 0; i < config.addresses.size(); ++i) {
        if (counts(config.addresses[i])) {
            order.push_back(i);
        }
    }
    const auto key = [&](std::uint32_t i) {
        const Address& address = config.addresses[i];
        return std::uint64_t{address.networkAddress} << 8 | address.networkLength;
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return key(a) != key(b) ? key(a) < key(b) : a < b;
    });
    std::vector<bool> first(config.addresses.size());
    std::size_t networks = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || key(order[i]) != key(order[i - 1])) {
            first[order[i]] = true;
            ++networks;
        }
    }
    order = {};
    std::vector<const Address*> addresses;
    addresses.reserve(networks);
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i]) {
            addresses.push_back(&config.addresses[i]);
        }
    }
    return addresses;
}

std::vector<std::string> BridgeNames(const RouterConfig& config) {
    std::vector<std::string> bridges;
    for (const Interface& port : config.interfaces) {
        if (port.kind == "bridge") {
            bridges.push_back(port.name);
        }
    }
    return bridges;
}

} // namespace

bool IsBuiltinList(std::string_view name) {
    return name == "all" || name == "none" || name == "dynamic" || name == "static";
}

LanAddresses FindLanAddresses(const RouterConfig& config) {
    if (const InterfaceList* lan = config.FindList("LAN")) {
        auto first = FirstOfEachNetworkOn(config, lan->members);
        if (!first.empty()) {
            return {std::move(first), true};
        }
    }
    return {FirstOfEachNetworkOn(config, BridgeNames(config)), false};
}

std::vector<std::string> LanNetworks(const RouterConfig& config) {
    std::vector<std::string> networks;
    for (const Address* address : FindLanAddresses(config).first) {
        networks.push_back(address->Network());
    }
    return networks;
}

std::string_view PassOverName(PassOver why) {
    switch (why) {
    case PassOver::Disabled:
        return "disabled";
    case PassOver::DisabledMember:
        return "disabled-member";
    case PassOver::BridgePort:
        return "bridge-port";
    case PassOver::BondingSlave:
        return "bonding-slave";
    case PassOver::LanMember:
        return "lan-member";
    case PassOver::Carries:
        return "carries";
    }
    return "disabled";
}

std::vector<WanCandidate> WanCandidates(const RouterConfig& config, std::string_view wanList,
                                        PassedOverPorts* passedOver) {
    std::unordered_map<std::string_view, const Interface*> ports;
    for (const Interface& port : config.interfaces) {
        ports.emplace(port.name, &port);
    }
    std::unordered_map<std::string_view, const BridgePort*> bridged;
    for (const BridgePort& port : config.bridgePorts) {
        if (!port.disabled) {
            bridged.emplace(port.interface, &port);
        }
    }
    // The slaves among the names a line could be offered: the slave list
    // may be far longer than the ports.
    std::unordered_set<std::string_view> offerable;
    for (const Interface& port : config.interfaces) {
        offerable.insert(port.name);
    }
    for (const PppoeClient& client : config.pppoeClients) {
        offerable.insert(client.interface);
    }
    for (const InterfaceList& list : config.interfaceLists) {
        offerable.insert(list.members.begin(), list.members.end());
    }
    std::unordered_set<std::string_view> slaves;
    for (std::string_view rest = config.bondingSlaves; !rest.empty();) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        if (offerable.count(rest.substr(0, comma)) != 0) {
            slaves.insert(rest.substr(0, comma));
        }
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    const InterfaceList* lan = config.FindList("LAN");
    std::unordered_set<std::string_view> lanMembers;
    if (lan != nullptr) {
        lanMembers.insert(lan->members.begin(), lan->members.end());
    }
    const InterfaceList* list = wanList.empty() ? nullptr : config.FindList(wanList);
    std::unordered_set<std::string_view> disabledMembers;
    if (list != nullptr) {
        disabledMembers.insert(list->disabledMembers.begin(), list->disabledMembers.end());
    }

    // Why `name` cannot carry a line, or nothing.
    const auto whyNot = [&](const std::string& name, bool fromList) -> std::optional<PassedOver> {
        const auto port = ports.find(name);
        const Interface* found = port == ports.end() ? nullptr : port->second;
        const auto menu = [&] { return found ? "/interface " + found->kind : std::string(); };
        if (fromList && disabledMembers.count(name) != 0) {
            return PassedOver{name, PassOver::DisabledMember, list->name, "/interface list member",
                              list->line};
        }
        if (found != nullptr && found->disabled) {
            return PassedOver{name, PassOver::Disabled, {}, menu(), found->line};
        }
        if (const auto port = bridged.find(name); port != bridged.end()) {
            return PassedOver{name, PassOver::BridgePort, port->second->bridge,
                              "/interface bridge port", port->second->line};
        }
        if (slaves.count(name) != 0) {
            return PassedOver{name, PassOver::BondingSlave, {}, "/interface bonding", 0};
        }
        if (lanMembers.count(name) != 0) {
            return PassedOver{name, PassOver::LanMember, "LAN", "/interface list member",
                              lan->line};
        }
        if (found != nullptr && !found->carries.empty()) {
            return PassedOver{name, PassOver::Carries, found->carries, menu(), found->line};
        }
        return std::nullopt;
    };

    std::vector<WanCandidate> candidates;
    std::unordered_set<std::string_view> seen;
    const auto add = [&](const std::string& name, WanSource source, const std::string& via) {
        if (name.empty() || !seen.insert(name).second) {
            return;
        }
        if (auto why = whyNot(name, source == WanSource::WanListMember)) {
            if (passedOver != nullptr &&
                ++passedOver->count[static_cast<std::size_t>(why->why)] <= PassedOverPorts::kKept) {
                passedOver->first.push_back(std::move(*why));
            }
            return;
        }
        candidates.push_back({name, source, via});
    };
    std::unordered_map<std::string_view, const PppoeClient*> clients;
    for (const PppoeClient& client : config.pppoeClients) {
        clients.emplace(client.name, &client);
    }
    if (list != nullptr) {
        for (const std::string& member : list->members) {
            // A PPPoE client in the list stands for the port it dials on.
            const auto client = clients.find(member);
            add(client != clients.end() ? client->second->interface : member,
                WanSource::WanListMember, list->name);
        }
    }
    for (const PppoeClient& client : config.pppoeClients) {
        add(client.interface, WanSource::PppoeInterface, client.name);
    }
    NameSet addressed;
    for (const Address& address : config.addresses) {
        addressed.emplace(address.interface);
    }
    for (const Interface& port : config.interfaces) {
        if (port.kind == "ethernet" && port.masterPort.empty() && addressed.count(port.name) == 0) {
            add(port.name, WanSource::FreePort, {});
        }
    }
    return candidates;
}

namespace {

// The interface a route's gateway leaves by: a name, "address%interface", or
// an address on one of the router's networks; empty when none is known.
std::string GatewayInterface(const ConfigIndex& index, std::string gateway) {
    gateway = gateway.substr(0, gateway.find('@'));
    const std::size_t percent = gateway.find('%');
    if (percent != std::string::npos) {
        return gateway.substr(percent + 1);
    }
    const auto host = ipv4::ParsePrefix(gateway + "/32");
    if (!host) {
        return gateway;
    }
    const Address* address = index.AddressHolding(host->address);
    return address != nullptr ? std::string(address->interface) : std::string();
}

bool IsOwnDefaultRoute(const Route& route) {
    return !route.disabled && route.table == "main" && route.dstAddress == "0.0.0.0/0";
}

} // namespace

std::vector<Uplink> OwnUplinks(const RouterConfig& config) {
    std::vector<Uplink> uplinks;
    const ConfigIndex index(config);
    NameSet seen;
    for (const DhcpClient& client : config.dhcpClients) {
        if (!client.disabled && client.addDefaultRoute && !client.interface.empty() &&
            seen.insert(client.interface).second) {
            uplinks.push_back({client.interface, true, {}});
        }
    }
    for (const Route& route : config.routes) {
        if (IsOwnDefaultRoute(route)) {
            const std::string name = GatewayInterface(index, route.gateway);
            if (!name.empty() && seen.insert(name).second) {
                uplinks.push_back({name, false, route.gateway});
            }
        }
    }
    return uplinks;
}

std::string_view UplinkSourceName(UplinkSource source) {
    switch (source) {
    case UplinkSource::PppoeClient:
        return "pppoe-client";
    case UplinkSource::DhcpClient:
        return "dhcp-client";
    case UplinkSource::StaticRoute:
        return "route";
    case UplinkSource::Interface:
        return "interface";
    }
    return "interface";
}

std::optional<tolvane::Uplink> RouterUplink::AsUplink() const {
    switch (source) {
    case UplinkSource::PppoeClient:
    case UplinkSource::Interface:
        return tolvane::Uplink{UplinkKind::Existing, name, {}};
    case UplinkSource::DhcpClient:
        return port.empty() ? std::nullopt
                            : std::optional(tolvane::Uplink{UplinkKind::Dhcp, port, {}});
    case UplinkSource::StaticRoute:
        return port.empty() ? std::nullopt
                            : std::optional(tolvane::Uplink{UplinkKind::Static, port, gateway});
    }
    return std::nullopt;
}

std::string RouterUplink::AsLine() const {
    const std::optional<tolvane::Uplink> uplink = AsUplink();
    return uplink ? FormatUplink(*uplink) : std::string();
}

namespace {

// Interfaces that are uplinks by themselves: LTE modems add a default route
// through their APN unless told not to; tunnel clients when told to.
bool IsUplinkInterface(const Interface& port) {
    constexpr std::array<std::string_view, 4> kTunnelClients = {"ovpn-client", "l2tp-client",
                                                                "sstp-client", "pptp-client"};
    if (port.kind == "lte") {
        return port.declared;
    }
    return port.addDefaultRoute && std::find(kTunnelClients.begin(), kTunnelClients.end(),
                                             port.kind) != kTunnelClients.end();
}

} // namespace

std::vector<RouterUplink> RouterUplinks(const RouterConfig& config) {
    std::vector<RouterUplink> uplinks;
    std::unordered_map<std::string, std::size_t> byName;
    const ConfigIndex index(config);
    const auto portDisabled = [&](const std::string& name) {
        const Interface* port = name.empty() ? nullptr : index.FindInterface(name);
        return port != nullptr && port->disabled;
    };
    // One entry a name: an enabled item wins over a disabled one of that name.
    const auto add = [&](RouterUplink uplink) {
        if (uplink.name.empty()) {
            return;
        }
        uplink.disabled = uplink.disabled || portDisabled(uplink.port);
        const auto [found, added] = byName.emplace(uplink.name, uplinks.size());
        if (added) {
            uplinks.push_back(std::move(uplink));
        } else if (RouterUplink& first = uplinks[found->second];
                   first.disabled && !uplink.disabled) {
            first = std::move(uplink);
        } else if (!uplink.disabled) {
            // A static route through a PPPoE client that adds none of its own.
            first.defaultRoute = first.defaultRoute || uplink.defaultRoute;
        }
    };
    for (const PppoeClient& client : config.pppoeClients) {
        add({UplinkSource::PppoeClient,
             client.name,
             client.interface,
             client.user,
             {},
             "pppoe-client",
             client.addDefaultRoute,
             client.disabled,
             "/interface pppoe-client",
             client.line});
    }
    for (const DhcpClient& client : config.dhcpClients) {
        if (client.addDefaultRoute) {
            add({UplinkSource::DhcpClient,
                 client.interface,
                 client.interface,
                 {},
                 {},
                 {},
                 true,
                 client.disabled,
                 "/ip dhcp-client",
                 client.line});
        }
    }
    for (const Interface& port : config.interfaces) {
        if (IsUplinkInterface(port)) {
            add({UplinkSource::Interface,
                 port.name,
                 {},
                 {},
                 {},
                 port.kind,
                 true,
                 port.disabled,
                 "/interface " + port.kind,
                 port.line});
        }
    }
    for (const Route& route : config.routes) {
        if (route.table != "main" || route.dstAddress != "0.0.0.0/0" || route.gateway.empty()) {
            continue;
        }
        std::string gateway = route.gateway.substr(0, route.gateway.find('@'));
        std::string port;
        if (const std::size_t percent = gateway.find('%'); percent != std::string::npos) {
            port = gateway.substr(percent + 1);
            gateway.resize(percent);
        } else {
            port = GatewayInterface(index, gateway);
        }
        if (!ipv4::ParsePrefix(gateway + "/32")) {
            // A gateway that names an interface: that interface is the uplink.
            const Interface* named = index.FindInterface(gateway);
            const bool client = named != nullptr && named->kind == "pppoe-client";
            add({client ? UplinkSource::PppoeClient : UplinkSource::Interface,
                 gateway,
                 {},
                 {},
                 {},
                 named != nullptr ? named->kind : std::string("unknown"),
                 true,
                 route.disabled,
                 "/ip route",
                 route.line});
            continue;
        }
        add({UplinkSource::StaticRoute,
             port.empty() ? gateway : port,
             port,
             {},
             gateway,
             {},
             true,
             route.disabled,
             "/ip route",
             route.line});
    }
    // Export order; items only named by others (line 0) last.
    std::stable_sort(
        uplinks.begin(), uplinks.end(), [](const RouterUplink& a, const RouterUplink& b) {
            return (a.line == 0 ? UINT32_MAX : a.line) < (b.line == 0 ? UINT32_MAX : b.line);
        });
    return uplinks;
}

int HighestDefaultDistance(const RouterConfig& config) {
    int highest = 0;
    for (const DhcpClient& client : config.dhcpClients) {
        if (!client.disabled && client.addDefaultRoute) {
            highest = std::max(highest, client.defaultRouteDistance);
        }
    }
    for (const Route& route : config.routes) {
        if (IsOwnDefaultRoute(route)) {
            highest = std::max(highest, route.distance);
        }
    }
    return highest;
}

namespace {

// What a choice names as its source: the interface's kind for an interface.
std::string SourceWord(const RouterUplink& uplink) {
    return uplink.source == UplinkSource::Interface ? uplink.kind
                                                    : std::string(UplinkSourceName(uplink.source));
}

// The chosen uplinks as the first lines, the rest new PPPoE clients on free
// ports (`newLine` says why each port); nothing when there are too few.
// False when no uplink is chosen: every line is then a new client, filled in
// as WAN interfaces, the short form.
template <typename NewLine>
bool FillUplinks(const RouterConfig& config, const UplinkLines& uplinks, std::size_t count,
                 const std::vector<WanCandidate>& candidates, ScriptRequest& request,
                 std::vector<FillChoice>& choices, const NewLine& newLine) {
    const std::vector<RouterUplink> own = RouterUplinks(config);
    std::vector<tolvane::Uplink> chosen;
    if (uplinks.chosen) {
        chosen = *uplinks.chosen;
    } else {
        for (const RouterUplink& uplink : own) {
            if (uplink.Offered()) {
                chosen.push_back(*uplink.AsUplink());
            }
        }
    }
    chosen.resize(std::min(chosen.size(), count));
    if (chosen.empty()) {
        return false;
    }
    // A new client never dials beside an uplink the router already has.
    NameSet busy;
    for (const RouterUplink& uplink : own) {
        if (!uplink.disabled) {
            busy.insert(uplink.port);
            busy.insert(uplink.name);
        }
    }
    std::vector<const WanCandidate*> free;
    for (const WanCandidate& candidate : candidates) {
        if (busy.count(candidate.name) == 0) {
            free.push_back(&candidate);
        }
    }
    if (chosen.size() + free.size() < count) {
        std::string found;
        for (const tolvane::Uplink& line : chosen) {
            found += (found.empty() ? "" : ",") + FormatUplink(line);
        }
        for (const WanCandidate* candidate : free) {
            found +=
                (found.empty() ? "" : ",") + FormatUplink({UplinkKind::Pppoe, candidate->name, {}});
        }
        choices.push_back({FillField::Uplink, 0, found, FillReason::TooFewWanCandidates,
                           std::to_string(count), false});
        return true;
    }
    request.wanInterfaces.clear();
    request.uplinks.clear();
    for (std::size_t n = 0; n < count; ++n) {
        const int line = static_cast<int>(n + 1);
        if (n >= chosen.size()) {
            const WanCandidate& candidate = *free[n - chosen.size()];
            FillChoice choice = newLine(candidate);
            choice.line = line;
            request.uplinks.push_back({UplinkKind::Pppoe, candidate.name, {}});
            choices.push_back(std::move(choice));
            continue;
        }
        request.uplinks.push_back(chosen[n]);
        const auto uplink = std::find_if(own.begin(), own.end(), [&](const RouterUplink& u) {
            return u.AsUplink() == chosen[n];
        });
        if (uplink == own.end()) {
            continue; // the admin's own choice, not read from the export
        }
        const std::string& shown =
            uplink->source == UplinkSource::StaticRoute ? uplink->gateway : uplink->name;
        choices.push_back({FillField::Uplink,
                           line,
                           FormatUplink(chosen[n]),
                           FillReason::RouterUplink,
                           SourceWord(*uplink),
                           true,
                           {{shown, uplink->section, uplink->line}}});
        if (uplink->source == UplinkSource::PppoeClient && !uplink->user.empty()) {
            // Shown so the admin knows which login it is; its password stays on the router.
            choices.push_back({FillField::PppoeUser,
                               line,
                               uplink->user,
                               FillReason::UplinkUser,
                               uplink->name,
                               true,
                               {{uplink->user, uplink->section, uplink->line}}});
        }
    }
    return true;
}

} // namespace

// The router's uplinks with a default route that no line uses stay outside
// the balancing, as --keep-uplinks keeps them.
void KeepOtherUplinks(const RouterConfig& config, ScriptRequest& request,
                      std::vector<FillChoice>& choices) {
    NameSet used;
    for (const tolvane::Uplink& uplink : request.uplinks) {
        used.insert(uplink.port);
    }
    for (const RouterUplink& uplink : RouterUplinks(config)) {
        if (uplink.disabled || !uplink.defaultRoute || used.count(uplink.name) != 0 ||
            (!uplink.port.empty() && used.count(uplink.port) != 0)) {
            continue;
        }
        request.keepUplinks.push_back(uplink.name);
        const FillReason reason = uplink.source == UplinkSource::DhcpClient ? FillReason::DhcpUplink
                                  : uplink.source == UplinkSource::StaticRoute
                                      ? FillReason::RouteUplink
                                      : FillReason::ClientUplink;
        choices.push_back({FillField::KeepUplink,
                           0,
                           uplink.name,
                           reason,
                           reason == FillReason::RouteUplink ? uplink.gateway : SourceWord(uplink),
                           true,
                           {{uplink.name, uplink.section, uplink.line}}});
    }
}

FillResult FillRequest(const RouterConfig& config, ScriptRequest request,
                       const ExplicitFields& given, const UplinkLines& uplinks) {
    FillResult result;
    auto& choices = result.choices;

    if (!given.version && !config.version.empty()) {
        const int major = config.MajorVersion();
        if (major == 6 || major == 7) {
            request.version = *VersionOfMajor(major);
            choices.push_back({FillField::Version, 0, std::to_string(major),
                               FillReason::ExportHeader, config.version});
        } else {
            choices.push_back({FillField::Version, 0, config.version, FillReason::UnknownVersion,
                               config.version, false});
        }
    }

    if (!given.lan) {
        const LanAddresses lan = FindLanAddresses(config);
        if (lan.first.empty()) {
            choices.push_back({FillField::Lan, 0, {}, FillReason::NoLanNetworks, {}, false});
        } else {
            std::string joined;
            for (const Address* address : lan.first) {
                joined += (joined.empty() ? "" : ",") + address->Network();
            }
            const Address& first = *lan.first.front();
            choices.push_back(
                {FillField::Lan,
                 0,
                 joined,
                 lan.fromList ? FillReason::LanListNetworks : FillReason::BridgeNetworks,
                 lan.fromList ? "LAN" : "",
                 true,
                 {{first.Network(), "/ip address", first.line}}});
            request.params.lanip = std::move(joined);
        }
    }

    if (!given.wanList && !request.wanList.empty()) {
        if (const InterfaceList* list = config.FindList(request.wanList)) {
            choices.push_back({FillField::WanList,
                               0,
                               request.wanList,
                               FillReason::WanListFound,
                               request.wanList,
                               true,
                               {{request.wanList, "/interface list", list->line}}});
        } else {
            std::vector<std::string> wanLike;
            for (const InterfaceList& list : config.interfaceLists) {
                std::string upper = list.name;
                std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
                    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
                });
                if (upper.find("WAN") != std::string::npos) {
                    wanLike.push_back(list.name);
                }
            }
            if (wanLike.size() == 1) {
                request.wanList = wanLike.front();
                choices.push_back({FillField::WanList,
                                   0,
                                   wanLike.front(),
                                   FillReason::OnlyWanLikeList,
                                   wanLike.front(),
                                   true,
                                   {{wanLike.front(), "/interface list",
                                     config.FindList(wanLike.front())->line}}});
            }
        }
    }

    const auto lines = ParseLineCount(request.params.adslnum);
    const bool fromRouter = lines && uplinks.fromRouter && !given.wanInterfaces && !given.uplinks;
    if (lines && !given.wanInterfaces && !given.uplinks) {
        PassedOverPorts passedOver;
        const auto candidates = WanCandidates(config, request.wanList, &passedOver);
        // One line for each reason, naming the first ports it passed over.
        for (const PassOver why :
             {PassOver::Disabled, PassOver::DisabledMember, PassOver::BridgePort,
              PassOver::BondingSlave, PassOver::LanMember, PassOver::Carries}) {
            std::string names;
            const std::size_t count = passedOver.count[static_cast<std::size_t>(why)];
            const PassedOver* first = nullptr;
            for (const PassedOver& port : passedOver.first) {
                if (port.why == why) {
                    first = first == nullptr ? &port : first;
                    names += (names.empty() ? "" : ",") + port.name;
                }
            }
            if (first != nullptr) {
                choices.push_back({FillField::WanInterface,
                                   0,
                                   names,
                                   FillReason::PassedOver,
                                   std::string(PassOverName(why)),
                                   false,
                                   {{first->detail, first->section, first->line},
                                    {std::to_string(count), {}, 0}}});
            }
        }
        const auto sourceOf = [&](const WanCandidate& candidate) -> ExportSource {
            if (candidate.source == WanSource::PppoeInterface) {
                for (const PppoeClient& client : config.pppoeClients) {
                    if (client.name == candidate.via) {
                        return {candidate.name, "/interface pppoe-client", client.line};
                    }
                }
            }
            if (candidate.source == WanSource::WanListMember) {
                const InterfaceList* list = config.FindList(candidate.via);
                return {candidate.name, "/interface list member", list ? list->line : 0};
            }
            const Interface* port = config.FindInterface(candidate.name);
            return {candidate.name, port ? "/interface " + port->kind : std::string(),
                    port ? port->line : 0};
        };
        const auto reasonOf = [](const WanCandidate& candidate) {
            return candidate.source == WanSource::WanListMember    ? FillReason::WanListMember
                   : candidate.source == WanSource::PppoeInterface ? FillReason::PppoeInterface
                                                                   : FillReason::FreePort;
        };
        const auto newLine = [&](const WanCandidate& candidate) {
            return FillChoice{FillField::Uplink,
                              0,
                              FormatUplink({UplinkKind::Pppoe, candidate.name, {}}),
                              reasonOf(candidate),
                              candidate.via,
                              true,
                              {sourceOf(candidate)}};
        };
        if (fromRouter && FillUplinks(config, uplinks, static_cast<std::size_t>(*lines), candidates,
                                      request, choices, newLine)) {
        } else if (candidates.size() >= static_cast<std::size_t>(*lines)) {
            request.wanInterfaces.clear();
            for (int n = 0; n < *lines; ++n) {
                const WanCandidate& candidate = candidates[static_cast<std::size_t>(n)];
                request.wanInterfaces.push_back(candidate.name);
                const FillReason reason = reasonOf(candidate);
                choices.push_back({FillField::WanInterface,
                                   n + 1,
                                   candidate.name,
                                   reason,
                                   candidate.via,
                                   true,
                                   {sourceOf(candidate)}});
            }
        } else {
            std::string found;
            for (const WanCandidate& candidate : candidates) {
                found += (found.empty() ? "" : ",") + candidate.name;
            }
            choices.push_back({FillField::WanInterface, 0, found, FillReason::TooFewWanCandidates,
                               std::to_string(*lines), false});
        }
    }

    // A line that uses an uplink as it is needs no login; the users of those
    // that are PPPoE clients were said with them.
    if (lines && !given.pppoeUsers && request.uplinks.empty()) {
        const auto count = static_cast<std::size_t>(*lines);
        std::vector<PppoeLogin> logins = request.logins;
        logins.resize(count);
        bool any = false;
        for (std::size_t n = 0; n < count; ++n) {
            const std::string wan = request.wanInterfaces.size() == count
                                        ? request.wanInterfaces[n]
                                        : request.params.adslface + std::to_string(n + 1);
            const PppoeClient* found = nullptr;
            for (const PppoeClient& client : config.pppoeClients) {
                if (client.interface == wan && !client.user.empty() &&
                    (found == nullptr || (found->disabled && !client.disabled))) {
                    found = &client;
                }
            }
            if (found != nullptr) {
                // The password is the admin's to type: the export's is never used.
                logins[n] = PppoeLogin{found->user, ""};
                choices.push_back({FillField::PppoeUser,
                                   static_cast<int>(n + 1),
                                   found->user,
                                   FillReason::ExistingPppoeUser,
                                   found->name,
                                   true,
                                   {{found->user, "/interface pppoe-client", found->line}}});
                any = true;
            }
        }
        if (any) {
            request.logins = std::move(logins);
        }
    }

    // The router's own default routes stay ahead of the lines' in main.
    const int highest = HighestDefaultDistance(config);
    if (highest > request.distanceBase) {
        request.distanceBase = highest;
        choices.push_back({FillField::DistanceBase, 0, std::to_string(highest + 1),
                           FillReason::OwnDefaultRoutes, std::to_string(highest)});
    }
    if (lines && !given.keepUplinks && !request.uplinks.empty()) {
        KeepOtherUplinks(config, request, choices);
    } else if (lines && !given.keepUplinks) {
        NameSet lineNames;
        for (int n = 0; n < *lines; ++n) {
            const auto at = static_cast<std::size_t>(n);
            const auto own = [&](const std::vector<std::string>& names) {
                return names.size() == static_cast<std::size_t>(*lines) && !names[at].empty();
            };
            lineNames.insert(own(request.wanInterfaces)
                                 ? request.wanInterfaces[at]
                                 : request.params.adslface + std::to_string(n + 1));
            lineNames.insert(own(request.pppoeNames)
                                 ? request.pppoeNames[at]
                                 : request.params.adslname + std::to_string(n + 1));
        }
        for (const Uplink& uplink : OwnUplinks(config)) {
            if (lineNames.count(uplink.name) == 0) {
                request.keepUplinks.push_back(uplink.name);
                choices.push_back({FillField::KeepUplink, 0, uplink.name,
                                   uplink.dhcp ? FillReason::DhcpUplink : FillReason::RouteUplink,
                                   uplink.via});
            }
        }
    }
    result.request = std::move(request);
    return result;
}

} // namespace tolvane::router
