// The English lines that say what was filled in from an export and why;
// the choices themselves are made in Fill.cpp.

#include "router/Fill.h"

#include "text/Shown.h"

#include <string>

namespace tolvane::router {

namespace {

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
    case FillField::Uplink:
        return "uplink";
    }
    return "";
}

std::string PassedOverText(const FillChoice& choice) {
    const std::string detail =
        choice.from.empty() ? std::string() : text::Quoted(choice.from[0].value);
    const std::string count = choice.from.size() < 2 ? std::string("1") : choice.from[1].value;
    std::string names;
    std::string_view rest = choice.value;
    while (!rest.empty()) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        names += (names.empty() ? "" : ", ") + text::Quoted(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    const bool one = count == "1";
    std::string text = "WAN interfaces: passed over " + names +
                       (one ? std::string() : " (" + count + " in all)") + ": ";
    const std::string_view why = choice.source;
    if (why == "disabled") {
        text += one ? "the port is disabled" : "the ports are disabled";
    } else if (why == "disabled-member") {
        text += "the member item in the interface list " + detail + " is disabled";
    } else if (why == "bridge-port") {
        text += std::string(one ? "a port" : "ports") + " of a bridge (" + detail +
                "), where a PPPoE client cannot dial";
    } else if (why == "bonding-slave") {
        text += std::string(one ? "a slave" : "slaves") + " of a bonding";
    } else if (why == "lan-member") {
        text += std::string(one ? "a member" : "members") + " of the LAN interface list";
    } else {
        text += std::string(one ? "it carries " : "they carry other interfaces, such as ") +
                detail + ", which a line's traffic would share";
    }
    if (!choice.from.empty() && choice.from[0].line != 0) {
        text += " (" + text::ForTerminal(choice.from[0].section) + ", line " +
                std::to_string(choice.from[0].line) + (one ? ")" : ", the first)");
    }
    return text;
}

std::string FromValue(const FillChoice& choice) {
    return choice.from.empty() ? std::string() : choice.from.front().value;
}

} // namespace

std::string DescribeChoice(const FillChoice& choice) {
    const std::string what = choice.line > 0 ? std::string(FieldName(choice.field)) + " of line " +
                                                   std::to_string(choice.line)
                                             : FieldName(choice.field);
    const std::string value = text::Quoted(choice.value);
    const std::string source = text::Quoted(choice.source);
    const std::string set = what + " " + value + ": ";
    switch (choice.reason) {
    case FillReason::ExportHeader:
        return "version " + choice.value + ".x: the export is from RouterOS " + source;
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
        if (choice.field == FillField::Uplink) {
            return "uplinks not filled in: " + choice.source +
                   " lines, but the router's uplinks and the ports free for a new PPPoE client "
                   "are " +
                   (choice.value.empty() ? std::string("none") : value);
        }
        return "WAN interfaces not filled in: " + choice.source + " lines, but the export offers " +
               (choice.value.empty() ? std::string("none") : value);
    case FillReason::ExistingPppoeUser:
        return set + "the user of the PPPoE client " + source +
               " on that interface; type its password";
    case FillReason::DhcpUplink:
        return set + "its DHCP client adds a default route, which stays ahead of the lines'";
    case FillReason::RouteUplink:
        return set + "the router's default route via " + source +
               " leaves by it and stays ahead of the lines'";
    case FillReason::OwnDefaultRoutes:
        return "the lines' default routes start at distance " + choice.value +
               ": the router's own default routes reach distance " + choice.source;
    case FillReason::PassedOver:
        return PassedOverText(choice);
    case FillReason::RouterUplink:
        if (choice.source == "pppoe-client") {
            return set + "the router's PPPoE client " + text::Quoted(FromValue(choice)) +
                   ", used as it is: its session stays up";
        }
        if (choice.source == "dhcp-client") {
            return set + "the router's DHCP client on that port";
        }
        if (choice.source == "route") {
            return set + "the router's default route via " + text::Quoted(FromValue(choice)) +
                   " leaves by that port";
        }
        return set + "the router's " + source +
               " interface with a default route of its own, "
               "used as it is";
    case FillReason::UplinkUser:
        return set + "the user of the PPPoE client " + source +
               ", which the line uses as it is; no password needed";
    case FillReason::ClientUplink:
        return set +
               (choice.source == "pppoe-client" ? std::string("the router's PPPoE client")
                                                : "the router's " + source + " interface") +
               " is no line; its default route stays ahead of the lines'";
    }
    return set;
}

} // namespace tolvane::router
