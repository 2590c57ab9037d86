#pragma once

// What would clash if a request's script were pasted into the router an
// export describes. A finding carries a stable code and named values; the
// English text comes from FormatFinding alone, so that other languages can
// render the same findings from the code and values.

#include "router/RouterConfig.h"
#include "script/RouterOsScript.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::router {

enum class Severity { Error, Warning, Note };

enum class FindingCode {
    AlreadyApplied,   // count, menu, comment, line: items tagged "tolvane: " exist
    NameTaken,        // what (interface|routing-table|address-list|list-member), name,
                      // existing (the interface's kind), list, entries
    WanBusy,          // line, interface, client, use (the line that would use the client)
    BridgePort,       // line, interface, bridge
    UnknownInterface, // line, interface
    LanMismatch,      // prefix, side (request|router)
    DefaultRoute,     // source (dhcp-client|route|pppoe-client), name, distance
    MangleFirst,      // position, chain, action, mark, passthrough
    NoWanList,        // list
    Version,          // chosen (3|6|7), export
    FastTrack,        // position, chain, count
    InvalidRequest,   // message: the request itself is refused by the generator
    Ipsec,            // policies, masquerade (leaves|nats|none), list
    ProbeIsDns,       // line, probe, source (router|lan): 6.x, a probe host is one of the
                      // router's DNS servers or one its DHCP server gives the LAN
    ProbeRoute,       // line, probe, table, at: a route to a line's probe host exists
    ExportError,      // section, line: the export says it could not print that section
    NotChecked,       // check (a code name), section, line: that check reads the section
    UnknownUplink,    // line, interface: an existing: line names an interface the export lacks
    ConnectionMarks,  // position, chain, mark: a rule of the admin's sets connection marks
    OwnPolicyRouting, // position, mark, list, side (dst|src|), entries, routes: the router's
                      // own rule that routes LAN traffic by a mark of its own
    SteerClash,       // position, action, mark: a rule of the router's marks new LAN
                      // connections before the script's steering rules see them
    NoMacvlan,        // line, port, export: a session's virtual interface needs RouterOS 7.12
                      // (the last code: kFindingCodeCount counts up to it)
};

// How many codes there are; each has one row in Checks.cpp's table.
inline constexpr std::size_t kFindingCodeCount =
    static_cast<std::size_t>(FindingCode::NoMacvlan) + 1;

struct Finding {
    Severity severity;
    FindingCode code;
    std::vector<std::pair<std::string, std::string>> values;
    // On the last finding kept of its severity and code: how many more the
    // export gave that were counted, not kept (see kFindingsKept).
    std::size_t alike = 0;

    // The named value, or empty.
    std::string_view Value(std::string_view name) const;
};

// Findings of one severity and code kept in full; past them only a count,
// so that an export of millions of rules gives findings of bounded size.
inline constexpr std::size_t kFindingsKept = 20;

std::vector<Finding> CheckRequest(const RouterConfig& config, const ScriptRequest& request);

bool HasError(const std::vector<Finding>& findings);

// "already-applied", "name-taken", …: stable, for searching and for scripts.
std::string_view CodeName(FindingCode code);
// "error", "warning", "note".
std::string_view SeverityName(Severity severity);

// One English line: "warning[mangle-first]: mangle rule 3 (…) …". Values
// from the export are shown with controls and invisible characters escaped.
std::string FormatFinding(const Finding& finding);

} // namespace tolvane::router
