#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tolvane {

inline constexpr int kExitWriteFailed = 1;
// The router's export shows an error: the script would clash with it.
inline constexpr int kExitClash = 1;
inline constexpr int kExitUsage = 2;

// tolvane-script as a call: `args` are the arguments after the program's name,
// as UTF-8. The script, --help and --version go to `out` (unless -o names a
// file); a problem is one line on `err`. `--logins -` reads standard input.
// With --router-export, what was filled in from the export and what would
// clash go to `err`, or with --check what would clash alone to `out`.
// Returns the exit code: 0, kExitWriteFailed, kExitClash or kExitUsage.
int RunScriptCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace tolvane
