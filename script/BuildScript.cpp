#include "BuildScript.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tolvane {
namespace {

constexpr std::string_view kCrLf = "\r\n";

constexpr std::array<std::string_view, 5> kHeaderPrefixes = {
    ":global adslname ", ":global adslnum ", ":global adslvmip ",
    ":global adslface ", ":global lanip ",
};

constexpr std::string_view kProfiles =
    ":for i from 1 to $adslnum do={/ppp profile add comment=($i) name=($adslname . $i) "
    "only-one=default change-tcp-mss=yes remote-address=($adslvmip . $i)}";

constexpr std::string_view kClientsHead =
    ":for i from 1 to $adslnum do={/interface pppoe-client add add-default-route=yes "
    "allow=chap comment=($i) interface=($adslface . $i) max-mtu=1480 name=($adslname . $i) "
    "password=";
constexpr std::string_view kClientsMid = " profile=($adslname . $i) user=";
constexpr std::string_view kClientsTail = " disabled=no}";

constexpr std::string_view kMarkHead = ":for i from 1 to $adslnum do={/ip firewall mangle add "
                                       "action=mark-connection chain=prerouting comment=(";
constexpr std::string_view kMarkMid = ". $i) connection-state=new disabled=no "
                                      "new-connection-mark=($i) passthrough=yes ";
constexpr std::string_view kNthMid = "nth=($adslnum . ";
constexpr std::string_view kPccMid = "per-connection-classifier=(";
constexpr std::string_view kNthTail = " . $i) src-address=($lanip)}";
constexpr std::string_view kPccTail = " . ($i - 1))) src-address=($lanip)}";

constexpr std::string_view kRouteMarkHead =
    ":for i from 1 to $adslnum do={/ip firewall mangle add action=mark-routing "
    "chain=prerouting comment=(";
constexpr std::string_view kRouteMarkTail =
    " . $i) connection-mark=($i) disabled=no new-routing-mark=($i) passthrough=no "
    "src-address=($lanip)}";

constexpr std::string_view kNatHead =
    ":for i from 1 to $adslnum do={/ip firewall nat add action=masquerade chain=srcnat comment=(";
constexpr std::string_view kNatTail = " . $i) connection-mark=($i) disabled=no "
                                      "out-interface=($adslname . $i) src-address=($lanip)}";

constexpr std::string_view kDefaultNatHead =
    "/ip firewall nat add action=masquerade chain=srcnat comment=";
constexpr std::string_view kDefaultNatTail = " disabled=no src-address=($lanip)";

constexpr std::string_view kRoutes =
    ":for i from 1 to $adslnum do={/ip route add comment=($i) disabled=no "
    "dst-address=0.0.0.0/0 gateway=($adslvmip . $i) routing-mark=($i) scope=30 "
    "target-scope=10}";

// Output goes through a sink twice: once to count the bytes, once to copy
// them into a string of exactly that size, so the result is allocated once.
struct ByteCounter {
    std::size_t size = 0;
    void Put(std::string_view s) { size += s.size(); }
    void Put(char) { ++size; }
};

struct ByteWriter {
    char* cursor;
    void Put(std::string_view s) {
        std::memcpy(cursor, s.data(), s.size());
        cursor += s.size();
    }
    void Put(char c) { *cursor++ = c; }
};

template <class Emit> std::string Render(const Emit& emit) {
    ByteCounter counter;
    emit(counter);
    std::string out(counter.size, '\0');
    ByteWriter writer{out.data()};
    emit(writer);
    assert(writer.cursor == out.data() + out.size());
    return out;
}

constexpr bool NeedsHexEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// How many bytes escaping adds to each byte the console would act on inside a
// string, whatever the quote is: "\$" for "$", "\r" for CR, "\1B" for ESC.
constexpr std::array<std::uint8_t, 256> kEscapeGrowth = [] {
    std::array<std::uint8_t, 256> growth{};
    for (int c = 0; c < 256; ++c) {
        if (c == '\r' || c == '\n' || c == '\t' || c == '\\' || c == '$' || c == '?') {
            growth[c] = 1;
        } else if (NeedsHexEscape(static_cast<unsigned char>(c))) {
            growth[c] = 2;
        }
    }
    return growth;
}();

template <class Sink> void PutEscaped(Sink& sink, std::string_view value, std::string_view quote) {
    // A first byte no value can hold when there is no quote to escape.
    const int quoteHead = quote.empty() ? -1 : static_cast<unsigned char>(quote.front());
    if constexpr (std::is_same_v<Sink, ByteCounter>) {
        std::size_t size = value.size();
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto u = static_cast<unsigned char>(value[i]);
            if (u == quoteHead && value.substr(i).starts_with(quote)) {
                ++size;
                i += quote.size() - 1;
            } else {
                size += kEscapeGrowth[u];
            }
        }
        sink.size += size;
    } else {
        constexpr std::string_view kHex = "0123456789ABCDEF";
        std::size_t run = 0; // start of the bytes not yet written
        std::size_t i = 0;
        while (i < value.size()) {
            const char c = value[i];
            const auto u = static_cast<unsigned char>(c);
            std::size_t width = 1;
            if (u == quoteHead && value.substr(i).starts_with(quote)) {
                width = quote.size();
            } else if (kEscapeGrowth[u] == 0) {
                ++i;
                continue;
            }
            sink.Put(value.substr(run, i - run));
            sink.Put('\\');
            if (width > 1 || !NeedsHexEscape(u)) {
                sink.Put(value.substr(i, width));
            } else if (c == '\r') {
                sink.Put('r');
            } else if (c == '\n') {
                sink.Put('n');
            } else if (c == '\t') {
                sink.Put('t');
            } else {
                sink.Put(kHex[u >> 4]);
                sink.Put(kHex[u & 0x0F]);
            }
            i += width;
            run = i;
        }
        sink.Put(value.substr(run));
    }
}

template <class Sink> void PutQuoted(Sink& sink, std::string_view value, std::string_view quote) {
    sink.Put(quote);
    PutEscaped(sink, value, quote);
    sink.Put(quote);
}

constexpr bool IsPlainToken(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    for (const char c : value) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A login value stands bare in the command when the console reads it as one
// word anyway; anything else is quoted so it cannot spill into the command.
template <class Sink>
void PutLoginValue(Sink& sink, std::string_view value, std::string_view quote) {
    if (IsPlainToken(value)) {
        sink.Put(value);
    } else {
        PutQuoted(sink, value, quote);
    }
}

template <class Sink>
void PutScript(Sink& sink, const ScriptParams& params, std::string_view quote, std::string_view sep,
               BalanceMode mode, const PppoeLogin& login) {
    const std::array<std::string_view, 5> values = {params.adslname, params.adslnum,
                                                    params.adslvmip, params.adslface, params.lanip};
    for (std::size_t i = 0; i < values.size(); ++i) {
        sink.Put(kHeaderPrefixes[i]);
        PutQuoted(sink, values[i], quote);
        sink.Put(kCrLf);
    }

    sink.Put(kProfiles);
    sink.Put(kCrLf);

    sink.Put(kClientsHead);
    PutLoginValue(sink, login.password, quote);
    sink.Put(kClientsMid);
    PutLoginValue(sink, login.user, quote);
    sink.Put(kClientsTail);
    sink.Put(kCrLf);

    sink.Put(kMarkHead);
    sink.Put(quote);
    sink.Put(mode == BalanceMode::Nth ? "nth-" : "pcc-");
    sink.Put(quote);
    sink.Put(kMarkMid);
    if (mode == BalanceMode::Nth) {
        sink.Put(kNthMid);
        sink.Put(quote);
        sink.Put(sep);
        sink.Put(quote);
        sink.Put(kNthTail);
    } else {
        sink.Put(kPccMid);
        sink.Put(quote);
        sink.Put("both-addresses:");
        sink.Put(quote);
        sink.Put(" . ($adslnum . ");
        sink.Put(quote);
        sink.Put("/");
        sink.Put(quote);
        sink.Put(kPccTail);
    }
    sink.Put(kCrLf);

    sink.Put(kRouteMarkHead);
    sink.Put(quote);
    sink.Put("route-");
    sink.Put(quote);
    sink.Put(kRouteMarkTail);
    sink.Put(kCrLf);

    sink.Put(kNatHead);
    sink.Put(quote);
    sink.Put("nat-");
    sink.Put(quote);
    sink.Put(kNatTail);
    sink.Put(kCrLf);

    sink.Put(kDefaultNatHead);
    sink.Put(quote);
    sink.Put("default");
    sink.Put(quote);
    sink.Put(kDefaultNatTail);
    sink.Put(kCrLf);

    sink.Put(kRoutes);
    sink.Put(kCrLf);
}

} // namespace

ScriptParams DefaultScriptParams() {
    return {defaults::kAdslname, defaults::kAdslnum, defaults::kAdslvmip, defaults::kAdslface,
            defaults::kLanip};
}

std::string EscapeValue(std::string_view value, std::string_view quoteChar) {
    return Render([&](auto& sink) { PutEscaped(sink, value, quoteChar); });
}

ScriptText BuildScript(const ScriptParams& params, std::string_view quoteChar,
                       std::string_view listSep, BalanceMode mode, const PppoeLogin& login) {
    return Render([&](auto& sink) { PutScript(sink, params, quoteChar, listSep, mode, login); });
}

} // namespace tolvane
