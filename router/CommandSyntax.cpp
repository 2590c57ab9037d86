#include "router/CommandSyntax.h"

#include "router/ExportReader.h"
#include "router/ExportText.h"

#include <algorithm>
#include <array>

namespace tolvane::router {
namespace syntax {
namespace {

using exporttext::IsBlank;
using exporttext::Trim;
using exporttext::TrimLeft;

constexpr int HexValue(char c) {
    // RouterOS writes \XX with capital letters; a lower-case letter after a
    // backslash is one of the letter escapes (\a, \b, \f, …).
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

const RawProperty* FindRaw(const std::vector<RawProperty>& properties, std::string_view key) {
    for (const RawProperty& property : properties) {
        if (property.key == key) {
            return &property;
        }
    }
    return nullptr;
}

// The end of a quoted value that starts at text[i] == '"', or npos.
std::size_t QuoteEnd(std::string_view text, std::size_t i) {
    for (std::size_t k = i + 1; k < text.size(); ++k) {
        if (text[k] == '\\') {
            ++k;
        } else if (text[k] == '"') {
            return k;
        }
    }
    return std::string_view::npos;
}

// The matching ']' for text[i] == '[', quotes and nesting respected, or npos.
std::size_t BracketEnd(std::string_view text, std::size_t i) {
    int depth = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] == '"') {
            k = QuoteEnd(text, k);
            if (k == std::string_view::npos) {
                return k;
            }
        } else if (text[k] == '\\') {
            ++k;
        } else if (text[k] == '[') {
            ++depth;
        } else if (text[k] == ']' && --depth == 0) {
            return k;
        }
    }
    return std::string_view::npos;
}

// Splits "key=value flag key2="quoted value"" into properties. Returns false
// when a quote or bracket is left open.
bool SplitProperties(std::string_view text, std::vector<RawProperty>& out,
                     std::string_view* firstBare) {
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        if (i >= text.size()) {
            return true;
        }
        std::size_t k = i;
        while (k < text.size() && !IsBlank(text[k]) && text[k] != '=' && text[k] != '"' &&
               text[k] != '[') {
            if (text[k] == '\\') {
                ++k;
            }
            ++k;
        }
        k = std::min(k, text.size());
        RawProperty property;
        property.key = text.substr(i, k - i);
        if (k < text.size() && text[k] == '=') {
            property.hasValue = true;
            const std::size_t start = k + 1;
            std::size_t end = start;
            while (end < text.size() && !IsBlank(text[end])) {
                if (text[end] == '"') {
                    end = QuoteEnd(text, end);
                } else if (text[end] == '[') {
                    end = BracketEnd(text, end);
                } else if (text[end] == '\\') {
                    ++end;
                }
                if (end == std::string_view::npos) {
                    return false;
                }
                ++end;
            }
            end = std::min(end, text.size());
            property.raw = text.substr(start, end - start);
            i = end;
        } else if (k < text.size() && (text[k] == '"' || text[k] == '[')) {
            // A bare quoted or bracketed word: kept whole, it names nothing.
            const std::size_t end = text[k] == '"' ? QuoteEnd(text, k) : BracketEnd(text, k);
            if (end == std::string_view::npos) {
                return false;
            }
            property.key = text.substr(i, end + 1 - i);
            i = end + 1;
        } else {
            i = k;
        }
        if (!property.hasValue && firstBare != nullptr && firstBare->empty() && out.empty()) {
            *firstBare = property.key;
            continue;
        }
        out.push_back(property);
    }
}

} // namespace

bool IsSensitive(std::string_view key) {
    // Keys that hold passwords, shared secrets and keys: pppoe-client password,
    // ipsec secret, wpa2-pre-shared-key, wireguard private-key and
    // preshared-key, wifi passphrase, bgp tcp-md5-key, ospf auth-key, …
    constexpr std::array<std::string_view, 9> kWords = {
        "password",      "secret",     "pre-shared-key",
        "preshared-key", "passphrase", "private-key",
        "md5-key",       "auth-key",   "psk"};
    return std::any_of(kWords.begin(), kWords.end(),
                       [&](std::string_view word) { return key.find(word) != key.npos; });
}

std::string Decode(std::string_view raw) {
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        return DecodeRouterOsEscapes(raw.substr(1, raw.size() - 2));
    }
    if (raw.find('\\') == raw.npos) {
        return std::string(raw);
    }
    return DecodeRouterOsEscapes(raw);
}

std::optional<std::string> Value(const std::vector<RawProperty>& properties, std::string_view key) {
    const RawProperty* property = FindRaw(properties, key);
    if (property == nullptr || !property->hasValue || IsSensitive(key)) {
        return std::nullopt;
    }
    return Decode(property->raw);
}

bool TakesTarget(std::string_view verb) {
    return verb == "set" || verb == "remove" || verb == "unset" || verb == "enable" ||
           verb == "disable" || verb == "move" || verb == "comment" || verb == "edit";
}

bool IsVerb(std::string_view word) {
    return TakesTarget(word) || word == "add" || word == "print" || word == "export" ||
           word == "reset" || word == "find" || word == "get";
}

void ParseCommand(std::string_view text, Command& command) {
    command.Clear();
    text = TrimLeft(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    command.verb = text.substr(0, end);
    std::string_view rest = TrimLeft(text.substr(end));
    if (TakesTarget(command.verb) && rest.starts_with('[')) {
        const std::size_t close = BracketEnd(rest, 0);
        if (close == std::string_view::npos) {
            command.complete = false;
            return;
        }
        std::string_view inner = Trim(rest.substr(1, close - 1));
        for (const std::string_view word : {std::string_view("find"), std::string_view("where")}) {
            if (inner.starts_with(word) &&
                (inner.size() == word.size() || IsBlank(inner[word.size()]))) {
                inner = TrimLeft(inner.substr(word.size()));
            }
        }
        command.hasSelector = true;
        command.complete = SplitProperties(inner, command.selector, nullptr);
        rest = rest.substr(close + 1);
    }
    std::string_view* bare =
        TakesTarget(command.verb) && !command.hasSelector ? &command.target : nullptr;
    if (!SplitProperties(rest, command.properties, bare)) {
        command.complete = false;
    }
}

MenuLine SplitMenu(std::string_view text) {
    std::string menu;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (IsBlank(text[i]) || text[i] == '/')) {
            ++i;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]) && text[end] != '/' && text[end] != '=' &&
               text[end] != '[' && text[end] != '"') {
            ++end;
        }
        const std::string_view word = text.substr(i, end - i);
        if (word.empty() || IsVerb(word) ||
            (end < text.size() && text[end] != '/' && !IsBlank(text[end]))) {
            break;
        }
        menu += '/';
        menu += word;
        i = end;
    }
    if (menu.empty()) {
        menu += '/';
    }
    std::replace(menu.begin() + 1, menu.end(), '/', ' ');
    return {std::move(menu), Trim(text.substr(std::min(i, text.size())))};
}

std::string ErrorSection(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == text.npos) {
        return {};
    }
    std::string_view path = text.substr(slash);
    path = path.substr(0, std::min(path.find_first_of("\"("), path.size()));
    std::string section;
    for (const char c : Trim(path)) {
        const char spaced = c == '/' && !section.empty() ? ' ' : c;
        if (spaced != ' ' || section.back() != ' ') {
            section += spaced;
        }
    }
    while (section.size() > 1 && section.back() == ' ') {
        section.pop_back();
    }
    return section.size() > 1 ? section : std::string();
}

} // namespace syntax

std::string DecodeRouterOsEscapes(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const char next = body[++i];
        if (i + 1 < body.size() && syntax::HexValue(next) >= 0 &&
            syntax::HexValue(body[i + 1]) >= 0) {
            out += static_cast<char>(syntax::HexValue(next) << 4 | syntax::HexValue(body[i + 1]));
            ++i;
            continue;
        }
        switch (next) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '_':
            out += ' ';
            break;
        default:
            out += next;
            break; // \" \\ \$ \? and anything unknown
        }
    }
    return out;
}

} // namespace tolvane::router
