#include "script/RouterOsScript.h"

#include "script/ScriptModel.h"
#include "text/Ipv4.h"
#include "text/Shown.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_set>

namespace tolvane {
namespace {

// What a message calls each field: its name in the window and the option that
// sets it.
std::string_view FieldName(InputField field) {
    switch (field) {
    case InputField::Adslname:
        return "PPPoE interface prefix (adslname)";
    case InputField::Adslnum:
        return "line count (adslnum)";
    case InputField::Adslvmip:
        return "gateway prefix (adslvmip)";
    case InputField::Adslface:
        return "WAN interface prefix (adslface)";
    case InputField::Lanip:
        return "LAN (lanip)";
    case InputField::Logins:
        return "logins";
    case InputField::Weights:
        return "weights";
    case InputField::WanInterfaces:
        return "WAN interfaces";
    case InputField::PppoeNames:
        return "PPPoE names";
    case InputField::WanList:
        return "WAN interface list";
    case InputField::Direct:
        return "direct destinations";
    case InputField::Probes:
        return "probe hosts";
    case InputField::KeepUplinks:
        return "kept uplinks (keep-uplinks)";
    case InputField::Uplinks:
        return "uplinks";
    case InputField::Steering:
        return "steering";
    case InputField::Classifier:
        return "classifier";
    case InputField::Notify:
        return "notices (notify)";
    }
    return "input";
}

using text::Quoted;

InputError Problem(InputField field, InputProblem problem, std::string value,
                   std::string_view what) {
    std::string message(FieldName(field));
    message += ": ";
    message += what;
    InputError error{field, problem, std::move(value), std::move(message)};
    // A line's uplink as a whole is named by its kind.
    if (field == InputField::Uplinks) {
        error.part = InputPart::Kind;
    }
    return error;
}

// A problem in one part of a line's uplink.
InputError InPart(InputPart part, InputError error) {
    error.part = part;
    return error;
}

// A problem in line `n`'s value (from 0).
InputError InLine(InputError error, std::size_t n) {
    error.line = static_cast<int>(n) + 1;
    return error;
}

InputError LineCountProblem(std::string_view text) {
    return Problem(InputField::Adslnum, InputProblem::NotALineCount, std::string(text),
                   Quoted(text) + " is not a whole number from " + std::to_string(kMinLines) +
                       " to " + std::to_string(kMaxLines));
}

// --- IPv4 prefixes -----------------------------------------------------------

using ipv4::FormatAddress;
using ipv4::FormatPrefix;
using ipv4::Mask;
using ipv4::ParseDecimal;
using ipv4::ParsePrefix;
using ipv4::Prefix;

// What is never a LAN or an internal destination: "this network", loopback,
// multicast and the reserved 240.0.0.0/4. A prefix overlapping one (0.0.0.0/0
// among them) is refused.
struct Reserved {
    Prefix prefix;
    std::string_view what;
};
constexpr Reserved kReserved[] = {
    {{0x00000000, 8}, "\"this network\" (0.0.0.0/8)"},
    {{0x7F000000, 8}, "loopback (127.0.0.0/8)"},
    {{0xE0000000, 4}, "multicast (224.0.0.0/4)"},
    {{0xF0000000, 4}, "the reserved 240.0.0.0/4"},
};

const Reserved* OverlapsReserved(Prefix prefix) {
    for (const Reserved& reserved : kReserved) {
        const std::uint32_t mask = Mask(std::min(prefix.length, reserved.prefix.length));
        if ((prefix.address & mask) == (reserved.prefix.address & mask)) {
            return &reserved;
        }
    }
    return nullptr;
}

// Keeps the first of each prefix, in order. One sort of their indices, not a
// set: a LAN filled in from an export may hold hundreds of thousands.
void KeepFirstOfEach(std::vector<Prefix>& prefixes) {
    const auto key = [&](std::uint32_t i) {
        return std::uint64_t{prefixes[i].address} << 8 |
               static_cast<std::uint64_t>(prefixes[i].length);
    };
    std::vector<std::uint32_t> order(prefixes.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return key(a) != key(b) ? key(a) < key(b) : a < b;
    });
    std::vector<bool> later(prefixes.size());
    for (std::size_t i = 1; i < order.size(); ++i) {
        later[order[i]] = key(order[i]) == key(order[i - 1]);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (!later[i]) {
            prefixes[kept++] = prefixes[i];
        }
    }
    prefixes.resize(kept);
}

// A field of prefixes separated by commas or blanks, appended to `out` and
// kept once each (the router refuses the same address twice in one list).
std::optional<InputError> ReadPrefixes(InputField fieldName, std::string_view field,
                                       std::vector<Prefix>& out) {
    constexpr std::string_view kSeparators = ", \t";
    std::size_t start = field.find_first_not_of(kSeparators);
    while (start != std::string_view::npos) {
        const std::size_t end = std::min(field.find_first_of(kSeparators, start), field.size());
        const std::string_view text = field.substr(start, end - start);
        const auto prefix = ParsePrefix(text);
        if (!prefix) {
            return Problem(fieldName, InputProblem::BadPrefix, std::string(text),
                           Quoted(text) + " is not an IPv4 prefix such as 192.168.2.0/24");
        }
        const std::uint32_t network = prefix->Network();
        if (network != prefix->address) {
            return Problem(fieldName, InputProblem::HostBitsSet, std::string(text),
                           Quoted(text) + " has host bits set; the network is " +
                               FormatAddress(network) + "/" + std::to_string(prefix->length));
        }
        if (const Reserved* reserved = OverlapsReserved(*prefix)) {
            return Problem(fieldName, InputProblem::ReservedRange, std::string(text),
                           Quoted(text) + " overlaps " + std::string(reserved->what) +
                               ", which is never a LAN or an internal network");
        }
        out.push_back({network, prefix->length});
        start = field.find_first_not_of(kSeparators, end);
    }
    KeepFirstOfEach(out);
    return std::nullopt;
}

std::optional<InputError> ReadLan(std::string_view field, std::vector<Prefix>& lan) {
    if (auto error = ReadPrefixes(InputField::Lanip, field, lan)) {
        return error;
    }
    if (lan.empty()) {
        return Problem(InputField::Lanip, InputProblem::NoPrefix, {},
                       "no IPv4 prefix; give one such as 192.168.2.0/24");
    }
    return std::nullopt;
}

// C0 controls, DEL and the C1 controls (U+0080..U+009F as UTF-8).
bool HasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        const bool c1 = u == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (u < 0x20 || u == 0x7F || c1) {
            return true;
        }
    }
    return false;
}

std::optional<InputError> CheckNamePrefix(InputField field, std::string_view text) {
    if (text.empty()) {
        return Problem(field, InputProblem::EmptyName, {},
                       field == InputField::Adslname ? "empty; give one such as ADSL-"
                                                     : "empty; give one such as WAN-");
    }
    if (HasControlCharacter(text)) {
        return Problem(field, InputProblem::ControlCharacter, std::string(text),
                       Quoted(text) + " holds a control character");
    }
    return std::nullopt;
}

std::optional<InputError> CountProblem(InputField field, std::size_t given, int lines) {
    return Problem(field, InputProblem::CountMismatch, std::to_string(given),
                   std::to_string(given) + " given for " + std::to_string(lines) +
                       (lines == 1 ? " line" : " lines") + "; give one per line");
}

// What a probe host must not be: it answers ping from the internet through
// its line alone, so nothing private, shared, link-local, multicast, reserved
// or kept for documentation. The broadcast address comes before 240.0.0.0/4
// so its message names it.
constexpr Reserved kNotPublic[] = {
    {{0x00000000, 8}, "\"this network\" (0.0.0.0/8)"},
    {{0x0A000000, 8}, "the private 10.0.0.0/8"},
    {{0x64400000, 10}, "the providers' shared (CGNAT) 100.64.0.0/10"},
    {{0x7F000000, 8}, "loopback (127.0.0.0/8)"},
    {{0xA9FE0000, 16}, "link-local (169.254.0.0/16)"},
    {{0xAC100000, 12}, "the private 172.16.0.0/12"},
    {{0xC0000000, 24}, "the reserved 192.0.0.0/24"},
    {{0xC0000200, 24}, "documentation's 192.0.2.0/24"},
    {{0xC0A80000, 16}, "the private 192.168.0.0/16"},
    {{0xC6120000, 15}, "benchmarking's 198.18.0.0/15"},
    {{0xC6336400, 24}, "documentation's 198.51.100.0/24"},
    {{0xCB007100, 24}, "documentation's 203.0.113.0/24"},
    {{0xE0000000, 4}, "multicast (224.0.0.0/4)"},
    {{0xFFFFFFFF, 32}, "the broadcast address"},
    {{0xF0000000, 4}, "the reserved 240.0.0.0/4"},
};

// One public IPv4 host per line, or two joined by "+", all different, none
// of them a destination the scripts keep off the lines.
std::optional<InputError> ReadProbes(const std::vector<std::string>& given, int lines,
                                     const std::vector<Prefix>& internal,
                                     std::vector<std::vector<std::string>>& probes) {
    if (given.empty()) {
        return std::nullopt;
    }
    if (given.size() != static_cast<std::size_t>(lines)) {
        return CountProblem(InputField::Probes, given.size(), lines);
    }
    for (std::size_t n = 0; n < given.size(); ++n) {
        const std::string line = "line " + std::to_string(n + 1) + ": ";
        std::vector<std::string> hosts;
        for (std::size_t start = 0;;) {
            const std::size_t plus = given[n].find('+', start);
            hosts.push_back(given[n].substr(start, plus - start));
            if (plus == std::string::npos) {
                break;
            }
            start = plus + 1;
        }
        if (hosts.size() > 2) {
            return InLine(Problem(InputField::Probes, InputProblem::NotAHost, given[n],
                                  line + Quoted(given[n]) +
                                      " names more than two hosts; give one, or two such as "
                                      "1.1.1.1+9.9.9.9"),
                          n);
        }
        probes.emplace_back();
        for (const std::string& text : hosts) {
            const std::optional<Prefix> parsed =
                text.find('/') == std::string::npos ? ParsePrefix(text + "/32") : std::nullopt;
            if (!parsed) {
                return InLine(Problem(InputField::Probes, InputProblem::NotAHost, text,
                                      line + Quoted(text) + " is not an IPv4 host such as 1.1.1.1"),
                              n);
            }
            const std::uint32_t address = parsed->address;
            for (const Reserved& range : kNotPublic) {
                if (range.prefix.Contains({address, 32})) {
                    return InLine(Problem(InputField::Probes, InputProblem::NotPublicHost, text,
                                          line + Quoted(text) + " is in " +
                                              std::string(range.what) +
                                              "; a probe is a public host that answers ping"),
                                  n);
                }
            }
            for (const Prefix& prefix : internal) {
                if (prefix.Contains({address, 32})) {
                    return InLine(Problem(InputField::Probes, InputProblem::ProbeIsInternal, text,
                                          line + Quoted(text) + " is in " + FormatPrefix(prefix) +
                                              ", which is never sent out a line; a probe is "
                                              "reached through its line"),
                                  n);
                }
            }
            // Each probe has one host route, through one line.
            const std::string canonical = FormatAddress(address);
            for (std::size_t a = 0; a < probes.size(); ++a) {
                if (std::find(probes[a].begin(), probes[a].end(), canonical) != probes[a].end()) {
                    return InLine(Problem(InputField::Probes, InputProblem::SameProbe, text,
                                          line + Quoted(text) + " is line " +
                                              std::to_string(a + 1) +
                                              "'s probe too; give each line its own"),
                                  n);
                }
            }
            probes.back().push_back(canonical);
        }
    }
    return std::nullopt;
}

// Each line's name: the one given, or the prefix and the line's number when
// none is given (or it is empty).
std::optional<InputError> ReadLineNames(InputField field, const std::vector<std::string>& given,
                                        const std::string& prefix, int lines,
                                        std::vector<std::string>& names) {
    if (!given.empty() && given.size() != static_cast<std::size_t>(lines)) {
        return CountProblem(field, given.size(), lines);
    }
    for (int n = 0; n < lines; ++n) {
        const bool own = !given.empty() && !given[n].empty();
        if (own && HasControlCharacter(given[n])) {
            return InLine(Problem(field, InputProblem::ControlCharacter, given[n],
                                  "line " + std::to_string(n + 1) + ": " + Quoted(given[n]) +
                                      " holds a control character"),
                          static_cast<std::size_t>(n));
        }
        names.push_back(own ? given[n] : prefix + std::to_string(n + 1));
    }
    return std::nullopt;
}

// Which field a line's name came from, so the message names what to change.
InputField SourceOf(InputField field, const std::vector<std::string>& given, std::size_t n) {
    if (!given.empty() && !given[n].empty()) {
        return field;
    }
    return field == InputField::WanInterfaces ? InputField::Adslface : InputField::Adslname;
}

// Two lines on one interface, two clients with one name, or a client named as
// an interface the lines dial on: the router would refuse the second item or
// the checks could not tell them apart.
std::optional<InputError> CheckNameClashes(const ScriptRequest& request,
                                           const std::vector<std::string>& wans,
                                           const std::vector<std::string>& pppoes) {
    const auto line = [](std::size_t n) { return "line " + std::to_string(n + 1); };
    // Two lines on one WAN interface are two sessions on that port.
    for (std::size_t b = 0; b < pppoes.size(); ++b) {
        for (std::size_t a = 0; a < b; ++a) {
            if (pppoes[a] == pppoes[b]) {
                return InLine(Problem(SourceOf(InputField::PppoeNames, request.pppoeNames, b),
                                      InputProblem::SameName, pppoes[b],
                                      line(b) + "'s PPPoE client is named " + Quoted(pppoes[b]) +
                                          " as " + line(a) + "'s is; give each its own name"),
                              b);
            }
        }
        for (std::size_t a = 0; a < wans.size(); ++a) {
            if (pppoes[b] == wans[a]) {
                return InLine(Problem(SourceOf(InputField::PppoeNames, request.pppoeNames, b),
                                      InputProblem::NameIsInterface, pppoes[b],
                                      line(b) + "'s PPPoE client would be named " +
                                          Quoted(pppoes[b]) + ", the name of " + line(a) +
                                          "'s WAN interface; give it a name of its own"),
                              b);
            }
        }
    }
    return std::nullopt;
}

// --- Uplinks ----------------------------------------------------------------

constexpr std::string_view kKindsHint =
    "give pppoe:PORT, existing:INTERFACE, dhcp:PORT or static:PORT@GATEWAY";

InputError UplinksAndWans() {
    return Problem(InputField::Uplinks, InputProblem::UplinksAndWans, {},
                   "given with WAN interfaces, which they replace; give the lines as "
                   "uplinks alone (pppoe:ether2 for a new PPPoE client on ether2)");
}

// Line `n`'s uplink as written, refused when it holds a control character.
std::optional<InputError> ControlCharacterIn(const std::string& item, std::size_t n) {
    if (!HasControlCharacter(item)) {
        return std::nullopt;
    }
    return InPart(InputPart::Port,
                  InLine(Problem(InputField::Uplinks, InputProblem::ControlCharacter, item,
                                 "line " + std::to_string(n + 1) + ": " + Quoted(item) +
                                     " holds a control character"),
                         n));
}

// One line's uplink as the generator takes it: a port or interface named,
// a static line's gateway a host address, kept in its dotted form.
std::optional<InputError> CheckUplink(Uplink& uplink, std::size_t n) {
    // As the admin wrote it: FormatUplink gives back what ReadUplinks read.
    const std::string item = FormatUplink(uplink);
    const std::string line = "line " + std::to_string(n + 1) + ": ";
    if (auto error = ControlCharacterIn(item, n)) {
        return error;
    }
    if (KindRow(uplink.kind).fixedGateway) {
        if (uplink.port.empty() || uplink.gateway.empty()) {
            return InPart(uplink.gateway.empty() ? InputPart::Gateway : InputPart::Port,
                          InLine(Problem(InputField::Uplinks, InputProblem::MissingArgument, item,
                                         line + Quoted(item) +
                                             " names no port and gateway; give them as "
                                             "static:ether5@198.51.100.1"),
                                 n));
        }
        const std::string gateway = uplink.gateway;
        const std::optional<Prefix> host =
            gateway.find('/') == std::string::npos ? ParsePrefix(gateway + "/32") : std::nullopt;
        if (!host || OverlapsReserved(*host) || host->address == 0xFFFFFFFF) {
            return InPart(
                InputPart::Gateway,
                InLine(Problem(InputField::Uplinks, InputProblem::NotAGateway, gateway,
                               line + Quoted(gateway) +
                                   " is not a gateway's host address such as 198.51.100.1"),
                       n));
        }
        uplink.gateway = FormatAddress(host->address);
    } else if (uplink.port.empty()) {
        return InPart(InputPart::Port,
                      InLine(Problem(InputField::Uplinks, InputProblem::MissingArgument, item,
                                     line + Quoted(item) + " names no " +
                                         std::string(KindRow(uplink.kind).argument) + "; " +
                                         std::string(kKindsHint)),
                             n));
    }
    return std::nullopt;
}

// One uplink a line, each as CheckUplink takes it.
std::optional<InputError> CheckUplinks(const std::vector<Uplink>& given, int lines,
                                       std::vector<Uplink>& uplinks) {
    if (given.size() != static_cast<std::size_t>(lines)) {
        return CountProblem(InputField::Uplinks, given.size(), lines);
    }
    for (std::size_t n = 0; n < given.size(); ++n) {
        Uplink uplink = given[n];
        if (auto error = CheckUplink(uplink, n)) {
            return error;
        }
        uplinks.push_back(std::move(uplink));
    }
    return std::nullopt;
}

// Line `n`'s uplink as text: KIND:ARG, the static kind's ARG PORT@GATEWAY.
// What the parts hold is CheckUplink's to say.
std::optional<InputError> ReadUplinkText(const std::string& item, std::size_t n, Uplink& uplink) {
    const std::string line = "line " + std::to_string(n + 1) + ": ";
    if (auto error = ControlCharacterIn(item, n)) {
        return error;
    }
    std::optional<Uplink> split = SplitUplink(item);
    if (!split) {
        return InLine(
            Problem(InputField::Uplinks, InputProblem::UnknownKind, item,
                    line + Quoted(item) + " is no kind of uplink; " + std::string(kKindsHint)),
            n);
    }
    // "static:ether5" and "static:ether5@" split alike; the refusal quotes
    // what was written.
    if (KindRow(split->kind).fixedGateway && item.find('@') == std::string::npos) {
        return InPart(InputPart::Gateway,
                      InLine(Problem(InputField::Uplinks, InputProblem::MissingArgument, item,
                                     line + Quoted(item) +
                                         " names no port and gateway; give them as "
                                         "static:ether5@198.51.100.1"),
                             n));
    }
    uplink = std::move(*split);
    return std::nullopt;
}

// Two lines on one port or interface, or one line's interface another's
// port or PPPoE client: the router would carry both lines' traffic on one.
std::optional<InputError> CheckUplinkClashes(const std::vector<Uplink>& uplinks,
                                             const std::vector<std::string>& pppoes) {
    struct Use {
        std::size_t line;
        std::string name;
        std::string_view role;
    };
    std::vector<Use> uses;
    for (std::size_t n = 0; n < uplinks.size(); ++n) {
        uses.push_back({n, uplinks[n].port, KindRow(uplinks[n].kind).role});
        if (!pppoes[n].empty()) {
            if (pppoes[n] == uplinks[n].port) {
                return Problem(InputField::PppoeNames, InputProblem::NameIsInterface, pppoes[n],
                               "line " + std::to_string(n + 1) + "'s PPPoE client would be named " +
                                   Quoted(pppoes[n]) +
                                   ", the name of its WAN port; give it a name of its own");
            }
            uses.push_back({n, pppoes[n], "PPPoE client"});
        }
    }
    // New PPPoE clients on one port are sessions on it; nothing else shares.
    const auto sessions = [&](const Use& a, const Use& b) {
        return a.role == b.role && a.role == KindRow(UplinkKind::Pppoe).role;
    };
    for (std::size_t b = 0; b < uses.size(); ++b) {
        for (std::size_t a = 0; a < b; ++a) {
            if (uses[a].name == uses[b].name && uses[a].line != uses[b].line &&
                !sessions(uses[a], uses[b])) {
                const auto line = [](std::size_t n) { return "line " + std::to_string(n + 1); };
                return InPart(
                    InputPart::Port,
                    InLine(Problem(InputField::Uplinks, InputProblem::SameInterface, uses[b].name,
                                   line(uses[b].line) + "'s " + std::string(uses[b].role) + " " +
                                       Quoted(uses[b].name) + " is " + line(uses[a].line) + "'s " +
                                       std::string(uses[a].role) +
                                       " too; give each line its own port and interface"),
                           uses[b].line));
            }
        }
    }
    return std::nullopt;
}

std::optional<InputError> ReadSteering(const ScriptRequest& request, model::Config& config);

// New PPPoE clients on one port: each a session, numbered on its port. 7.x
// gives each session after the first a virtual interface with a MAC of its
// own (/interface macvlan, https://help.mikrotik.com/docs/display/ROS/MACVLAN,
// from RouterOS 7.12), unless the admin keeps the port's one MAC. 6.x
// documents no virtual Ethernet interface with a MAC of its own that a
// PPPoE client dials on, so there the sessions share the port's MAC.
std::optional<InputError> AssignSessions(const ScriptRequest& request, InputField field,
                                         const std::vector<std::string>& names,
                                         model::Config& config) {
    std::vector<std::string> shared;
    for (std::size_t n = 0; n < config.lines.size(); ++n) {
        model::Line& line = config.lines[n];
        if (line.kind != UplinkKind::Pppoe) {
            continue;
        }
        int session = 0;
        int count = 0;
        for (const model::Line& other : config.lines) {
            if (other.kind == UplinkKind::Pppoe && other.wan == line.wan) {
                ++count;
                if (other.index <= line.index) {
                    ++session;
                }
            }
        }
        if (count > kMaxSessionsPerPort) {
            return InLine(Problem(field, InputProblem::TooManySessions, line.wan,
                                  std::to_string(count) + " lines dial on " + Quoted(line.wan) +
                                      "; a port takes at most " +
                                      std::to_string(kMaxSessionsPerPort) +
                                      " sessions, so spread them over more ports"),
                          n);
        }
        if (count < 2) {
            continue;
        }
        line.session = session;
        if (session == 1) {
            shared.push_back(line.wan);
        }
        const bool oneMac = !SessionsHaveOwnMac(request.version) ||
                            std::find(request.oneMacPorts.begin(), request.oneMacPorts.end(),
                                      line.wan) != request.oneMacPorts.end();
        if (session > 1 && !oneMac) {
            line.macvlan = model::MacvlanName(line.wan, session);
            config.macvlans = true;
        }
    }
    for (const std::string& port : request.oneMacPorts) {
        if (std::find(shared.begin(), shared.end(), port) == shared.end()) {
            return Problem(InputField::Uplinks, InputProblem::NotASharedPort, port,
                           Quoted(port) +
                               " is given as a port whose sessions share its MAC, but no two "
                               "lines dial new PPPoE clients on it");
        }
    }
    // The virtual interfaces' names are the router's to give only once.
    for (const model::Line& line : config.lines) {
        if (line.macvlan.empty()) {
            continue;
        }
        for (std::size_t n = 0; n < config.lines.size(); ++n) {
            const model::Line& other = config.lines[n];
            const bool clash = other.wan == line.macvlan || other.iface == line.macvlan ||
                               names[n] == line.macvlan;
            const bool kept = std::find(request.keepUplinks.begin(), request.keepUplinks.end(),
                                        line.macvlan) != request.keepUplinks.end();
            if (clash || kept) {
                return InLine(Problem(field, InputProblem::SameInterface, line.macvlan,
                                      "line " + std::to_string(line.index) + " dials on " +
                                          Quoted(line.macvlan) + ", a virtual interface on " +
                                          Quoted(line.wan) +
                                          ", but that name is taken by another line or a kept "
                                          "uplink; rename it"),
                              static_cast<std::size_t>(line.index - 1));
            }
        }
    }
    return std::nullopt;
}

// A probe is pinged past its line's gateway, through that gateway: a probe
// that is its own line's gateway watches the modem, not the provider behind
// it, and one that is another line's gateway pulls that line's next hop
// through the probe's line.
std::optional<InputError>
CheckProbesAreNoGateways(const std::vector<Uplink>& uplinks,
                         const std::vector<std::vector<std::string>>& probes) {
    for (std::size_t n = 0; n < probes.size(); ++n) {
        for (const std::string& probe : probes[n]) {
            for (std::size_t g = 0; g < uplinks.size(); ++g) {
                if (uplinks[g].kind != UplinkKind::Static || uplinks[g].gateway != probe) {
                    continue;
                }
                const std::string owner =
                    g == n ? "its own line's" : "line " + std::to_string(g + 1) + "'s";
                return InLine(Problem(InputField::Probes, InputProblem::ProbeIsGateway, probe,
                                      "line " + std::to_string(n + 1) + ": " + Quoted(probe) +
                                          " is " + owner +
                                          " gateway; a probe is a public host beyond the "
                                          "providers' gateways, such as 1.0.0.1"),
                              n);
            }
        }
    }
    return std::nullopt;
}

// RouterOS takes distances from 0 to 255; a route past that fails on the
// router after the items before it were added.
constexpr int kMaxDistance = 255;

// The highest distance the lines' default routes in main reach: line i at
// base + i, or with two probes on any line, its first at base + 2i - 1 and
// its second right behind.
int HighestMainDistance(const model::Config& config) {
    bool twoProbes = false;
    for (const model::Line& line : config.lines) {
        twoProbes = twoProbes || line.probes.size() > 1;
    }
    int highest = config.distanceBase;
    for (const model::Line& line : config.lines) {
        const int first = config.distanceBase + (twoProbes ? 2 * line.rank - 1 : line.rank);
        const int extra = line.probes.empty() ? 0 : static_cast<int>(line.probes.size()) - 1;
        highest = std::max(highest, first + extra);
    }
    return highest;
}

std::optional<InputError> CheckDistances(const model::Config& config) {
    const int highest = HighestMainDistance(config);
    if (config.distanceBase >= 0 && highest <= kMaxDistance) {
        return std::nullopt;
    }
    return Problem(InputField::Adslnum, InputProblem::DistancePastRange, std::to_string(highest),
                   "the lines' default routes in the main table would stand at distances " +
                       std::to_string(config.distanceBase + 1) + " to " + std::to_string(highest) +
                       ", behind the router's own at " + std::to_string(config.distanceBase) +
                       ", and RouterOS takes 0 to " + std::to_string(kMaxDistance) +
                       "; lower the distance of the router's own default routes, or balance "
                       "fewer lines");
}

// Printable ASCII with no blank: what a mail address or a URL is made of, so
// nothing in one can end a value or read as more of a command.
bool IsPlainAscii(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// A URL the router's fetch can post to. Only the scheme is ever shown: the
// rest may hold the hook's token.
bool IsWebHook(std::string_view url) {
    for (const std::string_view scheme : {"https://", "http://"}) {
        if (url.starts_with(scheme)) {
            const std::string_view rest = url.substr(scheme.size());
            const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
            return IsPlainAscii(url) && !host.empty() && host.find('@') == std::string_view::npos &&
                   url.size() <= 2000;
        }
    }
    return false;
}

bool IsMailAddress(std::string_view address) {
    const std::size_t at = address.find('@');
    return IsPlainAscii(address) && at != 0 && at != std::string_view::npos &&
           at + 1 < address.size() && address.find('@', at + 1) == std::string_view::npos &&
           address.find_first_of(",;\"<>()[]") == std::string_view::npos && address.size() <= 254;
}

// Whether `{message}` at `at` stands in JSON: a body that is a JSON object
// or array, or the placeholder inside a double-quoted string.
bool MessageIsJson(std::string_view body, std::size_t at) {
    const std::size_t start = body.find_first_not_of(" \t");
    if (start < at && (body[start] == '{' || body[start] == '[')) {
        return true;
    }
    bool quoted = false;
    for (std::size_t i = 0; i < at; ++i) {
        if (quoted && body[i] == '\\') {
            ++i;
        } else if (body[i] == '"') {
            quoted = !quoted;
        }
    }
    return quoted;
}

std::optional<InputError> ReadNotify(const ScriptRequest& request, model::Config::Watch& watch) {
    const auto problem = [](InputProblem what, std::string value, std::string_view text) {
        return Problem(InputField::Notify, what, std::move(value), text);
    };
    if (request.notifyHold < kMinNotifyHold || request.notifyHold > kMaxNotifyHold) {
        const std::string hold = std::to_string(request.notifyHold);
        return problem(InputProblem::HoldPastRange, hold,
                       hold + " is not a hold-down from " + std::to_string(kMinNotifyHold) +
                           " to " + std::to_string(kMaxNotifyHold) + " seconds");
    }
    const std::string body =
        request.notifyBody.empty() ? std::string(kDefaultNotifyBody) : request.notifyBody;
    const std::size_t at = body.find(kMessagePlaceholder);
    if (at == std::string::npos || body.find(kMessagePlaceholder, at + 1) != std::string::npos) {
        return problem(InputProblem::NoPlaceholder, {},
                       "the web hook's body holds " + std::string(kMessagePlaceholder) +
                           (at == std::string::npos ? " nowhere" : " more than once") +
                           "; it stands once where the message goes");
    }
    if (HasControlCharacter(body) || body.size() > 1000) {
        return problem(InputProblem::NoPlaceholder, {},
                       "the web hook's body holds a control character or is longer than 1000 "
                       "bytes");
    }
    for (const std::string& kind : request.notify) {
        if (kind == "log") {
            continue;
        }
        if (kind.starts_with("email:")) {
            const std::string address = kind.substr(6);
            if (!IsMailAddress(address)) {
                return problem(InputProblem::NotAMailAddress, address,
                               Quoted(address) + " is not one mail address such as "
                                                 "admin@example.net");
            }
            watch.mail.push_back(address);
            continue;
        }
        if (kind.starts_with("webhook:")) {
            const std::string url = kind.substr(8);
            if (!IsWebHook(url)) {
                // The URL itself is never shown: it may carry the hook's token.
                return problem(InputProblem::NotAWebHook, {},
                               "the web hook is not an https:// or http:// URL with a host "
                               "and no blank or control character");
            }
            watch.webhooks.push_back(url);
            continue;
        }
        std::string kinds;
        for (std::size_t k = 0; k < std::size(kNoticeKinds); ++k) {
            kinds += (k == 0 ? "" : k + 1 == std::size(kNoticeKinds) ? " or " : ", ");
            kinds += kNoticeKinds[k].shown;
        }
        return problem(InputProblem::UnknownNotice, kind.substr(0, kind.find(':')),
                       Quoted(kind.substr(0, kind.find(':'))) + " is not " + kinds);
    }
    watch.on = !request.notify.empty();
    watch.bodyBefore = body.substr(0, at);
    watch.bodyAfter = body.substr(at + kMessagePlaceholder.size());
    watch.json = MessageIsJson(body, at);
    watch.hold = request.notifyHold;
    watch.holdTicks = (request.notifyHold + kWatchInterval - 1) / kWatchInterval;
    return std::nullopt;
}

// The checks that come before the lines' own values, in the window's order of
// fields: the prefixes, the line count, the LAN, the logins' and weights'.
std::optional<InputError> CheckBeforeLines(const ScriptRequest& request, model::Config& config) {
    const ScriptParams& params = request.params;
    if (auto error = CheckNamePrefix(InputField::Adslname, params.adslname)) {
        return error;
    }
    const auto count = ParseLineCount(params.adslnum);
    if (!count) {
        return LineCountProblem(params.adslnum);
    }
    if (auto error = CheckNamePrefix(InputField::Adslface, params.adslface)) {
        return error;
    }
    if (auto error = ReadLan(params.lanip, config.lan)) {
        return error;
    }
    const auto lines = static_cast<std::size_t>(*count);
    if (!request.logins.empty() && request.logins.size() != lines) {
        return CountProblem(InputField::Logins, request.logins.size(), *count);
    }
    if (!request.weights.empty() && request.weights.size() != lines) {
        return CountProblem(InputField::Weights, request.weights.size(), *count);
    }
    for (std::size_t n = 0; n < request.weights.size(); ++n) {
        const int weight = request.weights[n];
        if (weight != kBackupWeight && (weight < kMinWeight || weight > kMaxWeight)) {
            return InLine(Problem(InputField::Weights, InputProblem::BadWeight,
                                  std::to_string(weight),
                                  std::to_string(weight) + " is not a weight from " +
                                      std::to_string(kMinWeight) + " to " +
                                      std::to_string(kMaxWeight) + ", or 0 for a backup line"),
                          n);
        }
    }
    if (!request.weights.empty() &&
        std::all_of(request.weights.begin(), request.weights.end(),
                    [](int weight) { return weight == kBackupWeight; })) {
        return Problem(InputField::Weights, InputProblem::NoWeightedLine, "0",
                       "every line has weight 0; a backup line stands behind a line with a "
                       "weight above 0, so give at least one");
    }
    return std::nullopt;
}

// Checks a 6.x/7.x request and builds its configuration; the first problem
// found, in the order of the window's fields, stops it.
std::optional<InputError> BuildConfig(const ScriptRequest& request, model::Config& config) {
    const ScriptParams& params = request.params;
    config.version = request.version;
    config.mode = request.mode;
    if (auto error = CheckBeforeLines(request, config)) {
        return error;
    }
    const int count = *ParseLineCount(params.adslnum);
    const auto lines = static_cast<std::size_t>(count);
    std::vector<std::string> wans;
    std::vector<Uplink> uplinks;
    if (request.uplinks.empty()) {
        if (auto error = ReadLineNames(InputField::WanInterfaces, request.wanInterfaces,
                                       params.adslface, count, wans)) {
            return error;
        }
    } else {
        if (!request.wanInterfaces.empty()) {
            return UplinksAndWans();
        }
        if (auto error = CheckUplinks(request.uplinks, count, uplinks)) {
            return error;
        }
        for (const Uplink& uplink : uplinks) {
            wans.push_back(uplink.port);
        }
    }
    std::vector<std::string> pppoes;
    if (auto error = ReadLineNames(InputField::PppoeNames, request.pppoeNames, params.adslname,
                                   count, pppoes)) {
        return error;
    }
    if (uplinks.empty()) {
        if (auto error = CheckNameClashes(request, wans, pppoes)) {
            return error;
        }
    } else {
        // A name only new PPPoE clients take.
        for (std::size_t n = 0; n < lines; ++n) {
            if (uplinks[n].kind != UplinkKind::Pppoe) {
                pppoes[n].clear();
            }
        }
        if (auto error = CheckUplinkClashes(uplinks, pppoes)) {
            return error;
        }
    }
    if (HasControlCharacter(request.wanList)) {
        return Problem(InputField::WanList, InputProblem::ControlCharacter, request.wanList,
                       Quoted(request.wanList) + " holds a control character");
    }
    config.wanList = request.wanList;
    config.notes = request.notes;
    // What is never balanced: the LAN, the private ranges, the admin's own.
    config.internal = config.lan;
    for (const Prefix range :
         {Prefix{0x0A000000, 8}, Prefix{0xAC100000, 12}, Prefix{0xC0A80000, 16}}) {
        if (std::find(config.internal.begin(), config.internal.end(), range) ==
            config.internal.end()) {
            config.internal.emplace_back(range);
        }
    }
    if (auto error = ReadPrefixes(InputField::Direct, request.direct, config.internal)) {
        return error;
    }
    std::vector<std::vector<std::string>> probes;
    if (auto error = ReadProbes(request.probes, count, config.internal, probes)) {
        return error;
    }
    config.probes = !probes.empty();
    if (auto error = CheckProbesAreNoGateways(uplinks, probes)) {
        return error;
    }
    // Kept uplinks are named as the router names them; none may be a line.
    std::unordered_set<std::string_view> kept;
    for (const std::string& uplink : request.keepUplinks) {
        if (uplink.empty() || HasControlCharacter(uplink)) {
            return Problem(
                InputField::KeepUplinks,
                uplink.empty() ? InputProblem::EmptyName : InputProblem::ControlCharacter, uplink,
                uplink.empty() ? std::string("an empty name; give interfaces such as "
                                             "ether1,lte1")
                               : Quoted(uplink) + " holds a control character");
        }
        for (std::size_t n = 0; n < lines; ++n) {
            if (uplink == wans[n] || (!pppoes[n].empty() && uplink == pppoes[n])) {
                return Problem(InputField::KeepUplinks, InputProblem::UplinkIsLine, uplink,
                               Quoted(uplink) + " is line " + std::to_string(n + 1) + "'s " +
                                   (uplink == wans[n] ? "WAN interface" : "PPPoE client") +
                                   "; an uplink kept outside the balancing is none of the lines'");
            }
        }
        if (kept.insert(uplink).second) {
            config.keepUplinks.push_back(uplink);
        }
    }
    config.distanceBase = request.distanceBase;
    // 2,2 balances as 1,1 does, with half the rules.
    int divisor = 0;
    for (std::size_t n = 0; n < lines; ++n) {
        divisor = std::gcd(divisor, request.weights.empty() ? 1 : request.weights[n]);
    }

    for (std::size_t n = 0; n < lines; ++n) {
        const std::string i = std::to_string(n + 1);
        const PppoeLogin login = request.logins.empty() ? PppoeLogin{} : request.logins[n];
        const int weight = (request.weights.empty() ? 1 : request.weights[n]) / divisor;
        const Uplink uplink = uplinks.empty() ? Uplink{UplinkKind::Pppoe, wans[n], {}} : uplinks[n];
        const bool pppoe = uplink.kind == UplinkKind::Pppoe;
        config.lines.push_back({static_cast<int>(n + 1),
                                pppoes[n],
                                wans[n],
                                pppoe ? login.user : std::string(),
                                pppoe ? login.password : std::string(),
                                weight,
                                "tolvane-line-" + i,
                                config.probes ? probes[n] : std::vector<std::string>(),
                                uplink.kind,
                                pppoe ? pppoes[n] : wans[n],
                                uplink.gateway,
                                0,
                                0,
                                {}});
        config.totalWeight += weight;
        config.dhcp = config.dhcp || uplink.kind == UplinkKind::Dhcp;
        config.backups = config.backups || weight == 0;
        if (pppoe && (login.user == kPlaceholderPppoeLogin || login.password.empty())) {
            config.needPassword.push_back(static_cast<int>(n + 1));
        }
    }
    config.uplinks = !uplinks.empty();
    if (auto error = AssignSessions(
            request, uplinks.empty() ? InputField::WanInterfaces : InputField::Uplinks, pppoes,
            config)) {
        return error;
    }
    // Main's order and every table's after its own route: the lines with a
    // weight, then the backups.
    int rank = 0;
    for (const bool backup : {false, true}) {
        for (model::Line& line : config.lines) {
            if ((line.weight == 0) == backup) {
                line.rank = ++rank;
            }
        }
    }
    if (request.mode == BalanceMode::Nth && request.classifier != Classifier::BothAddresses) {
        return Problem(InputField::Classifier, InputProblem::NotForThisMode,
                       std::string(ClassifierOf(request.classifier).name),
                       "nth counts connections and has no classifier; the classifier is for PCC");
    }
    config.classifier = request.classifier;
    if (auto error = ReadSteering(request, config)) {
        return error;
    }
    if (auto error = ReadNotify(request, config.watch)) {
        return error;
    }
    return CheckDistances(config);
}

// A host name as DNS writes one: labels of letters, digits and inner
// hyphens, at least two, the last not all digits, so that nothing in it can
// be read as an address or as more of the command.
bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > 253 || text.find('.') == std::string_view::npos) {
        return false;
    }
    std::string_view last;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view label = text.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            const auto u = static_cast<unsigned char>(c);
            if (!std::isalnum(u) || u >= 0x80) {
                if (c != '-') {
                    return false;
                }
            }
        }
        last = label;
        start = dot + 1;
    }
    return last.find_first_not_of("0123456789") != std::string_view::npos;
}

// Rule `rule` (from 1), as messages name it: "rule 2 (--steer-only 1:...)".
InputError InRule(InputProblem problem, int rule, const SteerRule& given, std::string value,
                  const std::string& what) {
    InputError error =
        Problem(InputField::Steering, problem, std::move(value),
                "rule " + std::to_string(rule) + " (" + std::string(SteerOption(given.kind)) + " " +
                    std::to_string(given.line) + ":...): " + what);
    error.rule = rule;
    return error;
}

// One value of a rule: a prefix or host to `prefixes`, or a host name (7.x
// destinations) to `hosts`. `where` says which list line it came from.
std::optional<InputError> ReadSteerValue(const ScriptRequest& request, int rule,
                                         const SteerRule& given, std::string_view text,
                                         const std::string& where, bool fromList,
                                         model::Config::Steer& steer) {
    const std::string shown = where + Quoted(text);
    if (text.find('/') != std::string_view::npos) {
        const auto prefix = ParsePrefix(text);
        if (!prefix) {
            return InRule(InputProblem::NotADestination, rule, given, std::string(text),
                          shown + " is not an IPv4 prefix such as 203.0.113.0/24");
        }
        if (prefix->Network() != prefix->address) {
            return InRule(InputProblem::HostBitsSet, rule, given, std::string(text),
                          shown + " is not a network: it has host bits set; the network is " +
                              ipv4::FormatNetwork(*prefix));
        }
        steer.prefixes.push_back(*prefix);
        ++steer.read;
        return std::nullopt;
    }
    if (const auto host = text.find_first_not_of("0123456789.") == std::string_view::npos
                              ? ParsePrefix(std::string(text) + "/32")
                              : std::nullopt) {
        steer.prefixes.push_back(*host);
        ++steer.read;
        return std::nullopt;
    }
    const bool nameAllowed = given.kind != SteerKind::Sources && !fromList;
    if (nameAllowed && IsHostName(text)) {
        if (!ResolvesHostNames(request.version)) {
            return InRule(InputProblem::NotForThisVersion, rule, given, std::string(text),
                          shown + " is a host name; only RouterOS 7.x scripts give the router "
                                  "host names to resolve: give its addresses instead");
        }
        if (std::find(steer.hosts.begin(), steer.hosts.end(), text) == steer.hosts.end()) {
            steer.hosts.emplace_back(text);
        }
        return std::nullopt;
    }
    return InRule(InputProblem::NotADestination, rule, given, std::string(text),
                  shown + " is not " +
                      (given.kind == SteerKind::Sources ? "a LAN prefix or host such as "
                                                          "192.168.2.10"
                       : fromList                       ? "a prefix or host such as 203.0.113.0/24"
                                  : "a prefix, a host or (7.x) a host name such as "
                                    "203.0.113.0/24 or bank.example"));
}

// The rules in the order given, each with its list merged.
std::optional<InputError> ReadSteering(const ScriptRequest& request, model::Config& config) {
    std::size_t written = 0;
    for (std::size_t n = 0; n < request.steering.size(); ++n) {
        const SteerRule& given = request.steering[n];
        const int rule = static_cast<int>(n) + 1;
        if (given.line < 1 || static_cast<std::size_t>(given.line) > config.lines.size()) {
            return InRule(InputProblem::UnknownLine, rule, given, std::to_string(given.line),
                          "there is no line " + std::to_string(given.line) +
                              "; the lines are 1 to " + std::to_string(config.lines.size()));
        }
        model::Config::Steer steer;
        steer.rule = rule;
        steer.kind = given.kind;
        steer.line = static_cast<std::size_t>(given.line) - 1;
        steer.list = model::SteerListName(rule);
        for (const SteerItem& item : given.items) {
            if (!item.list) {
                if (auto error =
                        ReadSteerValue(request, rule, given, item.text, "", false, steer)) {
                    return error;
                }
                continue;
            }
            // One prefix or host a line; '#' starts a comment.
            const std::size_t before = steer.read;
            std::string_view text = item.listText;
            for (int number = 1; !text.empty(); ++number) {
                const std::size_t end = std::min(text.find('\n'), text.size());
                std::string_view line = text.substr(0, end);
                text.remove_prefix(std::min(end + 1, text.size()));
                line = line.substr(0, std::min(line.find('#'), line.size()));
                const std::size_t first = line.find_first_not_of(" \t\r\f\v");
                if (first == std::string_view::npos) {
                    continue;
                }
                line = line.substr(first, line.find_last_not_of(" \t\r\f\v") - first + 1);
                const std::string where =
                    "line " + std::to_string(number) + " of " + Quoted(item.text) + ": ";
                if (auto error = ReadSteerValue(request, rule, given, line, where, true, steer)) {
                    return error;
                }
            }
            // An empty file is more often a download cut short than a list.
            if (steer.read == before) {
                return InRule(InputProblem::NoPrefix, rule, given, item.text,
                              "the list " + Quoted(item.text) +
                                  " holds no prefix; give a file with one prefix a line");
            }
        }
        if (given.kind == SteerKind::Sources) {
            // Only the LAN's connections are marked and routed by the lines.
            for (const Prefix& source : steer.prefixes) {
                const bool inLan =
                    std::any_of(config.lan.begin(), config.lan.end(),
                                [&](const Prefix& lan) { return lan.Contains(source); });
                if (!inLan) {
                    return InRule(InputProblem::SourceOutsideLan, rule, given, FormatPrefix(source),
                                  Quoted(FormatPrefix(source)) +
                                      " is not inside the LAN; a source is a LAN prefix or host");
                }
            }
        }
        steer.prefixes = MergePrefixes(std::move(steer.prefixes));
        written += steer.prefixes.size() + steer.hosts.size();
        if (written > kMaxSteerPrefixes) {
            return InRule(InputProblem::ListTooLarge, rule, given, std::to_string(written),
                          "the steering lists hold " + std::to_string(written) +
                              " prefixes after merging, more than the " +
                              std::to_string(kMaxSteerPrefixes) +
                              " a script writes; split the rules over two lines' lists or "
                              "shorten them");
        }
        if (given.kind == SteerKind::Only &&
            std::find(config.onlyLines.begin(), config.onlyLines.end(), steer.line) ==
                config.onlyLines.end()) {
            config.onlyLines.push_back(steer.line);
        }
        config.steering.push_back(std::move(steer));
    }
    std::sort(config.onlyLines.begin(), config.onlyLines.end());
    return std::nullopt;
}

// Public resolvers that LANs and routers use as their DNS servers. On 6.x a
// probe's host route in main pins every packet to it, queries included, to
// the probe's line, so while that line's provider is dead they go unanswered.
// 7.x keeps the host routes in the probes' table, which only the default
// routes resolve through.
constexpr std::string_view kPublicResolvers[] = {
    "1.1.1.1",        "1.0.0.1",        "1.1.1.2",      "1.0.0.2",      "1.1.1.3",
    "1.0.0.3",        "8.8.8.8",        "8.8.4.4",      "9.9.9.9",      "149.112.112.112",
    "208.67.222.222", "208.67.220.220", "94.140.14.14", "94.140.15.15",
};

void WarnOfResolverProbes(const model::Config& config, std::vector<ScriptWarning>& warnings) {
    if (config.version != RouterOsVersion::V6) {
        return;
    }
    for (const model::Line& line : config.lines) {
        for (const std::string& probe : line.probes) {
            if (std::find(std::begin(kPublicResolvers), std::end(kPublicResolvers), probe) ==
                std::end(kPublicResolvers)) {
                continue;
            }
            const std::string i = std::to_string(line.index);
            warnings.push_back(
                {ScriptWarning::Kind::ProbeIsResolver, line.index,
                 "line " + i + ": the probe " + probe +
                     " is a public DNS resolver; its host route takes every query to it, from "
                     "the LAN and the router, by line " +
                     i +
                     " alone, so while that line's provider is dead they go unanswered; give a "
                     "probe that no device uses as its resolver",
                 probe});
        }
    }
}

// Sessions on one port: which dial with a MAC of their own, and which with
// the port's, which not every provider accepts.
void DescribeSessions(const model::Config& config, std::vector<std::string>& notes,
                      std::vector<ScriptWarning>& warnings) {
    for (const model::Line& first : config.lines) {
        if (first.session != 1) {
            continue;
        }
        std::string lines;
        std::string own;
        int second = 0;
        for (const model::Line& line : config.lines) {
            if (line.session == 0 || line.wan != first.wan) {
                continue;
            }
            lines += (lines.empty() ? "" : ", ") + std::to_string(line.index);
            if (!line.macvlan.empty()) {
                own += (own.empty() ? "" : ", ") + std::to_string(line.index);
            }
            if (line.session == 2) {
                second = line.index;
            }
        }
        const std::string port = text::ForTerminal(first.wan);
        if (!own.empty()) {
            notes.push_back("sessions on one port: lines " + lines + " dial on " + port +
                            "; lines " + own +
                            " on virtual interfaces with a MAC of their own (/interface macvlan, "
                            "RouterOS 7.12 or later: an older one refuses the whole block, so "
                            "nothing is changed)");
            continue;
        }
        const std::string message = "lines " + lines + " dial on " + port +
                                    " with its one MAC address; the provider must accept several "
                                    "sessions from one MAC";
        notes.push_back("sessions on one port: " + message);
        warnings.push_back({ScriptWarning::Kind::SharedMac, second, message, first.wan});
    }
}

ScriptResult Failed(InputError error) {
    return {{}, std::move(error), {}};
}

} // namespace

std::optional<InputError> ReadUplinks(const std::vector<std::string>& texts,
                                      ScriptRequest& request) {
    std::vector<Uplink> uplinks;
    std::optional<InputError> unread;
    for (std::size_t n = 0; n < texts.size() && !unread; ++n) {
        Uplink uplink;
        unread = ReadUplinkText(texts[n], n, uplink);
        uplinks.push_back(std::move(uplink));
    }
    if (!unread) {
        request.uplinks = std::move(uplinks);
        return std::nullopt;
    }
    if (request.version == RouterOsVersion::V3) {
        return unread;
    }
    // What the generator would have found first, had the text been read.
    model::Config scratch;
    if (auto error = CheckBeforeLines(request, scratch)) {
        return error;
    }
    if (!request.wanInterfaces.empty()) {
        return UplinksAndWans();
    }
    const int count = *ParseLineCount(request.params.adslnum);
    if (texts.size() != static_cast<std::size_t>(count)) {
        return CountProblem(InputField::Uplinks, texts.size(), count);
    }
    for (std::size_t n = 0; n + 1 < uplinks.size(); ++n) {
        if (auto error = CheckUplink(uplinks[n], n)) {
            return error;
        }
    }
    return unread;
}

std::optional<std::vector<std::string>> ExpandSessions(const std::vector<std::string>& texts,
                                                       std::string& refused) {
    std::vector<std::string> lines;
    for (const std::string& item : texts) {
        const std::size_t star = item.rfind('*');
        const std::optional<Uplink> split =
            star == std::string::npos ? std::nullopt : SplitUplink(item.substr(0, star));
        if (!split || split->kind != UplinkKind::Pppoe) {
            lines.push_back(item);
            continue;
        }
        const auto count = ParseDecimal(std::string_view(item).substr(star + 1),
                                        static_cast<std::uint32_t>(kMaxSessionsPerPort));
        if (!count || *count < 1) {
            refused = item;
            return std::nullopt;
        }
        lines.insert(lines.end(), *count, item.substr(0, star));
    }
    return lines;
}

std::optional<int> ParseLineCount(std::string_view text) {
    // Digits only, with no sign, blank or leading zero, which the router's
    // :for might not read the way the user means them.
    const auto count = ParseDecimal(text, kMaxLines);
    if (!count || *count < kMinLines) {
        return std::nullopt;
    }
    return static_cast<int>(*count);
}

ScriptResult GenerateScript(const ScriptRequest& request) {
    if (request.version == RouterOsVersion::V3) {
        if (!ParseLineCount(request.params.adslnum)) {
            return Failed(LineCountProblem(request.params.adslnum));
        }
        if (!request.weights.empty()) {
            return Failed(Problem(InputField::Weights, InputProblem::NotForThisVersion, {},
                                  "RouterOS 3.x scripts have no weights"));
        }
        if (request.logins.size() > 1) {
            return Failed(Problem(InputField::Logins, InputProblem::NotForThisVersion, {},
                                  "RouterOS 3.x scripts take one login for every line"));
        }
        return {BuildScript(request.params, request.quoteChar, request.listSep, request.mode,
                            request.logins.empty() ? PppoeLogin{} : request.logins.front()),
                std::nullopt,
                {}};
    }
    model::Config config;
    if (auto error = BuildConfig(request, config)) {
        return Failed(std::move(*error));
    }
    // Said in the header too, where the admin reads the script.
    std::vector<ScriptWarning> resolvers;
    WarnOfResolverProbes(config, resolvers);
    for (const ScriptWarning& warning : resolvers) {
        config.notes.push_back(warning.message);
    }
    std::vector<ScriptWarning> sessions;
    DescribeSessions(config, config.notes, sessions);
    ScriptResult result;
    switch (request.version) {
    case RouterOsVersion::V3:
        break; // written above
    case RouterOsVersion::V6:
        result.text = model::RenderV6(config);
        break;
    case RouterOsVersion::V7:
        result.text = model::RenderV7(config);
        break;
    }
    for (const int n : config.needPassword) {
        const model::Line& line = config.lines[static_cast<std::size_t>(n - 1)];
        const bool placeholder = line.user == kPlaceholderPppoeLogin;
        result.warnings.push_back({placeholder ? ScriptWarning::Kind::PlaceholderLogin
                                               : ScriptWarning::Kind::EmptyPassword,
                                   n,
                                   "line " + std::to_string(n) + ": " +
                                       (placeholder ? "the PPPoE login is still the placeholder " +
                                                          std::string(kPlaceholderPppoeLogin)
                                                    : std::string("the PPPoE password is empty")) +
                                       "; the provider will refuse it until you set the line's own",
                                   {}});
    }
    result.warnings.insert(result.warnings.end(), resolvers.begin(), resolvers.end());
    result.warnings.insert(result.warnings.end(), sessions.begin(), sessions.end());
    return result;
}

// The routing table a line adds: 7.x names one after the line's mark; 6.x
// routes by the mark alone.
std::string TableOf(RouterOsVersion version, const model::Line& line) {
    switch (version) {
    case RouterOsVersion::V3:
    case RouterOsVersion::V6:
        return {};
    case RouterOsVersion::V7:
        return line.mark;
    }
    return {};
}

FootprintResult DescribeScript(const ScriptRequest& request) {
    if (request.version == RouterOsVersion::V3) {
        return {{},
                Problem(InputField::Adslnum, InputProblem::NotForThisVersion, {},
                        "RouterOS 3.x scripts are not described item by item")};
    }
    model::Config config;
    if (auto error = BuildConfig(request, config)) {
        return {{}, std::move(*error)};
    }
    ScriptFootprint footprint;
    for (const model::Line& line : config.lines) {
        footprint.lines.push_back({line.kind == UplinkKind::Pppoe ? line.pppoe : std::string(),
                                   line.wan,
                                   TableOf(request.version, line),
                                   line.probes,
                                   line.kind,
                                   line.iface,
                                   line.gateway,
                                   line.weight,
                                   line.macvlan,
                                   {}});
    }
    for (const std::size_t only : config.onlyLines) {
        const std::string table = TableOf(request.version, config.lines[only]);
        if (!table.empty()) {
            footprint.lines[only].onlyTable = model::OnlyTableName(table);
        }
    }
    footprint.addressLists = {std::string(model::kLanList), std::string(model::kInternalList)};
    if (config.probes && request.version == RouterOsVersion::V7) {
        footprint.addressLists.emplace_back(model::kProbeTableName);
    }
    for (const model::Config::Steer& steer : config.steering) {
        footprint.addressLists.push_back(steer.list);
    }
    footprint.wanList = config.wanList;
    footprint.lan = std::move(config.lan);
    footprint.keepUplinks = config.keepUplinks;
    if (request.version == RouterOsVersion::V7) {
        if (config.probes) {
            footprint.routingTables.emplace_back(model::kProbeTableName);
        }
        for (std::size_t j = 1; j <= config.keepUplinks.size(); ++j) {
            footprint.routingTables.push_back(model::KeptTableName(j));
        }
    }
    return {std::move(footprint), std::nullopt};
}

namespace {

using FlatRender = std::string (*)(const model::Config&);

// A 6.x/7.x script of the request's lines by the version's renderer; 3.x,
// which has no such script, is refused naming `what`.
ScriptResult RenderForVersion(const ScriptRequest& request, std::string_view what, FlatRender v6,
                              FlatRender v7) {
    FlatRender render = nullptr;
    switch (request.version) {
    case RouterOsVersion::V3:
        return Failed(Problem(InputField::Adslnum, InputProblem::NotForThisVersion, {},
                              "RouterOS 3.x scripts have no " + std::string(what)));
    case RouterOsVersion::V6:
        render = v6;
        break;
    case RouterOsVersion::V7:
        render = v7;
        break;
    }
    model::Config config;
    if (auto error = BuildConfig(request, config)) {
        return Failed(std::move(*error));
    }
    ScriptResult result;
    result.text = render(config);
    return result;
}

} // namespace

ScriptResult GenerateStatusScript(const ScriptRequest& request) {
    return RenderForVersion(request, "status script", model::RenderStatusV6, model::RenderStatusV7);
}

ScriptResult GenerateUndoScript(const ScriptRequest& request) {
    // The undo finds everything by its tag: it needs no line of the request.
    return RenderForVersion(
        request, "undo script", [](const model::Config&) { return model::RenderUndoV6(); },
        [](const model::Config&) { return model::RenderUndoV7(); });
}

NoticeList SplitNotices(std::string_view text) {
    const auto trimmed = [](std::string_view item) {
        const std::size_t start = item.find_first_not_of(" \t");
        return start == std::string_view::npos
                   ? std::string_view()
                   : item.substr(start, item.find_last_not_of(" \t") + 1 - start);
    };
    // A comma ends an item where what follows starts a kind, is empty, or is
    // another comma: the last two are empty items, refused as such.
    const auto startsItem = [&](std::string_view next) {
        const std::string_view head = trimmed(next);
        return head.empty() || head.starts_with(',') ||
               std::any_of(std::begin(kNoticeKinds), std::end(kNoticeKinds),
                           [&](const NoticeKind& kind) { return head.starts_with(kind.prefix); });
    };
    NoticeList list;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        while (comma != std::string_view::npos && !startsItem(text.substr(comma + 1))) {
            comma = text.find(',', comma + 1);
        }
        const std::string_view item =
            trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (item.empty() && list.emptyItem == 0) {
            list.emptyItem = static_cast<int>(list.items.size()) + 1;
        }
        list.items.emplace_back(item);
        if (comma == std::string_view::npos) {
            return list;
        }
        start = comma + 1;
    }
}

std::optional<int> ParseNotifyHold(std::string_view text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int seconds = 0;
    for (const char digit : text) {
        seconds = seconds * 10 + (digit - '0');
    }
    return seconds;
}

} // namespace tolvane
