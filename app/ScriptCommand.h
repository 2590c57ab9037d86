#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tolvane {

inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitUsage = 2;

// tolvane-script as a call: `args` are the arguments after the program's name,
// as UTF-8. The script, --help and --version go to `out` (unless -o names a
// file); a problem is one line on `err`. `--logins -` reads standard input.
// Returns the exit code: 0, kExitWriteFailed or kExitUsage.
int RunScriptCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace tolvane
