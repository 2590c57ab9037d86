#include "app/CommandLine.h"

#include "app/ScriptCommand.h"
#include "script/Uplink.h"
#include "text/Ipv4.h"
#include "text/Shown.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tolvane {
namespace {

using Action = ScriptOptions::Action;

enum class Option {
    Help,
    Version,
    Mode,
    Ros,
    Adslname,
    Adslnum,
    Adslvmip,
    Adslface,
    Lanip,
    PppoeUser,
    PppoePassword,
    Weights,
    Logins,
    Uplinks,
    WanInterfaces,
    PppoeNames,
    WanList,
    NoWanList,
    Direct,
    Probes,
    KeepUplinks,
    OneMac,
    Steer,
    SteerOnly,
    SteerFrom,
    Classifier,
    Notify,
    NotifyBody,
    NotifyHold,
    Undo,
    Status,
    RouterExport,
    Check,
    Summary,
    Output,
    Count, // none
};

// What an option's value is: how --help names it and how a missing one is
// asked for.
enum class Kind {
    Flag,   // no value
    Number, // N; the generator checks it, so that the window says the same
    Text,
    File,   // a path, "-" for a standard stream
    List,   // A,B,...: one item per line, blanks around each dropped
    Choice, // one of `value`'s words, which are joined by '|'
};

// The actions an option belongs to, as a mask.
using Uses = unsigned;
constexpr Uses kScript = 1U << 0;
constexpr Uses kUndo = 1U << 1;
constexpr Uses kCheck = 1U << 2;
constexpr Uses kSummary = 1U << 3;
constexpr Uses kStatus = 1U << 4;
// What a script is written from: the undo, the check and the status take the same.
constexpr Uses kLines = kScript | kUndo | kCheck | kStatus;

enum class Versions { Any, Only3, Only6And7 };

struct OptionRow {
    Option id;
    std::string_view name; // the long name
    char shortName = 0;    // 0: none
    Kind kind = Kind::Flag;
    std::string_view value = ""; // --help's name for the value; a Choice's choices
    Uses uses = kLines;          // the actions it belongs to
    Uses needs = 0;              // the actions that cannot do without it
    Versions versions = Versions::Any;
    std::string ScriptParams::*param = nullptr; // the field it sets, if one of those
    std::string_view fallback = "";             // what --help gives as the default
    std::string_view help = "";
    std::string_view example = ""; // a List's value as a message shows it
    // An empty value is refused as "NAME" + this; empty: an empty value is taken.
    std::string_view whenEmpty = "";
    // Only6And7: follows "NAME needs --ros 6 or 7". Only3: the whole refusal
    // in a 6.x/7.x run.
    std::string_view otherVersion = "";
    bool repeatable = false; // each value taken, in the order given
};

constexpr std::array kOptions{
    OptionRow{.id = Option::Help, .name = "--help", .shortName = 'h', .help = "Print this help"},
    OptionRow{.id = Option::Version, .name = "--version", .help = "Print the program's version"},
    OptionRow{.id = Option::Mode,
              .name = "--mode",
              .kind = Kind::Choice,
              .value = "nth|pcc",
              .needs = kScript,
              .help = "Balancing: nth (connection counting) or pcc (classifier)"},
    OptionRow{.id = Option::Ros,
              .name = "--ros",
              .kind = Kind::Choice,
              .value = "3|6|7",
              .fallback = "3; with --router-export, the export's",
              .help = "RouterOS version: 3 (3.x, :for loops over globals), 6 (6.x) or 7 (7.x), "
                      "flat commands as /export prints them"},
    OptionRow{.id = Option::Adslname,
              .name = "--adslname",
              .kind = Kind::Text,
              .value = "TEXT",
              .param = &ScriptParams::adslname,
              .fallback = defaults::kAdslname,
              .help = "Name prefix of the PPPoE (ADSL) interfaces"},
    OptionRow{.id = Option::Adslnum,
              .name = "--adslnum",
              .kind = Kind::Number,
              .value = "N",
              .param = &ScriptParams::adslnum,
              .fallback = defaults::kAdslnum,
              .help = "Number of lines, 1 to 64"},
    OptionRow{.id = Option::Adslvmip,
              .name = "--adslvmip",
              .kind = Kind::Text,
              .value = "TEXT",
              .param = &ScriptParams::adslvmip,
              .fallback = defaults::kAdslvmip,
              .help = "3.x: first three octets of the gateways, with the dot"},
    OptionRow{.id = Option::Adslface,
              .name = "--adslface",
              .kind = Kind::Text,
              .value = "TEXT",
              .param = &ScriptParams::adslface,
              .fallback = defaults::kAdslface,
              .help = "Name prefix of the WAN interfaces"},
    OptionRow{.id = Option::Lanip,
              .name = "--lanip",
              .kind = Kind::Text,
              .value = "PREFIXES",
              .param = &ScriptParams::lanip,
              .fallback = defaults::kLanip,
              .help = "LAN address range; 6 and 7: one or more prefixes a.b.c.d/len"},
    OptionRow{.id = Option::PppoeUser,
              .name = "--pppoe-user",
              .kind = Kind::Text,
              .value = "TEXT",
              .versions = Versions::Only3,
              .fallback = kPlaceholderPppoeLogin,
              .help = "The PPPoE user name of every line",
              .otherVersion = "--pppoe-user and --pppoe-password are for --ros 3; give each "
                              "line's login in --logins FILE"},
    OptionRow{.id = Option::PppoePassword,
              .name = "--pppoe-password",
              .kind = Kind::Text,
              .value = "TEXT",
              .versions = Versions::Only3,
              .fallback = kPlaceholderPppoeLogin,
              .help = "The PPPoE password of every line",
              .otherVersion = "--pppoe-user and --pppoe-password are for --ros 3; give each "
                              "line's login in --logins FILE"},
    OptionRow{.id = Option::Weights,
              .name = "--weights",
              .kind = Kind::List,
              .value = "N,N,...",
              .versions = Versions::Only6And7,
              .fallback = "1 each",
              .help = "Each line's share of new connections, one per line, 1 to 16; 0 makes the "
                      "line a backup, used only while every line with a weight is down",
              .example = "2,1,1"},
    OptionRow{.id = Option::Logins,
              .name = "--logins",
              .kind = Kind::File,
              .value = "FILE",
              .versions = Versions::Only6And7,
              .fallback = "the placeholder 480917",
              .help = "FILE with a line \"user password\" per PPPoE line (- reads standard "
                      "input); others must not be able to read it",
              .whenEmpty = " needs a file name; - is standard input"},
    OptionRow{.id = Option::Uplinks,
              .name = "--uplinks",
              .kind = Kind::List,
              .value = "KIND:ARG,...",
              .versions = Versions::Only6And7,
              .fallback = "a new PPPoE client on each WAN interface",
              .help = "Each line's uplink, one per line: pppoe:PORT (a new PPPoE client), "
                      "existing:IFACE (an interface used as it is), dhcp:PORT, "
                      "static:PORT@GATEWAY; pppoe:PORT*N for N sessions on one port",
              .example = "pppoe:ether2,existing:pppoe-out1"},
    OptionRow{.id = Option::WanInterfaces,
              .name = "--wan-interfaces",
              .kind = Kind::List,
              .value = "IF1,IF2,...",
              .versions = Versions::Only6And7,
              .fallback = "--adslface and the line's number",
              .help = "Each line's WAN interface, one per line; short for --uplinks "
                      "pppoe:IF1,pppoe:IF2,...",
              .example = "ether2,ether5"},
    OptionRow{.id = Option::PppoeNames,
              .name = "--pppoe-names",
              .kind = Kind::List,
              .value = "NAME1,NAME2,...",
              .versions = Versions::Only6And7,
              .fallback = "--adslname and the line's number",
              .help = "Each line's PPPoE client name, one per line",
              .example = "pppoe-out1,pppoe-out2"},
    OptionRow{.id = Option::WanList,
              .name = "--wan-list",
              .kind = Kind::Text,
              .value = "NAME",
              .uses = kLines | kSummary,
              .versions = Versions::Only6And7,
              .fallback = "WAN",
              .help = "The interface list the lines join, so the firewall treats them as WAN",
              .whenEmpty = " needs a name; --no-wan-list joins none"},
    OptionRow{.id = Option::NoWanList,
              .name = "--no-wan-list",
              .uses = kLines | kSummary,
              .versions = Versions::Only6And7,
              .help = "The lines join no interface list"},
    OptionRow{.id = Option::Direct,
              .name = "--direct",
              .kind = Kind::Text,
              .value = "PREFIXES",
              .versions = Versions::Only6And7,
              .help = "More destinations that are never balanced, besides the LAN and the "
                      "private ranges"},
    OptionRow{.id = Option::Probes,
              .name = "--probes",
              .kind = Kind::List,
              .value = "HOST1,HOST2,...",
              .versions = Versions::Only6And7,
              .help = "Each line's probe host for failover, one per line, or two joined by + "
                      "(1.1.1.1+9.9.9.9): the line is up while either answers",
              .example = "1.1.1.1,8.8.8.8"},
    OptionRow{.id = Option::KeepUplinks,
              .name = "--keep-uplinks",
              .kind = Kind::List,
              .value = "IF1,IF2,...",
              .versions = Versions::Only6And7,
              .fallback = "with --router-export, the router's own uplinks",
              .help = "Interfaces with an uplink of their own (DHCP, LTE) that stay outside the "
                      "balancing: their default routes stay ahead of the lines', and no line "
                      "adds its DNS servers",
              .example = "ether1,lte1"},
    OptionRow{.id = Option::OneMac,
              .name = "--one-mac",
              .kind = Kind::List,
              .value = "PORT1,PORT2,...",
              .versions = Versions::Only6And7,
              .fallback = "7.x: a MAC of its own for each session after a port's first",
              .help = "Ports with several PPPoE sessions whose sessions all dial with the port's "
                      "one MAC (6.x always does): the provider must accept that",
              .example = "ether1"},
    OptionRow{.id = Option::Steer,
              .name = "--steer",
              .kind = Kind::Text,
              .value = "LINE:DEST,...",
              .versions = Versions::Only6And7,
              .help = "New LAN connections to DEST leave by line LINE, and by its backups while it "
                      "is down; DEST is a prefix, a host, a host name (7.x) or @FILE, a list of "
                      "prefixes one a line; repeatable, the first rule that matches deciding",
              .whenEmpty = " needs a rule such as 1:@providerA.txt",
              .repeatable = true},
    OptionRow{.id = Option::SteerOnly,
              .name = "--steer-only",
              .kind = Kind::Text,
              .value = "LINE:DEST,...",
              .versions = Versions::Only6And7,
              .help = "As --steer, but by line LINE alone: while it is down that traffic waits",
              .whenEmpty = " needs a rule such as 2:10.20.0.0/16",
              .repeatable = true},
    OptionRow{.id = Option::SteerFrom,
              .name = "--steer-from",
              .kind = Kind::Text,
              .value = "LINE:SRC,...",
              .versions = Versions::Only6And7,
              .help = "New connections from the LAN sources SRC (prefixes, hosts or @FILE) leave "
                      "by line LINE, and by its backups while it is down; repeatable",
              .whenEmpty = " needs a rule such as 1:192.168.2.10",
              .repeatable = true},
    OptionRow{.id = Option::Classifier,
              .name = "--classifier",
              .kind = Kind::Choice,
              .value = "both-addresses|src-address|dst-address|both-addresses-and-ports",
              .versions = Versions::Only6And7,
              .fallback = "both-addresses",
              .help = "What PCC keeps on one line: a client and a server (both-addresses), a "
                      "client (src-address), a server (dst-address), or nothing "
                      "(both-addresses-and-ports)"},
    OptionRow{.id = Option::Notify,
              .name = "--notify",
              .kind = Kind::Text,
              .value = "KIND,...",
              .versions = Versions::Only6And7,
              .help = "Tell each line's going down and coming back: always in the router's log, "
                      "and by KIND email:ADDRESS (the router's /tool e-mail settings) or "
                      "webhook:URL (https:// or http://); log alone: the log only",
              .whenEmpty = " needs log, email:ADDRESS or webhook:URL"},
    OptionRow{.id = Option::NotifyBody,
              .name = "--notify-body",
              .kind = Kind::Text,
              .value = "TEXT",
              .versions = Versions::Only6And7,
              .fallback = R"({"text":"{message}"})",
              .help = "The web hook's body, with {message} once where the message goes"},
    OptionRow{.id = Option::NotifyHold,
              .name = "--notify-hold",
              .kind = Kind::Number,
              .value = "SECONDS",
              .versions = Versions::Only6And7,
              .fallback = "300",
              .help = "After a notice, a line's changes are counted for this long (0 to 86400) "
                      "and told with its next notice, so a flapping line sends no storm"},
    OptionRow{.id = Option::Undo,
              .name = "--undo",
              .uses = kUndo,
              .versions = Versions::Only6And7,
              .help = "Write the script that removes what the script adds"},
    OptionRow{.id = Option::Status,
              .name = "--status",
              .uses = kStatus,
              .versions = Versions::Only6And7,
              .help = "Write a script that changes nothing and prints each line's state, probe, "
                      "connections and bytes, and the main table's routes in use"},
    OptionRow{.id = Option::RouterExport,
              .name = "--router-export",
              .kind = Kind::File,
              .value = "FILE",
              .uses = kScript | kUndo | kCheck | kSummary | kStatus,
              .needs = kCheck | kSummary,
              .versions = Versions::Only6And7,
              .help = "The router's /export: fill in what the options leave out (version, LAN, "
                      "WAN list, WAN interfaces, PPPoE users), check the script against it and "
                      "write no script if something would clash; - reads standard input",
              .whenEmpty = " needs a file name; - is standard input",
              .otherVersion = ", or no --ros for the export's own"},
    OptionRow{.id = Option::Check,
              .name = "--check",
              .uses = kCheck,
              .help = "Print only what would clash with the export; exit 1 on an error"},
    OptionRow{.id = Option::Summary,
              .name = "--summary",
              .uses = kSummary,
              .help = "Print what the export holds as JSON"},
    OptionRow{.id = Option::Output,
              .name = "--output",
              .shortName = 'o',
              .kind = Kind::File,
              .value = "FILE",
              .uses = kScript | kUndo | kSummary | kStatus,
              .help = "Write to FILE instead of standard output (- for it)",
              .whenEmpty = " needs a file name; - is standard output"},
};

static_assert(kOptions.size() == static_cast<std::size_t>(Option::Count));
// RowOf() indexes the table by id.
static_assert([] {
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        if (kOptions[i].id != static_cast<Option>(i)) {
            return false;
        }
    }
    return true;
}());

const OptionRow& RowOf(Option id) {
    return kOptions[static_cast<std::size_t>(id)];
}

struct ActionRow {
    Action action;
    Option flag; // the option that asks for it; Count: none, the default
    Uses use;
    std::string_view named;   // how --help names it
    std::string_view refusal; // for an option it does not take, named where "{}" stands
};

constexpr ActionRow kActions[] = {
    {Action::Script, Option::Count, kScript, "a script", "a script takes no {}"},
    {Action::Undo, Option::Undo, kUndo, "--undo",
     "--undo takes no {}: the undo script removes only what the script tagged"},
    {Action::Check, Option::Check, kCheck, "--check",
     "--check prints what would clash on standard output and takes no {}"},
    {Action::Summary, Option::Summary, kSummary, "--summary",
     "--summary prints what the export holds and takes no {}"},
    {Action::Status, Option::Status, kStatus, "--status",
     "--status takes no {}: the status script only reads"},
};

// Two options that say the same thing two ways, or opposite things.
struct OneOf {
    Option first;
    Option second;
    std::string_view why; // after "FIRST and SECOND: give one of them"
};

constexpr OneOf kOneOf[] = {
    {Option::WanList, Option::NoWanList, ""},
    {Option::Uplinks, Option::WanInterfaces,
     "; --wan-interfaces ether2,ether3 is short for --uplinks pppoe:ether2,pppoe:ether3"},
};

using text::Quoted;

// "nth or pcc", "3, 6 or 7".
std::string ChoicesText(std::string_view choices) {
    std::string text;
    for (std::size_t start = 0; start <= choices.size();) {
        const std::size_t bar = std::min(choices.find('|', start), choices.size());
        if (!text.empty()) {
            text += bar == choices.size() ? " or " : ", ";
        }
        text += choices.substr(start, bar - start);
        start = bar + 1;
    }
    return text;
}

// The choice `value` names, as the table writes it; empty: none.
std::string_view Choose(const OptionRow& row, std::string_view value) {
    const std::string_view choices = row.value;
    for (std::size_t start = 0; start <= choices.size();) {
        const std::size_t bar = std::min(choices.find('|', start), choices.size());
        const std::string_view choice = choices.substr(start, bar - start);
        if (std::equal(choice.begin(), choice.end(), value.begin(), value.end(),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       })) {
            return choice;
        }
        start = bar + 1;
    }
    return {};
}

// The refusal of an option given with no value at all.
std::string MissingValue(const OptionRow& row) {
    const std::string name(row.name);
    switch (row.kind) {
    case Kind::Choice:
        return name + " needs a value: " + ChoicesText(row.value);
    case Kind::Number:
        return name + " needs a number";
    case Kind::List:
        return name + " needs a list such as " + std::string(row.example);
    case Kind::File:
    case Kind::Text:
        return row.whenEmpty.empty() ? name + " needs a value" : name + std::string(row.whenEmpty);
    case Kind::Flag:
        break;
    }
    return name + " takes no value";
}

// One option as given, with its value.
struct Token {
    const OptionRow* row = nullptr;
    std::optional<std::string> value; // a Flag: none
};

// "-x" or "--name" as typed; nullptr for no such option.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& option : kOptions) {
        if (name == option.name ||
            (option.shortName != 0 && name.size() == 2 && name[1] == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

bool LooksLikeOption(std::string_view arg) {
    return arg.size() > 1 && arg.front() == '-';
}

// The arguments as options and their values, up to and including --help or
// --version. Only the shape of each argument is checked here.
std::vector<Token> Tokenize(const std::vector<std::string>& args) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            if (i + 1 < args.size()) {
                throw UsageError{"unexpected argument " + Quoted(args[i + 1])};
            }
            break;
        }
        if (!LooksLikeOption(arg)) {
            throw UsageError{"unexpected argument " + Quoted(arg)};
        }
        const bool isLong = arg.compare(0, 2, "--") == 0;
        const std::size_t split = isLong ? arg.find('=') : 2;
        const std::string name = arg.substr(0, split);
        std::optional<std::string> attached;
        if (split < arg.size()) {
            attached = arg.substr(isLong ? split + 1 : split);
        }
        const OptionRow* option = FindOption(name);
        const bool takesValue = option != nullptr && option->kind != Kind::Flag;
        if (option == nullptr || (!isLong && attached && !takesValue)) {
            throw UsageError{"unknown option " + (isLong ? name : arg)};
        }
        if (!takesValue) {
            if (attached) {
                throw UsageError{name + " takes no value"};
            }
            tokens.push_back({option, std::nullopt});
            if (option->id == Option::Help || option->id == Option::Version) {
                return tokens;
            }
            continue;
        }
        const std::string longName(option->name);
        if (attached) {
            if (!isLong && attached->front() == '=') {
                // Some parsers read "-o=x" as "=x", others as "x": neither guess.
                throw UsageError{name + " takes its value without \"=\": write " + name + " " +
                                 attached->substr(1) + " or " + longName + *attached};
            }
            tokens.push_back({option, std::move(attached)});
        } else if (i + 1 == args.size()) {
            throw UsageError{MissingValue(*option)};
        } else if (LooksLikeOption(args[i + 1])) {
            throw UsageError{name + " needs a value, not the option " + args[i + 1] + "; write " +
                             longName + "=VALUE for a value that starts with -"};
        } else {
            tokens.push_back({option, args[++i]});
        }
    }
    return tokens;
}

// "2,1,0": one weight per line. The range and the count are the generator's
// to check; here only what is not a small whole number written plainly is
// refused, a leading zero included, as in the line count.
std::vector<int> ParseWeights(const std::string& text) {
    std::vector<int> weights;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma - start);
        if (item.empty() || item.size() > 2 ||
            item.find_first_not_of("0123456789") != std::string::npos ||
            (item.size() > 1 && item.front() == '0')) {
            throw UsageError{"--weights: " + Quoted(item) + " is not a weight from " +
                             std::to_string(kMinWeight) + " to " + std::to_string(kMaxWeight) +
                             ", or " + std::to_string(kBackupWeight) +
                             " for a backup line; give them as 2,1,1"};
        }
        weights.push_back(std::stoi(item));
        if (comma == std::string::npos) {
            return weights;
        }
        start = comma + 1;
    }
}

// "ether2, ether5,vlan6": one item a line, blanks around each dropped. The
// items and the count are the generator's to check; an empty one is refused
// here, where the position still shows.
std::vector<std::string> ParseList(const OptionRow& row, const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty()) {
            throw UsageError{std::string(row.name) + ": item " + std::to_string(items.size() + 1) +
                             " is empty; give them as " + std::string(row.example)};
        }
        items.push_back(std::move(item));
        if (comma == std::string::npos) {
            return items;
        }
        start = comma + 1;
    }
}

std::vector<std::string> ParseNotify(const std::string& text) {
    NoticeList list = SplitNotices(text);
    if (list.emptyItem != 0) {
        throw UsageError{"--notify: item " + std::to_string(list.emptyItem) +
                         " is empty; give them as log,webhook:https://hooks.example.net/x"};
    }
    return std::move(list.items);
}

int ParseHold(const std::string& text) {
    const std::optional<int> seconds = ParseNotifyHold(text);
    if (!seconds) {
        throw UsageError{"--notify-hold: " + Quoted(text) + " is not a number of seconds from " +
                         std::to_string(kMinNotifyHold) + " to " + std::to_string(kMaxNotifyHold)};
    }
    return *seconds;
}

std::string Named(std::string_view refusal, std::string_view name) {
    std::string text(refusal);
    const std::size_t at = text.find("{}");
    return text.replace(at, 2, name);
}

} // namespace

ScriptOptions ParseScriptOptions(const std::vector<std::string>& args) {
    ScriptOptions options;
    // Each option's value as given; a flag given holds an empty one.
    std::array<std::optional<std::string>, kOptions.size()> values;
    // The repeatable options' values, in the order given.
    std::vector<std::pair<Option, std::string>> repeated;
    const auto given = [&](Option id) -> const std::optional<std::string>& {
        return values[static_cast<std::size_t>(id)];
    };

    // Each value on its own, in the order given.
    for (Token& token : Tokenize(args)) {
        const OptionRow& row = *token.row;
        if (row.id == Option::Help || row.id == Option::Version) {
            options.action = row.id == Option::Help ? Action::Help : Action::Version;
            return options;
        }
        auto& slot = values[static_cast<std::size_t>(row.id)];
        if (row.kind == Kind::Flag) {
            slot.emplace(); // twice means the same
            continue;
        }
        std::string value = std::move(*token.value);
        if (row.kind == Kind::Choice) {
            const std::string_view choice = Choose(row, value);
            if (choice.empty()) {
                throw UsageError{std::string(row.name) + ": " + Quoted(value) + " is not " +
                                 ChoicesText(row.value)};
            }
            value = choice;
        }
        if (row.repeatable) {
            repeated.emplace_back(row.id, value);
            // An empty one is what the emptiness check below must see.
            if (!slot || value.empty()) {
                slot = std::move(value);
            }
            continue;
        }
        if (slot) {
            throw UsageError{std::string(row.name) + " is given twice, " + Quoted(*slot) + " and " +
                             Quoted(value) + "; give it once"};
        }
        slot = std::move(value);
    }

    // Values that cannot be empty.
    for (const OptionRow& row : kOptions) {
        if (!row.whenEmpty.empty() && given(row.id) && given(row.id)->empty()) {
            throw UsageError{std::string(row.name) + std::string(row.whenEmpty)};
        }
    }
    // One action; options that exclude each other.
    const ActionRow* action = &kActions[0];
    for (const ActionRow& row : kActions) {
        if (row.flag == Option::Count || !given(row.flag)) {
            continue;
        }
        if (action->flag != Option::Count) {
            throw UsageError{std::string(RowOf(action->flag).name) + " and " +
                             std::string(RowOf(row.flag).name) + ": give one of them"};
        }
        action = &row;
    }
    for (const OneOf& pair : kOneOf) {
        if (given(pair.first) && given(pair.second)) {
            throw UsageError{std::string(RowOf(pair.first).name) + " and " +
                             std::string(RowOf(pair.second).name) + ": give one of them" +
                             std::string(pair.why)};
        }
    }
    // What a value alone cannot show.
    if (given(Option::WanList) && router::IsBuiltinList(*given(Option::WanList))) {
        throw UsageError{"--wan-list: " + Quoted(*given(Option::WanList)) +
                         " is one of the router's own lists (all, none, dynamic, static), "
                         "which take no members; give another list or --no-wan-list"};
    }
    if (given(Option::RouterExport) == "-" && given(Option::Logins) == "-") {
        throw UsageError{"--router-export - and --logins -: only one can read standard input"};
    }
    // What the action takes and needs.
    for (const OptionRow& row : kOptions) {
        if (given(row.id) && (row.uses & action->use) == 0) {
            throw UsageError{Named(action->refusal, row.name)};
        }
    }
    for (const OptionRow& row : kOptions) {
        if ((row.needs & action->use) == 0 || given(row.id)) {
            continue;
        }
        if (action->flag == Option::Count) {
            throw UsageError{std::string(row.name) + " is required" +
                             (row.kind == Kind::Choice ? ": " + ChoicesText(row.value) : "")};
        }
        throw UsageError{std::string(RowOf(action->flag).name) + " needs " + std::string(row.name) +
                         " " + std::string(row.value)};
    }
    options.action = action->action;
    options.exportPath = given(Option::RouterExport);
    const bool fromExport = options.exportPath.has_value();
    if (given(Option::Output)) {
        options.output = *given(Option::Output);
    }
    const bool noWanList = given(Option::NoWanList).has_value();
    ScriptRequest& request = options.request;
    if (noWanList) {
        request.wanList.clear();
    } else if (given(Option::WanList)) {
        request.wanList = *given(Option::WanList);
    }
    if (options.action == Action::Summary) {
        return options;
    }

    // What the version takes. With an export, its header's unless --ros says
    // otherwise.
    const std::string ros = given(Option::Ros).value_or(fromExport ? "7" : "3");
    for (const OptionRow& row : kOptions) {
        if (!given(row.id)) {
            continue;
        }
        if (ros == "3" && row.versions == Versions::Only6And7) {
            throw UsageError{std::string(row.name) + " needs --ros 6 or 7" +
                             std::string(row.otherVersion)};
        }
        if (ros != "3" && row.versions == Versions::Only3) {
            throw UsageError{row.otherVersion.empty() ? std::string(row.name) + " is for --ros 3"
                                                      : std::string(row.otherVersion)};
        }
    }

    // The mode changes nothing the check or the undo looks at.
    request.mode = given(Option::Mode) == "pcc" ? BalanceMode::Pcc : BalanceMode::Nth;
    const auto take = [&](Option id, std::string& field) {
        if (given(id)) {
            field = *given(id);
        }
    };
    for (const OptionRow& row : kOptions) {
        if (row.param != nullptr) {
            take(row.id, request.params.*row.param);
        }
    }
    options.given = {given(Option::Ros).has_value(),
                     given(Option::Lanip).has_value(),
                     noWanList || given(Option::WanList).has_value(),
                     given(Option::WanInterfaces) || given(Option::Adslface) ||
                         given(Option::Uplinks),
                     given(Option::Logins).has_value(),
                     given(Option::KeepUplinks).has_value()};
    if (ros == "3") {
        PppoeLogin login;
        take(Option::PppoeUser, login.user);
        take(Option::PppoePassword, login.password);
        request.logins = {login};
        return options;
    }

    request.version = *VersionOfMajor(std::stoi(ros));
    options.loginsPath = given(Option::Logins);
    if (given(Option::Weights)) {
        request.weights = ParseWeights(*given(Option::Weights));
    }
    const auto list = [&](Option id, std::vector<std::string>& field) {
        if (given(id)) {
            field = ParseList(RowOf(id), *given(id));
        }
    };
    list(Option::Uplinks, options.uplinks);
    list(Option::WanInterfaces, request.wanInterfaces);
    list(Option::PppoeNames, request.pppoeNames);
    list(Option::Probes, request.probes);
    list(Option::KeepUplinks, request.keepUplinks);
    list(Option::OneMac, request.oneMacPorts);
    std::string refused;
    if (auto lines = ExpandSessions(options.uplinks, refused)) {
        options.uplinks = std::move(*lines);
    } else {
        throw UsageError{"--uplinks: " + Quoted(refused) +
                         " asks for a count of sessions from 1 to " +
                         std::to_string(kMaxSessionsPerPort) + ", such as pppoe:ether1*3"};
    }
    take(Option::Direct, request.direct);
    if (given(Option::Classifier)) {
        if (request.mode != BalanceMode::Pcc) {
            throw UsageError{"--classifier is for --mode pcc: nth counts connections and has no "
                             "classifier"};
        }
        request.classifier = *ClassifierNamed(*given(Option::Classifier));
    }
    if (given(Option::Notify)) {
        request.notify = ParseNotify(*given(Option::Notify));
    }
    take(Option::NotifyBody, request.notifyBody);
    if (given(Option::NotifyHold)) {
        request.notifyHold = ParseHold(*given(Option::NotifyHold));
    }
    if ((given(Option::NotifyBody) || given(Option::NotifyHold)) && !given(Option::Notify)) {
        throw UsageError{
            std::string(given(Option::NotifyBody) ? "--notify-body" : "--notify-hold") +
            " is for --notify: give how the lines' changes are told"};
    }
    // The undo removes every steered item by its tag: it reads no list.
    if (options.action == Action::Undo || options.action == Action::Status) {
        return options;
    }
    for (const auto& [id, value] : repeated) {
        const SteerKind kind = id == Option::SteerFrom   ? SteerKind::Sources
                               : id == Option::SteerOnly ? SteerKind::Only
                                                         : SteerKind::Destinations;
        std::string problem;
        auto rule = ParseSteerRule(kind, value, problem);
        if (!rule) {
            throw UsageError{std::string(RowOf(id).name) + ": " + problem};
        }
        request.steering.push_back(std::move(*rule));
    }
    return options;
}

std::vector<PppoeLogin> ParseLogins(std::string_view name, std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.substr(0, kBom.size()) == kBom) {
        bytes.remove_prefix(kBom.size());
    }
    std::vector<PppoeLogin> logins;
    for (int number = 1; !bytes.empty(); ++number) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        constexpr std::string_view kBlanks = " \t";
        if (line.find_first_not_of(kBlanks) == std::string_view::npos || line.front() == '#') {
            continue;
        }
        const std::size_t userEnd = line.find_first_of(kBlanks);
        const std::size_t passwordStart =
            userEnd == std::string_view::npos ? userEnd : line.find_first_not_of(kBlanks, userEnd);
        if (userEnd == 0 || passwordStart == std::string_view::npos) {
            throw UsageError{"--logins: line " + std::to_string(number) + " of " +
                             std::string(name) +
                             " is not a user and a password separated by blanks or a tab"};
        }
        logins.push_back(
            {std::string(line.substr(0, userEnd)), std::string(line.substr(passwordStart))});
    }
    return logins;
}

std::string HelpText() {
    constexpr std::size_t kColumn = 30;
    constexpr std::size_t kWidth = 79;
    std::string text;
    // `left`, then `right` from `column` on, wrapped at blanks; a `left` too
    // wide for its column stands on a line of its own.
    const auto put = [&](std::string_view left, std::string_view right, std::size_t column) {
        text += left;
        if (left.size() + 1 > column) {
            text += '\n';
            text.append(column, ' ');
        } else {
            text.append(column - left.size(), ' ');
        }
        const std::size_t room = kWidth - column;
        while (right.size() > room) {
            std::size_t cut = right.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0) {
                cut = std::min(right.find(' '), right.size());
            }
            text += right.substr(0, cut);
            right.remove_prefix(std::min(cut + 1, right.size()));
            if (right.empty()) {
                break;
            }
            text += '\n';
            text.append(column, ' ');
        }
        text += right;
        text += '\n';
    };
    // "a script", "--check and --summary", ...
    const auto actions = [](Uses uses) {
        std::vector<std::string_view> named;
        for (const ActionRow& action : kActions) {
            if ((uses & action.use) != 0) {
                named.push_back(action.named);
            }
        }
        std::string joined;
        for (std::size_t i = 0; i < named.size(); ++i) {
            joined += i == 0 ? "" : i + 1 == named.size() ? " and " : ", ";
            joined += named[i];
        }
        return joined;
    };

    text = "Writes a RouterOS console script that balances the LAN's connections over several "
           "uplinks,\nand the script that undoes it.\n\nUsage:\n";
    for (const ActionRow& action : kActions) {
        std::string left = "  tolvane-script";
        for (const OptionRow& row : kOptions) {
            if ((row.needs & action.use) != 0) {
                left += " " + std::string(row.name) + " " + std::string(row.value);
            }
        }
        if (action.flag != Option::Count) {
            left += " " + std::string(RowOf(action.flag).name);
            if (RowOf(action.flag).versions == Versions::Only6And7) {
                left += " --ros 6|7";
            }
        }
        text += left + " [OPTIONS]\n";
    }
    text += "  tolvane-script --help | --version\n\n"
            "Options (N: a whole number; A,B,...: one item per line, separated by commas):\n";
    for (const OptionRow& row : kOptions) {
        std::string left = "  ";
        if (row.shortName != 0) {
            left += std::string{'-', row.shortName, ','};
        }
        left += row.name;
        if (!row.value.empty()) {
            left += " " + std::string(row.value);
        }
        std::string right(row.versions == Versions::Only6And7 ? "6 and 7: "
                          : row.versions == Versions::Only3   ? "3.x: "
                                                              : "");
        right += row.help;
        if (!right.empty() && right.size() > row.help.size()) {
            // "6 and 7: each line's ...", not "6 and 7: Each line's ...";
            // a word in capitals (FILE) stays as it is.
            const std::size_t at = right.size() - row.help.size();
            const bool word =
                row.help.size() < 2 || !std::isupper(static_cast<unsigned char>(row.help[1]));
            if (word) {
                right[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(right[at])));
            }
        }
        if (!row.fallback.empty()) {
            right += " (default " + std::string(row.fallback) + ")";
        }
        if (row.needs != 0) {
            right += "; needed for " + actions(row.needs);
            if ((row.uses & ~row.needs) != 0) {
                right += ", optional for " + actions(row.uses & ~row.needs);
            }
        }
        put(left, right, kColumn);
    }
    text += "\nExamples:\n";
    const std::string_view examples[][2] = {
        {"tolvane-script --ros 7 --mode pcc --adslnum 2 --weights 2,1 --logins logins.txt -o "
         "balance.rsc",
         "A 7.x script for two PPPoE lines, the first with twice the share of the second, their "
         "logins read from logins.txt (\"user password\" a line; chmod 600 it), written to "
         "balance.rsc"},
        {"tolvane-script --router-export router.rsc --check --adslnum 2",
         "Reads the router's /export (router.rsc) and prints what a two-line script would clash "
         "with; exits 1 if one of those is an error"},
        {"tolvane-script --ros 7 --undo --adslnum 2 -o undo.rsc",
         "The script that removes what the first one added: give it the same lines"},
    };
    for (const auto& [command, what] : examples) {
        text += "  " + std::string(command) + "\n";
        put("", what, 6);
    }
    text += "\nExit codes:\n";
    const std::pair<int, std::string_view> codes[] = {
        {0, "done: the script, the undo, a check with no error, the summary"},
        {kExitClash, "the router's export shows an error: the script would clash with it, and "
                     "none is written"},
        {kExitWriteFailed, "the output cannot be written"},
        {kExitUsage, "a mistake in the options, or an export or a logins file that cannot be read "
                     "or is refused"},
    };
    for (const auto& [code, what] : codes) {
        put("  " + std::to_string(code), what, 6);
    }
    return text;
}

} // namespace tolvane
