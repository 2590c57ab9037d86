#pragma once

#include <string>
#include <string_view>

namespace tolvane {

// The five values the script declares as globals; named after those globals.
struct ScriptParams {
    std::string adslname;
    std::string adslnum;
    std::string adslvmip;
    std::string adslface;
    std::string lanip;
};

// The values a fresh window starts with.
namespace defaults {
inline constexpr const char* kAdslname = "ADSL-";
inline constexpr const char* kAdslnum = "3";
inline constexpr const char* kAdslvmip = "10.10.10.";
inline constexpr const char* kAdslface = "WAN-";
inline constexpr const char* kLanip = "192.168.2.0/24";
} // namespace defaults

ScriptParams DefaultScriptParams();

enum class BalanceMode { Nth, Pcc };

// Twelve lines, each ending in CR LF, UTF-8.
using ScriptText = std::string;

// Placeholder PPPoE login the router is set up with until the administrator
// enters the provider's real one.
inline constexpr std::string_view kPlaceholderPppoeLogin = "480917";

struct PppoeLogin {
    std::string user{kPlaceholderPppoeLogin};
    std::string password{kPlaceholderPppoeLogin};
};

// Writes `value` as the body of a RouterOS string delimited by `quoteChar`, so
// that nothing in it can end the string, start a substitution or a new command,
// and nothing in it can make the text on screen differ from what the router
// runs: bytes that are not valid UTF-8, C0 and C1 controls and the bidirectional
// and line-separator code points are written as \XX bytes, so the result is
// always valid UTF-8. An empty `quoteChar` means `"`.
std::string EscapeValue(std::string_view value, std::string_view quoteChar);

// Builds the console script. Never fails: any bytes are accepted in any field.
ScriptText BuildScript(const ScriptParams& params, std::string_view quoteChar,
                       std::string_view listSep, BalanceMode mode, const PppoeLogin& login = {});

} // namespace tolvane
