#include "router/ExportReader.h"

#include "files/InputFile.h"

#include "router/Ipv4.h"
#include "router/Shown.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tolvane::router {
namespace {

constexpr std::string_view kHowToExport =
    "; on the router run /export file=router and read router.rsc";

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return text.substr(i);
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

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

// ---- Bytes to text ---------------------------------------------------------

enum class Utf16 { No, LittleEndian, BigEndian };

// A BOM, or ASCII text with a zero in every other byte.
Utf16 DetectUtf16(std::string_view bytes, std::size_t& skip) {
    skip = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            skip = 2;
            return Utf16::LittleEndian;
        }
        if (b0 == 0xFE && b1 == 0xFF) {
            skip = 2;
            return Utf16::BigEndian;
        }
    }
    const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 8);
    if (units < 2) {
        return Utf16::No;
    }
    bool little = true;
    bool big = true;
    for (std::size_t k = 0; k < units; ++k) {
        const char lo = bytes[2 * k];
        const char hi = bytes[2 * k + 1];
        little = little && hi == 0 && lo != 0;
        big = big && lo == 0 && hi != 0;
    }
    return little ? Utf16::LittleEndian : big ? Utf16::BigEndian : Utf16::No;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Lone surrogates become U+FFFD; a final odd byte is reported as a cut.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, bool& cut) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t k) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[k]);
        const auto b = static_cast<unsigned char>(bytes[k + 1]);
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    std::size_t k = 0;
    for (; k + 1 < bytes.size(); k += 2) {
        char32_t cp = unit(k);
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 3 < bytes.size()) {
            const char32_t low = unit(k + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                k += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    cut = k < bytes.size();
    return out;
}

bool IsBackup(std::string_view bytes) {
    // The first four bytes of a RouterOS backup, little-endian: 0xB1A1AC88
    // plain, 0x7291A8EF with RC4, 0x7391A8EF with AES.
    constexpr std::array<std::string_view, 3> kMagic = {std::string_view("\x88\xAC\xA1\xB1", 4),
                                                        std::string_view("\xEF\xA8\x91\x72", 4),
                                                        std::string_view("\xEF\xA8\x91\x73", 4)};
    return std::any_of(kMagic.begin(), kMagic.end(),
                       [&](std::string_view magic) { return bytes.starts_with(magic); });
}

// ---- One command line ------------------------------------------------------

struct RawProperty {
    std::string_view key;
    std::string_view raw; // as written, quotes included
    bool hasValue = false;
};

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

std::string Decode(std::string_view raw) {
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        return DecodeRouterOsEscapes(raw.substr(1, raw.size() - 2));
    }
    if (raw.find('\\') == raw.npos) {
        return std::string(raw);
    }
    return DecodeRouterOsEscapes(raw);
}

const RawProperty* FindRaw(const std::vector<RawProperty>& properties, std::string_view key) {
    for (const RawProperty& property : properties) {
        if (property.key == key) {
            return &property;
        }
    }
    return nullptr;
}

// The decoded value of a property; passwords and secrets never leave the line.
std::optional<std::string> Value(const std::vector<RawProperty>& properties, std::string_view key) {
    const RawProperty* property = FindRaw(properties, key);
    if (property == nullptr || !property->hasValue || IsSensitive(key)) {
        return std::nullopt;
    }
    return Decode(property->raw);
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

// ---- The reader --------------------------------------------------------------

bool IsYes(const std::optional<std::string>& value, bool otherwise) {
    if (!value) {
        return otherwise;
    }
    return *value == "yes" || *value == "true" || *value == "special-classless";
}

int Number(const std::optional<std::string>& value, int otherwise) {
    if (!value || value->empty() || value->size() > 9) {
        return otherwise;
    }
    int result = 0;
    for (const char c : *value) {
        if (c < '0' || c > '9') {
            return otherwise;
        }
        result = result * 10 + (c - '0');
    }
    return result;
}

std::string PortKind(std::string_view name) {
    const auto startsWithDigitAfter = [&](std::string_view prefix) {
        return name.starts_with(prefix) && name.size() > prefix.size() &&
               name[prefix.size()] >= '0' && name[prefix.size()] <= '9';
    };
    if (startsWithDigitAfter("ether") || startsWithDigitAfter("sfp") ||
        startsWithDigitAfter("sfp-sfpplus") || startsWithDigitAfter("sfp28-") ||
        startsWithDigitAfter("qsfp") || startsWithDigitAfter("combo")) {
        return "ethernet";
    }
    if (startsWithDigitAfter("wlan")) {
        return "wireless";
    }
    if (startsWithDigitAfter("wifi")) {
        return "wifi";
    }
    if (startsWithDigitAfter("lte")) {
        return "lte";
    }
    return "unknown";
}

// Menus whose `set [ find default-name=… ]` names a port the router was born with.
bool IsPortMenu(std::string_view kind) {
    return kind == "ethernet" || kind == "wireless" || kind == "wifi" || kind == "wifiwave2" ||
           kind == "lte" || kind == "w60g";
}

class Reader {
public:
    explicit Reader(RouterConfig& config) : config_(config) {}

    // One logical line, continuations joined. Returns false when it ends
    // inside a quote or bracket.
    bool Line(std::string_view text, std::uint32_t lineNumber) {
        text = Trim(text);
        if (text.empty()) {
            return true;
        }
        if (text.front() == '#') {
            Comment(text, lineNumber);
            return true;
        }
        if (text.front() == '/') {
            text = Menu(text);
            sawMenu_ = true;
            if (text.empty()) {
                return true;
            }
        }
        ParseCommand(text, command_);
        Item item;
        item.line = lineNumber;
        item.menu = menuIndex_;
        item.command = Intern(commandIndex_, config_.commands, command_.verb);
        item.used = command_.complete && Apply(lineNumber);
        config_.items.push_back(item);
        return command_.complete;
    }

    bool SawMenu() const { return sawMenu_; }
    // The line of a "# tolvane…" comment before any menu: Tolvane's own header.
    std::uint32_t TolvaneHeader() const { return tolvaneHeader_; }

    void Finish() {
        Compact(config_.interfaces, removed_);
        Compact(config_.pppoeClients, pppoeRemoved_);
        interfaceIndex_.clear();
        for (std::size_t i = 0; i < config_.interfaces.size(); ++i) {
            interfaceIndex_.emplace(config_.interfaces[i].name, i);
        }
        for (const std::string& name : mentionedOrder_) {
            if (interfaceIndex_.find(name) == interfaceIndex_.end()) {
                AddInterface(name, PortKind(name), {}, false);
            }
        }
        for (const auto& [port, stacked] : carried_) {
            if (const auto found = interfaceIndex_.find(port); found != interfaceIndex_.end()) {
                std::string& carries = config_.interfaces[found->second].carries;
                if (carries.empty()) {
                    carries = stacked;
                }
            }
        }
    }

private:
    template <typename T>
    static void Compact(std::vector<T>& items, const std::vector<bool>& gone) {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!gone[k]) {
                if (kept != k) {
                    items[kept] = std::move(items[k]);
                }
                ++kept;
            }
        }
        items.resize(kept);
    }

    void Comment(std::string_view text, std::uint32_t lineNumber) {
        constexpr std::string_view kBy = " by RouterOS ";
        const std::size_t by = text.find(kBy);
        if (by != text.npos && config_.version.empty() && !sawMenu_) {
            std::string_view version = text.substr(by + kBy.size());
            version = version.substr(0, std::min(version.find(' '), version.size()));
            config_.version = std::string(Trim(version));
            return;
        }
        constexpr std::string_view kModel = "# model = ";
        if (text.starts_with(kModel) && !sawMenu_) {
            config_.model = std::string(Trim(text.substr(kModel.size())));
            return;
        }
        if (text.starts_with("#error")) {
            config_.exportErrors.push_back(
                {ErrorSection(text),
                 std::string(text.substr(0, std::min<std::size_t>(text.size(), 200))), lineNumber});
            return;
        }
        if (!sawMenu_ && tolvaneHeader_ == 0 && text.size() > 9 &&
            (text.substr(0, 9) == "# tolvane" || text.substr(0, 9) == "# Tolvane") &&
            (text[9] == ' ' || text[9] == ':')) {
            tolvaneHeader_ = lineNumber;
        }
    }

    // "#error exporting \"/interface/wifi/security\"(timeout)" gives
    // "/interface wifi security"; a line that names no menu gives "".
    static std::string ErrorSection(std::string_view text) {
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

    // "/ip firewall mangle", "/ip/firewall/mangle" or the terse
    // "/ip firewall mangle add …": sets the menu, returns the command part.
    std::string_view Menu(std::string_view text) {
        std::string menu;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (IsBlank(text[i]) || text[i] == '/')) {
                ++i;
            }
            std::size_t end = i;
            while (end < text.size() && !IsBlank(text[end]) && text[end] != '/' &&
                   text[end] != '=' && text[end] != '[' && text[end] != '"') {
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
        std::string spaced = menu.empty() ? "/" : menu;
        std::replace(spaced.begin() + 1, spaced.end(), '/', ' ');
        if (spaced != menu_) {
            menu_ = std::move(spaced);
            menuIndex_ = Intern(menuIndexes_, config_.menus, menu_);
            const std::string_view m = menu_;
            const bool isInterface = m.starts_with("/interface ") &&
                                     m.find(' ', 11) == std::string_view::npos &&
                                     m != "/interface list";
            interfaceKind_ = isInterface ? std::string(m.substr(11)) : std::string();
        }
        return Trim(text.substr(std::min(i, text.size())));
    }

    template <typename Index>
    static std::uint32_t Intern(std::unordered_map<std::string, std::uint32_t>& indexes,
                                Index& names, std::string_view name) {
        const auto found = indexes.find(std::string(name));
        if (found != indexes.end()) {
            return found->second;
        }
        const auto index = static_cast<std::uint32_t>(names.size());
        names.emplace_back(name);
        indexes.emplace(std::string(name), index);
        return index;
    }

    std::optional<std::string> Get(std::string_view key) const {
        return Value(command_.properties, key);
    }

    std::optional<std::string> Selected(std::string_view key) const {
        return Value(command_.selector, key);
    }

    void Mention(const std::optional<std::string>& name) {
        if (name && !name->empty() && mentioned_.insert(*name).second) {
            mentionedOrder_.push_back(*name);
        }
    }

    std::size_t AddInterface(std::string name, std::string kind, std::string defaultName,
                             bool declared) {
        const auto found = interfaceIndex_.find(name);
        if (found != interfaceIndex_.end()) {
            Interface& existing = config_.interfaces[found->second];
            existing.declared = existing.declared || declared;
            if (existing.kind == "unknown") {
                existing.kind = std::move(kind);
            }
            return found->second;
        }
        const std::size_t index = config_.interfaces.size();
        interfaceIndex_.emplace(name, index);
        if (!defaultName.empty()) {
            defaultIndex_.emplace(defaultName, index);
        }
        config_.interfaces.push_back(
            {std::move(name), std::move(kind), std::move(defaultName), declared, {}, false, {}, 0});
        removed_.push_back(false);
        return index;
    }

    // Ports renamed into each other's names (ether1 to ether2 and back) pass
    // through a moment where two hold one name: the name stays with the
    // latest holder, and the earlier one is found again by its default name.
    void RenameInterface(std::size_t index, const std::string& name) {
        Interface& port = config_.interfaces[index];
        if (port.name == name) {
            return;
        }
        if (const auto old = interfaceIndex_.find(port.name);
            old != interfaceIndex_.end() && old->second == index) {
            interfaceIndex_.erase(old);
        }
        port.name = name;
        interfaceIndex_[name] = index;
    }

    // The interface a set or remove names: [ find default-name=X ],
    // [ find name=X ], or a bare X.
    std::optional<std::size_t> TargetInterface(bool createPort) {
        if (const auto defaultName = Selected("default-name")) {
            const auto found = defaultIndex_.find(*defaultName);
            if (found != defaultIndex_.end()) {
                return found->second;
            }
            if (createPort) {
                // A fresh port, even when another port was renamed to this
                // default name already.
                const std::size_t index = config_.interfaces.size();
                defaultIndex_.emplace(*defaultName, index);
                interfaceIndex_.emplace(*defaultName, index);
                config_.interfaces.push_back(
                    {*defaultName, interfaceKind_, *defaultName, true, {}, false, {}, 0});
                removed_.push_back(false);
                return index;
            }
            return std::nullopt;
        }
        std::optional<std::string> name = Selected("name");
        if (!name && !command_.target.empty()) {
            name = Decode(command_.target);
        }
        if (!name) {
            return std::nullopt;
        }
        const auto found = interfaceIndex_.find(*name);
        if (found != interfaceIndex_.end()) {
            return found->second;
        }
        if (createPort) {
            return AddInterface(*name, interfaceKind_, *name, true);
        }
        return std::nullopt;
    }

    bool Apply(std::uint32_t lineNumber) {
        line_ = lineNumber;
        const std::string_view verb = command_.verb;
        const std::string_view menu = menu_;
        if (verb == "add") {
            if (const auto comment = Get("comment"); comment && comment->starts_with("tolvane: ")) {
                config_.tolvaneItems.push_back({menu_, *comment, lineNumber});
            }
        }
        if (!interfaceKind_.empty()) {
            return ApplyInterface(verb);
        }
        if (menu == "/interface list") {
            return ApplyList(verb);
        }
        if (menu == "/ip dns" && verb == "set") {
            const auto servers = Get("servers");
            if (!servers) {
                return false;
            }
            config_.dnsServers.clear();
            for (std::size_t start = 0; start <= servers->size();) {
                const std::size_t comma = std::min(servers->find(',', start), servers->size());
                if (comma > start) {
                    config_.dnsServers.push_back(servers->substr(start, comma - start));
                }
                start = comma + 1;
            }
            return true;
        }
        if (verb != "add") {
            return false;
        }
        if (menu == "/interface list member") {
            const auto list = Get("list");
            const auto member = Get("interface");
            if (!list || !member) {
                return false;
            }
            Mention(member);
            InterfaceList& named = ListNamed(*list);
            named.members.push_back(*member);
            if (IsYes(Get("disabled"), false)) {
                named.disabledMembers.push_back(*member);
            }
            return true;
        }
        if (menu == "/interface bridge port") {
            BridgePort port{Get("bridge").value_or(""), Get("interface").value_or(""),
                            IsYes(Get("disabled"), false), lineNumber};
            Mention(port.interface);
            config_.bridgePorts.push_back(std::move(port));
            return true;
        }
        if (menu == "/ip address") {
            return ApplyAddress();
        }
        if (menu == "/ip dhcp-client") {
            // 6.x adds DHCP clients disabled unless told otherwise, 7.x enabled.
            DhcpClient client{Get("interface").value_or(""), IsYes(Get("add-default-route"), true),
                              Number(Get("default-route-distance"), 1),
                              IsYes(Get("disabled"), config_.MajorVersion() == 6)};
            Mention(client.interface);
            config_.dhcpClients.push_back(std::move(client));
            return true;
        }
        if (menu == "/ip route") {
            Route route;
            route.dstAddress = Get("dst-address").value_or("0.0.0.0/0");
            route.gateway = Get("gateway").value_or("");
            route.distance = Number(Get("distance"), 1);
            route.table = Get("routing-table").value_or(Get("routing-mark").value_or("main"));
            route.disabled = IsYes(Get("disabled"), false);
            route.line = lineNumber;
            config_.routes.push_back(std::move(route));
            return true;
        }
        if (menu == "/routing table") {
            if (const auto name = Get("name")) {
                config_.routingTables.push_back(*name);
                return true;
            }
            return false;
        }
        if (menu == "/ip firewall address-list") {
            const auto list = Get("list");
            if (!list) {
                return false;
            }
            const auto index = Intern(addressListIndexes_, addressListNames_, *list);
            if (index == config_.addressLists.size()) {
                config_.addressLists.push_back({*list, 0});
            }
            ++config_.addressLists[index].entries;
            return true;
        }
        if (menu == "/ip firewall mangle") {
            MangleRule rule;
            rule.position = config_.mangleRules.size() + 1;
            rule.chain = Get("chain").value_or("");
            rule.action = Get("action").value_or("accept");
            rule.newConnectionMark = Get("new-connection-mark").value_or("");
            rule.newRoutingMark = Get("new-routing-mark").value_or("");
            rule.passthrough = IsYes(Get("passthrough"), true);
            rule.disabled = IsYes(Get("disabled"), false);
            config_.mangleRules.push_back(std::move(rule));
            return true;
        }
        if (menu == "/ip firewall filter") {
            ++config_.filterRules;
            if (Get("action") == "fasttrack-connection") {
                config_.fastTrack.push_back({config_.filterRules, Get("chain").value_or(""),
                                             Get("connection-mark").value_or(""),
                                             IsYes(Get("disabled"), false)});
            }
            return true;
        }
        if (menu == "/ip firewall nat") {
            if (Get("action") != "masquerade") {
                return false;
            }
            config_.masquerades.push_back(
                {Get("out-interface").value_or(""), Get("out-interface-list").value_or(""),
                 Get("ipsec-policy").value_or(""), IsYes(Get("disabled"), false)});
            return true;
        }
        if (menu == "/ip ipsec policy") {
            // A template only lets peers generate policies; it matches no traffic.
            if (!IsYes(Get("disabled"), false) && !IsYes(Get("template"), false)) {
                ++config_.ipsecPolicies;
            }
            return true;
        }
        return false;
    }

    bool ApplyAddress() {
        Address address;
        address.address = Get("address").value_or("");
        const std::optional<std::string> interface = Get("interface");
        if (!config_.addressInterfaces) {
            config_.addressInterfaces = addressInterfaces_;
        }
        address.interface = *addressInterfaces_->insert(interface.value_or("")).first;
        address.disabled = IsYes(Get("disabled"), false);
        address.line = line_;
        if (const auto prefix = ipv4::Parse(address.address)) {
            ipv4::Prefix network = *prefix;
            if (const auto given = Get("network")) {
                if (const auto parsed = ipv4::Parse(*given)) {
                    network.address = parsed->address;
                }
            }
            address.networkAddress = network.Network();
            address.networkLength = static_cast<std::uint8_t>(network.length);
            address.ipv4 = true;
        }
        Mention(interface);
        config_.addresses.push_back(std::move(address));
        return true;
    }

    InterfaceList& ListNamed(const std::string& name) {
        const auto [found, added] = listIndex_.emplace(name, config_.interfaceLists.size());
        if (added) {
            config_.interfaceLists.push_back({name, {}, {}, 0});
        }
        return config_.interfaceLists[found->second];
    }

    bool ApplyList(std::string_view verb) {
        if (verb == "add") {
            if (const auto name = Get("name")) {
                ListNamed(*name).line = line_;
                return true;
            }
        }
        return false;
    }

    bool ApplyInterface(std::string_view verb) {
        const bool port = IsPortMenu(interfaceKind_);
        if (verb == "add") {
            const auto name = Get("name");
            if (!name) {
                return false;
            }
            const std::size_t added = AddInterface(*name, interfaceKind_, {}, true);
            config_.interfaces[added].line = line_;
            config_.interfaces[added].disabled = IsYes(Get("disabled"), false);
            // A VLAN, macvlan, VRRP, EoIP… stacked on a port: that port then
            // carries it, and a line dialing there would share it.
            if (const auto parent = Get("interface");
                parent && interfaceKind_ != "pppoe-client" && !parent->empty()) {
                Mention(parent);
                carried_.emplace_back(*parent, *name);
            }
            if (interfaceKind_ == "bonding") {
                // Kept as written: a bonding of millions of slaves costs its
                // text, not an item for each. Slaves are ports the export
                // names elsewhere when it has anything to say about them.
                if (const auto slaves = Get("slaves"); slaves && !slaves->empty()) {
                    config_.bondingSlaves += config_.bondingSlaves.empty() ? "" : ",";
                    config_.bondingSlaves += *slaves;
                }
            }
            if (interfaceKind_ == "pppoe-client") {
                const std::size_t index = AddInterface(*name, interfaceKind_, {}, true);
                const auto [found, added] = pppoeIndex_.emplace(index, config_.pppoeClients.size());
                if (added) {
                    config_.pppoeClients.push_back({});
                    pppoeRemoved_.push_back(false);
                }
                PppoeClient& client = config_.pppoeClients[found->second];
                client.name = *name;
                client.line = line_;
                ApplyPppoe(client);
            }
            return true;
        }
        if (verb == "set") {
            const auto index = TargetInterface(port);
            if (!index) {
                return false;
            }
            if (const auto name = Get("name")) {
                RenameInterface(*index, *name);
            }
            Interface& port = config_.interfaces[*index];
            port.line = port.line == 0 ? line_ : port.line;
            port.disabled = IsYes(Get("disabled"), port.disabled);
            if (const auto master = Get("master-port")) {
                config_.interfaces[*index].masterPort = *master == "none" ? "" : *master;
            }
            if (const auto client = pppoeIndex_.find(*index); client != pppoeIndex_.end()) {
                config_.pppoeClients[client->second].name = config_.interfaces[*index].name;
                ApplyPppoe(config_.pppoeClients[client->second]);
            }
            return true;
        }
        if (verb == "remove") {
            const auto index = TargetInterface(false);
            if (!index) {
                return false;
            }
            // Marked now, dropped at the end: indexes stay valid meanwhile.
            const Interface& port = config_.interfaces[*index];
            interfaceIndex_.erase(port.name);
            if (!port.defaultName.empty()) {
                defaultIndex_.erase(port.defaultName);
            }
            removed_[*index] = true;
            if (const auto client = pppoeIndex_.find(*index); client != pppoeIndex_.end()) {
                pppoeRemoved_[client->second] = true;
                pppoeIndex_.erase(client);
            }
            return true;
        }
        return false;
    }

    void ApplyPppoe(PppoeClient& client) {
        if (const auto value = Get("interface")) {
            client.interface = *value;
            Mention(value);
        }
        if (const auto value = Get("user")) {
            client.user = *value;
        }
        client.addDefaultRoute = IsYes(Get("add-default-route"), client.addDefaultRoute);
        client.defaultRouteDistance =
            Number(Get("default-route-distance"), client.defaultRouteDistance);
        client.disabled = IsYes(Get("disabled"), client.disabled);
    }

    RouterConfig& config_;
    std::shared_ptr<std::unordered_set<std::string>> addressInterfaces_ =
        std::make_shared<std::unordered_set<std::string>>();
    Command command_;
    std::string menu_ = "/";
    std::uint32_t menuIndex_ = 0;
    std::string interfaceKind_;
    bool sawMenu_ = false;
    std::unordered_map<std::string, std::uint32_t> menuIndexes_{{"/", 0}};
    std::unordered_map<std::string, std::uint32_t> commandIndex_;
    std::unordered_map<std::string, std::size_t> interfaceIndex_;
    std::unordered_map<std::string, std::size_t> defaultIndex_;
    std::unordered_map<std::string, std::size_t> listIndex_;
    std::unordered_map<std::size_t, std::size_t> pppoeIndex_; // interface → client
    std::vector<bool> removed_;
    std::vector<bool> pppoeRemoved_;
    std::unordered_map<std::string, std::uint32_t> addressListIndexes_;
    std::vector<std::string> addressListNames_;
    std::uint32_t line_ = 0;
    std::uint32_t tolvaneHeader_ = 0;
    std::vector<std::pair<std::string, std::string>> carried_; // (port, what is stacked on it)
    std::unordered_set<std::string> mentioned_;
    std::vector<std::string> mentionedOrder_;
};

// The console's prompt, as a copied terminal holds it: "[admin@MikroTik] >",
// "[admin@MikroTik] /ip address> /export".
bool IsPrompt(std::string_view line) {
    if (!line.starts_with('[')) {
        return false;
    }
    const std::size_t close = line.find(']');
    if (close == line.npos || line.substr(0, close).find('@') == line.npos) {
        return false;
    }
    const std::string_view rest = TrimLeft(line.substr(close + 1));
    const std::size_t prompt = rest.find('>');
    if (prompt == rest.npos) {
        return false;
    }
    const std::string_view menu = Trim(rest.substr(0, prompt));
    return menu.empty() || (menu.starts_with('/') && menu.find('=') == menu.npos);
}

// A physical line that ends in an odd number of backslashes goes on in the
// next one; an even number is escaped backslashes.
bool Continues(std::string_view line) {
    std::size_t count = 0;
    while (count < line.size() && line[line.size() - 1 - count] == '\\') {
        ++count;
    }
    return count % 2 == 1;
}

std::string Size(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

} // namespace

std::string DecodeRouterOsEscapes(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const char next = body[++i];
        if (i + 1 < body.size() && HexValue(next) >= 0 && HexValue(body[i + 1]) >= 0) {
            out += static_cast<char>(HexValue(next) << 4 | HexValue(body[i + 1]));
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

std::string Address::Network() const {
    return ipv4 ? ipv4::FormatNetwork({networkAddress, networkLength}) : std::string();
}

int RouterConfig::MajorVersion() const {
    int major = 0;
    for (const char c : version) {
        if (c < '0' || c > '9' || major > 99) {
            break;
        }
        major = major * 10 + (c - '0');
    }
    return major;
}

const Interface* RouterConfig::FindInterface(std::string_view name) const {
    for (const Interface& port : interfaces) {
        if (port.name == name) {
            return &port;
        }
    }
    return nullptr;
}

const InterfaceList* RouterConfig::FindList(std::string_view name) const {
    for (const InterfaceList& list : interfaceLists) {
        if (list.name == name) {
            return &list;
        }
    }
    return nullptr;
}

ExportResult ReadExport(std::string_view bytes) {
    ExportResult result;
    const auto refuse = [&](Refusal reason, std::string why) {
        result.reason = reason;
        result.refusal = std::move(why) + std::string(kHowToExport);
        return result;
    };
    if (bytes.size() > kMaxExportBytes) {
        return refuse(Refusal::TooLarge, "the file is " + Size(bytes.size()) +
                                             ", more than an export can be (64 MiB)");
    }
    if (IsBackup(bytes)) {
        return refuse(Refusal::Backup, "this is a binary .backup file, not an export");
    }
    std::string converted;
    std::size_t skip = 0;
    if (const Utf16 utf16 = DetectUtf16(bytes, skip); utf16 != Utf16::No) {
        bool cut = false;
        converted = Utf16ToUtf8(bytes.substr(skip), utf16 == Utf16::BigEndian, cut);
        result.utf16 = true;
        result.truncated = cut;
        bytes = converted;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (bytes.find_first_not_of("\r\n \t") == std::string_view::npos) {
        return refuse(Refusal::Empty, "the file is empty");
    }
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        return refuse(Refusal::Binary, "this is a binary file (a zero byte at offset " +
                                           std::to_string(zero) + "), not a RouterOS export");
    }

    RouterConfig config;
    config.menus.emplace_back("/");
    Reader reader(config);
    std::string joined;
    bool continuing = false;
    std::uint32_t startLine = 0;
    std::uint32_t lineNumber = 0;
    bool lastComplete = true;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // LF, CR LF and a lone CR each end a line.
        std::size_t eol = bytes.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos) {
            eol = bytes.size();
        }
        std::string_view line = bytes.substr(pos, eol - pos);
        pos = eol + (bytes.substr(eol).starts_with("\r\n") ? 2 : 1);
        ++lineNumber;
        if (continuing) {
            // The next part starts with four blanks that are not part of it.
            for (int blank = 0; blank < 4 && !line.empty() && line.front() == ' '; ++blank) {
                line.remove_prefix(1);
            }
        } else {
            startLine = lineNumber;
            const std::string_view trimmed = Trim(line);
            if (trimmed.starts_with('#')) {
                reader.Line(line, lineNumber);
                continue;
            }
            if (trimmed.empty() || IsPrompt(trimmed)) {
                continue;
            }
            if (!reader.SawMenu() && trimmed != "{" && trimmed != "}") {
                if (reader.TolvaneHeader() != 0) {
                    return refuse(Refusal::TolvaneScript,
                                  "this is a script Tolvane wrote (line " +
                                      std::to_string(reader.TolvaneHeader()) +
                                      " is its header), not the router's export");
                }
                if (!trimmed.starts_with('/')) {
                    return refuse(Refusal::NotExport,
                                  "this is not a RouterOS export: line " +
                                      std::to_string(lineNumber) + ", " + Quoted(trimmed) +
                                      ", is neither a comment nor a menu line such as "
                                      "/ip address, and an export's first command is one");
                }
            }
        }
        const bool more = Continues(line);
        if (more) {
            line.remove_suffix(1);
        }
        if (continuing || more) {
            joined.append(line);
        }
        continuing = more;
        if (!continuing) {
            const std::string_view command = joined.empty() ? line : std::string_view(joined);
            if (!Trim(command).empty()) {
                lastComplete = reader.Line(command, startLine);
            }
            joined.clear();
        }
    }
    if (continuing || !lastComplete) {
        // Cut inside a command: what came before it stands, it does not.
        result.truncated = true;
        if (!lastComplete && !config.items.empty()) {
            config.items.back().used = false;
        }
    }
    if (!reader.SawMenu()) {
        if (reader.TolvaneHeader() != 0) {
            return refuse(Refusal::TolvaneScript, "this is a script Tolvane wrote, not the "
                                                  "router's export");
        }
        return refuse(Refusal::NotExport,
                      "this is not a RouterOS export: it has no menu line such as /ip address");
    }
    reader.Finish();
    result.config = std::move(config);
    return result;
}

ExportResult ReadExportFile(const std::string& utf8Path) {
    using Problem = files::InputFile::Problem;
    files::InputFile file = files::ReadInputFile(utf8Path, kMaxExportBytes);
    ExportResult result;
    const auto refuse = [&](Refusal reason, std::string why) {
        result.reason = reason;
        result.refusal = std::move(why);
        return result;
    };
    switch (file.problem) {
    case Problem::None:
        return ReadExport(file.bytes);
    case Problem::Directory:
        return refuse(Refusal::Directory, "this is a folder, not a file; give the .rsc file in it");
    case Problem::Device:
        return refuse(Refusal::Device,
                      "this is a device, not a file; save the export to a file first");
    case Problem::TooLarge:
        return refuse(Refusal::TooLarge, "the file is " + Size(file.size) +
                                             ", more than an export can be (64 MiB)" +
                                             std::string(kHowToExport));
    case Problem::CannotOpen:
        return refuse(Refusal::CannotOpen, "the file cannot be opened: " + file.reason);
    case Problem::CannotRead:
        return refuse(Refusal::CannotRead, "the file cannot be read");
    }
    return refuse(Refusal::CannotRead, "the file cannot be read");
}

std::string_view RefusalName(Refusal reason) {
    switch (reason) {
    case Refusal::None:
        return "none";
    case Refusal::TooLarge:
        return "too-large";
    case Refusal::Empty:
        return "empty";
    case Refusal::Backup:
        return "backup";
    case Refusal::Binary:
        return "binary";
    case Refusal::NotExport:
        return "not-export";
    case Refusal::TolvaneScript:
        return "tolvane-script";
    case Refusal::Directory:
        return "directory";
    case Refusal::Device:
        return "device";
    case Refusal::CannotOpen:
        return "cannot-open";
    case Refusal::CannotRead:
        return "cannot-read";
    }
    return "none";
}

} // namespace tolvane::router
