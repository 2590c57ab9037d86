// The 6.x and 7.x scripts: flat commands, each with its full path as
// /export terse prints it. Every item carries a comment starting "tolvane: ",
// which is how the checks and the undo script find it.
//
// Both scripts are one { } block. Pasted into a terminal, lines outside a
// block run one by one and go on past an error; a block is read whole and, as
// any script, "executed one by one until the end of the script or until a
// runtime error occurs" (https://help.mikrotik.com/docs/display/ROS/Scripting,
// "Line structure"), which is also how /import runs a file. So both stop at
// the first error, and the checks, which come first and end in :error, stop
// the script before it has changed anything.
//
// Inside the block every command names its menu from the root, in the
// console's syntax "[prefix] [path] command [uparam] [param=[value]] .."
// (the same page, "Command line"): whether a line holding a menu alone
// changes the menu of the lines after it inside a block is not documented,
// so the scripts never rely on it.

#include "script/Emit.h"
#include "script/ScriptModel.h"
#include "text/Shown.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane::model {
namespace {

using emit::Escaped;
using emit::Template;
using emit::Word;
using namespace emit::literals;

// clang-format off
constexpr Template kHeader{"# tolvane for RouterOS <version>: PPPoE lines <count>, new LAN connections balanced by <mode>, weights <weights>"};
constexpr Template kUplinksHeader{"# tolvane for RouterOS <version>: lines <count> (<uplinks>), new LAN connections balanced by <mode>, weights <weights>"};
constexpr Template kBackupNote{"# backup lines (weight 0): <lines>; they take new connections only while every line with a weight is down"};
constexpr Template kKeptUplinks{"# uplinks kept outside the balancing (--keep-uplinks): <uplinks>; the lines' default routes in the main table stand behind theirs"};
constexpr Template kNeedPassword{"# lines that still need a PPPoE password: <lines>"};
constexpr Template kNote{"# <note>"};
constexpr Template kClassifierNote{"# PCC classifier <classifier>: <meaning>"};
constexpr Template kSteerNote{"# steering rule <rule>: <what> by line <i>, <how>; prefixes read <read>, written <written>; host names <hosts>; address list <list>"};
constexpr Template kBlockNote{"# One block, so that a paste stops at its first error as /import does. The checks come first: if one fails, nothing is changed."};
constexpr Template kFastTrackNote{"# FastTrack skips mangle, so a marked connection must not reach it: a rule of ours before your FastTrack rule accepts marked connections. Your rule is not changed."};
constexpr Template kBlockOpen{"{"};
constexpr Template kBlockClose{"}"};

// Checks: each stops the block with a message naming what is wrong.
constexpr Template kCheckWan{":if ([:len [/interface find name=<wan>]] = 0) do={:error \"tolvane: line <i>: there is no interface <wanText>; nothing was changed\"}"};
// A port of a bridge carries no Layer 3 of its own, so a client there never dials.
constexpr Template kCheckBridgePort{":if ([:len [/interface bridge port find interface=<wan>]] > 0) do={:error \"tolvane: line <i>: <wanText> is a port of a bridge, where a PPPoE client does not work; take it out first with /interface bridge port remove [find interface=<wanRemove>]; nothing was changed\"}"};
constexpr Template kCheckUplink{":if ([:len [/interface find name=<uplink>]] = 0) do={:error \"tolvane: there is no interface <uplinkText> to keep outside the balancing; nothing was changed\"}"};
constexpr Template kCheckNameFree{":if ([:len [/interface find name=<pppoe>]] > 0) do={:error \"tolvane: line <i>: an interface named <pppoeText> exists already; nothing was changed\"}"};
constexpr Template kCheckTableFree{":if ([:len [/routing table find name=<table>]] > 0) do={:error \"tolvane: line <i>: a routing table named <table> exists already; nothing was changed\"}"};
constexpr Template kCheckListFree{":if ([:len [/ip firewall address-list find list=<list>]] > 0) do={:error \"tolvane: an address list named <list> exists already; nothing was changed\"}"};
constexpr Template kCheckWanList{":if ([:len [/interface list find name=<list>]] = 0) do={:error \"tolvane: there is no interface list <listText> for the lines to join; nothing was changed\"}"};
constexpr Template kCheckProbeFree{":if ([:len [/ip route find dst-address=<probe>/32]] > 0) do={:error \"tolvane: line <i>: a route to the probe host <probe> exists already; nothing was changed\"}"};
// Lines of the other kinds. An existing interface is only looked for; a
// DHCP or static line's port must carry its own Layer 3, so no bridge port.
constexpr Template kCheckExisting{":if ([:len [/interface find name=<iface>]] = 0) do={:error \"tolvane: line <i>: there is no interface <ifaceText> to balance; nothing was changed\"}"};
constexpr Template kCheckPortBridged{":if ([:len [/interface bridge port find interface=<wan>]] > 0) do={:error \"tolvane: line <i>: <wanText> is a port of a bridge, which carries no address or DHCP client of its own; take it out first with /interface bridge port remove [find interface=<wanRemove>]; nothing was changed\"}"};
// The router's own DHCP client on the port is used as it is, but for its
// lease script, which the undo empties again: so it runs and has none.
constexpr Template kCheckDhcpEnabled{":if ([:len [/ip dhcp-client find interface=<wan> disabled=yes]] > 0) do={:error \"tolvane: line <i>: the DHCP client on <wanText> is disabled; enable it or remove it first; nothing was changed\"}"};
constexpr Template kCheckDhcpScript{":if ([:len [/ip dhcp-client find interface=<wan> script~\".\"]] > 0) do={:error \"tolvane: line <i>: the DHCP client on <wanText> has a lease script of its own, which the line's would replace; nothing was changed\"}"};
// The port's address makes a connected route whose network holds the gateway.
constexpr Template kCheckStaticNetwork{":if ([:len [/ip route find where gateway=<wan> and dst-address!=0.0.0.0/0 and <gateway> in dst-address]] = 0) do={:error \"tolvane: line <i>: <wanText> has no address in the network of the gateway <gateway>; nothing was changed\"}"};
// One connection carries one mark: a rule of the admin's that marks passing
// connections (the usual queue-tree recipe) would overwrite the lines' marks.
// A rule with no connection-mark matcher is selected by != (read, not
// documented, for a property an item does not have).
constexpr Template kCheckConnectionMarks{":if ([:len [/ip firewall mangle find where action=mark-connection and connection-mark!=no-mark and chain!=output and chain!=input and disabled!=yes]] > 0) do={:error \"tolvane: a mangle rule of yours sets connection marks, which would overwrite the lines'; mark packets for your queues instead (action=mark-packet), or add connection-mark=no-mark to that rule; nothing was changed\"}"};
// A client of the router's own that adds a default route on a port that is
// none of the lines' and is not kept: its route would lead the main table, so
// the router's own traffic and its resolvers' queries would pass the lines by.
// The script cannot tell what it is for, so it stops and says how to choose.
constexpr Template kCheckOtherDhcp{":if ([:len [/ip dhcp-client find where add-default-route!=no and disabled=no<others>]] > 0) do={:error \"tolvane: a DHCP client of yours on a port that is none of the lines' adds a default route, which would stand ahead of the lines' and carry the router's own traffic and DNS queries; keep it outside the balancing (--keep-uplinks PORT), make it a line (--uplinks dhcp:PORT), or remove it; nothing was changed\"}"};
constexpr Template kCheckOtherPppoe{":if ([:len [/interface pppoe-client find where add-default-route=yes and disabled=no<others>]] > 0) do={:error \"tolvane: a PPPoE client of yours that is none of the lines' adds a default route, which would stand ahead of the lines' and carry the router's own traffic and DNS queries; keep it outside the balancing (--keep-uplinks NAME), make it a line (--uplinks existing:NAME), or remove it; nothing was changed\"}"};
// A kept uplink stays ahead of the lines in main, as the option promises; a
// client of its own whose default route stands behind the lines' first
// distance would give the router's own traffic to the lines, and replies to
// what arrives on the uplink would leave by a line.
constexpr Template kCheckKeptDhcpAhead{":if ([:len [/ip dhcp-client find where interface=<uplink> and add-default-route!=no and disabled=no and default-route-distance><base>]] > 0) do={:error \"tolvane: the DHCP client of the kept uplink <uplinkText> adds its default route at a distance above <base>, behind the lines' in the main table; lower its default-route-distance to <base> or less, or read the router's export (--router-export), which puts the lines behind it; nothing was changed\"}"};
constexpr Template kCheckKeptPppoeAhead{":if ([:len [/interface pppoe-client find where name=<uplink> and add-default-route=yes and disabled=no and default-route-distance><base>]] > 0) do={:error \"tolvane: the kept uplink <uplinkText> adds its default route at a distance above <base>, behind the lines' in the main table; lower its default-route-distance to <base> or less, or read the router's export (--router-export), which puts the lines behind it; nothing was changed\"}"};
// A table of the script's own that is no line's: a kept uplink's, or the
// probes' (7.x).
constexpr Template kCheckOwnTableFree{":if ([:len [/routing table find name=<table>]] > 0) do={:error \"tolvane: a routing table named <table> exists already; nothing was changed\"}"};
// Its DHCP client's lease script keeps that route on the lease's gateway; one
// of the admin's own would be replaced.
constexpr Template kCheckKeptDhcpScript{":if ([:len [/ip dhcp-client find interface=<uplink> script~\".\"]] > 0) do={:error \"tolvane: the DHCP client of the kept uplink <uplinkText> has a lease script of its own, which the one that sends replies back by it would replace; nothing was changed\"}"};
constexpr Template kCheckUntagged{":if ([:len [<menu> find comment~\"^tolvane: \"]] > 0) do={:error \"tolvane: <menu> holds items of an earlier run; run its undo script first; nothing was changed\"}"};

constexpr Template kTable{"/routing table add name=<mark> fib comment=\"tolvane: line <i>\""};
// A line some rule steers to it alone: its own route and nothing behind it
// but a blackhole, so that the lookup never falls through to main.
constexpr Template kOnlyTable{"/routing table add name=<table> fib comment=\"tolvane: line <i> only\""};

constexpr Template kProbeTable{"/routing table add name=tolvane-probes fib comment=\"tolvane: probes\""};
constexpr Template kKeptTable{"/routing table add name=<table> fib comment=\"tolvane: kept uplink <j>\""};

constexpr Template kClient{"/interface pppoe-client add name=<pppoe> interface=<wan> user=<user> password=<password> add-default-route=yes default-route-distance=<distance> use-peer-dns=<dns> max-mtu=1480 comment=\"tolvane: line <i>\" disabled=no"};
// With probes the main table's default routes are ours, through the probes.
constexpr Template kClientProbed{"/interface pppoe-client add name=<pppoe> interface=<wan> user=<user> password=<password> add-default-route=no use-peer-dns=<dns> max-mtu=1480 comment=\"tolvane: line <i>\" disabled=no"};

// The router's own clients on a line's port or interface: a default route of
// theirs would stand ahead of the lines' in main, and their resolvers would be
// asked through another line. What the script changes on them it records
// first, each former value as a tagged script that the undo runs.
constexpr Template kRecordDhcp{":if ([:len [/ip dhcp-client find interface=<wan> <property>=<value>]] > 0) do={/system script add name=<name> source=<source> comment=\"tolvane: line <i> gives back\"}"};
constexpr Template kGiveBackDhcp{"/ip dhcp-client set [find interface=<wan>] <property>=<value>"};
constexpr Template kAdaptDhcp{"/ip dhcp-client set [find interface=<wan>] add-default-route=no use-peer-dns=<dns>"};
constexpr Template kRecordPppoe{":if ([:len [/interface pppoe-client find name=<iface> <property>=<value>]] > 0) do={/system script add name=<name> source=<source> comment=\"tolvane: line <i> gives back\"}"};
constexpr Template kGiveBackPppoe{"/interface pppoe-client set [find name=<iface>] <property>=<value>"};
constexpr Template kAdaptPppoe{"/interface pppoe-client set [find name=<iface>] add-default-route=no use-peer-dns=<dns>"};

// A session after the first on a port dials on a virtual interface of its
// own MAC on it (https://help.mikrotik.com/docs/display/ROS/MACVLAN, 7.12
// and later: "distinct PPPoE client connections from a single physical
// Ethernet interface while using different MAC addresses"); the router
// gives it a MAC.
constexpr Template kMacvlan{"/interface macvlan add name=<name> interface=<wan> comment=\"tolvane: line <i>\""};

constexpr Template kMember{"/interface list member add list=<list> interface=<pppoe> comment=\"tolvane: line <i>\""};
// An uplink the router had may be in the list already; the router refuses a
// second member, and the undo leaves the first one alone.
constexpr Template kMemberIfAbsent{":if ([:len [/interface list member find list=<list> interface=<iface>]] = 0) do={/interface list member add list=<list> interface=<iface> comment=\"tolvane: line <i>\"}"};

// A DHCP line uses the router's client on its port, or adds one
// (https://help.mikrotik.com/docs/display/ROS/DHCP, "DHCP Client"; 6.x
// https://wiki.mikrotik.com/wiki/Manual:IP/DHCP_Client). The client adds no
// default route: main's is the line's own, which follows the lease and
// pings its gateway.
constexpr Template kDhcpClient{":if ([:len [/ip dhcp-client find interface=<wan>]] = 0) do={/ip dhcp-client add interface=<wan> add-default-route=no use-peer-dns=<dns> use-peer-ntp=no comment=\"tolvane: line <i>\" disabled=no}"};

constexpr Template kLanPrefix{"/ip firewall address-list add list=tolvane-lan address=<prefix> comment=\"tolvane: lan\""};
constexpr Template kInternalPrefix{"/ip firewall address-list add list=tolvane-internal address=<prefix> comment=\"tolvane: internal\""};
// LAN traffic to a probe keeps the main table, where its host route is.
// A steering rule's destinations or sources, merged. A host name is resolved
// and kept current by the router itself (7.x, "Address-lists",
// https://help.mikrotik.com/docs/display/ROS/Address-lists: an entry's
// address is a DNS name or an IP address/netmask).
constexpr Template kSteerPrefix{"/ip firewall address-list add list=<list> address=<prefix> comment=\"tolvane: steer <rule>\""};
constexpr Template kSteerHost{"/ip firewall address-list add list=<list> address=<host> comment=\"tolvane: steer <rule>\""};
constexpr Template kInternalProbe{"/ip firewall address-list add list=tolvane-internal address=<probe>/32 comment=\"tolvane: line <i> probe\""};
// 7.x: LAN traffic to a probe is balanced like any other; only the router's
// pings to it keep the probes' table, where its host route is.
constexpr Template kProbeListed{"/ip firewall address-list add list=tolvane-probes address=<probe>/32 comment=\"tolvane: line <i> probe\""};

constexpr Template kInternal{"/ip firewall mangle add chain=prerouting action=accept src-address-list=tolvane-lan dst-address-list=tolvane-internal comment=\"tolvane: internal destinations\""};
constexpr Template kArrival{"/ip firewall mangle add chain=prerouting action=mark-connection in-interface=<pppoe> connection-state=new connection-mark=no-mark new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i>\""};
constexpr Template kShareNth{"/ip firewall mangle add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-type=!local connection-state=new connection-mark=no-mark nth=<every>,1 new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i>\""};
constexpr Template kSharePcc{"/ip firewall mangle add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-type=!local connection-state=new connection-mark=no-mark per-connection-classifier=<classifier>:<every>/<r> new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i>\""};
// A kept uplink's arrivals and their replies, forwarded (a port forward) and
// the router's own.
constexpr Template kKeptArrival{"/ip firewall mangle add chain=prerouting action=mark-connection in-interface=<uplink> connection-state=new connection-mark=no-mark new-connection-mark=<table> passthrough=yes comment=\"tolvane: kept uplink <j>\""};
constexpr Template kKeptLanRouting{"/ip firewall mangle add chain=prerouting action=mark-routing src-address-list=tolvane-lan connection-mark=<table> new-routing-mark=<table> passthrough=no comment=\"tolvane: kept uplink <j>\""};
constexpr Template kKeptRouterRouting{"/ip firewall mangle add chain=output action=mark-routing connection-mark=<table> new-routing-mark=<table> passthrough=no comment=\"tolvane: kept uplink <j>\""};
// A steered connection takes its line's mark before the shares see it, so its
// replies, NAT and FastTrack go as a shared one's, and its line's table sends
// it by the backups while the line is down.
constexpr Template kSteerTo{"/ip firewall mangle add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-list=<list> dst-address-type=!local connection-state=new connection-mark=no-mark new-connection-mark=<mark> passthrough=yes comment=\"tolvane: steer <rule> by line <i>\""};
constexpr Template kSteerFrom{"/ip firewall mangle add chain=prerouting action=mark-connection src-address-list=<list> dst-address-type=!local connection-state=new connection-mark=no-mark new-connection-mark=<mark> passthrough=yes comment=\"tolvane: steer <rule> by line <i>\""};
// An `only` rule's connections route by the line's table of its own route
// alone, every packet, while they carry the line's mark.
constexpr Template kSteerOnly{"/ip firewall mangle add chain=prerouting action=mark-routing src-address-list=tolvane-lan dst-address-list=<list> connection-mark=<mark> new-routing-mark=<table> passthrough=no comment=\"tolvane: steer <rule> by line <i> only\""};
constexpr Template kLanRouting{"/ip firewall mangle add chain=prerouting action=mark-routing src-address-list=tolvane-lan connection-mark=<mark> new-routing-mark=<mark> passthrough=no comment=\"tolvane: line <i>\""};
// The pings of check-gateway must leave by the probe's host route in main,
// whatever the mark of their connection.
constexpr Template kOutputInternal{"/ip firewall mangle add chain=output action=accept dst-address-list=tolvane-internal comment=\"tolvane: the router's own traffic to probes and internal destinations keeps the main table\""};
constexpr Template kOutputProbes{"/ip firewall mangle add chain=output action=accept dst-address-list=tolvane-probes comment=\"tolvane: the router's own traffic to probes keeps the main table, which resolves the pings through the probes' table\""};
constexpr Template kRouterRouting{"/ip firewall mangle add chain=output action=mark-routing connection-mark=<mark> new-routing-mark=<mark> passthrough=no comment=\"tolvane: line <i>\""};
// A connection takes the mark of the line it really leaves by: when a backup
// route carried it out another line, its later packets stay on that line,
// where masquerade gave it its address.
constexpr Template kLeaves{"/ip firewall mangle add chain=postrouting action=mark-connection out-interface=<pppoe> connection-state=new new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i> leaves\""};

// Traffic that matches an IPsec policy is left alone, as the default
// configuration's masquerade does ("NAT and Fasttrack Bypass",
// https://help.mikrotik.com/docs/display/ROS/IPsec).
constexpr Template kMasquerade{"/ip firewall nat add chain=srcnat action=masquerade out-interface=<pppoe> ipsec-policy=out,none comment=\"tolvane: line <i>\""};

// Each line's table: its own route at distance 1, then one through every other
// line in ring order, so a dead line's marked traffic stays inside its table.
constexpr Template kRouteV6{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=1 routing-mark=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kBackupV6{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=<distance> routing-mark=<mark> comment=\"tolvane: line <i> backup\""};
constexpr Template kRouteV7{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=1 routing-table=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kBackupV7{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=<distance> routing-table=<mark> comment=\"tolvane: line <i> backup\""};

// A static line's gateway is pinged (check-gateway, documented for an IP
// gateway), so a modem whose upstream is gone while its port stays up takes
// the line out of every table. The gateway names its port
// ("192.168.1.1%ether4", https://help.mikrotik.com/docs/display/ROS/IP+Routing;
// 6.x https://wiki.mikrotik.com/wiki/Manual:IP/Route, gateway), so two modems
// at one address each keep their own port, and no table is asked for it.
constexpr Template kRouteV6Checked{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=1 check-gateway=ping routing-mark=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kBackupV6Checked{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=<distance> check-gateway=ping routing-mark=<mark> comment=\"tolvane: line <i> backup\""};
constexpr Template kRouteV7Checked{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=1 check-gateway=ping routing-table=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kBackupV7Checked{"/ip route add dst-address=0.0.0.0/0 gateway=<pppoe> distance=<distance> check-gateway=ping routing-table=<mark> comment=\"tolvane: line <i> backup\""};

// A DHCP line's routes name its port until its lease gives the gateway, and
// stay disabled till then; the lease script below sets them.
constexpr Template kRouteV6Dhcp{"/ip route add dst-address=0.0.0.0/0 gateway=<port> distance=1 routing-mark=<mark> disabled=yes comment=\"tolvane: line <i>, line <k>'s DHCP gateway\""};
constexpr Template kBackupV6Dhcp{"/ip route add dst-address=0.0.0.0/0 gateway=<port> distance=<distance> routing-mark=<mark> disabled=yes comment=\"tolvane: line <i> backup, line <k>'s DHCP gateway\""};
constexpr Template kRouteV7Dhcp{"/ip route add dst-address=0.0.0.0/0 gateway=<port> distance=1 routing-table=<mark> disabled=yes comment=\"tolvane: line <i>, line <k>'s DHCP gateway\""};
constexpr Template kBackupV7Dhcp{"/ip route add dst-address=0.0.0.0/0 gateway=<port> distance=<distance> routing-table=<mark> disabled=yes comment=\"tolvane: line <i> backup, line <k>'s DHCP gateway\""};
// Static and existing lines have no client to add main's default route.
constexpr Template kMainRoute{"/ip route add dst-address=0.0.0.0/0 gateway=<gateway> distance=<distance> comment=\"tolvane: line <i> main\""};
constexpr Template kMainRouteChecked{"/ip route add dst-address=0.0.0.0/0 gateway=<gateway> distance=<distance> check-gateway=ping comment=\"tolvane: line <i> main\""};
constexpr Template kMainRouteDhcp{"/ip route add dst-address=0.0.0.0/0 gateway=<port> distance=<distance> disabled=yes comment=\"tolvane: line <i> main, line <i>'s DHCP gateway\""};

// The DHCP client runs its script when a lease is added or changed ($bound 1)
// and when it is lost ($bound 0), with the lease's gateway in
// $"gateway-address" (https://help.mikrotik.com/docs/display/ROS/DHCP, "DHCP
// Client", script; 6.x https://wiki.mikrotik.com/wiki/Manual:IP/DHCP_Client,
// from 6.39): the line's routes follow the gateway, and a lost lease takes
// the line out of every table. The same on 6.x and 7.x, whatever the minor
// version, unlike default-route-tables. Written as a value, so quoted whole.
// The gateway names the port, as a static line's does; without probes the
// routes ping it.
constexpr Template kLeaseScript{":if ($bound = 1) do={/ip route set [find comment~\"^tolvane: .*, line <i>'s DHCP gateway\"] gateway=($\"gateway-address\" . \"%<port>\") check-gateway=ping disabled=no} else={/ip route set [find comment~\"^tolvane: .*, line <i>'s DHCP gateway\"] disabled=yes}"};
constexpr Template kLeaseScriptProbed{":if ($bound = 1) do={/ip route set [find comment~\"^tolvane: .*, line <i>'s DHCP gateway\"] gateway=($\"gateway-address\" . \"%<port>\") disabled=no} else={/ip route set [find comment~\"^tolvane: .*, line <i>'s DHCP gateway\"] disabled=yes}"};
constexpr Template kSetLeaseScript{"/ip dhcp-client set [find interface=<wan>] script=<script>"};
// A lease already bound runs no script until it changes: set the gateway now.
constexpr Template kFollowLease{":if ([:len [/ip dhcp-client find interface=<wan> status=bound]] > 0) do={/ip route set [find comment~\"^tolvane: .*, line <i>'s DHCP gateway\"] gateway=([/ip dhcp-client get [find interface=<wan>] gateway] . \"%<port>\") check-gateway=ping disabled=no}"};
constexpr Template kFollowLeaseProbed{":if ([:len [/ip dhcp-client find interface=<wan> status=bound]] > 0) do={/ip route set [find comment~\"^tolvane: .*, line <i>'s DHCP gateway\"] gateway=([/ip dhcp-client get [find interface=<wan>] gateway] . \"%<port>\") disabled=no}"};

// With probes (https://help.mikrotik.com/docs/spaces/ROS/pages/26476608/Failover+WAN+Backup):
// each probe is reached through its own line alone, by a host route of small
// scope; every default route resolves through a probe, only within that scope
// (target-scope), and pings it (check-gateway). A line whose session is down
// or whose provider stops answering takes its routes down in every table.
constexpr Template kProbeRouteV6{"/ip route add dst-address=<probe>/32 gateway=<pppoe> scope=10 comment=\"tolvane: line <i> probe\""};
constexpr Template kProbeRouteDhcpV6{"/ip route add dst-address=<probe>/32 gateway=<port> scope=10 disabled=yes comment=\"tolvane: line <i> probe, line <i>'s DHCP gateway\""};
constexpr Template kMainProbedV6{"/ip route add dst-address=0.0.0.0/0 gateway=<probe> distance=<distance> check-gateway=ping target-scope=11 comment=\"tolvane: line <i> main\""};
constexpr Template kRouteV6Probed{"/ip route add dst-address=0.0.0.0/0 gateway=<probe> distance=<distance> check-gateway=ping target-scope=11 routing-mark=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kBackupV6Probed{"/ip route add dst-address=0.0.0.0/0 gateway=<probe> distance=<distance> check-gateway=ping target-scope=11 routing-mark=<mark> comment=\"tolvane: line <i> backup\""};
// 7.x: a route looks its gateway up in the table named after the @
// (https://help.mikrotik.com/docs/display/ROS/Moving+from+ROSv6+to+v7+with+examples,
// "Use of Routing Tables and Policy Routing": gateway=172.16.1.1@main from
// another table). The probes' host routes stand in a table of their own that
// every default route, main's included, resolves through; main has none, so
// a LAN host's packets to a probe host (its resolver, say) are balanced and
// fail over like any others, and only the router's pings are pinned.
constexpr Template kProbeRouteV7{"/ip route add dst-address=<probe>/32 gateway=<pppoe> scope=10 routing-table=tolvane-probes comment=\"tolvane: line <i> probe\""};
constexpr Template kProbeRouteDhcpV7{"/ip route add dst-address=<probe>/32 gateway=<port> scope=10 routing-table=tolvane-probes disabled=yes comment=\"tolvane: line <i> probe, line <i>'s DHCP gateway\""};
constexpr Template kMainProbedV7{"/ip route add dst-address=0.0.0.0/0 gateway=<probe>@tolvane-probes distance=<distance> check-gateway=ping target-scope=11 comment=\"tolvane: line <i> main\""};
constexpr Template kRouteV7Probed{"/ip route add dst-address=0.0.0.0/0 gateway=<probe>@tolvane-probes distance=<distance> check-gateway=ping target-scope=11 routing-table=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kBackupV7Probed{"/ip route add dst-address=0.0.0.0/0 gateway=<probe>@tolvane-probes distance=<distance> check-gateway=ping target-scope=11 routing-table=<mark> comment=\"tolvane: line <i> backup\""};

// A kept uplink's own table. A point-to-point uplink (a PPPoE or LTE
// interface) is its own gateway, as the router's PPPoE client routes it
// (https://help.mikrotik.com/docs/display/ROS/PPPoE, add-default-route; an
// interface gateway: https://help.mikrotik.com/docs/display/ROS/IP+Routing).
// A port with a DHCP client has a gateway only its lease knows: the route
// waits, disabled, and the client's lease script sets it on that port, as a
// DHCP line's ("DHCP Client", script, 6.x and 7.x alike).
constexpr Template kKeptRouteV6{":if ([:len [/ip dhcp-client find interface=<uplink>]] = 0) do={/ip route add dst-address=0.0.0.0/0 gateway=<uplink> routing-mark=<table> comment=\"tolvane: kept uplink <j>\"}"};
constexpr Template kKeptRouteV7{":if ([:len [/ip dhcp-client find interface=<uplink>]] = 0) do={/ip route add dst-address=0.0.0.0/0 gateway=<uplink> routing-table=<table> comment=\"tolvane: kept uplink <j>\"}"};
constexpr Template kKeptDhcpRouteV6{":if ([:len [/ip dhcp-client find interface=<uplink>]] > 0) do={/ip route add dst-address=0.0.0.0/0 gateway=<uplink> routing-mark=<table> disabled=yes comment=\"tolvane: kept uplink <j>'s DHCP gateway\"}"};
constexpr Template kKeptDhcpRouteV7{":if ([:len [/ip dhcp-client find interface=<uplink>]] > 0) do={/ip route add dst-address=0.0.0.0/0 gateway=<uplink> routing-table=<table> disabled=yes comment=\"tolvane: kept uplink <j>'s DHCP gateway\"}"};
constexpr Template kKeptLeaseScript{":if ($bound = 1) do={/ip route set [find comment=\"tolvane: kept uplink <j>'s DHCP gateway\"] gateway=($\"gateway-address\" . \"%<port>\") disabled=no} else={/ip route set [find comment=\"tolvane: kept uplink <j>'s DHCP gateway\"] disabled=yes}"};
constexpr Template kKeptFollowLease{":if ([:len [/ip dhcp-client find interface=<uplink> status=bound]] > 0) do={/ip route set [find comment=\"tolvane: kept uplink <j>'s DHCP gateway\"] gateway=([/ip dhcp-client get [find interface=<uplink>] gateway] . \"%<port>\") disabled=no}"};

// What an `only` table has behind its line's route: while the line is down
// the traffic is dropped, and the clients' retries wait for it.
constexpr Template kOnlyWaitV6{"/ip route add dst-address=0.0.0.0/0 type=blackhole distance=254 routing-mark=<table> comment=\"tolvane: line <i> only, waits while the line is down\""};
constexpr Template kOnlyWaitV7{"/ip route add dst-address=0.0.0.0/0 blackhole distance=254 routing-table=<table> comment=\"tolvane: line <i> only, waits while the line is down\""};

// Only with a FastTrack rule to stand before; the accepted packets are a part
// of what the default "accept established,related,untracked" rule accepts.
constexpr Template kKeepOffFastTrack{":if ([:len [/ip firewall filter find action=fasttrack-connection]] > 0) do={/ip firewall filter add chain=forward action=accept connection-state=established,related connection-mark=!no-mark place-before=[:pick [/ip firewall filter find action=fasttrack-connection] 0] comment=\"tolvane: marked connections skip FastTrack\"}"};

// Watchers (6.x and 7.x: https://help.mikrotik.com/docs/display/ROS/Scheduler,
// 6.x https://wiki.mikrotik.com/wiki/Manual:System/Scheduler): each line's
// scheduler looks at the line's own route in its table, which is what
// failover follows: a PPPoE session's interface, a gateway's or a probe's
// check-gateway, a DHCP lease. A change is told once its hold-down from the
// last notice is over, in the log (:log, "Scripting" page) and where asked by
// mail (/tool e-mail send, https://help.mikrotik.com/docs/display/ROS/E-mail)
// or a web hook (/tool fetch http-method=post http-data,
// https://help.mikrotik.com/docs/display/ROS/Fetch). Its state is kept in
// global variables, which the undo removes with the schedulers. `active=yes`
// on a route in find is read, not documented (7.x lists the A flag:
// https://help.mikrotik.com/docs/spaces/ROS/pages/59965493/routing+route).
// None of these pages names a first version; the commands and properties are
// listed with their pages in the watchers' tests.
constexpr Template kWatchNote{"# notices: each line's scheduler tolvane-watch-N looks at the line's own route every <interval> s and logs (topics script, warning) when the line goes down and comes back<mail><hooks>; hold-down <hold> s, changes within it are counted and told with the next notice"};
constexpr Template kWatchLook{":global tolvaneSaid<i>; :global tolvaneSeen<i>; :global tolvaneWait<i>; :global tolvaneHeld<i>; :local now \"down\"; :if ([:len [/ip route find <by>=<mark> comment=\"<own>\" active=yes]] > 0) do={:set now \"up\"}; "};
constexpr Template kWatchCount{":if ([:typeof $tolvaneSaid<i>] = \"nothing\") do={:set tolvaneSaid<i> $now; :set tolvaneSeen<i> $now; :set tolvaneWait<i> 0; :set tolvaneHeld<i> 0}; :if ($now != $tolvaneSeen<i>) do={:set tolvaneSeen<i> $now; :set tolvaneHeld<i> ($tolvaneHeld<i> + 1)}; "};
constexpr Template kWatchTell{":if ($tolvaneWait<i> > 0) do={:set tolvaneWait<i> ($tolvaneWait<i> - 1)} else={:if ($now != $tolvaneSaid<i>) do={:local msg <message>; :log warning (\"tolvane: \" . $msg); <actions>:set tolvaneSaid<i> $now; :set tolvaneHeld<i> 0; :set tolvaneWait<i> <ticks>}}"};
constexpr Template kWatchMessage{"(\"line <i> (<iface>) is \" . $now . \" at \" . [/system clock get date] . \" \" . [/system clock get time] . \"; changes held back: \" . ($tolvaneHeld<i> - 1))"};
// The mail server and its password are the router's own settings
// (/tool e-mail); nothing here names them.
constexpr Template kMailAction{":do {/tool e-mail send to=\"<to>\" subject=(\"tolvane: \" . $msg) body=$msg} on-error={:log warning \"tolvane: line <i>: the mail was not sent\"}; "};
constexpr Template kHookAction{":do {/tool fetch url=\"<url>\" http-method=post http-data=(\"<before>\" . <msg> . \"<after>\") output=none} on-error={:log warning \"tolvane: line <i>: the web hook did not take the notice\"}; "};
constexpr Template kHookActionJson{":do {/tool fetch url=\"<url>\" http-method=post http-header-field=\"Content-Type: application/json\" http-data=(\"<before>\" . <msg> . \"<after>\") output=none} on-error={:log warning \"tolvane: line <i>: the web hook did not take the notice\"}; "};
constexpr Template kWatcher{"/system scheduler add name=tolvane-watch-<i> interval=<interval>s policy=read,write,test on-event=<source> comment=\"tolvane: line <i> watch\""};

// The status script reads and prints: find, get, :len, /ping and :put, no
// add, set or remove. The pings come first, so the table is printed whole.
constexpr Template kStatusHeader{"# tolvane status for RouterOS <version>: changes nothing; prints each line's interface, state, probe, connections and bytes marked by its rules since the script was pasted, then the default routes the main table uses now"};
constexpr Template kStatusLook{":local up<i> \"down\"; :if ([:len [/ip route find <by>=<mark> comment=\"<own>\" active=yes]] > 0) do={:set up<i> \"up\"}; :local conns<i> [:len [/ip firewall connection find connection-mark=<mark>]]; :local bytes<i> 0; :foreach r in=[/ip firewall mangle find comment=\"tolvane: line <i>\"] do={:set bytes<i> ($bytes<i> + [/ip firewall mangle get $r bytes])}"};
constexpr Template kStatusNoProbe{":local probe<i> \"-\""};
constexpr Template kStatusProbe{":local probe<i> \"<probe> silent\"; :if ([/ping <probe> count=1] > 0) do={:set probe<i> \"<probe> answers\"}"};
// 7.x: the probe's host route is in the probes' table alone; main would send
// the ping by whichever line leads it.
constexpr Template kStatusProbeV7{":local probe<i> \"<probe> silent\"; :if ([/ping <probe> count=1 routing-table=tolvane-probes] > 0) do={:set probe<i> \"<probe> answers\"}"};
constexpr Template kStatusTitle{":put \"line | interface | state | probe | connections | bytes marked\""};
constexpr Template kStatusPut{":put (\"<i> | <iface> | \" . $up<i> . \" | \" . $probe<i> . \" | \" . $conns<i> . \" | \" . $bytes<i>)"};
constexpr Template kStatusMainV6{":foreach r in=[/ip route find where dst-address=0.0.0.0/0 and active and !routing-mark] do={:put (\"main table uses \" . [/ip route get $r gateway] . \" distance \" . [/ip route get $r distance] . \" (\" . [/ip route get $r comment] . \")\")}"};
constexpr Template kStatusMainV7{":foreach r in=[/ip route find dst-address=0.0.0.0/0 routing-table=main active=yes] do={:put (\"main table uses \" . [/ip route get $r gateway] . \" distance \" . [/ip route get $r distance] . \" (\" . [/ip route get $r comment] . \")\")}"};

constexpr Template kUndoHeader{"# tolvane undo for RouterOS <version>: removes every item whose comment starts with \"tolvane: \", those that name others first"};
constexpr Template kRemoveTagged{"<menu> remove [find comment~\"^tolvane: \"]"};
// The watchers first, then the state they kept.
constexpr Template kRemoveWatchState{"/system script environment remove [find name~\"^tolvane\"]"};
// A RouterOS before 7.12 has no such menu and would refuse the whole block at
// its name, before removing anything: parsed on its own, where the refusal is
// an error the undo goes on past.
constexpr Template kRemoveTaggedIfMenu{":do {:local removeTagged [:parse \"<menu> remove [find comment~\\\"^tolvane: \\\"]\"]; $removeTagged} on-error={}"};
// The router's own DHCP clients had no script before ours (the checks said so).
// What the script changed on the router's own items, given back first.
constexpr Template kUndoGiveBack{":foreach s in=[/system script find comment~\"^tolvane: \"] do={/system script run $s}"};
constexpr Template kUndoLeaseScripts{"/ip dhcp-client set [find script~\"tolvane: \"] script=\"\""};
// clang-format on

// The menus the script adds to, in the order the undo empties them.
constexpr std::string_view kTaggedMenus[] = {
    "/ip firewall filter",
    "/ip route",
    "/ip firewall mangle",
    "/ip firewall nat",
    "/ip firewall address-list",
    "/interface list member",
    "/interface pppoe-client",
    "/interface macvlan",
    "/routing table",
    "/system script",
};

template <const Template& line, emit::SlotName... names>
void Put(emit::Writer& out, const emit::Arg<names>&... args) {
    emit::PutLine<line>(out, args...);
}

// One line of `line` as a value of its own, without the line's end.
template <const Template& line, emit::SlotName... names>
std::string AsValue(const emit::Arg<names>&... args) {
    std::string text = emit::WriteScript(256, [&](emit::Writer& out) { Put<line>(out, args...); });
    text.resize(text.size() - emit::kCrLf.size());
    return text;
}

std::string WeightList(const Config& config) {
    std::string list;
    for (const Line& line : config.lines) {
        if (!list.empty()) {
            list += ',';
        }
        list += std::to_string(line.weight);
    }
    return list;
}

// A guess at the size from the templates' fixed text and typical values, so
// the string is allocated once.
std::size_t SizeGuess(const Config& config) {
    const std::size_t lines = config.lines.size();
    const std::size_t perLine =
        kCheckWan.TextLength() + kCheckNameFree.TextLength() + kCheckTableFree.TextLength() +
        kTable.TextLength() + kClient.TextLength() + kMember.TextLength() + kArrival.TextLength() +
        kLanRouting.TextLength() + kRouterRouting.TextLength() + kLeaves.TextLength() +
        kCheckBridgePort.TextLength() + kMasquerade.TextLength() + 400;
    const std::size_t perShare = kSharePcc.TextLength() + 40;
    const std::size_t perRoute = kBackupV7.TextLength() + 40;
    const std::size_t prefixes = config.lan.size() + config.internal.size();
    std::size_t steered = 0;
    for (const Config::Steer& steer : config.steering) {
        steered += steer.prefixes.size() + steer.hosts.size();
    }
    return 2048 + lines * perLine + static_cast<std::size_t>(config.totalWeight) * perShare +
           lines * lines * perRoute + prefixes * (kInternalPrefix.TextLength() + 24) +
           steered * (kSteerPrefix.TextLength() + 32);
}

// Text of a # line, shown as the program's messages show it: controls, stray
// bytes and format characters escaped, quotes and backslashes as they are. A
// comment is no string, so escaping it as one would only double them.
std::string CommentText(std::string_view text) {
    return text::ForTerminal(text);
}

// The classifier when it is not the default, and what each rule merged.
void PutSteeringNotes(emit::Writer& out, const Config& config) {
    if (config.mode == BalanceMode::Pcc && config.classifier != Classifier::BothAddresses) {
        const ClassifierRow& row = ClassifierOf(config.classifier);
        Put<kClassifierNote>(out, "classifier"_slot = row.name, "meaning"_slot = row.meaning);
    }
    for (const Config::Steer& steer : config.steering) {
        const std::string_view how = steer.kind == SteerKind::Only
                                         ? "only: it waits while the line is down"
                                         : "through its backups while it is down";
        Put<kSteerNote>(out, "rule"_slot = steer.rule,
                        "what"_slot =
                            steer.kind == SteerKind::Sources ? "LAN sources" : "destinations",
                        "i"_slot = config.lines[steer.line].index, "how"_slot = how,
                        "read"_slot = steer.read, "written"_slot = steer.prefixes.size(),
                        "hosts"_slot = steer.hosts.size(), "list"_slot = steer.list);
    }
}

void PutHeader(emit::Writer& out, const Config& config, std::string_view version) {
    const std::string weights = WeightList(config);
    const std::string_view mode = config.mode == BalanceMode::Nth ? "nth" : "PCC";
    if (config.uplinks) {
        std::string uplinks;
        for (const Line& line : config.lines) {
            uplinks +=
                (uplinks.empty() ? "" : ", ") + FormatUplink({line.kind, line.wan, line.gateway});
        }
        Put<kUplinksHeader>(out, "version"_slot = version, "count"_slot = config.lines.size(),
                            "uplinks"_slot = CommentText(uplinks), "mode"_slot = mode,
                            "weights"_slot = weights);
    } else {
        Put<kHeader>(out, "version"_slot = version, "count"_slot = config.lines.size(),
                     "mode"_slot = mode, "weights"_slot = weights);
    }
    if (config.backups) {
        std::string lines;
        for (const Line& line : config.lines) {
            if (line.weight == 0) {
                lines += (lines.empty() ? "line " : ", line ") + std::to_string(line.index);
            }
        }
        Put<kBackupNote>(out, "lines"_slot = lines);
    }
    if (!config.keepUplinks.empty()) {
        std::string uplinks;
        for (const std::string& uplink : config.keepUplinks) {
            uplinks += (uplinks.empty() ? "" : ",") + uplink;
        }
        Put<kKeptUplinks>(out, "uplinks"_slot = CommentText(uplinks));
    }
    if (!config.needPassword.empty()) {
        std::string lines;
        for (const int line : config.needPassword) {
            lines += (lines.empty() ? "line " : ", line ") + std::to_string(line);
        }
        Put<kNeedPassword>(out, "lines"_slot = lines);
    }
    for (const std::string& note : config.notes) {
        Put<kNote>(out, "note"_slot = CommentText(note));
    }
    PutSteeringNotes(out, config);
    if (config.watch.on) {
        // Counts only: an address or a hook's URL may be a secret.
        const std::size_t mail = config.watch.mail.size();
        const std::size_t hooks = config.watch.webhooks.size();
        const std::string mailText = mail == 0 ? ""
                                               : ", mailed to " + std::to_string(mail) +
                                                     (mail == 1 ? " address" : " addresses");
        const std::string hookText = hooks == 0 ? ""
                                                : ", posted to " + std::to_string(hooks) +
                                                      (hooks == 1 ? " web hook" : " web hooks");
        Put<kWatchNote>(out, "interval"_slot = kWatchInterval, "mail"_slot = mailText,
                        "hooks"_slot = hookText, "hold"_slot = config.watch.hold);
    }
    Put<kBlockNote>(out);
    Put<kFastTrackNote>(out);
}

// The menus the script adds to, in the order the undo empties them: a DHCP
// client's lease script names routes, the routes name the rest.
std::vector<std::string_view> TaggedMenus(const Config& config, bool tables) {
    std::vector<std::string_view> menus;
    for (const std::string_view menu : kTaggedMenus) {
        if ((menu == "/routing table" && !tables) ||
            (menu == "/interface macvlan" && !config.macvlans)) {
            continue;
        }
        menus.push_back(menu);
        if (menu == "/interface pppoe-client" && config.dhcp) {
            menus.push_back("/ip dhcp-client");
        }
    }
    return menus;
}

void PutLineChecks(emit::Writer& out, const Line& line) {
    const auto wan = "wan"_slot = Word(line.wan);
    const auto i = "i"_slot = line.index;
    const auto wanText = "wanText"_slot = Escaped(line.wan);
    switch (line.kind) {
    case UplinkKind::Pppoe:
        Put<kCheckWan>(out, wan, i, wanText);
        Put<kCheckBridgePort>(out, wan, i, wanText, "wanRemove"_slot = Escaped(line.wan));
        if (!line.macvlan.empty()) {
            Put<kCheckNameFree>(out, "pppoe"_slot = Word(line.macvlan), i,
                                "pppoeText"_slot = Escaped(line.macvlan));
        }
        break;
    case UplinkKind::Existing:
        Put<kCheckExisting>(out, "iface"_slot = Word(line.iface), i,
                            "ifaceText"_slot = Escaped(line.iface));
        break;
    case UplinkKind::Dhcp:
        Put<kCheckWan>(out, wan, i, wanText);
        Put<kCheckPortBridged>(out, wan, i, wanText, "wanRemove"_slot = Escaped(line.wan));
        Put<kCheckDhcpEnabled>(out, wan, i, wanText);
        Put<kCheckDhcpScript>(out, wan, i, wanText);
        break;
    case UplinkKind::Static:
        Put<kCheckWan>(out, wan, i, wanText);
        Put<kCheckPortBridged>(out, wan, i, wanText, "wanRemove"_slot = Escaped(line.wan));
        Put<kCheckStaticNetwork>(out, wan, "gateway"_slot = line.gateway, i, wanText);
        break;
    }
}

// " and KEY!=NAME" for each name, as a where clause's tail.
std::string Excluding(std::string_view key, const std::vector<std::string>& names) {
    std::string tail;
    for (const std::string& name : names) {
        tail += " and ";
        tail += key;
        tail += "!=";
        tail += emit::AsWord(name);
    }
    return tail;
}

// Clients of the router's own that add a default route and are neither a
// line's nor kept: an export shows them and makes them kept; without one the
// router is looked at when the script is pasted.
void PutOtherUplinkChecks(emit::Writer& out, const Config& config) {
    std::vector<std::string> ports = config.keepUplinks;
    std::vector<std::string> clients = config.keepUplinks;
    for (const Line& line : config.lines) {
        // Sessions on one port name it once.
        if (std::find(ports.begin(), ports.end(), line.wan) == ports.end()) {
            ports.push_back(line.wan);
        }
        if (line.kind == UplinkKind::Existing) {
            clients.push_back(line.iface);
        }
    }
    const std::string dhcpOthers = Excluding("interface", ports);
    const std::string pppoeOthers = Excluding("name", clients);
    Put<kCheckOtherDhcp>(out, "others"_slot = dhcpOthers);
    Put<kCheckOtherPppoe>(out, "others"_slot = pppoeOthers);
}

void PutChecks(emit::Writer& out, const Config& config, bool tables) {
    for (const Line& line : config.lines) {
        PutLineChecks(out, line);
    }
    for (const std::string& uplink : config.keepUplinks) {
        Put<kCheckUplink>(out, "uplink"_slot = Word(uplink), "uplinkText"_slot = Escaped(uplink));
    }
    for (const std::string& uplink : config.keepUplinks) {
        const auto base = "base"_slot = config.distanceBase;
        Put<kCheckKeptDhcpAhead>(out, "uplink"_slot = Word(uplink),
                                 "uplinkText"_slot = Escaped(uplink), base);
        Put<kCheckKeptPppoeAhead>(out, "uplink"_slot = Word(uplink),
                                  "uplinkText"_slot = Escaped(uplink), base);
        Put<kCheckKeptDhcpScript>(out, "uplink"_slot = Word(uplink),
                                  "uplinkText"_slot = Escaped(uplink));
    }
    for (const Line& line : config.lines) {
        if (line.kind == UplinkKind::Pppoe) {
            Put<kCheckNameFree>(out, "pppoe"_slot = Word(line.pppoe), "i"_slot = line.index,
                                "pppoeText"_slot = Escaped(line.pppoe));
        }
    }
    if (tables) {
        for (const Line& line : config.lines) {
            Put<kCheckTableFree>(out, "table"_slot = line.mark, "i"_slot = line.index);
        }
        if (config.probes) {
            Put<kCheckOwnTableFree>(out, "table"_slot = kProbeTableName);
        }
        for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
            Put<kCheckOwnTableFree>(out, "table"_slot = KeptTableName(j));
        }
    }
    if (config.probes) {
        for (const Line& line : config.lines) {
            for (const std::string& probe : line.probes) {
                Put<kCheckProbeFree>(out, "probe"_slot = probe, "i"_slot = line.index);
            }
        }
    }
    for (const std::string_view list : {kLanList, kInternalList}) {
        Put<kCheckListFree>(out, "list"_slot = list);
    }
    if (config.probes && tables) {
        Put<kCheckListFree>(out, "list"_slot = kProbeTableName);
    }
    for (const Config::Steer& steer : config.steering) {
        Put<kCheckListFree>(out, "list"_slot = steer.list);
    }
    if (tables) {
        for (const std::size_t n : config.onlyLines) {
            Put<kCheckTableFree>(out, "table"_slot = OnlyTableName(config.lines[n].mark),
                                 "i"_slot = config.lines[n].index);
        }
    }
    if (!config.wanList.empty()) {
        Put<kCheckWanList>(out, "list"_slot = Word(config.wanList),
                           "listText"_slot = Escaped(config.wanList));
    }
    for (const std::string_view menu : TaggedMenus(config, tables)) {
        Put<kCheckUntagged>(out, "menu"_slot = menu);
    }
    if (config.watch.on) {
        Put<kCheckUntagged>(out, "menu"_slot = "/system scheduler");
    }
    Put<kCheckConnectionMarks>(out);
    PutOtherUplinkChecks(out, config);
}

void PutTables(emit::Writer& out, const Config& config) {
    for (const Line& line : config.lines) {
        Put<kTable>(out, "mark"_slot = line.mark, "i"_slot = line.index);
    }
    for (const std::size_t n : config.onlyLines) {
        Put<kOnlyTable>(out, "table"_slot = OnlyTableName(config.lines[n].mark),
                        "i"_slot = config.lines[n].index);
    }
    if (config.probes) {
        Put<kProbeTable>(out);
    }
    for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
        Put<kKeptTable>(out, "table"_slot = KeptTableName(j), "j"_slot = j);
    }
}

// The router asks the resolvers of the first line with a weight alone, which
// the main table's first default route reaches by that line: many providers
// answer only their own customers. With uplinks kept, those reach the
// router's resolvers.
std::string_view PeerDns(const Config& config, const Line& line) {
    return line.rank == 1 && config.keepUplinks.empty() ? "yes" : "no";
}

// The router's own DHCP client on each line's port, and the PPPoE client an
// existing line is, add no default route (the line's own in main stands where
// its weight says) and ask their provider's resolvers only where the line's
// own client would. Each value changed is recorded first, so the undo gives
// it back.
void PutOwnClients(emit::Writer& out, const Config& config) {
    std::vector<std::string_view> done;
    for (const Line& line : config.lines) {
        // Sessions on one port: its DHCP client is the first session's to adapt.
        const bool firstOnPort = std::find(done.begin(), done.end(), line.wan) == done.end();
        done.push_back(line.wan);
        const std::string i = std::to_string(line.index);
        const bool dns = line.kind == UplinkKind::Dhcp || line.kind == UplinkKind::Existing
                             ? PeerDns(config, line) == "yes"
                             : false;
        const std::string_view dnsNow = dns ? "yes" : "no";
        const std::string_view dnsBefore = dns ? "no" : "yes";
        const auto wan = "wan"_slot = Word(line.wan);
        const auto index = "i"_slot = line.index;
        if (firstOnPort) {
            for (const std::string_view route : {"yes", "special-classless"}) {
                const std::string source = AsValue<kGiveBackDhcp>(
                    wan, "property"_slot = "add-default-route", "value"_slot = route);
                Put<kRecordDhcp>(out, wan, "property"_slot = "add-default-route",
                                 "value"_slot = route,
                                 "name"_slot = "tolvane-line-" + i + "-dhcp-route",
                                 "source"_slot = emit::Quoted(source), index);
            }
            Put<kRecordDhcp>(out, wan, "property"_slot = "use-peer-dns", "value"_slot = dnsBefore,
                             "name"_slot = "tolvane-line-" + i + "-dhcp-dns",
                             "source"_slot = emit::Quoted(AsValue<kGiveBackDhcp>(
                                 wan, "property"_slot = "use-peer-dns", "value"_slot = dnsBefore)),
                             index);
            Put<kAdaptDhcp>(out, wan, "dns"_slot = dnsNow);
        }
        if (line.kind != UplinkKind::Existing) {
            continue;
        }
        const auto iface = "iface"_slot = Word(line.iface);
        Put<kRecordPppoe>(out, iface, "property"_slot = "add-default-route", "value"_slot = "yes",
                          "name"_slot = "tolvane-line-" + i + "-pppoe-route",
                          "source"_slot = emit::Quoted(AsValue<kGiveBackPppoe>(
                              iface, "property"_slot = "add-default-route", "value"_slot = "yes")),
                          index);
        Put<kRecordPppoe>(out, iface, "property"_slot = "use-peer-dns", "value"_slot = dnsBefore,
                          "name"_slot = "tolvane-line-" + i + "-pppoe-dns",
                          "source"_slot = emit::Quoted(AsValue<kGiveBackPppoe>(
                              iface, "property"_slot = "use-peer-dns", "value"_slot = dnsBefore)),
                          index);
        Put<kAdaptPppoe>(out, iface, "dns"_slot = dnsNow);
    }
}

void PutClients(emit::Writer& out, const Config& config) {
    for (const Line& line : config.lines) {
        if (!line.macvlan.empty()) {
            Put<kMacvlan>(out, "name"_slot = Word(line.macvlan), "wan"_slot = Word(line.wan),
                          "i"_slot = line.index);
        }
    }
    for (const Line& line : config.lines) {
        const int distance = config.distanceBase + line.rank;
        if (line.kind == UplinkKind::Dhcp) {
            Put<kDhcpClient>(out, "wan"_slot = Word(line.wan), "dns"_slot = PeerDns(config, line),
                             "i"_slot = line.index);
        }
        if (line.kind != UplinkKind::Pppoe) {
            continue;
        }
        if (config.probes) {
            Put<kClientProbed>(out, "pppoe"_slot = Word(line.pppoe),
                               "wan"_slot = Word(line.DialsOn()), "user"_slot = Word(line.user),
                               "password"_slot = Word(line.password),
                               "dns"_slot = PeerDns(config, line), "i"_slot = line.index);
        } else {
            Put<kClient>(out, "pppoe"_slot = Word(line.pppoe), "wan"_slot = Word(line.DialsOn()),
                         "user"_slot = Word(line.user), "password"_slot = Word(line.password),
                         "distance"_slot = distance, "dns"_slot = PeerDns(config, line),
                         "i"_slot = line.index);
        }
    }
}

// The firewall's WAN rules (input, and forward's "drop all from WAN not
// DSTNATed") and the default masquerade work on this list.
void PutMembers(emit::Writer& out, const Config& config) {
    if (config.wanList.empty()) {
        return;
    }
    for (const Line& line : config.lines) {
        if (line.kind == UplinkKind::Pppoe) {
            Put<kMember>(out, "list"_slot = Word(config.wanList), "pppoe"_slot = Word(line.pppoe),
                         "i"_slot = line.index);
        } else {
            Put<kMemberIfAbsent>(out, "list"_slot = Word(config.wanList),
                                 "iface"_slot = Word(line.iface), "i"_slot = line.index);
        }
    }
}

void PutLists(emit::Writer& out, const Config& config) {
    for (const ipv4::Prefix& prefix : config.lan) {
        Put<kLanPrefix>(out, "prefix"_slot = ipv4::FormatPrefix(prefix));
    }
    for (const ipv4::Prefix& prefix : config.internal) {
        Put<kInternalPrefix>(out, "prefix"_slot = ipv4::FormatPrefix(prefix));
    }
    if (config.probes) {
        for (const Line& line : config.lines) {
            for (const std::string& probe : line.probes) {
                if (config.version == RouterOsVersion::V7) {
                    Put<kProbeListed>(out, "probe"_slot = probe, "i"_slot = line.index);
                } else {
                    Put<kInternalProbe>(out, "probe"_slot = probe, "i"_slot = line.index);
                }
            }
        }
    }
    for (const Config::Steer& steer : config.steering) {
        for (const ipv4::Prefix& prefix : steer.prefixes) {
            Put<kSteerPrefix>(out, "list"_slot = steer.list,
                              "prefix"_slot = ipv4::FormatPrefix(prefix), "rule"_slot = steer.rule);
        }
        for (const std::string& host : steer.hosts) {
            Put<kSteerHost>(out, "list"_slot = steer.list, "host"_slot = Word(host),
                            "rule"_slot = steer.rule);
        }
    }
}

// The rules in the order given, the first that matches a new connection
// deciding; then the `only` rules' routing, which every packet of theirs meets.
void PutSteering(emit::Writer& out, const Config& config) {
    for (const Config::Steer& steer : config.steering) {
        const Line& line = config.lines[steer.line];
        if (steer.kind == SteerKind::Sources) {
            Put<kSteerFrom>(out, "list"_slot = steer.list, "mark"_slot = line.mark,
                            "rule"_slot = steer.rule, "i"_slot = line.index);
        } else {
            Put<kSteerTo>(out, "list"_slot = steer.list, "mark"_slot = line.mark,
                          "rule"_slot = steer.rule, "i"_slot = line.index);
        }
    }
    for (const Config::Steer& steer : config.steering) {
        if (steer.kind == SteerKind::Only) {
            const Line& line = config.lines[steer.line];
            Put<kSteerOnly>(out, "list"_slot = steer.list, "mark"_slot = line.mark,
                            "table"_slot = OnlyTableName(line.mark), "rule"_slot = steer.rule,
                            "i"_slot = line.index);
        }
    }
}

void PutMangle(emit::Writer& out, const Config& config) {
    // LAN connections to internal destinations keep the main table, where the
    // connected routes, VPNs and other VLANs are.
    Put<kInternal>(out);
    // Backups too: replies to what arrives on one leave by it.
    for (const Line& line : config.lines) {
        Put<kArrival>(out, "pppoe"_slot = Word(line.iface), "mark"_slot = line.mark,
                      "i"_slot = line.index);
    }
    // Kept uplinks too: their replies leave by them wherever main puts them.
    for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
        Put<kKeptArrival>(out, "uplink"_slot = Word(config.keepUplinks[j - 1]),
                          "table"_slot = KeptTableName(j), "j"_slot = j);
    }
    PutSteering(out, config);
    // A share rule sees only the new connections no earlier rule marked, so
    // that a retransmitted SYN keeps its line. Rule k of W counts what the
    // k-1 before it left, W-k+1 of every W, and takes the first of them. A
    // backup owns no share.
    for (int share = 0; share < config.totalWeight; ++share) {
        const Line& line = config.OwnerOfShare(share);
        if (config.mode == BalanceMode::Nth) {
            Put<kShareNth>(out, "every"_slot = config.totalWeight - share, "mark"_slot = line.mark,
                           "i"_slot = line.index);
        } else {
            Put<kSharePcc>(out, "classifier"_slot = ClassifierOf(config.classifier).name,
                           "every"_slot = config.totalWeight, "r"_slot = share,
                           "mark"_slot = line.mark, "i"_slot = line.index);
        }
    }
    for (const Line& line : config.lines) {
        Put<kLanRouting>(out, "mark"_slot = line.mark, "i"_slot = line.index);
    }
    for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
        Put<kKeptLanRouting>(out, "table"_slot = KeptTableName(j), "j"_slot = j);
    }
    if (config.probes) {
        Put<kOutputInternal>(out);
        if (config.version == RouterOsVersion::V7) {
            Put<kOutputProbes>(out);
        }
    }
    for (const Line& line : config.lines) {
        Put<kRouterRouting>(out, "mark"_slot = line.mark, "i"_slot = line.index);
    }
    for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
        Put<kKeptRouterRouting>(out, "table"_slot = KeptTableName(j), "j"_slot = j);
    }
    for (const Line& line : config.lines) {
        Put<kLeaves>(out, "pppoe"_slot = Word(line.iface), "mark"_slot = line.mark,
                     "i"_slot = line.index);
    }
}

void PutNat(emit::Writer& out, const Config& config) {
    for (const Line& line : config.lines) {
        Put<kMasquerade>(out, "pppoe"_slot = Word(line.iface), "i"_slot = line.index);
    }
}

// The lines after `n` in its table: the others with a weight in ring order
// from it, then the backups in ring order, so a backup is reached only when
// every line with a weight is down.
std::vector<std::size_t> BackupOrder(const Config& config, std::size_t n) {
    const std::size_t count = config.lines.size();
    std::vector<std::size_t> order;
    for (const bool backup : {false, true}) {
        for (std::size_t step = 1; step < count; ++step) {
            const std::size_t t = (n + step) % count;
            if ((config.lines[t].weight == 0) == backup) {
                order.push_back(t);
            }
        }
    }
    return order;
}

// What a route through the line names as its gateway: its interface, or a
// static line's gateway on its port.
std::string GatewayOf(const Line& line) {
    if (line.kind == UplinkKind::Static) {
        return emit::AsWord(line.gateway + "%" + line.wan);
    }
    return emit::AsWord(line.iface);
}

template <const Template& route, const Template& backup, const Template& checkedRoute,
          const Template& checkedBackup, const Template& dhcpRoute, const Template& dhcpBackup>
void PutRoutes(emit::Writer& out, const Config& config) {
    // N² routes: each gateway is made a word once, not once per table.
    std::vector<std::string> gateways;
    for (const Line& line : config.lines) {
        gateways.push_back(GatewayOf(line));
    }
    const std::size_t count = config.lines.size();
    for (std::size_t n = 0; n < count; ++n) {
        const Line& line = config.lines[n];
        if (line.kind == UplinkKind::Dhcp) {
            Put<dhcpRoute>(out, "port"_slot = gateways[n], "mark"_slot = line.mark,
                           "i"_slot = line.index, "k"_slot = line.index);
        } else if (line.kind == UplinkKind::Static) {
            Put<checkedRoute>(out, "pppoe"_slot = gateways[n], "mark"_slot = line.mark,
                              "i"_slot = line.index);
        } else {
            Put<route>(out, "pppoe"_slot = gateways[n], "mark"_slot = line.mark,
                       "i"_slot = line.index);
        }
        std::size_t distance = 2;
        for (const std::size_t t : BackupOrder(config, n)) {
            if (config.lines[t].kind == UplinkKind::Dhcp) {
                Put<dhcpBackup>(out, "port"_slot = gateways[t], "distance"_slot = distance++,
                                "mark"_slot = line.mark, "i"_slot = line.index,
                                "k"_slot = config.lines[t].index);
            } else if (config.lines[t].kind == UplinkKind::Static) {
                Put<checkedBackup>(out, "pppoe"_slot = gateways[t], "distance"_slot = distance++,
                                   "mark"_slot = line.mark, "i"_slot = line.index);
            } else {
                Put<backup>(out, "pppoe"_slot = gateways[t], "distance"_slot = distance++,
                            "mark"_slot = line.mark, "i"_slot = line.index);
            }
        }
    }
    // Main's default routes for the lines whose client adds none.
    for (std::size_t n = 0; n < count; ++n) {
        const Line& line = config.lines[n];
        const int distance = config.distanceBase + line.rank;
        switch (line.kind) {
        case UplinkKind::Pppoe:
            break;
        case UplinkKind::Existing:
            Put<kMainRoute>(out, "gateway"_slot = gateways[n], "distance"_slot = distance,
                            "i"_slot = line.index);
            break;
        case UplinkKind::Static:
            Put<kMainRouteChecked>(out, "gateway"_slot = gateways[n], "distance"_slot = distance,
                                   "i"_slot = line.index);
            break;
        case UplinkKind::Dhcp:
            Put<kMainRouteDhcp>(out, "port"_slot = gateways[n], "distance"_slot = distance,
                                "i"_slot = line.index);
            break;
        }
    }
}

// The same tables through the probes, after the host routes they resolve
// through, and the main table's default routes in the order of the lines. A
// line with two probes stays up while either answers: its second probe's
// route stands right behind its first, in every table.
template <const Template& route, const Template& backup, const Template& probeRoute,
          const Template& probeRouteDhcp, const Template& mainProbed>
void PutProbedRoutes(emit::Writer& out, const Config& config) {
    bool twoProbes = false;
    for (const Line& line : config.lines) {
        for (const std::string& probe : line.probes) {
            if (line.kind == UplinkKind::Dhcp) {
                Put<probeRouteDhcp>(out, "probe"_slot = probe, "port"_slot = Word(line.wan),
                                    "i"_slot = line.index);
            } else {
                Put<probeRoute>(out, "probe"_slot = probe, "pppoe"_slot = GatewayOf(line),
                                "i"_slot = line.index);
            }
        }
        twoProbes = twoProbes || line.probes.size() > 1;
    }
    const std::size_t count = config.lines.size();
    for (std::size_t n = 0; n < count; ++n) {
        const Line& line = config.lines[n];
        int distance = 1;
        for (const std::string& probe : line.probes) {
            Put<route>(out, "probe"_slot = probe, "distance"_slot = distance++,
                       "mark"_slot = line.mark, "i"_slot = line.index);
        }
        for (const std::size_t t : BackupOrder(config, n)) {
            for (const std::string& probe : config.lines[t].probes) {
                Put<backup>(out, "probe"_slot = probe, "distance"_slot = distance++,
                            "mark"_slot = line.mark, "i"_slot = line.index);
            }
        }
    }
    for (const Line& line : config.lines) {
        int distance = config.distanceBase + (twoProbes ? 2 * line.rank - 1 : line.rank);
        for (const std::string& probe : line.probes) {
            Put<mainProbed>(out, "probe"_slot = probe, "distance"_slot = distance++,
                            "i"_slot = line.index);
        }
    }
}

// Each `only` table: its line's own route, as in the line's table, then the
// blackhole.
template <const Template& route, const Template& checkedRoute, const Template& dhcpRoute,
          const Template& probedRoute>
void PutOnlyRoutes(emit::Writer& out, const Config& config, bool tables) {
    for (const std::size_t n : config.onlyLines) {
        const Line& line = config.lines[n];
        const std::string table = OnlyTableName(line.mark);
        if (config.probes) {
            int distance = 1;
            for (const std::string& probe : line.probes) {
                Put<probedRoute>(out, "probe"_slot = probe, "distance"_slot = distance++,
                                 "mark"_slot = table, "i"_slot = line.index);
            }
        } else {
            switch (line.kind) {
            case UplinkKind::Pppoe:
            case UplinkKind::Existing:
                Put<route>(out, "pppoe"_slot = GatewayOf(line), "mark"_slot = table,
                           "i"_slot = line.index);
                break;
            case UplinkKind::Static:
                Put<checkedRoute>(out, "pppoe"_slot = GatewayOf(line), "mark"_slot = table,
                                  "i"_slot = line.index);
                break;
            case UplinkKind::Dhcp:
                Put<dhcpRoute>(out, "port"_slot = GatewayOf(line), "mark"_slot = table,
                               "i"_slot = line.index, "k"_slot = line.index);
                break;
            }
        }
        if (tables) {
            Put<kOnlyWaitV7>(out, "table"_slot = table, "i"_slot = line.index);
        } else {
            Put<kOnlyWaitV6>(out, "table"_slot = table, "i"_slot = line.index);
        }
    }
}

// Each kept uplink's table: its route through the interface, or through the
// gateway its DHCP client's lease gives, which the client's lease script
// follows from now on. Which of the two is decided on the router.
void PutKeptRoutes(emit::Writer& out, const Config& config, bool tables) {
    for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
        const auto uplink = "uplink"_slot = Word(config.keepUplinks[j - 1]);
        // The slot holds a view: the name must outlive it.
        const std::string tableName = KeptTableName(j);
        const auto table = "table"_slot = tableName;
        if (tables) {
            Put<kKeptRouteV7>(out, uplink, table, "j"_slot = j);
            Put<kKeptDhcpRouteV7>(out, uplink, table, "j"_slot = j);
        } else {
            Put<kKeptRouteV6>(out, uplink, table, "j"_slot = j);
            Put<kKeptDhcpRouteV6>(out, uplink, table, "j"_slot = j);
        }
        const auto port = "port"_slot = Escaped(config.keepUplinks[j - 1]);
        // On an empty selection, set changes nothing.
        Put<kSetLeaseScript>(out, "wan"_slot = Word(config.keepUplinks[j - 1]),
                             "script"_slot =
                                 emit::Quoted(AsValue<kKeptLeaseScript>("j"_slot = j, port)));
        Put<kKeptFollowLease>(out, uplink, "j"_slot = j, port);
    }
}

// Each DHCP line's routes follow its client's lease from now on, and its
// gateway now when the lease is bound already: on its own port, and without
// probes pinged, as a static line's are.
void PutLeaseScripts(emit::Writer& out, const Config& config) {
    for (const Line& line : config.lines) {
        if (line.kind != UplinkKind::Dhcp) {
            continue;
        }
        const auto port = "port"_slot = Escaped(line.wan);
        const std::string script = config.probes
                                       ? AsValue<kLeaseScriptProbed>("i"_slot = line.index, port)
                                       : AsValue<kLeaseScript>("i"_slot = line.index, port);
        Put<kSetLeaseScript>(out, "wan"_slot = Word(line.wan),
                             "script"_slot = emit::Quoted(script));
        if (config.probes) {
            Put<kFollowLeaseProbed>(out, "wan"_slot = Word(line.wan), "i"_slot = line.index, port);
        } else {
            Put<kFollowLease>(out, "wan"_slot = Word(line.wan), "i"_slot = line.index, port);
        }
    }
}

// What a route of the line's own table is found by: the table (7.x) or the
// routing mark (6.x), and the comment of the line's own routes there.
std::string_view TableProperty(bool tables) {
    return tables ? "routing-table" : "routing-mark";
}

std::string OwnRouteComment(const Config& config, const Line& line) {
    const std::string i = std::to_string(line.index);
    if (line.kind == UplinkKind::Dhcp && !config.probes) {
        return "tolvane: line " + i + ", line " + i + "'s DHCP gateway";
    }
    return "tolvane: line " + i;
}

// `text` as the inside of a JSON string: quotes, backslashes and control
// characters escaped; other bytes, UTF-8 included, as they are.
std::string JsonEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Each watcher's script is a value of the scheduler's command: the values
// in it are escaped for its own strings, then the whole once more.
void PutWatchers(emit::Writer& out, const Config& config, bool tables) {
    const Config::Watch& watch = config.watch;
    for (const Line& line : config.lines) {
        const auto i = "i"_slot = line.index;
        std::string actions;
        for (const std::string& to : watch.mail) {
            actions += AsValue<kMailAction>("to"_slot = Escaped(to), i);
        }
        // In a JSON body the message is a JSON string's text as well: where the
        // interface's name needs JSON's escapes, the hook gets its own copy.
        const std::string jsonIface = JsonEscaped(line.iface);
        const std::string hookMessage =
            watch.json && jsonIface != line.iface
                ? AsValue<kWatchMessage>(i, "iface"_slot = Escaped(jsonIface))
                : std::string("$msg");
        for (const std::string& url : watch.webhooks) {
            const auto before = "before"_slot = Escaped(watch.bodyBefore);
            const auto after = "after"_slot = Escaped(watch.bodyAfter);
            const auto msg = "msg"_slot = hookMessage;
            actions +=
                watch.bodyBefore.starts_with('{')
                    ? AsValue<kHookActionJson>("url"_slot = Escaped(url), before, msg, after, i)
                    : AsValue<kHookAction>("url"_slot = Escaped(url), before, msg, after, i);
        }
        const std::string source =
            AsValue<kWatchLook>(i, "by"_slot = TableProperty(tables), "mark"_slot = line.mark,
                                "own"_slot = Escaped(OwnRouteComment(config, line))) +
            AsValue<kWatchCount>(i) +
            AsValue<kWatchTell>(
                i, "message"_slot = AsValue<kWatchMessage>(i, "iface"_slot = Escaped(line.iface)),
                "actions"_slot = actions, "ticks"_slot = watch.holdTicks);
        Put<kWatcher>(out, i, "interval"_slot = kWatchInterval,
                      "source"_slot = emit::Quoted(source));
    }
}

void PutStatus(emit::Writer& out, const Config& config, std::string_view version, bool tables) {
    Put<kStatusHeader>(out, "version"_slot = version);
    Put<kBlockOpen>(out);
    for (const Line& line : config.lines) {
        const auto i = "i"_slot = line.index;
        Put<kStatusLook>(out, i, "by"_slot = TableProperty(tables), "mark"_slot = line.mark,
                         "own"_slot = Escaped(OwnRouteComment(config, line)));
        if (line.probes.empty()) {
            Put<kStatusNoProbe>(out, i);
        } else if (tables) {
            Put<kStatusProbeV7>(out, i, "probe"_slot = line.probes.front());
        } else {
            Put<kStatusProbe>(out, i, "probe"_slot = line.probes.front());
        }
    }
    Put<kStatusTitle>(out);
    for (const Line& line : config.lines) {
        Put<kStatusPut>(out, "i"_slot = line.index, "iface"_slot = Escaped(line.iface));
    }
    if (tables) {
        Put<kStatusMainV7>(out);
    } else {
        Put<kStatusMainV6>(out);
    }
    Put<kBlockClose>(out);
}

template <const Template& route, const Template& backup, const Template& checkedRoute,
          const Template& checkedBackup, const Template& dhcpRoute, const Template& dhcpBackup,
          const Template& probedRoute, const Template& probedBackup>
void PutScript(emit::Writer& out, const Config& config, std::string_view version, bool tables) {
    PutHeader(out, config, version);
    Put<kBlockOpen>(out);
    PutChecks(out, config, tables);
    if (tables) {
        PutTables(out, config); // before anything names them
    }
    PutOwnClients(out, config);
    PutClients(out, config);
    PutMembers(out, config);
    PutLists(out, config);
    PutMangle(out, config);
    PutNat(out, config);
    if (config.probes) {
        if (tables) {
            PutProbedRoutes<probedRoute, probedBackup, kProbeRouteV7, kProbeRouteDhcpV7,
                            kMainProbedV7>(out, config);
        } else {
            PutProbedRoutes<probedRoute, probedBackup, kProbeRouteV6, kProbeRouteDhcpV6,
                            kMainProbedV6>(out, config);
        }
    } else {
        PutRoutes<route, backup, checkedRoute, checkedBackup, dhcpRoute, dhcpBackup>(out, config);
    }
    PutOnlyRoutes<route, checkedRoute, dhcpRoute, probedRoute>(out, config, tables);
    PutLeaseScripts(out, config);
    PutKeptRoutes(out, config, tables);
    Put<kKeepOffFastTrack>(out);
    if (config.watch.on) {
        PutWatchers(out, config, tables);
    }
    Put<kBlockClose>(out);
}

// Removes the tagged items of each menu, the items that name others first,
// and empties the lease scripts set on the router's own DHCP clients. It
// finds everything by the tag, whatever lines the script had, so it needs
// none of them. On a router the script never ran on, every selection is
// empty and nothing changes.
void PutUndo(emit::Writer& out, std::string_view version, bool tables) {
    Config every;
    every.dhcp = true;
    every.macvlans = tables; // 7.x alone has the menu
    Put<kUndoHeader>(out, "version"_slot = version);
    Put<kBlockOpen>(out);
    Put<kUndoGiveBack>(out);
    Put<kRemoveTagged>(out, "menu"_slot = "/system scheduler");
    Put<kRemoveWatchState>(out);
    for (const std::string_view menu : TaggedMenus(every, tables)) {
        if (menu == "/ip dhcp-client") {
            Put<kUndoLeaseScripts>(out);
        }
        if (menu == "/interface macvlan") {
            Put<kRemoveTaggedIfMenu>(out, "menu"_slot = menu);
            continue;
        }
        Put<kRemoveTagged>(out, "menu"_slot = menu);
    }
    Put<kBlockClose>(out);
}

} // namespace

std::string SteerListName(int rule) {
    return "tolvane-steer-" + std::to_string(rule);
}

std::string OnlyTableName(const std::string& mark) {
    return mark + "-only";
}

std::string KeptTableName(std::size_t uplink) {
    return "tolvane-kept-" + std::to_string(uplink);
}

std::string MacvlanName(const std::string& port, int session) {
    return port + "-session" + std::to_string(session);
}

const Line& Config::OwnerOfShare(int k) const {
    for (const Line& line : lines) {
        if (k < line.weight) {
            return line;
        }
        k -= line.weight;
    }
    return lines.back(); // not reached for k < totalWeight
}

std::string RenderV6(const Config& config) {
    return emit::WriteScript(SizeGuess(config), [&](emit::Writer& out) {
        PutScript<kRouteV6, kBackupV6, kRouteV6Checked, kBackupV6Checked, kRouteV6Dhcp,
                  kBackupV6Dhcp, kRouteV6Probed, kBackupV6Probed>(out, config, "6.x", false);
    });
}

std::string RenderV7(const Config& config) {
    return emit::WriteScript(SizeGuess(config), [&](emit::Writer& out) {
        PutScript<kRouteV7, kBackupV7, kRouteV7Checked, kBackupV7Checked, kRouteV7Dhcp,
                  kBackupV7Dhcp, kRouteV7Probed, kBackupV7Probed>(out, config, "7.x", true);
    });
}

std::string RenderStatusV6(const Config& config) {
    return emit::WriteScript(4096,
                             [&](emit::Writer& out) { PutStatus(out, config, "6.x", false); });
}

std::string RenderStatusV7(const Config& config) {
    return emit::WriteScript(4096, [&](emit::Writer& out) { PutStatus(out, config, "7.x", true); });
}

std::string RenderUndoV6() {
    return emit::WriteScript(1024, [&](emit::Writer& out) { PutUndo(out, "6.x", false); });
}

std::string RenderUndoV7() {
    return emit::WriteScript(1024, [&](emit::Writer& out) { PutUndo(out, "7.x", true); });
}

} // namespace tolvane::model
