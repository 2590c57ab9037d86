// tolvane-script: writes the RouterOS script without the window.

#include "OutputFile.h"
#include "RouterOsScript.h"
#include "TerminalText.h"
#include "tolvane/version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
#else
#include <sys/stat.h>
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

// The option called `name` when it is one of `app`'s and takes a value.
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
            // The long name: "-o=x" would give "=x".
            throw UsageError{name + " needs a value, not the option " + args[i + 1] + "; write " +
                             option->get_name() + "=VALUE for a value that starts with -"};
        }
        if (i + 1 < args.size()) {
            strict.push_back(args[++i]);
        }
    }
    return strict;
}

// "2,1,1": one weight per line. The range and the count are the generator's
// to check; here only what is not a small whole number is refused.
std::vector<int> ParseWeights(const std::string& text) {
    std::vector<int> weights;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma - start);
        if (item.empty() || item.size() > 2 ||
            item.find_first_not_of("0123456789") != std::string::npos) {
            throw UsageError{"--weights: \"" + item + "\" is not a weight from " +
                             std::to_string(tolvane::kMinWeight) + " to " +
                             std::to_string(tolvane::kMaxWeight) + "; give them as 2,1,1"};
        }
        weights.push_back(std::stoi(item));
        if (comma == std::string::npos) {
            return weights;
        }
        start = comma + 1;
    }
}

std::FILE* OpenForReading(const std::string& utf8Path) {
#ifdef _WIN32
    // fopen takes the ANSI code page, which cannot name every file.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, wide.data(), size);
    return _wfopen(wide.c_str(), L"rb");
#else
    return std::fopen(utf8Path.c_str(), "rb");
#endif
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string LoginsName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

// The logins file's bytes, or standard input's for "-". A file others may
// read is refused, as ssh refuses such a key: it holds passwords.
std::string ReadLoginsFile(const std::string& path) {
    constexpr std::size_t kLimit = 1 << 20;
    std::FILE* file = stdin;
    if (path != "-") {
        file = OpenForReading(path);
        if (file == nullptr) {
            throw UsageError{"--logins: cannot open " + path + ": " + ErrorText(errno)};
        }
#ifndef _WIN32
        struct stat status {};
        if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
            (status.st_mode & 077) != 0) {
            std::fclose(file);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
            throw UsageError{"--logins: " + path + " has mode " + mode +
                             ": others may read or change the passwords in it; chmod 600 it"};
        }
#endif
    }
#ifdef _WIN32
    _setmode(_fileno(file), _O_BINARY);
#endif
    std::string bytes;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kLimit) {
        bytes.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    if (file != stdin) {
        std::fclose(file);
    }
    if (failed) {
        throw UsageError{"--logins: cannot read " + LoginsName(path) + ": " + ErrorText(error)};
    }
    if (bytes.size() > kLimit) {
        throw UsageError{"--logins: " + LoginsName(path) + " is larger than 1 MiB"};
    }
    return bytes;
}

// One login a line: the user, blanks or a tab, then the password, which is
// the rest of the line. Blank lines are skipped; a CR before LF is dropped.
std::vector<tolvane::PppoeLogin> ParseLogins(const std::string& path, const std::string& bytes) {
    std::vector<tolvane::PppoeLogin> logins;
    std::size_t start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        constexpr const char* kBlanks = " \t";
        if (line.find_first_not_of(kBlanks) == std::string::npos) {
            continue;
        }
        const std::size_t userEnd = line.find_first_of(kBlanks);
        const std::size_t passwordStart =
            userEnd == std::string::npos ? userEnd : line.find_first_not_of(kBlanks, userEnd);
        if (userEnd == 0 || passwordStart == std::string::npos) {
            throw UsageError{"--logins: line " + std::to_string(number) + " of " +
                             LoginsName(path) +
                             " is not a user and a password separated by blanks or a tab"};
        }
        logins.push_back({line.substr(0, userEnd), line.substr(passwordStart)});
    }
    return logins;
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
    std::string ros = "3";
    std::string weights;
    std::string loginsPath;
    bool undo = false;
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
    app.add_option("--ros", ros,
                   "RouterOS version: 3 (3.x, :for loops over globals), 6 (6.x) or 7 (7.x), "
                   "flat commands as /export prints them")
        ->option_text("3|6|7 [3]")
        ->check(CLI::IsMember({"3", "6", "7"}));
    app.add_option("--adslname", params.adslname, "Name prefix of the PPPoE (ADSL) interfaces")
        ->capture_default_str();
    app.add_option("--adslnum", params.adslnum, "Number of lines, 1 to 64")->capture_default_str();
    app.add_option("--adslvmip", params.adslvmip,
                   "3.x: first three octets of the gateways, with dot")
        ->capture_default_str();
    app.add_option("--adslface", params.adslface, "Name prefix of the WAN interfaces")
        ->capture_default_str();
    app.add_option("--lanip", params.lanip,
                   "LAN address range; 6 and 7: one or more prefixes a.b.c.d/len")
        ->capture_default_str();
    app.add_option("--pppoe-user", login.user, "3.x: the PPPoE user name of every line")
        ->capture_default_str();
    app.add_option("--pppoe-password", login.password, "3.x: the PPPoE password of every line");
    app.add_option("--weights", weights, "6 and 7: each line's share, 1 to 16 (default 1 each)")
        ->option_text("W1,W2,...");
    app.add_option("--logins", loginsPath,
                   "6 and 7: FILE with a line \"user password\" per PPPoE line (- reads "
                   "standard input); others must not be able to read it")
        ->option_text("FILE");
    app.add_flag("--undo", undo, "6 and 7: write the script that removes what the script adds");
    app.add_option("-o,--output", output, "Write to FILE instead of standard output (- for it)")
        ->option_text("FILE");

    tolvane::ScriptResult result;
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
        if (mode.empty() && !undo) {
            throw UsageError{"--mode is required: nth or pcc"};
        }
        if (app.count("--output") > 0 && output.empty()) {
            throw UsageError{"--output needs a file name; - is standard output"};
        }

        tolvane::ScriptRequest request;
        request.params = params;
        request.mode = mode == "pcc" ? tolvane::BalanceMode::Pcc : tolvane::BalanceMode::Nth;
        if (ros == "3") {
            for (const char* option : {"--weights", "--logins", "--undo"}) {
                if (app.count(option) > 0) {
                    throw UsageError{std::string(option) + " needs --ros 6 or 7"};
                }
            }
            request.logins = {login};
        } else {
            if (app.count("--pppoe-user") > 0 || app.count("--pppoe-password") > 0) {
                throw UsageError{"--pppoe-user and --pppoe-password are for --ros 3; give each "
                                 "line's login in --logins FILE"};
            }
            request.version =
                ros == "6" ? tolvane::RouterOsVersion::V6 : tolvane::RouterOsVersion::V7;
            if (app.count("--weights") > 0) {
                request.weights = ParseWeights(weights);
            }
            if (app.count("--logins") > 0) {
                if (loginsPath.empty()) {
                    throw UsageError{"--logins needs a file name; - is standard input"};
                }
                request.logins = ParseLogins(loginsPath, ReadLoginsFile(loginsPath));
            }
        }
        result = undo ? tolvane::GenerateUndoScript(request) : tolvane::GenerateScript(request);
        if (result.error) {
            throw UsageError{result.error->message};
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

    if (output.empty() || output == "-") {
        if (!WriteStandardOutput(result.text)) {
            std::fputs("tolvane-script: cannot write to standard output\n", stderr);
            return kExitWriteFailed;
        }
        return 0;
    }
    const std::string failure = tolvane::WriteOutputFile(output, result.text);
    if (!failure.empty()) {
        std::fprintf(stderr, "tolvane-script: %s\n", failure.c_str());
        return kExitWriteFailed;
    }
    return 0;
}
