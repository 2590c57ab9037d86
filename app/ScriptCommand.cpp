#include "app/ScriptCommand.h"

#include "app/CommandLine.h"
#include "app/OutputFile.h"
#include "files/InputFile.h"
#include "router/Checks.h"
#include "router/ExportReader.h"
#include "router/Fill.h"
#include "router/Summary.h"
#include "script/BuildScript.h"
#include "script/RouterOsScript.h"
#include "text/Shown.h"
#include "tolvane/version.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "win32/Text.h"

#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace tolvane {
namespace {

std::FILE* OpenForReading(const std::string& utf8Path) {
#ifdef _WIN32
    // fopen takes the ANSI code page, which cannot name every file.
    return _wfopen(win32::Widen(utf8Path).c_str(), L"rb");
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

// A regular file others may read is refused, as ssh refuses such a key: it
// holds passwords. Standard input redirected from one is the same file.
void RefuseOpenFile([[maybe_unused]] std::FILE* file, [[maybe_unused]] const std::string& path) {
#ifndef _WIN32
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        throw UsageError{"--logins: " + LoginsName(path) + " has mode " + mode +
                         ": others may read or change the passwords in it; chmod 600 it"};
    }
#endif
}

// The logins file's bytes, or standard input's for "-".
std::string ReadLoginsFile(const std::string& path) {
    constexpr std::size_t kLimit = 1 << 20;
    std::FILE* file = stdin;
    if (path != "-") {
        file = OpenForReading(path);
        if (file == nullptr) {
            throw UsageError{"--logins: cannot open " + path + ": " + ErrorText(errno)};
        }
    }
    try {
        RefuseOpenFile(file, path);
    } catch (const UsageError&) {
        if (file != stdin) {
            std::fclose(file);
        }
        throw;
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

std::vector<PppoeLogin> ReadLogins(const std::string& path, const std::string& adslnum) {
    std::vector<PppoeLogin> logins = ParseLogins(LoginsName(path), ReadLoginsFile(path));
    if (logins.empty()) {
        // No logins would mean the placeholder on every line, which an empty
        // or truncated file never means.
        const auto lines = ParseLineCount(adslnum);
        throw UsageError{
            "--logins: " + LoginsName(path) + " holds 0 logins" +
            (lines ? " for " + std::to_string(*lines) + (*lines == 1 ? " line" : " lines")
                   : std::string())};
    }
    return logins;
}

// The text of each list a steering rule names, read into the rule. A
// provider's list of a few hundred thousand prefixes is a few MiB.
void ReadSteerLists(ScriptRequest& request) {
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    for (std::size_t n = 0; n < request.steering.size(); ++n) {
        SteerRule& rule = request.steering[n];
        const std::string named = "steering: rule " + std::to_string(n + 1) + " (" +
                                  std::string(SteerOption(rule.kind)) + " " +
                                  std::to_string(rule.line) + ":...): ";
        for (SteerItem& item : rule.items) {
            if (!item.list) {
                continue;
            }
            std::FILE* file = OpenForReading(item.text);
            if (file == nullptr) {
                throw UsageError{named + "cannot open " + item.text + ": " + ErrorText(errno)};
            }
            std::string bytes;
            char buffer[65536];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
                   bytes.size() <= kLimit) {
                bytes.append(buffer, got);
            }
            const bool failed = std::ferror(file) != 0;
            const int error = errno;
            std::fclose(file);
            if (failed) {
                throw UsageError{named + "cannot read " + item.text + ": " + ErrorText(error)};
            }
            if (bytes.size() > kLimit) {
                throw UsageError{named + item.text + " is larger than 64 MiB"};
            }
            item.listText = std::move(bytes);
        }
    }
}

std::string ExportName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

// A refusal that is about the export, not the options: exit 2 like a usage
// mistake, but with no pointer to --help.
struct ExportRefused {
    std::string message;
};

// -o naming a file this run reads would replace it with the script before it
// is read again, or leave the admin without the export. By path, symbolic
// link or hard link: the same file is the same device and inode.
void RefuseOutputThatIsAnInput(const ScriptOptions& options) {
    if (options.output.empty() || options.output == "-") {
        return;
    }
    const std::pair<const char*, const std::optional<std::string>*> inputs[] = {
        {"--router-export", &options.exportPath}, {"--logins", &options.loginsPath}};
    for (const auto& [option, path] : inputs) {
        if (*path && **path != "-" && files::SameFile(options.output, **path)) {
            throw UsageError{"-o " + options.output + " is the file " + option +
                             " reads; write the script to another file"};
        }
        // "-" reads standard input, which a shell may have opened on the file.
        if (*path && **path == "-" && files::IsStandardInput(options.output)) {
            throw UsageError{"-o " + options.output + " is the file " + option +
                             " reads from standard input; write the script to another file"};
        }
    }
    // A steering list the script is written over would be gone for its next run.
    for (const SteerRule& rule : options.request.steering) {
        for (const SteerItem& item : rule.items) {
            if (item.list && files::SameFile(options.output, item.text)) {
                throw UsageError{"-o " + options.output + " is the file " +
                                 std::string(SteerOption(rule.kind)) +
                                 " reads; write the script to another file"};
            }
        }
    }
}

std::string ReadStandardInput(std::size_t limit) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string bytes;
    char buffer[1 << 16];
    std::size_t got = 0;
    while (bytes.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

// The router's export at `path` ("-": standard input), or why not. What else
// the reader has to say goes to `said`.
router::ExportResult ReadRouterExport(const std::string& path, std::string& said) {
    router::ExportResult read = path == "-"
                                    ? router::ReadExport(ReadStandardInput(router::kMaxExportBytes))
                                    : router::ReadExportFile(path);
    if (!read.config) {
        throw ExportRefused{"--router-export: " + ExportName(path) + ": " + read.refusal};
    }
    if (read.truncated) {
        said += "tolvane-script: " + text::ForTerminal(ExportName(path)) +
                " ends inside a command; what comes before it was read\n";
    }
    return read;
}

// The option an admin gives instead of what the export filled in.
const char* OptionFor(router::FillField field) {
    switch (field) {
    case router::FillField::Lan:
        return "--lanip";
    case router::FillField::WanList:
        return "--wan-list or --no-wan-list";
    case router::FillField::WanInterface:
        return "--wan-interfaces";
    case router::FillField::PppoeUser:
        return "--logins";
    case router::FillField::Version:
        return "--ros";
    case router::FillField::KeepUplink:
        return "--keep-uplinks";
    case router::FillField::Uplink:
        return "--uplinks";
    case router::FillField::DistanceBase:
        break; // no option sets it: it follows the router's own routes
    }
    return "--help";
}

// A value the export filled in that the generator refuses: the message
// names the export, the section and the line it came from, not an option
// the admin never gave. Nothing when the refused field was not filled in.
std::optional<std::string> FilledValueRefused(const InputError& error,
                                              const router::RouterConfig& config,
                                              const std::vector<router::FillChoice>& choices,
                                              const std::string& exportPath) {
    std::optional<router::FillField> field;
    switch (error.field) {
    case InputField::Lanip:
        field = router::FillField::Lan;
        break;
    case InputField::WanInterfaces:
    case InputField::Adslface:
        field = router::FillField::WanInterface;
        break;
    case InputField::WanList:
        field = router::FillField::WanList;
        break;
    case InputField::KeepUplinks:
        field = router::FillField::KeepUplink;
        break;
    case InputField::Uplinks:
        field = router::FillField::Uplink;
        break;
    case InputField::Logins:
        field = router::FillField::PppoeUser;
        break;
    default:
        break;
    }
    // The line the refused value came from, or else the field's first one.
    const router::ExportSource* source = nullptr;
    for (const router::FillChoice& choice : choices) {
        if (!field || choice.field != *field || !choice.applied ||
            (error.line != 0 && choice.line != 0 && choice.line != error.line)) {
            continue;
        }
        for (const router::ExportSource& from : choice.from) {
            if (source == nullptr || (from.value == error.value && source->value != error.value)) {
                source = &from;
            }
        }
    }
    if (source == nullptr) {
        return std::nullopt;
    }
    // A LAN network: the first address that gives it.
    router::ExportSource network;
    if (field == router::FillField::Lan && source->value != error.value) {
        for (const router::Address& address : config.addresses) {
            if (!address.disabled && address.Network() == error.value) {
                network = {address.Network(), "/ip address", address.line};
                source = &network;
                break;
            }
        }
    }
    // The generator's reason, without the field and line it starts with.
    std::string_view reason = error.message;
    for (int part = 0; part < 2; ++part) {
        const std::size_t colon = reason.find(": ");
        if (colon == reason.npos || reason.substr(0, colon).find('"') != reason.npos) {
            break;
        }
        if (part == 1 && !reason.starts_with("line ")) {
            break;
        }
        reason.remove_prefix(colon + 2);
    }
    return "--router-export " + ExportName(exportPath) + ": " +
           (source->section.empty() ? std::string("the export") : source->section) +
           (source->line != 0 ? ", line " + std::to_string(source->line) : std::string()) +
           ": the value filled in from here is refused: " + std::string(reason) + "; give " +
           OptionFor(*field);
}

// Fills in what the options left out, saying each choice in `said`; each one
// applied also becomes a note in the script's header.
ScriptRequest FillFromExport(const router::RouterConfig& config, const ScriptOptions& options,
                             std::string& said) {
    // Text that is no uplink is refused below, in its place among the
    // generator's refusals of the values filled in.
    ScriptRequest given = options.request;
    const bool unread = ReadUplinks(options.uplinks, given).has_value();
    // Without --uplinks or --wan-interfaces the router's own uplinks are the
    // first lines, used as they are.
    router::FillResult filled =
        router::FillRequest(config, given, options.given, {true, std::nullopt});
    const std::optional<InputError> error = unread ? ReadUplinks(options.uplinks, filled.request)
                                                   : DescribeScript(filled.request).error;
    if (error) {
        if (auto refused =
                FilledValueRefused(*error, config, filled.choices, *options.exportPath)) {
            throw ExportRefused{std::move(*refused)};
        }
    }
    bool version = options.given.version;
    for (const router::FillChoice& choice : filled.choices) {
        const std::string described = router::DescribeChoice(choice);
        said += "tolvane-script: from the export: " + described + "\n";
        if (choice.applied) {
            filled.request.notes.push_back("from the router's export: " + described);
            version = version || choice.field == router::FillField::Version;
        }
    }
    if (!version) {
        throw UsageError{"the export names no RouterOS 6.x or 7.x version; give --ros 6 or 7"};
    }
    if (unread) {
        throw UsageError{error->message};
    }
    return std::move(filled.request);
}

// The request with --uplinks read into it; text that is no uplink is refused
// as the generator would refuse it.
ScriptRequest WithUplinks(ScriptRequest request, const ScriptOptions& options) {
    if (const auto error = ReadUplinks(options.uplinks, request)) {
        throw UsageError{error->message};
    }
    return request;
}

// The undo finds what it removes by the tag, so of the export it takes the
// version alone, and says what the export shows it will give back.
ScriptRequest UndoFromExport(const router::RouterConfig& config, const ScriptOptions& options,
                             std::string& said) {
    ScriptRequest request = options.request;
    if (!options.given.version) {
        const router::FillResult filled =
            router::FillRequest(config, options.request, options.given);
        bool version = false;
        for (const router::FillChoice& choice : filled.choices) {
            if (choice.field == router::FillField::Version) {
                said += "tolvane-script: from the export: " + router::DescribeChoice(choice) + "\n";
                version = choice.applied;
            }
        }
        if (!version) {
            throw UsageError{"the export names no RouterOS 6.x or 7.x version; give --ros 6 or 7"};
        }
        request.version = filled.request.version;
    }
    if (config.tolvaneItems.empty()) {
        said += "tolvane-script: the export shows nothing tagged \"tolvane: \"; on that router "
                "the undo changes nothing\n";
        return request;
    }
    std::vector<std::pair<std::string, std::size_t>> menus;
    for (const router::TaggedItem& item : config.tolvaneItems) {
        const std::string menu =
            item.comment == "lease script" ? "lease scripts of DHCP clients" : item.menu;
        const auto found = std::find_if(menus.begin(), menus.end(),
                                        [&](const auto& counted) { return counted.first == menu; });
        if (found == menus.end()) {
            menus.emplace_back(menu, 1);
        } else {
            ++found->second;
        }
    }
    std::string listed;
    for (const auto& [menu, count] : menus) {
        listed += (listed.empty() ? "" : ", ") + menu + " " + std::to_string(count);
    }
    said += "tolvane-script: the undo gives back the router as it was before the script: it "
            "removes the " +
            std::to_string(config.tolvaneItems.size()) +
            " items the export shows tagged \"tolvane: \" (" + text::ForTerminal(listed) + ")\n";
    return request;
}

// Whether `finding` speaks of a WAN interface no option named: the default
// name (--adslface's default and the line's number), a placeholder that no
// router has, not a port the admin chose.
bool IsPlaceholderWan(const router::Finding& finding, const ScriptOptions& options) {
    return finding.code == router::FindingCode::UnknownInterface && !options.given.wanInterfaces &&
           !options.given.uplinks && options.request.params.adslface == defaults::kAdslface &&
           finding.Value("interface") ==
               std::string(defaults::kAdslface) + std::string(finding.Value("line"));
}

// One line a finding; past the twenty kept of one kind, one line gives how
// many more there are. Findings escape the export's values themselves.
std::string FindingLines(const std::vector<router::Finding>& findings,
                         const ScriptOptions& options) {
    std::string lines;
    for (const router::Finding& finding : findings) {
        lines += IsPlaceholderWan(finding, options)
                     ? "note[unknown-interface]: line " + std::string(finding.Value("line")) +
                           "'s WAN interface " + text::Quoted(finding.Value("interface")) +
                           " is only the default name, no port of the router; give the line's "
                           "real port with --wan-interfaces or --uplinks\n"
                     : router::FormatFinding(finding) + "\n";
        if (finding.alike > 0) {
            lines += std::string(router::SeverityName(finding.severity)) + "[" +
                     std::string(router::CodeName(finding.code)) +
                     "]: " + std::to_string(finding.alike) + " more like the " +
                     std::to_string(router::kFindingsKept) + " above (" +
                     std::to_string(finding.alike + router::kFindingsKept) + " in all)\n";
        }
    }
    return lines;
}

// Messages as they may reach a terminal, line by line: whatever a value from
// the export holds, no control byte but the line ends gets out.
std::string ForTerminalLines(std::string_view lines) {
    std::string shown;
    while (!lines.empty()) {
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        shown += text::ForTerminal(lines.substr(0, end));
        if (end < lines.size()) {
            shown += '\n';
        }
        lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    return shown;
}

bool WriteAll(std::FILE* out, const std::string& bytes) {
#ifdef _WIN32
    // Text mode would turn each CR LF into CR CR LF.
    _setmode(_fileno(out), _O_BINARY);
#endif
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fflush(out) == 0 && written;
}

} // namespace

int RunScriptCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    ScriptOptions options;
    ScriptResult result;
    std::vector<router::Finding> findings;
    // For standard error once nothing is refused, so that a refusal stays one
    // line.
    std::string said;
    try {
        options = ParseScriptOptions(args);
        switch (options.action) {
        case ScriptOptions::Action::Help:
        case ScriptOptions::Action::Version: {
            const std::string text = options.action == ScriptOptions::Action::Help
                                         ? HelpText()
                                         : std::string(TOLVANE_VERSION_STRING) + "\n";
            // Text mode, as every message: CR LF on Windows.
            const bool written = std::fputs(text.c_str(), out) >= 0;
            if (std::fflush(out) != 0 || !written) {
                std::fputs("tolvane-script: cannot write to standard output\n", err);
                return kExitWriteFailed;
            }
            return 0;
        }
        case ScriptOptions::Action::Script:
        case ScriptOptions::Action::Undo:
        case ScriptOptions::Action::Check:
        case ScriptOptions::Action::Summary:
        case ScriptOptions::Action::Status:
            break;
        }
        RefuseOutputThatIsAnInput(options);
        if (options.loginsPath) {
            options.request.logins =
                ReadLogins(*options.loginsPath, options.request.params.adslnum);
        }
        ReadSteerLists(options.request);
        std::optional<router::ExportResult> read;
        if (options.exportPath) {
            read = ReadRouterExport(*options.exportPath, said);
        }
        switch (options.action) {
        case ScriptOptions::Action::Help:
        case ScriptOptions::Action::Version:
            break; // answered above
        case ScriptOptions::Action::Summary:
            result.text =
                router::SummaryJson(*read->config, read->truncated, options.request.wanList);
            break;
        case ScriptOptions::Action::Check: {
            const ScriptRequest request = FillFromExport(*read->config, options, said);
            // A request the generator refuses is a mistake on the command
            // line, whatever the export says.
            if (const auto error = DescribeScript(request).error) {
                throw UsageError{error->message};
            }
            findings = router::CheckRequest(*read->config, request);
            break;
        }
        case ScriptOptions::Action::Script:
            if (read) {
                const ScriptRequest request = FillFromExport(*read->config, options, said);
                result = GenerateScript(request);
                if (!result.error) {
                    findings = router::CheckRequest(*read->config, request);
                }
            } else {
                result = GenerateScript(WithUplinks(options.request, options));
            }
            break;
        case ScriptOptions::Action::Status:
            // The lines as the script takes them from the same export. One
            // taken after the script was pasted shows the script's own
            // clients as uplinks, which are no lines of it.
            if (read && !read->config->tolvaneItems.empty()) {
                throw ExportRefused{
                    "--status: the export already holds " +
                    std::to_string(read->config->tolvaneItems.size()) +
                    " items tagged \"tolvane: \", so its uplinks are the script's own; give "
                    "the export the script was made from, or the script's line options"};
            }
            result = GenerateStatusScript(read ? FillFromExport(*read->config, options, said)
                                               : WithUplinks(options.request, options));
            break;
        case ScriptOptions::Action::Undo:
            result = GenerateUndoScript(WithUplinks(
                read ? UndoFromExport(*read->config, options, said) : options.request, options));
            break;
        }
        if (result.error) {
            throw UsageError{result.error->message};
        }
    } catch (const UsageError& error) {
        std::fprintf(err, "tolvane-script: %s (see --help)\n",
                     text::ForTerminal(error.message).c_str());
        return kExitUsage;
    } catch (const ExportRefused& refused) {
        std::fprintf(err, "tolvane-script: %s\n", text::ForTerminal(refused.message).c_str());
        return kExitUsage;
    }

    for (const ScriptWarning& warning : result.warnings) {
        said += "tolvane-script: warning: " + text::ForTerminal(warning.message) + "\n";
    }
    std::fputs(ForTerminalLines(said).c_str(), err);
    const std::string found = ForTerminalLines(FindingLines(findings, options));
    if (options.action == ScriptOptions::Action::Check) {
        if (!WriteAll(out, found)) {
            std::fputs("tolvane-script: cannot write to standard output\n", err);
            return kExitWriteFailed;
        }
        return router::HasError(findings) ? kExitClash : 0;
    }
    std::fputs(found.c_str(), err);
    if (router::HasError(findings)) {
        std::fputs("tolvane-script: no script written: the router's export shows an error above\n",
                   err);
        return kExitClash;
    }

    if (options.output.empty() || options.output == "-") {
        if (!WriteAll(out, result.text)) {
            std::fputs("tolvane-script: cannot write to standard output\n", err);
            return kExitWriteFailed;
        }
        return 0;
    }
    const std::string failure = WriteOutputFile(options.output, result.text);
    if (!failure.empty()) {
        std::fprintf(err, "tolvane-script: %s\n", failure.c_str());
        return kExitWriteFailed;
    }
    return 0;
}

} // namespace tolvane
