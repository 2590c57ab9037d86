#include "BuildScript.h"

#include "Emit.h"

namespace tolvane {
namespace {

using emit::Form;
using emit::Quoting;
using emit::Template;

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

template <class Sink>
void PutScript(Sink& sink, const ScriptParams& params, const Quoting& q, BalanceMode mode,
               const PppoeLogin& login) {
    emit::PutLine<kGlobalAdslname>(sink, q, {{"adslname", params.adslname, Form::Quoted}});
    emit::PutLine<kGlobalAdslnum>(sink, q, {{"adslnum", params.adslnum, Form::Quoted}});
    emit::PutLine<kGlobalAdslvmip>(sink, q, {{"adslvmip", params.adslvmip, Form::Quoted}});
    emit::PutLine<kGlobalAdslface>(sink, q, {{"adslface", params.adslface, Form::Quoted}});
    emit::PutLine<kGlobalLanip>(sink, q, {{"lanip", params.lanip, Form::Quoted}});
    emit::PutLine<kProfiles>(sink, q);
    emit::PutLine<kClients>(
        sink, q, {{"password", login.password, Form::Word}, {"user", login.user, Form::Word}});
    if (mode == BalanceMode::Nth) {
        emit::PutLine<kMarkNth>(sink, q);
    } else {
        emit::PutLine<kMarkPcc>(sink, q);
    }
    emit::PutLine<kRouteMarks>(sink, q);
    emit::PutLine<kNat>(sink, q);
    emit::PutLine<kDefaultNat>(sink, q);
    emit::PutLine<kRoutes>(sink, q);
}

} // namespace

ScriptParams DefaultScriptParams() {
    return {defaults::kAdslname, defaults::kAdslnum, defaults::kAdslvmip, defaults::kAdslface,
            defaults::kLanip};
}

std::string EscapeValue(std::string_view value, std::string_view quoteChar) {
    const std::string_view quote = emit::QuoteOrDefault(quoteChar);
    return emit::Render([&](auto& sink) { emit::PutEscaped(sink, value, quote); });
}

ScriptText BuildScript(const ScriptParams& params, std::string_view quoteChar,
                       std::string_view listSep, BalanceMode mode, const PppoeLogin& login) {
    const Quoting quoting{emit::QuoteOrDefault(quoteChar), listSep};
    return emit::Render([&](auto& sink) { PutScript(sink, params, quoting, mode, login); });
}

} // namespace tolvane
