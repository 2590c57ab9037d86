#pragma once

// Reads the flat 6.x/7.x scripts back into commands, the way the console
// splits a line into words, so tests can check what each command says: each
// command with its full path, the { } block around them and the :if checks. A
// line holding a menu alone is an error: the scripts must not rely on it.

#include "RouterOsString.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

struct Argument {
    std::string name;                 // "comment", "fib", "!connection-mark"
    std::optional<std::string> value; // the value read back; none for a flag word
};

// `:if ([:len [<menu> find ...]] = 0|> 0) do={...}`: the command runs only
// when the selection is empty (whenEmpty) or not.
struct Condition {
    std::string menu;     // "/interface"
    std::string selector; // "[find name=ether2]"
    bool whenEmpty = false;
};

struct Command {
    std::string menu; // the path it names: "/ip firewall mangle"
    // "add", "set", "unset", "remove", ":error", or "run" (each selected
    // /system script, from :foreach)
    std::string verb;
    std::string selector; // "[find ...]" after set, unset or remove, as written
    std::vector<Argument> arguments;
    std::optional<Condition> condition;
    std::string error; // the message of :error, read back
    int depth = 0;     // how many { } blocks it is in
    // Parsed on its own inside :do { } on-error={}: a menu this version lacks,
    // or any other error, leaves the rest of the script running.
    bool onErrorGoOn = false;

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
    std::vector<Command> commands;     // checks and changes, in order
    std::vector<std::string> menus;    // the path of every command, in order, each run once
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

// The [ or ( that opens at text[i] is closed at the returned index, past
// quoted strings and nested groups; npos if the line ends first.
inline std::size_t EndOfGroup(std::string_view text, std::size_t i) {
    int open = 0;
    for (std::size_t k = i; k < text.size();) {
        if (text[k] == '"') {
            k = EndOfLiteral(text, k);
            if (k == std::string_view::npos) {
                break;
            }
            continue;
        }
        open += text[k] == '[' || text[k] == '(' ? 1 : text[k] == ']' || text[k] == ')' ? -1 : 0;
        if (open == 0) {
            return k;
        }
        ++k;
    }
    return std::string_view::npos;
}

// Reads `line`, a verb and its arguments, into `command`. A value is a bare
// word, one string literal read with ReadRouterOsString, one [ ] command, or
// one ( ) expression kept as written.
inline bool ParseCommandLine(std::string_view line, Command& command) {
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
            const std::size_t stop = EndOfGroup(line, i);
            ok = stop != std::string_view::npos && command.selector.empty();
            if (ok) {
                command.selector = line.substr(i, stop + 1 - i);
                i = stop + 1;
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
        if (i < line.size() && (line[i] == '[' || line[i] == '(')) {
            // A command's value or an expression's, kept as written.
            const std::size_t stop = EndOfGroup(line, i);
            ok = stop != std::string_view::npos;
            if (ok) {
                argument.value = std::string(line.substr(i, stop + 1 - i));
                i = stop + 1;
            }
        } else if (i < line.size() && line[i] == '"') {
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
    return ok && !command.verb.empty();
}

// Splits "/ip route add ..." into its path and the rest, "add ...": the path
// ends before the first word that is a verb. False when there is none.
inline bool SplitPath(std::string_view line, std::string& path, std::string_view& rest) {
    if (!line.starts_with("/")) {
        return false;
    }
    for (const std::string_view verb : {" add ", " remove ", " set ", " unset "}) {
        const std::size_t at = line.find(verb);
        if (at != std::string_view::npos &&
            line.substr(0, at).find_first_of("[\"=") == std::string_view::npos) {
            path = line.substr(0, at);
            rest = line.substr(at + 1);
            return true;
        }
    }
    return false;
}

// Splits `text` (lines ending CR LF) into commands. A value is a bare word or
// one string literal read with ReadRouterOsString; anything else is an error.
inline ParsedScript ParseFlatScript(std::string_view text) {
    ParsedScript script;
    int depth = 0;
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
        if (line == "{" || line == "}") {
            depth += line == "{" ? 1 : -1;
            if (depth < 0) {
                script.errors.push_back("} closes no block");
            }
            continue;
        }
        Command command;
        command.depth = depth;
        std::string_view rest = line;
        // The one loop the scripts write: the undo runs the scripts that give
        // back what was changed.
        static const std::regex runScripts(
            R"(^:foreach s in=\[/system script (find[^\]]*)\] do=\{/system script run \$s\}$)");
        std::match_results<std::string_view::const_iterator> loop;
        if (std::regex_match(line.begin(), line.end(), loop, runScripts)) {
            command.menu = "/system script";
            command.verb = "run";
            command.selector = "[" + loop[1].str() + "]";
            if (script.menus.empty() || script.menus.back() != command.menu) {
                script.menus.push_back(command.menu);
            }
            script.commands.push_back(std::move(command));
            continue;
        }
        std::string parsed; // the command a :parse holds, read back from its string
        if (line.starts_with(":do ")) {
            // The one form: a command parsed at run time, its error ignored.
            static const std::regex form(
                R"(^:do \{:local ([A-Za-z]+) \[:parse ("(?:[^"\\]|\\.)*")\]; \$([A-Za-z]+)\} on-error=\{\}$)");
            std::match_results<std::string_view::const_iterator> m;
            const auto inner = std::regex_match(line.begin(), line.end(), m, form) && m[1] == m[3]
                                   ? ReadRouterOsString(m[2].str(), "\"")
                                   : std::nullopt;
            if (!inner) {
                script.errors.push_back("not a parsed command: " + std::string(line));
                continue;
            }
            parsed = *inner;
            rest = parsed;
            command.onErrorGoOn = true;
        }
        if (line.starts_with(":if ")) {
            // The one conditional form the scripts write.
            static const std::regex form(
                R"(^:if \(\[:len \[(/[a-z -]+?) (find(?:[^\]"]|"(?:[^"\\]|\\.)*")*)\]\] (=|>) 0\) do=\{(.*)\}$)");
            std::match_results<std::string_view::const_iterator> m;
            if (!std::regex_match(line.begin(), line.end(), m, form)) {
                script.errors.push_back("not a check: " + std::string(line));
                continue;
            }
            command.condition = Condition{m[1], "[" + m[2].str() + "]", m[3] == "="};
            rest = std::string_view(m[4].first, m[4].second);
            if (rest.starts_with(":error ")) {
                const auto message = ReadRouterOsString(rest.substr(7), "\"");
                if (!message) {
                    script.errors.push_back("not one :error: " + std::string(line));
                    continue;
                }
                command.verb = ":error";
                command.error = *message;
                script.commands.push_back(std::move(command));
                continue;
            }
        }
        if (!SplitPath(rest, command.menu, rest)) {
            script.errors.push_back("not a command with its full path: " + std::string(line));
            continue;
        }
        if (script.menus.empty() || script.menus.back() != command.menu) {
            script.menus.push_back(command.menu);
        }
        if (!ParseCommandLine(rest, command)) {
            script.errors.push_back("not one command: " + std::string(line));
            continue;
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

} // namespace tolvane::testing
