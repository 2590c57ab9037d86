#pragma once

// Reads the flat 6.x/7.x scripts back into commands, the way the console
// splits a line into words, so tests can check what each command says.

#include "RouterOsString.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

struct Argument {
    std::string name;                 // "comment", "fib", "!connection-mark"
    std::optional<std::string> value; // the value read back; none for a flag word
};

struct Command {
    std::string menu;     // the last menu line above it: "/ip firewall mangle"
    std::string verb;     // "add", "set", "unset", "remove"
    std::string selector; // "[find ...]" after set, unset or remove, as written
    std::vector<Argument> arguments;

    const std::string* Find(std::string_view name) const {
        for (const Argument& argument : arguments) {
            if (argument.name == name && argument.value) {
                return &*argument.value;
            }
        }
        return nullptr;
    }
    std::string Get(std::string_view name) const {
        const std::string* value = Find(name);
        return value != nullptr ? *value : std::string();
    }
    bool Has(std::string_view name) const {
        for (const Argument& argument : arguments) {
            if (argument.name == name) {
                return true;
            }
        }
        return false;
    }
};

struct ParsedScript {
    std::vector<Command> commands;
    std::vector<std::string> menus;    // every menu line, in order
    std::vector<std::string> comments; // every # line
    std::vector<std::string> errors;   // lines that do not read as one command
};

// The end of the quoted literal that starts at text[i], or npos.
inline std::size_t EndOfLiteral(std::string_view text, std::size_t i) {
    for (std::size_t k = i + 1; k < text.size(); ++k) {
        if (text[k] == '\\') {
            ++k;
        } else if (text[k] == '"') {
            return k + 1;
        }
    }
    return std::string_view::npos;
}

// Splits `text` (lines ending CR LF) into commands. A value is a bare word or
// one string literal read with ReadRouterOsString; anything else is an error.
inline ParsedScript ParseFlatScript(std::string_view text) {
    ParsedScript script;
    std::string menu;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        if (end == std::string_view::npos) {
            script.errors.push_back("no CR LF at the end: " + std::string(text));
            break;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 2);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            script.errors.push_back("bare CR or LF: " + std::string(line));
            continue;
        }
        if (line.starts_with("#")) {
            script.comments.emplace_back(line);
            continue;
        }
        if (line.starts_with("/")) {
            menu = line;
            script.menus.push_back(menu);
            continue;
        }
        Command command;
        command.menu = menu;
        std::size_t i = 0;
        bool ok = true;
        while (ok && i < line.size()) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            if (command.verb.empty()) {
                const std::size_t stop = std::min(line.find(' ', i), line.size());
                command.verb = line.substr(i, stop - i);
                i = stop;
                continue;
            }
            if (line[i] == '[') {
                std::size_t k = i + 1;
                while (k < line.size() && line[k] != ']') {
                    k = line[k] == '"' ? EndOfLiteral(line, k) : k + 1;
                    if (k == std::string_view::npos) {
                        break;
                    }
                }
                ok = k != std::string_view::npos && k < line.size() && command.selector.empty();
                if (ok) {
                    command.selector = line.substr(i, k + 1 - i);
                    i = k + 1;
                }
                continue;
            }
            const std::size_t equals = line.find_first_of("= ", i);
            if (equals == std::string_view::npos || line[equals] == ' ') {
                const std::size_t stop = std::min(equals, line.size());
                command.arguments.push_back({std::string(line.substr(i, stop - i)), std::nullopt});
                i = stop;
                continue;
            }
            Argument argument{std::string(line.substr(i, equals - i)), std::nullopt};
            i = equals + 1;
            if (i < line.size() && line[i] == '"') {
                const std::size_t stop = EndOfLiteral(line, i);
                ok = stop != std::string_view::npos;
                if (ok) {
                    argument.value = ReadRouterOsString(line.substr(i, stop - i), "\"");
                    ok = argument.value.has_value();
                    i = stop;
                }
            } else {
                const std::size_t stop = std::min(line.find(' ', i), line.size());
                const std::string_view word = line.substr(i, stop - i);
                ok = word.find_first_of("\"\\$?[]{}();") == std::string_view::npos;
                for (const char c : word) {
                    ok = ok && c > ' ' && c < 0x7F; // printable ASCII only, when bare
                }
                argument.value = std::string(word);
                i = stop;
            }
            ok = ok && (i == line.size() || line[i] == ' ');
            command.arguments.push_back(std::move(argument));
        }
        if (!ok || command.verb.empty()) {
            script.errors.push_back("not one command: " + std::string(line));
            continue;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

} // namespace tolvane::testing
