#pragma once

// tolvane-script's options and its logins file, read into a ScriptRequest.
// Nothing here touches a file or a stream, so every case is a plain call.

#include "router/Fill.h"
#include "script/RouterOsScript.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// A mistake on the command line: exit 2 with one line on standard error.
struct UsageError {
    std::string message;
};

struct ScriptOptions {
    // What the run does. Check and Summary read `exportPath`; Script reads it
    // when it is set; Undo never does.
    enum class Action { Script, Undo, Check, Summary, Help, Version, Status };
    Action action = Action::Script;
    // Everything but the logins, which come from `loginsPath`. With an export
    // and no --ros, 7.x until the export's header says otherwise.
    ScriptRequest request;
    // --uplinks as given, sessions counted out one a line: read into
    // `request.uplinks` once the other inputs are, so that the generator's
    // order of refusals holds.
    std::vector<std::string> uplinks;
    std::optional<std::string> loginsPath; // 6.x/7.x, never empty
    std::optional<std::string> exportPath; // never empty
    router::ExplicitFields given;          // what the export must not change
    std::string output;                    // empty or "-": standard output
};

// Reads the arguments that follow the program's name. Throws UsageError.
// A value is the next argument unless that looks like an option; "--name=x"
// attaches one, "--name=" is an empty one. --help and --version end the
// reading where they stand. Each option belongs to some actions and versions,
// which its row in the options table names; one given elsewhere is refused.
ScriptOptions ParseScriptOptions(const std::vector<std::string>& args);

// One login a line: the user, blanks or a tab, then the password, which is
// the rest of the line. A leading UTF-8 BOM is skipped, blank lines and lines
// starting with '#' are too, and a CR before LF is dropped. `name` is how
// messages call the file. Throws UsageError.
std::vector<PppoeLogin> ParseLogins(std::string_view name, std::string_view bytes);

// What --help prints.
std::string HelpText();

} // namespace tolvane
