#include "router/Fill.h"

#include "router/Ipv4.h"
#include "router/Shown.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tolvane::router {
namespace {

using NameSet = std::unordered_set<std::string>;

std::vector<std::string> NetworksOn(const RouterConfig& config,
                                    const std::vector<std::string>& interfaces) {
    const NameSet on(interfaces.begin(), interfaces.end());
    NameSet seen;
    std::vector<std::string> networks;
    for (const Address& address : config.addresses) {
        if (!address.disabled && on.count(address.interface) != 0 && !address.network.empty() &&
            seen.insert(address.network).second) {
            networks.push_back(address.network);
        }
    }
    return networks;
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

const char* FieldName(FillField field) {
    switch (field) {
    case FillField::Version:
        return "version";
    case FillField::Lan:
        return "LAN";
    case FillField::WanList:
        return "WAN interface list";
    case FillField::WanInterface:
        return "WAN interface";
    case FillField::PppoeUser:
        return "PPPoE user";
    case FillField::KeepUplink:
        return "kept uplink";
    case FillField::DistanceBase:
        return "distance of the lines' default routes";
    }
    return "";
}

} // namespace

std::vector<std::string> LanNetworks(const RouterConfig& config) {
    if (const InterfaceList* lan = config.FindList("LAN")) {
        auto networks = NetworksOn(config, lan->members);
        if (!networks.empty()) {
            return networks;
        }
    }
    return NetworksOn(config, BridgeNames(config));
}

std::vector<WanCandidate> WanCandidates(const RouterConfig& config, std::string_view wanList) {
    std::vector<WanCandidate> candidates;
    NameSet seen;
    const auto add = [&](const std::string& name, WanSource source, const std::string& via) {
        if (!name.empty() && seen.insert(name).second) {
            candidates.push_back({name, source, via});
        }
    };
    std::unordered_map<std::string, const PppoeClient*> clients;
    for (const PppoeClient& client : config.pppoeClients) {
        clients.emplace(client.name, &client);
    }
    if (const InterfaceList* list = wanList.empty() ? nullptr : config.FindList(wanList)) {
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
    NameSet busy(config.bondingSlaves.begin(), config.bondingSlaves.end());
    for (const Address& address : config.addresses) {
        busy.insert(address.interface);
    }
    for (const BridgePort& port : config.bridgePorts) {
        if (!port.disabled) {
            busy.insert(port.interface);
        }
    }
    if (const InterfaceList* lan = config.FindList("LAN")) {
        busy.insert(lan->members.begin(), lan->members.end());
    }
    for (const Interface& port : config.interfaces) {
        if (port.kind == "ethernet" && port.masterPort.empty() && busy.count(port.name) == 0) {
            add(port.name, WanSource::FreePort, {});
        }
    }
    return candidates;
}

namespace {

// The interface a route's gateway leaves by: a name, "address%interface", or
// an address on one of the router's networks; empty when none is known.
std::string GatewayInterface(const RouterConfig& config, std::string gateway) {
    gateway = gateway.substr(0, gateway.find('@'));
    const std::size_t percent = gateway.find('%');
    if (percent != std::string::npos) {
        return gateway.substr(percent + 1);
    }
    const auto host = ipv4::Parse(gateway + "/32");
    if (!host) {
        return gateway;
    }
    for (const Address& address : config.addresses) {
        const auto network = ipv4::Parse(address.network);
        if (!address.disabled && network && network->Contains(*host)) {
            return address.interface;
        }
    }
    return {};
}

bool IsOwnDefaultRoute(const Route& route) {
    return !route.disabled && route.table == "main" && route.dstAddress == "0.0.0.0/0";
}

} // namespace

std::vector<Uplink> OwnUplinks(const RouterConfig& config) {
    std::vector<Uplink> uplinks;
    NameSet seen;
    for (const DhcpClient& client : config.dhcpClients) {
        if (!client.disabled && client.addDefaultRoute && !client.interface.empty() &&
            seen.insert(client.interface).second) {
            uplinks.push_back({client.interface, true, {}});
        }
    }
    for (const Route& route : config.routes) {
        if (IsOwnDefaultRoute(route)) {
            const std::string name = GatewayInterface(config, route.gateway);
            if (!name.empty() && seen.insert(name).second) {
                uplinks.push_back({name, false, route.gateway});
            }
        }
    }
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

FillResult FillRequest(const RouterConfig& config, ScriptRequest request,
                       const ExplicitFields& given) {
    FillResult result;
    auto& choices = result.choices;

    if (!given.version && !config.version.empty()) {
        const int major = config.MajorVersion();
        if (major == 6 || major == 7) {
            request.version = major == 6 ? RouterOsVersion::V6 : RouterOsVersion::V7;
            choices.push_back({FillField::Version, 0, major == 6 ? "6" : "7",
                               FillReason::ExportHeader, config.version});
        } else {
            choices.push_back({FillField::Version, 0, config.version, FillReason::UnknownVersion,
                               config.version, false});
        }
    }

    if (!given.lan) {
        const InterfaceList* lanList = config.FindList("LAN");
        const auto listed =
            lanList ? NetworksOn(config, lanList->members) : std::vector<std::string>{};
        const auto networks = LanNetworks(config);
        if (networks.empty()) {
            choices.push_back({FillField::Lan, 0, {}, FillReason::NoLanNetworks, {}, false});
        } else {
            std::string joined;
            for (const std::string& network : networks) {
                joined += (joined.empty() ? "" : ",") + network;
            }
            request.params.lanip = joined;
            choices.push_back(
                {FillField::Lan, 0, joined,
                 listed.empty() ? FillReason::BridgeNetworks : FillReason::LanListNetworks,
                 listed.empty() ? "" : "LAN"});
        }
    }

    if (!given.wanList && !request.wanList.empty()) {
        if (config.FindList(request.wanList)) {
            choices.push_back({FillField::WanList, 0, request.wanList, FillReason::WanListFound,
                               request.wanList});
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
                choices.push_back({FillField::WanList, 0, wanLike.front(),
                                   FillReason::OnlyWanLikeList, wanLike.front()});
            }
        }
    }

    const auto lines = ParseLineCount(request.params.adslnum);
    if (lines && !given.wanInterfaces) {
        const auto candidates = WanCandidates(config, request.wanList);
        if (candidates.size() >= static_cast<std::size_t>(*lines)) {
            request.wanInterfaces.clear();
            for (int n = 0; n < *lines; ++n) {
                const WanCandidate& candidate = candidates[static_cast<std::size_t>(n)];
                request.wanInterfaces.push_back(candidate.name);
                const FillReason reason =
                    candidate.source == WanSource::WanListMember    ? FillReason::WanListMember
                    : candidate.source == WanSource::PppoeInterface ? FillReason::PppoeInterface
                                                                    : FillReason::FreePort;
                choices.push_back(
                    {FillField::WanInterface, n + 1, candidate.name, reason, candidate.via});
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

    if (lines && !given.pppoeUsers) {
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
                choices.push_back({FillField::PppoeUser, static_cast<int>(n + 1), found->user,
                                   FillReason::ExistingPppoeUser, found->name});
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
    if (lines && !given.keepUplinks) {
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

std::string DescribeChoice(const FillChoice& choice) {
    const std::string what = choice.line > 0 ? std::string(FieldName(choice.field)) + " of line " +
                                                   std::to_string(choice.line)
                                             : FieldName(choice.field);
    const std::string value = Shown(choice.value);
    const std::string source = Shown(choice.source);
    const std::string set = what + " " + value + ": ";
    switch (choice.reason) {
    case FillReason::ExportHeader:
        return "version " + value + ".x: the export is from RouterOS " + source;
    case FillReason::UnknownVersion:
        return "version not filled in: the export is from RouterOS " + source +
               ", neither 6.x nor 7.x";
    case FillReason::LanListNetworks:
        return set + "the networks of the addresses on the LAN interface list's interfaces";
    case FillReason::BridgeNetworks:
        return set + "the networks of the addresses on bridges (the export has no LAN list)";
    case FillReason::NoLanNetworks:
        return "LAN not filled in: no address on the LAN list's interfaces or on a bridge";
    case FillReason::WanListFound:
        return set + "the export has this interface list";
    case FillReason::OnlyWanLikeList:
        return set + "the only interface list whose name holds WAN";
    case FillReason::WanListMember:
        return set + "a member of the interface list " + source;
    case FillReason::PppoeInterface:
        return set + "the PPPoE client " + source + " dials on it";
    case FillReason::FreePort:
        return set + "an Ethernet port with no address, in no bridge and not in the LAN list";
    case FillReason::TooFewWanCandidates:
        return "WAN interfaces not filled in: " + source + " lines, but the export offers " +
               (value.empty() ? std::string("none") : value);
    case FillReason::ExistingPppoeUser:
        return set + "the user of the PPPoE client " + source +
               " on that interface; type its password";
    case FillReason::DhcpUplink:
        return set + "its DHCP client adds a default route, which stays ahead of the lines'";
    case FillReason::RouteUplink:
        return set + "the router's default route via " + source +
               " leaves by it and stays ahead of the lines'";
    case FillReason::OwnDefaultRoutes:
        return "the lines' default routes start at distance " + value +
               ": the router's own default routes reach distance " + source;
    }
    return set;
}

} // namespace tolvane::router
