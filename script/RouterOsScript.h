#pragma once

// The scripts for every RouterOS version, with the input checks the window and
// tolvane-script share. BuildScript stays the raw 3.x generator that accepts
// any bytes; GenerateScript is what a program offers its user.

#include "script/BuildScript.h"
#include "script/Steering.h"
#include "script/Uplink.h"
#include "text/Ipv4.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

enum class RouterOsVersion { V3, V6, V7 };

// The major number of a version: 3, 6 or 7.
constexpr int MajorNumber(RouterOsVersion version) {
    switch (version) {
    case RouterOsVersion::V3:
        return 3;
    case RouterOsVersion::V6:
        return 6;
    case RouterOsVersion::V7:
        return 7;
    }
    return 0; // not reached: every version has its case
}

// The version of a major number; nothing for a number with no script.
constexpr std::optional<RouterOsVersion> VersionOfMajor(int major) {
    for (const RouterOsVersion version :
         {RouterOsVersion::V3, RouterOsVersion::V6, RouterOsVersion::V7}) {
        if (MajorNumber(version) == major) {
            return version;
        }
    }
    return std::nullopt;
}

// Whether a port's new PPPoE clients after the first each dial on a virtual
// interface with a MAC of its own (7.x), or all with the port's one MAC.
constexpr bool SessionsHaveOwnMac(RouterOsVersion version) {
    switch (version) {
    case RouterOsVersion::V3:
    case RouterOsVersion::V6:
        return false;
    case RouterOsVersion::V7:
        return true;
    }
    return false; // not reached: every version has its case
}

// Whether the script may give the router host names to resolve (7.x).
constexpr bool ResolvesHostNames(RouterOsVersion version) {
    switch (version) {
    case RouterOsVersion::V3:
    case RouterOsVersion::V6:
        return false;
    case RouterOsVersion::V7:
        return true;
    }
    return false; // not reached: every version has its case
}

inline constexpr int kMinLines = 1;
inline constexpr int kMaxLines = 64;
inline constexpr int kMinWeight = 1;
inline constexpr int kMaxWeight = 16;
// A line of weight 0 is a backup: it takes no new connections while any line
// with a weight is up, and everything when none is.
inline constexpr int kBackupWeight = 0;
// New PPPoE clients on one port: sessions the provider lets one line hold at
// once. Providers that allow it at all allow a few.
inline constexpr int kMaxSessionsPerPort = 8;

// A line count as the window and tolvane-script accept it in every version:
// an integer from kMinLines to kMaxLines, digits only.
std::optional<int> ParseLineCount(std::string_view text);

// Which input a problem is in, so a window can name it and focus its field.
enum class InputField {
    Adslname,
    Adslnum,
    Adslvmip,
    Adslface,
    Lanip,
    Logins,
    Weights,
    WanInterfaces, // the per-line WAN interfaces
    PppoeNames,    // the per-line PPPoE client names
    WanList,       // the interface list the lines join
    Direct,        // destinations that are never balanced
    Probes,        // the per-line probe hosts
    KeepUplinks,   // the interfaces whose own default routes stay ahead of the lines'
    Uplinks,       // the per-line uplinks
    Steering,      // the rules that send chosen traffic by a chosen line
    Classifier,    // PCC's classifier
    Notify,        // how the lines' changes are told, the web hook's body, the hold-down
};

enum class InputProblem {
    NotALineCount,     // Adslnum: not an integer from kMinLines to kMaxLines
    BadPrefix,         // Lanip: `value` is not an IPv4 prefix a.b.c.d/len
    HostBitsSet,       // Lanip: `value` has bits set past its length
    NoPrefix,          // Lanip: empty; Steering: a list holds no prefix
    EmptyName,         // Adslname, Adslface: empty
    ControlCharacter,  // Adslname, Adslface: holds a control character
    CountMismatch,     // Logins, Weights: not one per line
    BadWeight,         // Weights: `value` is not an integer from kMinWeight to kMaxWeight
    NotForThisVersion, // Logins, Weights: 3.x has one login for all lines and no weights
    ReservedRange, // Lanip, Direct: `value` overlaps 0.0.0.0/8, loopback, multicast or 240.0.0.0/4
    SameInterface, // WanInterfaces, Adslface: two lines on the interface `value`
    SameName,      // PppoeNames, Adslname: two lines with the PPPoE name `value`
    NameIsInterface,   // PppoeNames, Adslname: the PPPoE name `value` is a WAN interface's
    NotAHost,          // Probes: `value` is not an IPv4 address a.b.c.d
    NotPublicHost,     // Probes: `value` is private, shared, link-local, multicast or reserved
    ProbeIsInternal,   // Probes: `value` is in the LAN or a direct destination, never balanced
    SameProbe,         // Probes: two lines with the probe host `value`
    UplinkIsLine,      // KeepUplinks: `value` is a line's WAN interface or PPPoE name
    UnknownKind,       // Uplinks: `value` is not pppoe:, existing:, dhcp: or static:
    MissingArgument,   // Uplinks: `value` names no port, interface or gateway
    NotAGateway,       // Uplinks: the gateway `value` is not a host address a.b.c.d
    UplinksAndWans,    // Uplinks: given with per-line WAN interfaces, which it replaces
    NoWeightedLine,    // Weights: every line is a backup (weight 0)
    ProbeIsGateway,    // Probes: `value` is a static line's gateway
    DistancePastRange, // Adslnum: the lines' default routes in main would pass distance 255
    UnknownLine,       // Steering: the rule's line `value` is not one of the lines
    NotADestination,   // Steering: `value` is no prefix, host or (7.x) host name
    SourceOutsideLan,  // Steering: the source `value` is not inside the LAN
    ListTooLarge,      // Steering: more than kMaxSteerPrefixes prefixes after merging
    NotForThisMode,    // Classifier: nth counts connections and has no classifier
    UnknownNotice,     // Notify: `value` is not log, email:ADDRESS or webhook:URL
    NotAMailAddress,   // Notify: `value` is not one address user@host
    NotAWebHook,       // Notify: the web hook is not an https:// or http:// URL with a host
    NoPlaceholder,     // Notify: the body holds the message's placeholder not exactly once
    HoldPastRange,     // Notify: the hold-down is not kMinNotifyHold to kMaxNotifyHold seconds
    TooManySessions,   // Uplinks, WanInterfaces: more than kMaxSessionsPerPort on the port `value`
    NotASharedPort,    // Uplinks: `value` is given as one MAC's port but carries no two sessions
};

// How often a watcher looks at its line, and how long after a notice it
// keeps the next one back.
inline constexpr int kWatchInterval = 10;
inline constexpr int kMinNotifyHold = 0;
inline constexpr int kMaxNotifyHold = 86400;
inline constexpr int kDefaultNotifyHold = 300;
// Where a web hook's body takes the message.
inline constexpr std::string_view kMessagePlaceholder = "{message}";
inline constexpr std::string_view kDefaultNotifyBody = "{\"text\":\"{message}\"}";

// The kinds of notice as --notify and the window's field take them: the
// item's start, and how a message shows the kind.
struct NoticeKind {
    std::string_view prefix;
    std::string_view shown;
};
inline constexpr NoticeKind kNoticeKinds[] = {
    {"log", "log"}, {"email:", "email:ADDRESS"}, {"webhook:", "webhook:URL"}};

// A list of notices split into its items, each without the blanks around it;
// a URL may hold commas of its own, so an item ends only where the next one
// starts with a kind. `emptyItem`: the 1-based number of the first empty
// item, 0 when there is none.
struct NoticeList {
    std::vector<std::string> items;
    int emptyItem = 0;
};
NoticeList SplitNotices(std::string_view text);

// A hold-down's seconds, one to nine digits; nothing for any other text. The
// range is checked with the rest of the request.
std::optional<int> ParseNotifyHold(std::string_view text);

// Which part of a line's uplink a problem is in, so that a window can put the
// cursor in the cell that holds it. Whole: a value without parts.
enum class InputPart { Whole, Kind, Port, Gateway };

struct InputError {
    InputField field;
    InputProblem problem;
    std::string value;   // the offending text (a prefix, a weight), when there is one
    std::string message; // one English line naming the field; values shown escaped and cut
    int line = 0;        // 1-based: the line whose value it is; 0 for a value of all lines
    int rule = 0;        // Steering: the 1-based rule it is in
    // Uplinks: the kind, port or gateway at fault; the kind for the line as a
    // whole. Whole for every other field.
    InputPart part = InputPart::Whole;
};

struct ScriptRequest {
    ScriptParams params = DefaultScriptParams();
    BalanceMode mode = BalanceMode::Nth;
    RouterOsVersion version = RouterOsVersion::V3;
    // 3.x only: the window's hidden fields.
    std::string quoteChar = "\"";
    std::string listSep = ",";
    // 3.x: empty, or one login shared by every line. 6.x/7.x: empty (the
    // placeholder for every line), or one per line.
    std::vector<PppoeLogin> logins;
    // 6.x/7.x: empty (1 for every line), or one per line; 0 makes the line a
    // backup, and at least one line has a weight above 0.
    std::vector<int> weights;
    // 6.x/7.x: empty (adslface + the line's number for every line), or one
    // WAN interface per line.
    std::vector<std::string> wanInterfaces;
    // 6.x/7.x: empty (every line a new PPPoE client, from wanInterfaces), or
    // one uplink per line: a new PPPoE client on a port, an interface used as
    // it is, a DHCP client's lease or a fixed gateway (ReadUplinks reads them
    // from KIND:ARG text). Given, it replaces wanInterfaces; pppoeNames and
    // logins apply to the new PPPoE clients.
    std::vector<Uplink> uplinks;
    // 7.x: ports with several new PPPoE clients whose sessions all dial on
    // the port with its one MAC, as on 6.x; on the others each session after
    // the first dials on a virtual interface with a MAC of its own.
    std::vector<std::string> oneMacPorts;
    // 6.x/7.x: empty (adslname + the line's number), or one PPPoE client name
    // per line.
    std::vector<std::string> pppoeNames;
    // 6.x/7.x: the interface list the PPPoE clients join, so that the firewall
    // treats them as WAN; empty: they join none.
    std::string wanList = "WAN";
    // 6.x/7.x: destinations never balanced besides the LAN and the private
    // ranges: IPv4 prefixes separated by commas or blanks.
    std::string direct;
    // 6.x/7.x: empty, or per line one public IPv4 host or two joined by "+"
    // ("1.1.1.1+9.9.9.9"), all different: each line's default routes then
    // resolve through its probes with check-gateway, so a line whose provider
    // stops answering both is left even while its PPPoE session stays up.
    std::vector<std::string> probes;
    // 6.x/7.x: interfaces that keep their own uplink (a DHCP client, an LTE
    // modem): none is a line, their default routes in main stay ahead of the
    // lines', and the router keeps their resolvers, so no line adds its own.
    std::vector<std::string> keepUplinks;
    // 6.x/7.x: the highest distance of the router's own default routes in
    // main; the lines' start above it (line i at distanceBase + i).
    int distanceBase = 1;
    // 6.x/7.x: rules that send chosen traffic by a chosen line, the first
    // that matches a new LAN connection deciding; before the shares, after
    // the LAN's internal and direct destinations.
    std::vector<SteerRule> steering;
    // 6.x/7.x PCC: what a connection's line is chosen by.
    Classifier classifier = Classifier::BothAddresses;
    // 6.x/7.x: empty (no watchers), or how each line's going down and coming
    // back is told besides the log: "log" (the log alone), "email:ADDRESS",
    // "webhook:URL".
    std::vector<std::string> notify;
    // The web hook's body, with kMessagePlaceholder once; empty: the default.
    std::string notifyBody;
    // Seconds after a notice in which the line's next changes are counted,
    // not told.
    int notifyHold = kDefaultNotifyHold;
    // 6.x/7.x: lines for the header comment, such as where a value came from;
    // each written as a "# " line, escaped as a string's body is.
    std::vector<std::string> notes;
};

// The lines' uplinks written as KIND:ARG, one a line, into
// `request.uplinks`. Text that is no uplink (no kind, a control character, a
// static line without @GATEWAY) is refused with the error GenerateScript
// would give for it, unless the generator finds another first: that one is
// given, as if the text had reached the generator.
std::optional<InputError> ReadUplinks(const std::vector<std::string>& texts,
                                      ScriptRequest& request);

// "pppoe:PORT*N" is N lines of pppoe:PORT, sessions on one port; every other
// item stays as it is. Nothing when N is not from 1 to kMaxSessionsPerPort:
// `refused` is then the item.
std::optional<std::vector<std::string>> ExpandSessions(const std::vector<std::string>& texts,
                                                       std::string& refused);

// Something the script is written with but the router will not like yet.
struct ScriptWarning {
    // ProbeIsResolver: a probe is a public DNS resolver, whose queries its
    // host route pins to the line (`value`: the probe). SharedMac: the line
    // dials on a port another line's session uses, with the same MAC
    // (`value`: the port).
    enum class Kind { PlaceholderLogin, EmptyPassword, ProbeIsResolver, SharedMac };
    Kind kind = Kind::PlaceholderLogin;
    int line = 0;        // 1-based: the line it is about
    std::string message; // one English line: "line 1: ..."
    std::string value;   // the value it is about, when there is one
};

struct ScriptResult {
    ScriptText text;                 // empty when `error` is set
    std::optional<InputError> error; // the first problem found
    // 6.x/7.x: lines that still have the placeholder login or an empty
    // password, which their provider refuses.
    std::vector<ScriptWarning> warnings;
};

// The main script. 3.x: the line count is checked, then BuildScript writes the
// twelve lines with any bytes in the other values. 6.x/7.x: every input is
// checked, then flat export-style commands are written.
ScriptResult GenerateScript(const ScriptRequest& request);

// What a 6.x/7.x script adds, by name, so that a router's own configuration
// can be checked against it before the script is pasted.
struct ScriptFootprint {
    struct Line {
        std::string pppoe; // the PPPoE client it adds; empty for the other kinds
        std::string wan;   // the port that client dials on, or the line's port or interface
        std::string table; // 7.x: the routing table it adds; 6.x: empty
        // The probe hosts its default routes resolve through; empty: none.
        std::vector<std::string> probes;
        UplinkKind kind = UplinkKind::Pppoe;
        std::string iface;   // the interface its traffic leaves by and arrives on
        std::string gateway; // a static line's gateway; empty for the other kinds
        int weight = 1;      // 0: a backup line
        // 7.x: the virtual interface with a MAC of its own the client dials
        // on, on the port `wan`; empty: it dials on the port.
        std::string macvlan;
        // 7.x: the routing table it adds for destinations that go by it alone;
        // empty: none.
        std::string onlyTable;
    };
    std::vector<Line> lines;
    std::vector<std::string> addressLists; // the address lists it adds and fills
    std::string wanList;                   // the interface list the lines join; empty: none
    std::vector<ipv4::Prefix> lan;         // the LAN prefixes, with no host bits
    std::vector<std::string> keepUplinks;  // the interfaces kept outside the balancing
    // 7.x: the routing tables it adds that are no line's: the probes' and
    // each kept uplink's.
    std::vector<std::string> routingTables;
};

struct FootprintResult {
    ScriptFootprint footprint;       // empty when `error` is set
    std::optional<InputError> error; // the first problem found, as GenerateScript finds it
};

// 6.x/7.x: the footprint of GenerateScript(request). 3.x: NotForThisVersion.
FootprintResult DescribeScript(const ScriptRequest& request);

// 6.x/7.x: a script that changes nothing and prints one table: each line's
// interface, state, probe's answer, connections and bytes by its mark, then
// the main table's default routes in use. 3.x: NotForThisVersion.
ScriptResult GenerateStatusScript(const ScriptRequest& request);

// 6.x/7.x: removes exactly what GenerateScript added, found by its tag, for
// any request of the version; the request's values are still checked. 3.x
// has no undo script: an error with NotForThisVersion.
ScriptResult GenerateUndoScript(const ScriptRequest& request);

} // namespace tolvane
