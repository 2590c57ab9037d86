// tolvane-script: writes the RouterOS script without the window.

#include "app/ScriptCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include "win32/Text.h"

#include <shellapi.h>
#endif

namespace {

// The program's arguments after its name, as UTF-8, whatever the platform
// hands to main.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
    // main's argv is in the ANSI code page, which cannot hold every character.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv + (argc > 0 ? 1 : 0), argv + argc};
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(tolvane::win32::Narrow(wide[i]));
    }
    LocalFree(wide);
    return args;
#else
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
#endif
}

} // namespace

int main(int argc, char** argv) {
    return tolvane::RunScriptCommand(Utf8Arguments(argc, argv), stdout, stderr);
}
