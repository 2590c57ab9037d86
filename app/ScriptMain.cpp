// tolvane-script: writes the RouterOS script without the window.

#include "BuildScript.h"
#include "OutputFile.h"
#include "RouterOsScript.h"
#include "TerminalText.h"
#include "tolvane/version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
// windows.h first: shellapi.h uses its types. NOMINMAX keeps std::max usable.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

// A mistake on the command line: exit 2 with one line on standard error.
struct UsageError {
    std::string message;
};

// The program's arguments as UTF-8, whatever the platform hands to main.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
    // main's argv is in the ANSI code page, which cannot hold every character.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv, argv + argc};
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(std::max(size, 1)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1); // the terminating NUL
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
#else
    return {argv, argv + argc};
#endif
}

bool LooksLikeOption(const std::string& arg) {
    return arg.size() > 1 && arg.front() == '-';
}

// The option `arg` names when it is one of `app`'s and takes a value.
const CLI::Option* ValueOption(const CLI::App& app, const std::string& name) {
    const CLI::Option* option = app.get_option_no_throw(name);
    return option != nullptr && option->get_items_expected_max() > 0 ? option : nullptr;
}

// CLI11 takes whatever follows an option as its value, "--help" included, and
// reads "--name=" as "--name" followed by the next argument. Here a value that
// looks like an option must be attached ("--name=-x"), and "--name=" is an
// empty value, as "--name ''" is.
std::vector<std::string> StrictArguments(const CLI::App& app, std::vector<std::string> args) {
    std::vector<std::string> strict;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        strict.push_back(arg);
        if (i == 0 || !LooksLikeOption(arg)) {
            continue;
        }
        if (arg == "--") {
            strict.insert(strict.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        const bool isLong = arg.compare(0, 2, "--") == 0;
        const std::size_t equals = isLong ? arg.find('=') : std::string::npos;
        const std::string name = isLong ? arg.substr(0, equals) : arg.substr(0, 2);
        const CLI::Option* option = ValueOption(app, name);
        if (option == nullptr) {
            continue; // a flag, or unknown: the parser names it
        }
        if (equals != std::string::npos) {
            if (equals + 1 == arg.size()) {
                strict.back() = name;
                strict.emplace_back();
            }
            continue;
        }
        if (!isLong && arg.size() > 2) {
            continue; // "-oFILE"
        }
        if (i + 1 < args.size() && LooksLikeOption(args[i + 1])) {
            throw UsageError{name + " needs a value, not the option " + args[i + 1] + "; write " +
                             name + "=VALUE for a value that starts with -"};
        }
        if (i + 1 < args.size()) {
            strict.push_back(args[++i]);
        }
    }
    return strict;
}

void PrintUsageError(const std::string& what) {
    std::fprintf(stderr, "tolvane-script: %s (see --help)\n", tolvane::ShowEscaped(what).c_str());
}

bool WriteStandardOutput(const std::string& bytes) {
#ifdef _WIN32
    // Text mode would turn each CR LF into CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    tolvane::ScriptParams params = tolvane::DefaultScriptParams();
    tolvane::PppoeLogin login;
    std::string mode;
    std::string output;

    CLI::App app{"Writes a RouterOS console script that balances the LAN's connections over "
                 "several PPPoE (ADSL) lines.",
                 "tolvane-script"};
    app.set_version_flag("--version", TOLVANE_VERSION_STRING);
    // Unknown arguments are collected and named below: CLI11 would report a
    // missing --mode first when "--mod pcc" was meant.
    app.allow_extras();
    app.add_option("--mode", mode, "Balancing: nth (connection counting) or pcc (classifier)")
        ->option_text("nth|pcc REQUIRED")
        ->transform(CLI::IsMember({"nth", "pcc"}, CLI::ignore_case));
    app.add_option("--adslname", params.adslname, "Name prefix of the ADSL interfaces")
        ->capture_default_str();
    app.add_option("--adslnum", params.adslnum, "Number of lines, 1 to 64")->capture_default_str();
    app.add_option("--adslvmip", params.adslvmip, "First three octets of the gateways, with dot")
        ->capture_default_str();
    app.add_option("--adslface", params.adslface, "Name prefix of the WAN interfaces")
        ->capture_default_str();
    app.add_option("--lanip", params.lanip, "LAN address range")->capture_default_str();
    app.add_option("--pppoe-user", login.user, "PPPoE user name")->capture_default_str();
    app.add_option("--pppoe-password", login.password, "PPPoE password");
    app.add_option("-o,--output", output, "Write to FILE instead of standard output (- for it)")
        ->option_text("FILE");

    try {
        std::vector<std::string> args = StrictArguments(app, Utf8Arguments(argc, argv));
        std::vector<char*> pointers;
        for (auto& arg : args) {
            pointers.push_back(arg.data());
        }
        app.parse(static_cast<int>(pointers.size()), pointers.data());
        bool afterMark = false;
        for (const std::string& extra : app.remaining()) {
            if (extra == "--" && !afterMark) {
                afterMark = true;
                continue;
            }
            throw UsageError{LooksLikeOption(extra) && !afterMark
                                 ? "unknown option " + extra.substr(0, extra.find('='))
                                 : "unexpected argument \"" + extra + "\""};
        }
        if (mode.empty()) {
            throw UsageError{"--mode is required: nth or pcc"};
        }
        if (app.count("--output") > 0 && output.empty()) {
            throw UsageError{"--output needs a file name; - is standard output"};
        }
        if (!tolvane::ParseLineCount(params.adslnum)) {
            throw UsageError{"--adslnum (number of lines) must be an integer from 1 to 64, not \"" +
                             params.adslnum + "\""};
        }
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        PrintUsageError(error.what());
        return kExitUsage;
    } catch (const UsageError& error) {
        PrintUsageError(error.message);
        return kExitUsage;
    }

    const tolvane::ScriptText script = tolvane::BuildScript(
        params, "\"", ",", mode == "pcc" ? tolvane::BalanceMode::Pcc : tolvane::BalanceMode::Nth,
        login);
    if (output.empty() || output == "-") {
        if (!WriteStandardOutput(script)) {
            std::fputs("tolvane-script: cannot write to standard output\n", stderr);
            return kExitWriteFailed;
        }
        return 0;
    }
    const std::string failure = tolvane::WriteOutputFile(output, script);
    if (!failure.empty()) {
        std::fprintf(stderr, "tolvane-script: %s\n", failure.c_str());
        return kExitWriteFailed;
    }
    return 0;
}
