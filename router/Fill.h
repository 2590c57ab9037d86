#pragma once

// What a router's export lets a request leave out: the version, the LAN, the
// WAN interface list and each line's WAN interface and PPPoE user. Every
// value filled in comes with the reason it was chosen, for the window and the
// command line to show.

#include "router/RouterConfig.h"
#include "script/RouterOsScript.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::router {

// The networks the router's LAN is on: those of the addresses on the `LAN`
// list's interfaces, or on bridges when that list gives none. Disabled
// addresses do not count.
std::vector<std::string> LanNetworks(const RouterConfig& config);

// The same, as the first address of each network: what the fill-in and the
// checks read, without a string per network.
struct LanAddresses {
    std::vector<const Address*> first;
    bool fromList = false; // on the LAN list's interfaces; otherwise on bridges
};
LanAddresses FindLanAddresses(const RouterConfig& config);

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

// The lists every router has and no member can join: all, none, dynamic and
// static (RouterOS "Interface Lists": https://help.mikrotik.com/docs/x/LADWAg).
bool IsBuiltinList(std::string_view name);

// Why a port that would have been offered as a line is not.
enum class PassOver {
    Disabled,       // the port is disabled
    DisabledMember, // its WAN list member item is disabled
    BridgePort,     // a port of a bridge (`detail`)
    BondingSlave,   // a slave of a bonding
    LanMember,      // a member of the LAN list
    Carries,        // a VLAN, macvlan or other interface (`detail`) is stacked on it
};
inline constexpr std::size_t kPassOverReasons = 6;

struct PassedOver {
    std::string name;
    PassOver why;
    std::string detail;  // the bridge, or the interface stacked on it
    std::string section; // where the export says so
    std::uint32_t line = 0;
};

// What was passed over: the first few ports for each reason, and how many
// in all, so that a bonding of millions of slaves costs no more than a few.
struct PassedOverPorts {
    static constexpr std::size_t kKept = 5;
    std::vector<PassedOver> first;                     // at most kKept for each reason, in order
    std::array<std::size_t, kPassOverReasons> count{}; // by PassOver
};

// Ports a line could dial on, best first, each once. What would have been
// offered but is not goes to `passedOver`, with the reason.
std::vector<WanCandidate> WanCandidates(const RouterConfig& config, std::string_view wanList,
                                        PassedOverPorts* passedOver = nullptr);

// "disabled", "bridge-port", …: stable, for scripts and tests.
std::string_view PassOverName(PassOver why);

// The router's own uplinks: the ports of its enabled DHCP clients that add a
// default route and the interfaces its static default routes in main leave
// by, each once, in export order.
struct Uplink {
    std::string name;
    bool dhcp = false; // a DHCP client's port; otherwise a static default route's interface
    std::string via;   // a static route's gateway
};
std::vector<Uplink> OwnUplinks(const RouterConfig& config);

// An uplink the router already has, as a line could use it: a PPPoE client,
// a DHCP client that adds a default route, a static default route in main,
// or an interface with a default route of its own (LTE, a tunnel client).
enum class UplinkSource { PppoeClient, DhcpClient, StaticRoute, Interface };

struct RouterUplink {
    UplinkSource source;
    std::string name;          // the client's or interface's name; DHCP and static: the port
    std::string port;          // the port it runs on; empty when the export does not say
    std::string user;          // a PPPoE client's user
    std::string gateway;       // a static route's gateway
    std::string kind;          // the interface's kind: "pppoe-client", "lte", "ovpn-client", …
    bool defaultRoute = false; // it adds a default route to main
    bool disabled = false;     // the item, or the port under it, is disabled
    std::string section;       // where the export declares it
    std::uint32_t line = 0;

    // As a line: an existing interface, a DHCP port or a static port and
    // gateway; nothing when the export does not say which port it leaves by.
    std::optional<tolvane::Uplink> AsUplink() const;
    // The same as KIND:ARG ("existing:pppoe-out1", "static:ether5@198.51.100.1");
    // empty for none.
    std::string AsLine() const;
    // Enabled, and usable as a line.
    bool Offered() const { return !disabled && AsUplink().has_value(); }
};

// "pppoe-client", "dhcp-client", "route", "interface": stable, for scripts and tests.
std::string_view UplinkSourceName(UplinkSource source);

// Every uplink the export shows, enabled or not, each once, in export order.
std::vector<RouterUplink> RouterUplinks(const RouterConfig& config);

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
    bool uplinks = false; // the lines' kinds (KIND:ARG)
};

// Whether the lines come from the router's own uplinks. Off (the default):
// every line is a new PPPoE client on a port the export offers. On: the
// uplinks chosen become the first lines, the rest new PPPoE clients on ports
// that carry no uplink, and the router's other uplinks are kept outside the
// balancing. Nothing is filled in when the admin gave the lines' uplinks or
// WAN interfaces.
struct UplinkLines {
    bool fromRouter = false;
    // The uplinks (as RouterUplink::AsUplink gives them) that become lines,
    // in line order; unset: every uplink offered, in export order, up to the
    // line count.
    std::optional<std::vector<tolvane::Uplink>> chosen;
};

enum class FillField {
    Version,
    Lan,
    WanList,
    WanInterface,
    PppoeUser,
    KeepUplink,
    DistanceBase,
    Uplink, // a line's uplink, KIND:ARG
};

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
    PassedOver,          // not offered: the ports in `value`, for the reason in `source`
    RouterUplink,        // the router's own uplink; source: pppoe-client, dhcp-client, route
                         // or the interface's kind
    UplinkUser,          // the user of the PPPoE client a line uses as it is
    ClientUplink,        // kept: a PPPoE client or interface with its own default route
};

// Where in the export a filled-in value was read.
struct ExportSource {
    std::string value;   // one value: a network, an interface
    std::string section; // "/ip address"
    std::uint32_t line = 0;
};

struct FillChoice {
    FillField field;
    int line = 0;      // 1-based for per-line values, 0 for the request as a whole
    std::string value; // what was filled in (or, when not applied, what was found)
    FillReason reason;
    std::string source; // the item it came from: a list, a client, an interface
    bool applied = true;
    // The lines the value was read from; for the LAN, the first network's
    // alone (the others are the addresses whose network they are).
    std::vector<ExportSource> from = {};
};

struct FillResult {
    ScriptRequest request;
    std::vector<FillChoice> choices;
};

FillResult FillRequest(const RouterConfig& config, ScriptRequest request,
                       const ExplicitFields& given, const UplinkLines& uplinks = {});

// The router's uplinks with a default route that no line of `request.uplinks`
// uses: each added to `request.keepUplinks`, and said in `choices`.
void KeepOtherUplinks(const RouterConfig& config, ScriptRequest& request,
                      std::vector<FillChoice>& choices);

// One English line saying what was chosen and why.
std::string DescribeChoice(const FillChoice& choice);

} // namespace tolvane::router
