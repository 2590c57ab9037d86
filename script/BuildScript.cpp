#include "script/BuildScript.h"

#include "script/Emit.h"

namespace tolvane {
namespace {

using emit::Quoted;
using emit::Quoting;
using emit::Template;
using emit::Word;
using namespace emit::literals;

// The 3.x script. The globals carry the window's values; the :for loops read
// them on the router. <user> and <password> stand bare when they are plain
// words, every other slot is a quoted string.
// clang-format off
constexpr Template kGlobalAdslname{":global adslname <adslname>"};
constexpr Template kGlobalAdslnum{":global adslnum <adslnum>"};
constexpr Template kGlobalAdslvmip{":global adslvmip <adslvmip>"};
constexpr Template kGlobalAdslface{":global adslface <adslface>"};
constexpr Template kGlobalLanip{":global lanip <lanip>"};
constexpr Template kProfiles{":for i from 1 to $adslnum do={/ppp profile add comment=($i) name=($adslname . $i) only-one=default change-tcp-mss=yes remote-address=($adslvmip . $i)}"};
constexpr Template kClients{":for i from 1 to $adslnum do={/interface pppoe-client add add-default-route=yes allow=chap comment=($i) interface=($adslface . $i) max-mtu=1480 name=($adslname . $i) password=<password> profile=($adslname . $i) user=<user> disabled=no}"};
constexpr Template kMarkNth{":for i from 1 to $adslnum do={/ip firewall mangle add action=mark-connection chain=prerouting comment=(\"nth-\". $i) connection-state=new disabled=no new-connection-mark=($i) passthrough=yes nth=($adslnum . \",\" . $i) src-address=($lanip)}"};
constexpr Template kMarkPcc{":for i from 1 to $adslnum do={/ip firewall mangle add action=mark-connection chain=prerouting comment=(\"pcc-\". $i) connection-state=new disabled=no new-connection-mark=($i) passthrough=yes per-connection-classifier=(\"both-addresses:\" . ($adslnum . \"/\" . ($i - 1))) src-address=($lanip)}"};
constexpr Template kRouteMarks{":for i from 1 to $adslnum do={/ip firewall mangle add action=mark-routing chain=prerouting comment=(\"route-\" . $i) connection-mark=($i) disabled=no new-routing-mark=($i) passthrough=no src-address=($lanip)}"};
constexpr Template kNat{":for i from 1 to $adslnum do={/ip firewall nat add action=masquerade chain=srcnat comment=(\"nat-\" . $i) connection-mark=($i) disabled=no out-interface=($adslname . $i) src-address=($lanip)}"};
constexpr Template kDefaultNat{"/ip firewall nat add action=masquerade chain=srcnat comment=\"default\" disabled=no src-address=($lanip)"};
constexpr Template kRoutes{":for i from 1 to $adslnum do={/ip route add comment=($i) disabled=no dst-address=0.0.0.0/0 gateway=($adslvmip . $i) routing-mark=($i) scope=30 target-scope=10}"};
// clang-format on

void PutScript(emit::Writer& out, const ScriptParams& params, const Quoting& q, BalanceMode mode,
               const PppoeLogin& login) {
    emit::PutLine<kGlobalAdslname>(out, q, "adslname"_slot = Quoted(params.adslname));
    emit::PutLine<kGlobalAdslnum>(out, q, "adslnum"_slot = Quoted(params.adslnum));
    emit::PutLine<kGlobalAdslvmip>(out, q, "adslvmip"_slot = Quoted(params.adslvmip));
    emit::PutLine<kGlobalAdslface>(out, q, "adslface"_slot = Quoted(params.adslface));
    emit::PutLine<kGlobalLanip>(out, q, "lanip"_slot = Quoted(params.lanip));
    emit::PutLine<kProfiles>(out, q);
    emit::PutLine<kClients>(out, q, "password"_slot = Word(login.password),
                            "user"_slot = Word(login.user));
    if (mode == BalanceMode::Nth) {
        emit::PutLine<kMarkNth>(out, q);
    } else {
        emit::PutLine<kMarkPcc>(out, q);
    }
    emit::PutLine<kRouteMarks>(out, q);
    emit::PutLine<kNat>(out, q);
    emit::PutLine<kDefaultNat>(out, q);
    emit::PutLine<kRoutes>(out, q);
}

} // namespace

ScriptParams DefaultScriptParams() {
    return {defaults::kAdslname, defaults::kAdslnum, defaults::kAdslvmip, defaults::kAdslface,
            defaults::kLanip};
}

std::string EscapeValue(std::string_view value, std::string_view quoteChar) {
    std::string out;
    out.reserve(value.size() + value.size() / 8);
    emit::AppendEscaped(out, value, emit::QuoteOrDefault(quoteChar));
    return out;
}

ScriptText BuildScript(const ScriptParams& params, std::string_view quoteChar,
                       std::string_view listSep, BalanceMode mode, const PppoeLogin& login) {
    const Quoting quoting{emit::QuoteOrDefault(quoteChar), listSep};
    // The fixed text is about 1.6 kB; values are mostly copied as they are.
    const std::size_t guess = 2048 + params.adslname.size() + params.adslnum.size() +
                              params.adslvmip.size() + params.adslface.size() +
                              params.lanip.size() + login.user.size() + login.password.size();
    return emit::WriteScript(
        guess, [&](emit::Writer& out) { PutScript(out, params, quoting, mode, login); });
}

} // namespace tolvane
