// tolvane-script: writes the RouterOS script without the window.

#include "ScriptCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
// windows.h first: shellapi.h uses its types. NOMINMAX keeps std::max usable.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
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
        return {argv + std::min(argc, 1), argv + argc};
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(std::max(size, 1)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1); // the terminating NUL
        args.push_back(std::move(arg));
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
