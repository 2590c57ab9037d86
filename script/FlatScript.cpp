// The 6.x and 7.x scripts: flat commands in the form /export prints, a menu
// line and then its items. Every item carries a comment starting "tolvane: ",
// which is how the undo script finds it.

#include "Emit.h"
#include "ScriptModel.h"

#include <string>

namespace tolvane::model {
namespace {

using emit::Form;
using emit::Template;

// clang-format off
constexpr Template kHeader{"# tolvane for RouterOS <version>: PPPoE lines <count>, new LAN connections balanced by <mode>, weights <weights>"};

constexpr Template kTablesMenu{"/routing table"};
constexpr Template kTable{"add name=<mark> fib comment=\"tolvane: line <i>\""};

constexpr Template kClientsMenu{"/interface pppoe-client"};
constexpr Template kClient{"add name=<pppoe> interface=<wan> user=<user> password=<password> add-default-route=yes default-route-distance=<i> max-mtu=1480 allow=chap comment=\"tolvane: line <i>\" disabled=no"};

constexpr Template kLanMenu{"/ip firewall address-list"};
constexpr Template kLanPrefix{"add list=tolvane-lan address=<prefix> comment=\"tolvane: lan\""};

constexpr Template kMangleMenu{"/ip firewall mangle"};
constexpr Template kLanToLan{"add chain=prerouting action=accept src-address-list=tolvane-lan dst-address-list=tolvane-lan comment=\"tolvane: lan to lan\""};
constexpr Template kArrival{"add chain=prerouting action=mark-connection in-interface=<pppoe> connection-mark=no-mark new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i>\""};
constexpr Template kShareNth{"add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-type=!local connection-state=new nth=<every>,<k> new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i>\""};
constexpr Template kSharePcc{"add chain=prerouting action=mark-connection src-address-list=tolvane-lan dst-address-type=!local connection-state=new per-connection-classifier=both-addresses:<every>/<r> new-connection-mark=<mark> passthrough=yes comment=\"tolvane: line <i>\""};
constexpr Template kLanRouting{"add chain=prerouting action=mark-routing src-address-list=tolvane-lan connection-mark=<mark> new-routing-mark=<mark> passthrough=no comment=\"tolvane: line <i>\""};
constexpr Template kRouterRouting{"add chain=output action=mark-routing connection-mark=<mark> new-routing-mark=<mark> passthrough=no comment=\"tolvane: line <i>\""};

constexpr Template kNatMenu{"/ip firewall nat"};
constexpr Template kMasquerade{"add chain=srcnat action=masquerade out-interface=<pppoe> comment=\"tolvane: line <i>\""};

constexpr Template kRoutesMenu{"/ip route"};
constexpr Template kRouteV6{"add dst-address=0.0.0.0/0 gateway=<pppoe> routing-mark=<mark> comment=\"tolvane: line <i>\""};
constexpr Template kRouteV7{"add dst-address=0.0.0.0/0 gateway=<pppoe> routing-table=<mark> comment=\"tolvane: line <i>\""};

constexpr Template kFastTrackNote{"# FastTrack skips mangle: a fast-tracked connection would lose its line. Only unmarked connections are fast-tracked now."};
constexpr Template kFilterMenu{"/ip firewall filter"};
constexpr Template kFastTrack{"set [find action=fasttrack-connection] connection-mark=no-mark"};

constexpr Template kUndoHeader{"# tolvane undo for RouterOS <version>: removes every item whose comment starts with \"tolvane: \", those that name others first"};
constexpr Template kFastTrackRestoreNote{"# FastTrack takes every connection again, as in the router's default configuration."};
constexpr Template kFastTrackRestoreV6{"set [find action=fasttrack-connection] !connection-mark"};
constexpr Template kFastTrackRestoreV7{"unset [find action=fasttrack-connection] connection-mark"};
constexpr Template kRemoveTagged{"remove [find comment~\"^tolvane: \"]"};
// clang-format on

// 6.x and 7.x scripts always use the console's own quote and separator.
constexpr emit::Quoting kQuoting{};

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

void PutHeader(emit::StringSink& out, const Config& config, std::string_view version) {
    emit::PutLine<kHeader>(out, kQuoting,
                           {{"count", std::to_string(config.lines.size())},
                            {"version", version},
                            {"mode", config.mode == BalanceMode::Nth ? "nth" : "PCC"},
                            {"weights", WeightList(config)}});
}

void PutTables(emit::StringSink& out, const Config& config) {
    emit::PutLine<kTablesMenu>(out, kQuoting);
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<kTable>(out, kQuoting, {{"mark", line.mark}, {"i", i}});
    }
}

void PutClients(emit::StringSink& out, const Config& config) {
    emit::PutLine<kClientsMenu>(out, kQuoting);
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<kClient>(out, kQuoting,
                               {{"pppoe", line.pppoe, Form::Word},
                                {"wan", line.wan, Form::Word},
                                {"user", line.user, Form::Word},
                                {"password", line.password, Form::Word},
                                {"i", i}});
    }
}

void PutLan(emit::StringSink& out, const Config& config) {
    emit::PutLine<kLanMenu>(out, kQuoting);
    for (const std::string& prefix : config.lan) {
        emit::PutLine<kLanPrefix>(out, kQuoting, {{"prefix", prefix}});
    }
}

void PutMangle(emit::StringSink& out, const Config& config) {
    emit::PutLine<kMangleMenu>(out, kQuoting);
    emit::PutLine<kLanToLan>(out, kQuoting);
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<kArrival>(out, kQuoting,
                                {{"pppoe", line.pppoe, Form::Word}, {"mark", line.mark}, {"i", i}});
    }
    // Every share rule sees every new LAN connection, so their nth counters
    // stay in step and each connection gets exactly one mark.
    const std::string every = std::to_string(config.totalWeight);
    for (int share = 0; share < config.totalWeight; ++share) {
        const Line& line = config.OwnerOfShare(share);
        const std::string i = std::to_string(line.index);
        if (config.mode == BalanceMode::Nth) {
            const std::string k = std::to_string(share + 1);
            emit::PutLine<kShareNth>(out, kQuoting,
                                     {{"every", every}, {"k", k}, {"mark", line.mark}, {"i", i}});
        } else {
            const std::string r = std::to_string(share);
            emit::PutLine<kSharePcc>(out, kQuoting,
                                     {{"every", every}, {"r", r}, {"mark", line.mark}, {"i", i}});
        }
    }
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<kLanRouting>(out, kQuoting, {{"mark", line.mark}, {"i", i}});
    }
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<kRouterRouting>(out, kQuoting, {{"mark", line.mark}, {"i", i}});
    }
}

void PutNat(emit::StringSink& out, const Config& config) {
    emit::PutLine<kNatMenu>(out, kQuoting);
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<kMasquerade>(out, kQuoting, {{"pppoe", line.pppoe, Form::Word}, {"i", i}});
    }
}

template <const Template& route> void PutRoutes(emit::StringSink& out, const Config& config) {
    emit::PutLine<kRoutesMenu>(out, kQuoting);
    for (const Line& line : config.lines) {
        const std::string i = std::to_string(line.index);
        emit::PutLine<route>(out, kQuoting,
                             {{"pppoe", line.pppoe, Form::Word}, {"mark", line.mark}, {"i", i}});
    }
}

void PutFastTrack(emit::StringSink& out) {
    emit::PutLine<kFastTrackNote>(out, kQuoting);
    emit::PutLine<kFilterMenu>(out, kQuoting);
    emit::PutLine<kFastTrack>(out, kQuoting);
}

// Removes the tagged items of each menu, the items that name others first.
template <const Template& restoreFastTrack>
void PutUndo(emit::StringSink& out, std::string_view version, bool tables) {
    emit::PutLine<kUndoHeader>(out, kQuoting, {{"version", version}});
    emit::PutLine<kFastTrackRestoreNote>(out, kQuoting);
    emit::PutLine<kFilterMenu>(out, kQuoting);
    emit::PutLine<restoreFastTrack>(out, kQuoting);
    emit::PutLine<kRoutesMenu>(out, kQuoting);
    emit::PutLine<kRemoveTagged>(out, kQuoting);
    emit::PutLine<kMangleMenu>(out, kQuoting);
    emit::PutLine<kRemoveTagged>(out, kQuoting);
    emit::PutLine<kNatMenu>(out, kQuoting);
    emit::PutLine<kRemoveTagged>(out, kQuoting);
    emit::PutLine<kLanMenu>(out, kQuoting);
    emit::PutLine<kRemoveTagged>(out, kQuoting);
    emit::PutLine<kClientsMenu>(out, kQuoting);
    emit::PutLine<kRemoveTagged>(out, kQuoting);
    if (tables) {
        emit::PutLine<kTablesMenu>(out, kQuoting);
        emit::PutLine<kRemoveTagged>(out, kQuoting);
    }
}

} // namespace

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
    std::string text;
    emit::StringSink out{text};
    PutHeader(out, config, "6.x");
    PutClients(out, config);
    PutLan(out, config);
    PutMangle(out, config);
    PutNat(out, config);
    PutRoutes<kRouteV6>(out, config);
    PutFastTrack(out);
    return text;
}

std::string RenderV7(const Config& config) {
    std::string text;
    emit::StringSink out{text};
    PutHeader(out, config, "7.x");
    PutTables(out, config); // before anything names them
    PutClients(out, config);
    PutLan(out, config);
    PutMangle(out, config);
    PutNat(out, config);
    PutRoutes<kRouteV7>(out, config);
    PutFastTrack(out);
    return text;
}

std::string RenderUndoV6(const Config&) {
    std::string text;
    emit::StringSink out{text};
    PutUndo<kFastTrackRestoreV6>(out, "6.x", false);
    return text;
}

std::string RenderUndoV7(const Config&) {
    std::string text;
    emit::StringSink out{text};
    PutUndo<kFastTrackRestoreV7>(out, "7.x", true);
    return text;
}

} // namespace tolvane::model
