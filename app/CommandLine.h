#pragma once

// tolvane-script's options and its logins file, read into a ScriptRequest.
// Nothing here touches a file or a stream, so every case is a plain call.

#include "RouterOsScript.h"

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
    enum class Action { Script, Help, Version };
    Action action = Action::Script;
    // Everything but the logins, which come from `loginsPath`.
    ScriptRequest request;
    bool undo = false;
    std::optional<std::string> loginsPath; // 6.x/7.x, never empty
    std::string output;                    // empty or "-": standard output
};

// Reads the arguments that follow the program's name. Throws UsageError.
// A value is the next argument unless that looks like an option; "--name=x"
// attaches one, "--name=" is an empty one. --help and --version end the
// reading where they stand.
ScriptOptions ParseScriptOptions(const std::vector<std::string>& args);

// One login a line: the user, blanks or a tab, then the password, which is
// the rest of the line. A leading UTF-8 BOM is skipped, blank lines and lines
// starting with '#' are too, and a CR before LF is dropped. `name` is how
// messages call the file. Throws UsageError.
std::vector<PppoeLogin> ParseLogins(std::string_view name, std::string_view bytes);

// What --help prints.
std::string HelpText();

} // namespace tolvane
