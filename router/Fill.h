#pragma once

// What a router's export lets a request leave out: the version, the LAN, the
// WAN interface list and each line's WAN interface and PPPoE user. Every
// value filled in comes with the reason it was chosen, for the window and the
// command line to show.

#include "router/RouterConfig.h"
#include "script/RouterOsScript.h"

#include <string>
#include <vector>

namespace tolvane::router {

// The networks the router's LAN is on: those of the addresses on the `LAN`
// list's interfaces, or on bridges when that list gives none. Disabled
// addresses do not count.
std::vector<std::string> LanNetworks(const RouterConfig& config);

enum class WanSource {
    WanListMember,  // a port in the WAN interface list
    PppoeInterface, // an existing PPPoE client dials on it
    FreePort,       // an Ethernet port with no address, in no bridge and not in the LAN list
};

struct WanCandidate {
    std::string name;
    WanSource source;
    std::string via; // the list or PPPoE client it came from, when there is one
};

// Ports a line could dial on, best first, each once.
std::vector<WanCandidate> WanCandidates(const RouterConfig& config, std::string_view wanList);

// The router's own uplinks: the ports of its enabled DHCP clients that add a
// default route and the interfaces its static default routes in main leave
// by, each once, in export order.
struct Uplink {
    std::string name;
    bool dhcp = false; // a DHCP client's port; otherwise a static default route's interface
    std::string via;   // a static route's gateway
};
std::vector<Uplink> OwnUplinks(const RouterConfig& config);

// The highest distance of the router's own default routes in main (DHCP
// clients' and static ones), or 0 when it has none.
int HighestDefaultDistance(const RouterConfig& config);

// Which request fields the admin set; those are never changed.
struct ExplicitFields {
    bool version = false;
    bool lan = false;
    bool wanList = false;
    bool wanInterfaces = false;
    bool pppoeUsers = false;
    bool keepUplinks = false;
};

enum class FillField { Version, Lan, WanList, WanInterface, PppoeUser, KeepUplink, DistanceBase };

enum class FillReason {
    ExportHeader,    // the version the export's header names
    UnknownVersion,  // not filled: the header names no 6.x or 7.x version
    LanListNetworks, // networks of the LAN list's interfaces
    BridgeNetworks,  // networks on bridges (no LAN list)
    NoLanNetworks,   // not filled: no address on the LAN list or a bridge
    WanListFound,    // the export has a list of that name
    OnlyWanLikeList, // the one list whose name holds "WAN"
    WanListMember,   // see WanSource
    PppoeInterface,
    FreePort,
    TooFewWanCandidates, // not filled: fewer candidates than lines
    ExistingPppoeUser,   // the user of the PPPoE client already on that interface
    DhcpUplink,          // a DHCP client on it adds a default route
    RouteUplink,         // a static default route in main leaves by it (source: its gateway)
    OwnDefaultRoutes,    // the highest distance of the router's own default routes
};

struct FillChoice {
    FillField field;
    int line = 0;      // 1-based for per-line values, 0 for the request as a whole
    std::string value; // what was filled in (or, when not applied, what was found)
    FillReason reason;
    std::string source; // the item it came from: a list, a client, an interface
    bool applied = true;
};

struct FillResult {
    ScriptRequest request;
    std::vector<FillChoice> choices;
};

FillResult FillRequest(const RouterConfig& config, ScriptRequest request,
                       const ExplicitFields& given);

// One English line saying what was chosen and why.
std::string DescribeChoice(const FillChoice& choice);

} // namespace tolvane::router
