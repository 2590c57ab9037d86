#pragma once

// What a line rides on, and the one way it is written: KIND:ARG, as
// "pppoe:ether2", "existing:pppoe-out1", "dhcp:ether1" or
// "static:ether5@198.51.100.1". Every part of the program that knows the kinds
// reads them from kUplinkKinds.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

enum class UplinkKind {
    Pppoe,    // a new PPPoE client the script adds
    Existing, // an interface used as it is: never added, set, disabled or removed
    Dhcp,     // a port whose address and gateway come from a DHCP client's lease
    Static,   // a port with an address and a fixed gateway
};

// One row a kind: what the generator, the export reader, the checks and the
// window need to know of it.
struct UplinkKindRow {
    UplinkKind kind;
    std::string_view name;     // the KIND of KIND:ARG
    std::string_view argument; // what ARG names in messages: "port" or "interface"
    std::string_view role;     // what two lines cannot share, in messages: "WAN port"
    bool newClient;            // the script adds a PPPoE client on the port: names and logins
    bool usedAsIs;             // ARG is an interface the router has; its name is the gateway
    bool leasedGateway;        // the port's DHCP client gives the gateway
    bool fixedGateway;         // ARG ends in @GATEWAY
};

inline constexpr std::array<UplinkKindRow, 4> kUplinkKinds{{
    {UplinkKind::Pppoe, "pppoe", "port", "WAN port", true, false, false, false},
    {UplinkKind::Existing, "existing", "interface", "interface", false, true, false, false},
    {UplinkKind::Dhcp, "dhcp", "port", "DHCP port", false, false, true, false},
    {UplinkKind::Static, "static", "port", "port", false, false, false, true},
}};

constexpr bool KindsInEnumOrder() {
    for (std::size_t i = 0; i < kUplinkKinds.size(); ++i) {
        if (static_cast<std::size_t>(kUplinkKinds[i].kind) != i) {
            return false;
        }
    }
    return true;
}
static_assert(KindsInEnumOrder(), "KindRow indexes kUplinkKinds by the enum");

constexpr const UplinkKindRow& KindRow(UplinkKind kind) {
    return kUplinkKinds[static_cast<std::size_t>(kind)];
}

// The kind whose name is `name`; nothing for none.
std::optional<UplinkKind> UplinkKindNamed(std::string_view name);

struct Uplink {
    UplinkKind kind = UplinkKind::Pppoe;
    std::string port;    // the port, or the interface an existing line uses
    std::string gateway; // a static line's, as written; empty for the other kinds

    bool operator==(const Uplink&) const = default;
};

// KIND:ARG split into its parts, the static kind's at its last "@"; nothing
// when there is no colon or KIND is no kind. The parts are not checked: the
// generator says what is wrong with them.
std::optional<Uplink> SplitUplink(std::string_view text);

// The uplink as KIND:ARG; SplitUplink reads it back.
std::string FormatUplink(const Uplink& uplink);

} // namespace tolvane
