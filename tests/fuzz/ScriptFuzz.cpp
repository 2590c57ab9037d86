// libFuzzer target for every script version.
// 3.x: any bytes in the five values must give a twelve-line script whose header
// lines read back to exactly those bytes and whose body does not change.
// 6.x/7.x: names, logins, line count, weights and LAN are either refused with
// a one-line message, or give a script that reads back as the same commands as
// the one with default names and logins, each value inside its quotes.
// Every script and message must show on screen as what it is: valid UTF-8 with
// no control, bidirectional or line-separator code point but CR LF.

#include "RouterOsCommand.h"
#include "RouterOsString.h"
#include "script/BuildScript.h"
#include "script/RouterOsScript.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#ifdef NDEBUG
#error "the fuzz target checks the library's assertions: build it without NDEBUG"
#endif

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

// No byte that would act on a terminal or make the text look like other text.
void RequireHonestLine(std::string_view line, const char* what) {
    for (std::size_t i = 0; i < line.size();) {
        const auto u = static_cast<unsigned char>(line[i]);
        Require(u >= 0x20 && u != 0x7F, what, line);
        const std::size_t length = u < 0x80 ? 1 : tolvane::testing::HonestUtf8Length(line, i);
        Require(length != 0, what, line);
        i += length;
    }
}

const std::string& DefaultScript(tolvane::BalanceMode mode) {
    static const std::string nth = tolvane::BuildScript(tolvane::DefaultScriptParams(), kQuote,
                                                        kSep, tolvane::BalanceMode::Nth);
    static const std::string pcc = tolvane::BuildScript(tolvane::DefaultScriptParams(), kQuote,
                                                        kSep, tolvane::BalanceMode::Pcc);
    return mode == tolvane::BalanceMode::Nth ? nth : pcc;
}

void FuzzV3(tolvane::BalanceMode mode, FuzzedDataProvider& input) {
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
        RequireHonestLine(lines[i], "3.x header shows other text than it holds");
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
}

const tolvane::testing::Command* ClientOfLine(const tolvane::testing::ParsedScript& script,
                                              std::size_t line) {
    std::size_t seen = 0;
    for (const auto& command : script.commands) {
        if (command.menu == "/interface pppoe-client" && ++seen == line) {
            return &command;
        }
    }
    return nullptr;
}

void FuzzV6V7(tolvane::RouterOsVersion version, tolvane::BalanceMode mode,
              FuzzedDataProvider& input) {
    tolvane::ScriptRequest request;
    request.version = version;
    request.mode = mode;
    const auto countByte = input.ConsumeIntegral<std::uint8_t>();
    const int lines = 1 + countByte % 4;
    request.params.adslnum =
        countByte < 0xF0 ? std::to_string(lines) : input.ConsumeRandomLengthString(8);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    if ((flags & 1) != 0) {
        for (int i = 0; i < lines; ++i) {
            request.weights.push_back(input.ConsumeIntegralInRange(0, 17));
        }
    }
    if ((flags & 2) != 0) {
        request.params.lanip = input.ConsumeRandomLengthString(64);
    }
    request.params.adslname = input.ConsumeRandomLengthString(64);
    request.params.adslface = input.ConsumeRandomLengthString(64);
    // Uplinks of any kind with any argument: refused with a message, or a
    // script that reads as commands.
    const bool uplinks = (flags & 8) != 0;
    if (uplinks) {
        constexpr const char* kKinds[] = {"pppoe:", "existing:", "dhcp:", "static:", ""};
        std::vector<std::string> texts;
        for (int i = 0; i < lines; ++i) {
            texts.push_back(kKinds[input.ConsumeIntegralInRange(0, 4)] +
                            input.ConsumeRandomLengthString(24));
        }
        if (const auto unread = tolvane::ReadUplinks(texts, request)) {
            Require(!unread->message.empty(), "an error without a message");
            RequireHonestLine(unread->message, "message shows other text than it holds");
            return;
        }
    }
    if ((flags & 4) != 0) {
        for (int i = 0; i < lines; ++i) {
            tolvane::PppoeLogin login;
            login.user = input.ConsumeRandomLengthString(64);
            login.password = input.ConsumeRandomLengthString(64);
            request.logins.push_back(login);
        }
    }

    for (const bool undo : {false, true}) {
        const tolvane::ScriptResult result =
            undo ? tolvane::GenerateUndoScript(request) : tolvane::GenerateScript(request);
        if (result.error) {
            Require(result.text.empty(), "a script with an error");
            Require(!result.error->message.empty(), "an error without a message");
            RequireHonestLine(result.error->message, "message shows other text than it holds");
            continue;
        }
        const auto script = tolvane::testing::ParseFlatScript(result.text);
        Require(script.errors.empty(), "a line that is not one command",
                script.errors.empty() ? "" : script.errors.front());
        for (const auto line : CrLfLines(result.text)) {
            RequireHonestLine(line, "script shows other text than it holds");
        }

        if (uplinks) {
            continue; // plain prefixes could clash with the uplinks' own names
        }
        // The same request with plain names and logins: the same commands.
        // A line that still needs a password keeps needing one, so the
        // header names the same lines.
        tolvane::ScriptRequest plain = request;
        plain.params.adslname = "ADSL-";
        plain.params.adslface = "WAN-";
        for (tolvane::PppoeLogin& login : plain.logins) {
            login.user = login.user == tolvane::kPlaceholderPppoeLogin
                             ? std::string(tolvane::kPlaceholderPppoeLogin)
                             : "user";
            login.password = login.password.empty() ? "" : "pass";
        }
        const tolvane::ScriptResult plainResult =
            undo ? tolvane::GenerateUndoScript(plain) : tolvane::GenerateScript(plain);
        Require(!plainResult.error, "refused with plain names", result.text);
        const auto reference = tolvane::testing::ParseFlatScript(plainResult.text);
        Require(script.commands.size() == reference.commands.size(), "command count changed",
                result.text);
        Require(script.menus == reference.menus, "menus changed", result.text);
        Require(script.comments == reference.comments, "comment lines changed", result.text);
        for (std::size_t n = 0; n < script.commands.size(); ++n) {
            Require(script.commands[n].arguments.size() == reference.commands[n].arguments.size(),
                    "a command gained or lost an argument", result.text);
        }
        if (undo) {
            continue;
        }
        // A random count that reads as one may differ from `lines`; with no
        // weights or logins to disagree, the script has that many lines.
        const int written = tolvane::ParseLineCount(request.params.adslnum).value_or(0);
        Require(written >= 1, "a script for a count that is not one", result.text);
        Require(ClientOfLine(script, static_cast<std::size_t>(written) + 1) == nullptr,
                "more PPPoE clients than lines", result.text);
        for (int i = 1; i <= written; ++i) {
            const auto* client = ClientOfLine(script, static_cast<std::size_t>(i));
            Require(client != nullptr, "a line has no PPPoE client", result.text);
            const std::string index = std::to_string(i);
            Require(client->Get("name") == request.params.adslname + index, "name changed");
            Require(client->Get("interface") == request.params.adslface + index,
                    "interface changed");
            if (!request.logins.empty()) {
                const auto& login = request.logins[static_cast<std::size_t>(i - 1)];
                Require(client->Get("user") == login.user, "user changed");
                Require(client->Get("password") == login.password, "password changed");
            }
        }
    }
}

} // namespace

// Input: one byte for the version and the mode, then the values. 3.x: the
// five values in header order, the first four ending at a backslash followed
// by any byte but a backslash ("\\" stands for one backslash), the last taking
// the rest. 6.x/7.x: a line count byte, a flags byte (weights, LAN, logins),
// then the values that the flags ask for.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto mode = (data[0] & 1) != 0 ? tolvane::BalanceMode::Pcc : tolvane::BalanceMode::Nth;
    FuzzedDataProvider input(data + 1, size - 1);
    switch (data[0] >> 1 & 3) {
    case 1:
        FuzzV6V7(tolvane::RouterOsVersion::V6, mode, input);
        break;
    case 2:
        FuzzV6V7(tolvane::RouterOsVersion::V7, mode, input);
        break;
    default:
        FuzzV3(mode, input);
        break;
    }
    return 0;
}
