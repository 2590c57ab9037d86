#pragma once

// What a router's /export says about it, as far as a load-balancing script
// cares: names, ports, networks, uplinks, marks and rule order. Passwords are
// never part of it; the reader drops them while it reads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolvane::router {

struct Interface {
    std::string name;        // the final name, after every rename in the export
    std::string kind;        // "ethernet", "bridge", "vlan", "pppoe-client", … or "unknown"
    std::string defaultName; // ports: the factory name (ether1); otherwise empty
    bool declared = false;   // the export has a line of its own for it (add or set)
    std::string masterPort;  // 6.x switch chips before 6.41: the port it is switched with
    bool disabled = false;
    std::string carries;    // an interface stacked on it (a VLAN, a macvlan…); empty: none
    std::uint32_t line = 0; // the line that declares it; 0: only named by others
    // Tunnel clients (ovpn, l2tp, sstp, pptp): they add a default route of their own.
    bool addDefaultRoute = false;
};

struct InterfaceList {
    std::string name;
    std::vector<std::string> members;         // interface names, in export order
    std::vector<std::string> disabledMembers; // those of them whose member item is disabled
    std::uint32_t line = 0;                   // its add line; 0: only named by members
};

struct BridgePort {
    std::string bridge;
    std::string interface;
    bool disabled = false;
    std::uint32_t line = 0;
};

// An export may hold hundreds of thousands of addresses: the network is kept
// packed, and written out only when asked for; the interface's name is kept
// once for all of them (RouterConfig::addressInterfaces).
struct Address {
    std::string address; // as written: 192.168.88.1/24
    std::string_view interface;
    std::uint32_t line = 0;
    std::uint32_t networkAddress = 0; // with the host bits cleared
    std::uint8_t networkLength = 0;
    bool ipv4 = false; // the address is an IPv4 address, so it has a network
    bool disabled = false;

    // a.b.c.d/len; empty when the address is no IPv4 address.
    std::string Network() const;
};

struct PppoeClient {
    std::string name;
    std::string interface;
    std::string user;
    bool addDefaultRoute = false;
    int defaultRouteDistance = 1;
    bool disabled = true; // RouterOS adds PPPoE clients disabled unless told otherwise
    std::uint32_t line = 0;
};

struct DhcpClient {
    std::string interface;
    bool addDefaultRoute = true;
    int defaultRouteDistance = 1;
    bool disabled = false;
    std::uint32_t line = 0;
};

struct Route {
    std::string dstAddress = "0.0.0.0/0";
    std::string gateway;
    int distance = 1;
    std::string table = "main"; // routing-table (7.x) or routing-mark (6.x)
    bool disabled = false;
    std::uint32_t line = 0;
};

struct AddressList {
    std::string name;
    std::size_t entries = 0;
};

struct MangleRule {
    std::size_t position = 0; // 1 for the first /ip firewall mangle rule in the export
    std::string chain;
    std::string action;
    std::string newConnectionMark;
    std::string newRoutingMark;
    std::string dstAddressList; // empty: none
    std::string srcAddressList; // empty: none
    std::string connectionMark; // the connection-mark matcher; empty: none
    bool passthrough = true;    // RouterOS's default
    bool disabled = false;
};

struct FastTrackRule {
    std::size_t position = 0; // 1 for the first /ip firewall filter rule in the export
    std::string chain;
    std::string connectionMark; // empty: any
    bool disabled = false;
};

struct Masquerade {
    std::string outInterface;
    std::string outInterfaceList;
    std::string ipsecPolicy; // "out,none" leaves traffic of an IPsec policy alone
    bool disabled = false;
};

// An item whose comment starts "tolvane: ": something an earlier run added.
struct TaggedItem {
    std::string menu;
    std::string comment;
    std::size_t line = 0;
};

// An "#error exporting …" line: RouterOS could not print that section, so
// what the export says about it is incomplete.
struct ExportError {
    std::string section; // "/interface wifi security"
    std::string text;    // the line as written, cut at 200 bytes
    std::uint32_t line = 0;
};

// Every command line, known or not, in a compact form: the reader keeps them
// so that nothing read is silently lost, without holding their text.
struct Item {
    std::uint32_t line = 0;    // where it starts, 1-based
    std::uint32_t menu = 0;    // index into RouterConfig::menus
    std::uint32_t command = 0; // index into RouterConfig::commands
    bool used = false;         // RouterConfig holds what it says
};

struct RouterConfig {
    std::string version; // "7.16.1"; empty when the export has no header
    std::string model;
    std::vector<Interface> interfaces;
    std::vector<InterfaceList> interfaceLists;
    std::vector<BridgePort> bridgePorts;
    std::string bondingSlaves;     // every bonding's slaves, comma-separated
    std::deque<Address> addresses; // a deque for the reason mangleRules is one
    // The names the addresses' interfaces view, each once; shared, so that a
    // copy of the config views the same text.
    std::shared_ptr<const std::unordered_set<std::string>> addressInterfaces;
    std::vector<PppoeClient> pppoeClients;
    // Virtual interfaces with a MAC of their own on a port (/interface
    // macvlan), as an admin makes them for a second session on that port.
    struct Macvlan {
        std::string name;
        std::string port;
        std::uint32_t line = 0;
    };
    std::vector<Macvlan> macvlans;
    std::vector<DhcpClient> dhcpClients;
    std::vector<Route> routes;
    std::vector<std::string> routingTables;
    std::vector<AddressList> addressLists;
    // A deque: read rule by rule, it grows without copying what it holds,
    // so a million rules never take twice their size at once.
    std::deque<MangleRule> mangleRules;
    std::vector<FastTrackRule> fastTrack;
    std::size_t filterRules = 0;
    std::vector<Masquerade> masquerades;
    std::size_t ipsecPolicies = 0;       // enabled /ip ipsec policy items, templates aside
    std::vector<std::string> dnsServers; // /ip dns servers, as written
    // /ip dhcp-server network dns-server: the resolvers the LAN is given.
    std::vector<std::string> lanDnsServers;
    std::vector<TaggedItem> tolvaneItems;
    std::vector<ExportError> exportErrors;

    std::vector<Item> items;
    std::vector<std::string> menus;    // "/ip firewall mangle", …
    std::vector<std::string> commands; // "add", "set", "{", …

    // 6 or 7, or 0 when the header names no version.
    int MajorVersion() const;
    // The number after the major's dot (16 of 7.16.1); -1 when there is none.
    int MinorVersion() const;
    const Interface* FindInterface(std::string_view name) const;
    const InterfaceList* FindList(std::string_view name) const;
};

// Lookups by name and by address in constant time, so that reading what an
// export holds costs the same per item at a thousand items and at a million.
// It views `config`, which must outlive it unchanged.
class ConfigIndex {
public:
    explicit ConfigIndex(const RouterConfig& config);

    // As RouterConfig::FindInterface: the first interface of that name.
    const Interface* FindInterface(std::string_view name) const;
    // The first enabled IPv4 address, in export order, whose network holds
    // `host`; nullptr for none.
    const Address* AddressHolding(std::uint32_t host) const;

private:
    std::unordered_map<std::string_view, const Interface*> interfaces_;
    // (length << 32 | network) → the first enabled address on that network.
    std::unordered_map<std::uint64_t, std::size_t> networks_;
    std::vector<int> lengths_; // the network lengths there are, each once
    const RouterConfig& config_;
};

} // namespace tolvane::router
