// libFuzzer target for the export reader. Any bytes must give either one
// refusal line or a configuration whose summary is valid UTF-8 JSON text,
// whose filled-in choices and findings are honest single lines, and in which
// a password read before the fuzzed bytes appears nowhere.

#include "RouterOsString.h"
#include "router/Checks.h"
#include "router/CommandSyntax.h"
#include "router/ExportReader.h"
#include "router/Fill.h"
#include "router/Summary.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#ifdef NDEBUG
#error "the fuzz target checks the library's assertions: build it without NDEBUG"
#endif

namespace {

constexpr std::string_view kSecret = "FuzzSecret-7f3a91";
// A complete client line with a password comes first, so that whatever the
// fuzzed bytes do after it, the password was read and must have been dropped.
constexpr std::string_view kPrefix =
    "# jan/01/2024 00:00:00 by RouterOS 6.49.10\n"
    "/interface pppoe-client\n"
    "add disabled=no interface=ether1 name=fz password=\"FuzzSecret-7f3a91\" "
    "user=fz\n";

void Require(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) {
        std::fprintf(stderr, "violated: %s: %.*s\n", what, static_cast<int>(detail.size()),
                     detail.data());
        std::abort();
    }
}

// No byte that would act on a terminal or make the text look like other
// text; `newlines` allows LF.
void RequireHonest(std::string_view text, const char* what, bool newlines = false) {
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        Require((u >= 0x20 && u != 0x7F) || (newlines && u == '\n'), what, text);
        const std::size_t length = u < 0x80 ? 1 : tolvane::testing::HonestUtf8Length(text, i);
        Require(length != 0, what, text);
        i += length;
    }
}

void Check(std::string_view bytes, bool planted) {
    using namespace tolvane::router;
    const ExportResult result = ReadExport(bytes);
    if (!result.config) {
        Require(!result.refusal.empty(), "refused without a reason");
        Require(result.reason != Refusal::None, "refused without a reason code");
        RequireHonest(result.refusal, "refusal is no single honest line");
        return;
    }
    Require(result.refusal.empty() && result.reason == Refusal::None, "read and refused at once",
            result.refusal);
    const RouterConfig& config = *result.config;
    std::uint32_t lastLine = 0;
    for (const Item& item : config.items) {
        Require(item.menu < config.menus.size(), "item menu out of range");
        Require(item.command < config.commands.size(), "item command out of range");
        Require(item.line > lastLine, "items out of order");
        lastLine = item.line;
    }
    Require(config.items.size() <= bytes.size(), "more items than bytes");

    const std::string summary = SummaryJson(config, result.truncated);
    RequireHonest(summary, "summary is no valid text", true);
    Require(summary.starts_with("{\n") && summary.ends_with("}\n"), "summary is no object",
            summary);

    tolvane::ScriptRequest request;
    request.version = tolvane::RouterOsVersion::V7;
    request.params.adslnum = "2";
    std::string shown = summary;
    // Lines as new clients, and lines from the router's own uplinks.
    for (const bool fromRouter : {false, true}) {
        const FillResult filled = FillRequest(config, request, {}, {fromRouter, std::nullopt});
        for (const FillChoice& choice : filled.choices) {
            const std::string line = DescribeChoice(choice);
            RequireHonest(line, "fill choice is no single honest line");
            shown += line;
        }
        for (const Finding& finding : CheckRequest(config, filled.request)) {
            const std::string line = FormatFinding(finding);
            RequireHonest(line, "finding is no single honest line");
            shown += line;
        }
        for (const tolvane::PppoeLogin& login : filled.request.logins) {
            shown += login.user + login.password;
        }
        for (const tolvane::Uplink& uplink : filled.request.uplinks) {
            shown += tolvane::FormatUplink(uplink);
        }
    }
    if (planted) {
        Require(shown.find(kSecret) == std::string::npos, "a password came out", shown);
    }
}

// What the fuzzed bytes can spell themselves: continuations joined, escapes
// resolved. The planted password is checked only when they cannot.
std::string Spelled(std::string_view bytes) {
    std::string joined;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 1 < bytes.size() &&
            (bytes[i + 1] == '\n' || bytes[i + 1] == '\r')) {
            i += bytes[i + 1] == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n' ? 2 : 1;
            for (int blank = 0; blank < 4 && i + 1 < bytes.size() && bytes[i + 1] == ' '; ++blank) {
                ++i;
            }
            continue;
        }
        joined += bytes[i];
    }
    return tolvane::router::DecodeRouterOsEscapes(joined);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes, false);
    if (bytes.find(kSecret) == std::string_view::npos &&
        Spelled(bytes).find(kSecret) == std::string::npos) {
        Check(std::string(kPrefix) + std::string(bytes), true);
    }
    return 0;
}
