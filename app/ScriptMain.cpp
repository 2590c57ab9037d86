// tolvane-script: writes the RouterOS script without the window.

#include "BuildScript.h"
#include "OutputFile.h"
#include "tolvane/version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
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

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void PrintUsageError(const std::string& what) {
    std::string line = what;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "tolvane-script: %s (see --help)\n", line.c_str());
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
    app.add_option("--mode", mode, "Balancing: nth (connection counting) or pcc (classifier)")
        ->required()
        ->option_text("nth|pcc REQUIRED")
        ->transform(CLI::IsMember({"nth", "pcc"}, CLI::ignore_case));
    app.add_option("--adslname", params.adslname, "Name prefix of the ADSL interfaces")
        ->capture_default_str();
    app.add_option("--adslnum", params.adslnum, "Number of lines")->capture_default_str();
    app.add_option("--adslvmip", params.adslvmip, "First three octets of the gateways, with dot")
        ->capture_default_str();
    app.add_option("--adslface", params.adslface, "Name prefix of the WAN interfaces")
        ->capture_default_str();
    app.add_option("--lanip", params.lanip, "LAN address range")->capture_default_str();
    app.add_option("--pppoe-user", login.user, "PPPoE user name")->capture_default_str();
    app.add_option("--pppoe-password", login.password, "PPPoE password");
    app.add_option("-o,--output", output, "Write to FILE instead of standard output")
        ->option_text("FILE");

    const std::vector<std::string> args = Utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (const auto& arg : args) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        PrintUsageError(error.what());
        return kExitUsage;
    }

    const tolvane::ScriptText script = tolvane::BuildScript(
        params, "\"", ",", mode == "pcc" ? tolvane::BalanceMode::Pcc : tolvane::BalanceMode::Nth,
        login);
    if (output.empty()) {
        if (!WriteStandardOutput(script)) {
            std::fputs("tolvane-script: cannot write to standard output\n", stderr);
            return kExitWriteFailed;
        }
        return 0;
    }
    const std::string failure = tolvane::ReplaceFileContents(PathFromUtf8(output), script);
    if (!failure.empty()) {
        std::fprintf(stderr, "tolvane-script: %s\n", failure.c_str());
        return kExitWriteFailed;
    }
    return 0;
}
