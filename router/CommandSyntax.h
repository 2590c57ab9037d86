#pragma once

// The syntax of one export command line, after continuations are joined: the
// menu path, the verb, a target or [ find … ] selector, and key=value
// properties with RouterOS's quoting and escapes. Nothing here knows what a
// menu means.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::router::syntax {

struct RawProperty {
    std::string_view key;
    std::string_view raw; // as written, quotes included
    bool hasValue = false;
};

struct Command {
    std::string_view verb;
    std::string_view target;             // a bare name, number or *ID after set/remove/…
    std::vector<RawProperty> selector;   // the conditions of [ find … ]
    std::vector<RawProperty> properties; // key=value, and bare flags
    bool hasSelector = false;
    bool complete = true; // false: a quote or bracket is still open at the end

    void Clear() {
        verb = target = {};
        selector.clear();
        properties.clear();
        hasSelector = false;
        complete = true;
    }
};

// Parses the command part of a line (the menu already split off) into
// `command`, whose views point into `text`; reusing one Command keeps its
// vectors' room.
void ParseCommand(std::string_view text, Command& command);

// Keys that hold passwords, shared secrets and keys.
bool IsSensitive(std::string_view key);

// A value as written, quotes removed and escapes resolved.
std::string Decode(std::string_view raw);

// The decoded value of a property; passwords and secrets never leave the line.
std::optional<std::string> Value(const std::vector<RawProperty>& properties, std::string_view key);

// set, remove, enable, …: verbs that name the item they act on.
bool TakesTarget(std::string_view verb);
bool IsVerb(std::string_view word);

struct MenuLine {
    std::string path;      // "/ip firewall mangle"; "/" when the line names none
    std::string_view rest; // the command after it, trimmed; empty on a menu line alone
};

// "/ip firewall mangle", "/ip/firewall/mangle" or the terse
// "/ip firewall mangle add …".
MenuLine SplitMenu(std::string_view text);

// "#error exporting \"/interface/wifi/security\"(timeout)" gives
// "/interface wifi security"; a line that names no menu gives "".
std::string ErrorSection(std::string_view text);

} // namespace tolvane::router::syntax

namespace tolvane::router {

// The value of one RouterOS string literal's body, escapes resolved: \" \\ \n
// \r \t \a \b \f \v \$ \? \_ and \XX bytes. Unknown escapes keep the
// character after the backslash.
std::string DecodeRouterOsEscapes(std::string_view body);

} // namespace tolvane::router
