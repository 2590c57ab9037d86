// libFuzzer target: any bytes in the five values must give a twelve-line
// script whose header lines read back to exactly those bytes and whose body
// does not change.

#include "BuildScript.h"
#include "RouterOsString.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kQuote = "\"";
constexpr std::string_view kSep = ",";
constexpr std::size_t kLines = 12;
constexpr std::array<std::string_view, 5> kPrefixes = {":global adslname ", ":global adslnum ",
                                                       ":global adslvmip ", ":global adslface ",
                                                       ":global lanip "};

void Require(bool ok, const char* what, std::string_view detail = {}) {
    if (!ok) {
        std::fprintf(stderr, "violated: %s: %.*s\n", what, static_cast<int>(detail.size()),
                     detail.data());
        std::abort();
    }
}

// Splits a script into its lines, requiring each to end in CR LF and to hold
// no other CR or LF.
std::vector<std::string_view> CrLfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        Require(end != std::string_view::npos, "last line without CR LF", text);
        Require(text.substr(end).starts_with("\r\n"), "bare CR or LF", text.substr(0, end + 1));
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return lines;
}

const std::string& DefaultScript(tolvane::BalanceMode mode) {
    static const std::string nth = tolvane::BuildScript(tolvane::DefaultScriptParams(), kQuote,
                                                        kSep, tolvane::BalanceMode::Nth);
    static const std::string pcc = tolvane::BuildScript(tolvane::DefaultScriptParams(), kQuote,
                                                        kSep, tolvane::BalanceMode::Pcc);
    return mode == tolvane::BalanceMode::Nth ? nth : pcc;
}

} // namespace

// Input: one byte for the mode, then the values in header order. The first
// four end at a backslash followed by any byte but a backslash ("\\" stands
// for one backslash); the last takes the rest, so every byte can occur.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto mode = (data[0] & 1) != 0 ? tolvane::BalanceMode::Pcc : tolvane::BalanceMode::Nth;
    FuzzedDataProvider input(data + 1, size - 1);
    tolvane::ScriptParams params;
    params.adslname = input.ConsumeRandomLengthString();
    params.adslnum = input.ConsumeRandomLengthString();
    params.adslvmip = input.ConsumeRandomLengthString();
    params.adslface = input.ConsumeRandomLengthString();
    params.lanip = input.ConsumeRemainingBytesAsString();
    const std::array<const std::string*, 5> values = {
        &params.adslname, &params.adslnum, &params.adslvmip, &params.adslface, &params.lanip};

    const std::string script = tolvane::BuildScript(params, kQuote, kSep, mode);
    const auto lines = CrLfLines(script);
    Require(lines.size() == kLines, "not twelve lines", script);

    for (std::size_t i = 0; i < values.size(); ++i) {
        Require(lines[i].starts_with(kPrefixes[i]), "header prefix", lines[i]);
        const auto read =
            tolvane::testing::ReadRouterOsString(lines[i].substr(kPrefixes[i].size()), kQuote);
        Require(read.has_value(), "header is not one string literal", lines[i]);
        Require(*read == *values[i], "header does not read back to the value", lines[i]);
    }

    const auto reference = CrLfLines(DefaultScript(mode));
    for (std::size_t i = values.size(); i < kLines; ++i) {
        Require(lines[i] == reference[i], "body line changed", lines[i]);
    }
    return 0;
}
