#pragma once

// The 6.x/7.x configuration as the scripts describe it, after the input has
// been checked, and the renderers that write it.

#include "script/RouterOsScript.h"
#include "text/Ipv4.h"

#include <string>
#include <vector>

namespace tolvane::model {

struct Line {
    int index = 0;     // 1..N
    std::string pppoe; // the PPPoE client: as given, or adslname + index
    std::string wan;   // the interface it dials on: as given, or adslface + index
    std::string user;  // the line's PPPoE login
    std::string password;
    int weight = 1;   // its share of new LAN connections; 0: a backup line
    std::string mark; // its connection mark, routing mark and (7.x) routing table
    // The hosts its default routes resolve through, one or two; empty: none.
    std::vector<std::string> probes;
    UplinkKind kind = UplinkKind::Pppoe;
    // The interface its traffic leaves by and arrives on: the PPPoE client,
    // the existing interface, or the DHCP or static line's port (`wan`).
    std::string iface;
    std::string gateway; // a static line's gateway address
    // Its place in every table after its own route and in main: the lines
    // with a weight first, in line order, then the backups.
    int rank = 0;
    // A new PPPoE client on a port other lines' clients dial on too: its
    // session on the port from 1; 0 alone on its port.
    int session = 0;
    // The virtual interface with a MAC of its own it dials on, on `wan`;
    // empty: it dials on `wan` itself.
    std::string macvlan;

    // The interface the PPPoE client dials on.
    const std::string& DialsOn() const { return macvlan.empty() ? wan : macvlan; }
};

struct Config {
    RouterOsVersion version = RouterOsVersion::V7;
    BalanceMode mode = BalanceMode::Nth;
    std::vector<Line> lines;
    std::vector<ipv4::Prefix> lan; // with no host bits
    // Destinations never balanced: the LAN, the private ranges and the
    // admin's own, each once.
    std::vector<ipv4::Prefix> internal;
    std::string wanList; // the interface list the lines join; empty: none
    int totalWeight = 0; // W, the sum of the weights
    // Comment lines for the header, after its first.
    std::vector<std::string> notes;
    bool probes = false; // every line has a probe host
    // Interfaces whose own default routes stay ahead of the lines' in main.
    std::vector<std::string> keepUplinks;
    // The lines' default routes in main start above this distance.
    int distanceBase = 1;
    // Lines whose login is still the placeholder or whose password is empty.
    std::vector<int> needPassword;
    // Whether a line is a DHCP client's; backups are lines of weight 0.
    bool dhcp = false;
    bool backups = false;
    // The lines were given as uplinks of their kinds, which the header names.
    bool uplinks = false;
    Classifier classifier = Classifier::BothAddresses;
    // Some line dials on a virtual interface the script adds.
    bool macvlans = false;

    // A rule that sends chosen traffic by one line, with the address list it
    // matches.
    struct Steer {
        int rule = 0; // 1-based, in the order given
        SteerKind kind = SteerKind::Destinations;
        std::size_t line = 0;               // into `lines`
        std::string list;                   // tolvane-steer-<rule>
        std::vector<ipv4::Prefix> prefixes; // merged
        std::vector<std::string> hosts;     // 7.x host names the router resolves
        std::size_t read = 0;               // prefixes read, duplicates included
    };
    std::vector<Steer> steering;
    // The lines some `only` rule names: each has a table of its own route
    // alone, where its traffic waits while the line is down.
    std::vector<std::size_t> onlyLines;

    // Watchers: a scheduler per line that looks at the line's own route and
    // tells its changes, each notice at least `holdTicks` looks after the last.
    struct Watch {
        bool on = false;
        std::vector<std::string> mail;     // addresses
        std::vector<std::string> webhooks; // URLs
        std::string bodyBefore;            // the web hook's body around the message
        std::string bodyAfter;
        // The message stands in a JSON body or string: the hook's copy of it
        // is JSON-escaped too.
        bool json = false;
        int holdTicks = 0;
        int hold = 0; // seconds, for the header
    };
    Watch watch;

    // The line that owns share k (0..W-1): line 1 the first weight-1 shares,
    // line 2 the next weight-2, and so on.
    const Line& OwnerOfShare(int k) const;
};

inline constexpr std::string_view kLanList = "tolvane-lan";
inline constexpr std::string_view kInternalList = "tolvane-internal";
// 7.x: the probes' host routes' table, and the address list of the probes
// whose pings keep it.
inline constexpr std::string_view kProbeTableName = "tolvane-probes";

// The address list of steering rule `rule` (1-based), and the table of the
// line `mark` whose traffic never leaves by another.
std::string SteerListName(int rule);
std::string OnlyTableName(const std::string& mark);
// The connection mark and table of kept uplink `uplink` (1-based), whose
// replies leave by it.
std::string KeptTableName(std::size_t uplink);
// The virtual interface session `session` (2 and up) on `port` dials on.
std::string MacvlanName(const std::string& port, int session);

std::string RenderV6(const Config& config);
std::string RenderV7(const Config& config);
// The undo finds what to remove by the tag alone: the same for every request.
std::string RenderUndoV6();
std::string RenderUndoV7();
std::string RenderStatusV6(const Config& config);
std::string RenderStatusV7(const Config& config);

} // namespace tolvane::model
