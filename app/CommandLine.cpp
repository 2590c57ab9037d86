#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tolvane {
namespace {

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
    WanInterfaces,
    PppoeNames,
    WanList,
    NoWanList,
    Direct,
    Probes,
    KeepUplinks,
    Undo,
    RouterExport,
    Check,
    Summary,
    Output,
    Count,
};

struct OptionRow {
    Option id;
    std::string_view name; // the long name
    char shortName;        // 0: none
    bool takesValue;
    std::string_view valueText; // how --help shows the value
    std::string_view type;      // how a missing value is named
    std::string_view help;
};

using namespace std::string_view_literals;

// The defaults shown here are the generator's own (DefaultScriptParams).
constexpr std::array kOptions{
    OptionRow{Option::Help, "--help", 'h', false, "", "", "Print this help message and exit"},
    OptionRow{Option::Version, "--version", 0, false, "", "",
              "Display program version information and exit"},
    OptionRow{Option::Mode, "--mode", 0, true, "nth|pcc REQUIRED", "TEXT:{nth,pcc}",
              "Balancing: nth (connection counting) or pcc (classifier)"},
    OptionRow{Option::Ros, "--ros", 0, true, "3|6|7 [3]", "TEXT:{3,6,7}",
              "RouterOS version: 3 (3.x, :for loops over globals), 6 (6.x) or 7 (7.x), flat "
              "commands as /export prints them; with --router-export, the export's"},
    OptionRow{Option::Adslname, "--adslname", 0, true, "TEXT=ADSL-", "TEXT",
              "Name prefix of the PPPoE (ADSL) interfaces"},
    OptionRow{Option::Adslnum, "--adslnum", 0, true, "TEXT=3", "TEXT", "Number of lines, 1 to 64"},
    OptionRow{Option::Adslvmip, "--adslvmip", 0, true, "TEXT=10.10.10.", "TEXT",
              "3.x: first three octets of the gateways, with dot"},
    OptionRow{Option::Adslface, "--adslface", 0, true, "TEXT=WAN-", "TEXT",
              "Name prefix of the WAN interfaces"},
    OptionRow{Option::Lanip, "--lanip", 0, true, "TEXT=192.168.2.0/24", "TEXT",
              "LAN address range; 6 and 7: one or more prefixes a.b.c.d/len"},
    OptionRow{Option::PppoeUser, "--pppoe-user", 0, true, "TEXT=480917", "TEXT",
              "3.x: the PPPoE user name of every line"},
    OptionRow{Option::PppoePassword, "--pppoe-password", 0, true, "TEXT", "TEXT",
              "3.x: the PPPoE password of every line"},
    OptionRow{Option::Weights, "--weights", 0, true, "W1,W2,...", "TEXT",
              "6 and 7: each line's share, 1 to 16 (default 1 each)"},
    OptionRow{Option::Logins, "--logins", 0, true, "FILE", "TEXT",
              "6 and 7: FILE with a line \"user password\" per PPPoE line (- reads standard "
              "input); others must not be able to read it"},
    OptionRow{Option::WanInterfaces, "--wan-interfaces", 0, true, "IF1,IF2,...", "TEXT",
              "6 and 7: each line's WAN interface, one per line (default: --adslface and the "
              "line's number)"},
    OptionRow{Option::PppoeNames, "--pppoe-names", 0, true, "NAME1,NAME2,...", "TEXT",
              "6 and 7: each line's PPPoE client name, one per line (default: --adslname and "
              "the line's number)"},
    OptionRow{Option::WanList, "--wan-list", 0, true, "NAME=WAN", "TEXT",
              "6 and 7: the interface list the PPPoE clients join, so the firewall treats them "
              "as WAN"},
    OptionRow{Option::NoWanList, "--no-wan-list", 0, false, "", "",
              "6 and 7: the PPPoE clients join no interface list"},
    OptionRow{Option::Direct, "--direct", 0, true, "PREFIXES", "TEXT",
              "6 and 7: more destinations that are never balanced, besides the LAN and the "
              "private ranges"},
    OptionRow{Option::Probes, "--probes", 0, true, "HOST1,HOST2,...", "TEXT",
              "6 and 7: each line's probe host for failover, one per line, or two joined by + "
              "(1.1.1.1+9.9.9.9): the line is up while either answers"},
    OptionRow{Option::KeepUplinks, "--keep-uplinks", 0, true, "IF1,IF2,...", "TEXT",
              "6 and 7: interfaces with an uplink of their own (DHCP, LTE) that stay outside the "
              "balancing: their default routes stay ahead of the lines', and no line adds its "
              "DNS servers; with --router-export, the router's own uplinks unless given"},
    OptionRow{Option::Undo, "--undo", 0, false, "", "",
              "6 and 7: write the script that removes what the script adds"},
    OptionRow{Option::RouterExport, "--router-export", 0, true, "FILE", "TEXT",
              "6 and 7: the router's /export: fill in what the options leave out (version, LAN, "
              "WAN list, WAN interfaces, PPPoE users), check the script against it and write "
              "no script if something would clash; - reads standard input"},
    OptionRow{Option::Check, "--check", 0, false, "", "",
              "With --router-export: print only what would clash, exit 1 on an error"},
    OptionRow{Option::Summary, "--summary", 0, false, "", "",
              "With --router-export: print what the export holds as JSON"},
    OptionRow{Option::Output, "--output", 'o', true, "FILE", "TEXT",
              "Write to FILE instead of standard output (- for it)"},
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

std::string Lowercase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// "2,1,1": one weight per line. The range and the count are the generator's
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
            throw UsageError{"--weights: \"" + item + "\" is not a weight from " +
                             std::to_string(kMinWeight) + " to " + std::to_string(kMaxWeight) +
                             "; give them as 2,1,1"};
        }
        weights.push_back(std::stoi(item));
        if (comma == std::string::npos) {
            return weights;
        }
        start = comma + 1;
    }
}

// "ether2, ether5,vlan6": one name a line, blanks around each dropped. The
// names and the count are the generator's to check; an empty one is refused
// here, where the position still shows.
std::vector<std::string> ParseList(std::string_view option, const std::string& text,
                                   std::string_view example) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty()) {
            throw UsageError{std::string(option) + ": item " + std::to_string(items.size() + 1) +
                             " is empty; give them as " + std::string(example)};
        }
        items.push_back(std::move(item));
        if (comma == std::string::npos) {
            return items;
        }
        start = comma + 1;
    }
}

} // namespace

ScriptOptions ParseScriptOptions(const std::vector<std::string>& args) {
    std::array<std::optional<std::string>, kOptions.size()> values;
    bool noWanList = false;
    bool check = false;
    bool summary = false;
    ScriptOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            if (i + 1 < args.size()) {
                throw UsageError{"unexpected argument \"" + args[i + 1] + "\""};
            }
            break;
        }
        if (!LooksLikeOption(arg)) {
            throw UsageError{"unexpected argument \"" + arg + "\""};
        }
        const bool isLong = arg.compare(0, 2, "--") == 0;
        const std::size_t split = isLong ? arg.find('=') : 2;
        const std::string name = arg.substr(0, split);
        std::optional<std::string> attached;
        if (split < arg.size()) {
            attached = arg.substr(isLong ? split + 1 : split);
        }
        const OptionRow* option = FindOption(name);
        if (option == nullptr || (!isLong && attached && !option->takesValue)) {
            throw UsageError{"unknown option " + (isLong ? name : arg)};
        }
        if (!option->takesValue) {
            if (attached) {
                throw UsageError{name + " takes no value"};
            }
            switch (option->id) {
            case Option::Help:
                options.action = ScriptOptions::Action::Help;
                return options;
            case Option::Version:
                options.action = ScriptOptions::Action::Version;
                return options;
            case Option::NoWanList:
                noWanList = true;
                break;
            case Option::Check:
                check = true;
                break;
            case Option::Summary:
                summary = true;
                break;
            default:
                options.undo = true;
                break;
            }
            continue;
        }
        const std::string longName(option->name);
        std::string value;
        if (attached) {
            if (!isLong && attached->front() == '=') {
                // Some parsers read "-o=x" as "=x", others as "x": neither guess.
                throw UsageError{name + " takes its value without \"=\": write " + name + " " +
                                 attached->substr(1) + " or " + longName + attached->c_str()};
            }
            value = *attached;
        } else if (i + 1 == args.size()) {
            throw UsageError{longName + ": 1 required " + std::string(option->type) + " missing"};
        } else if (LooksLikeOption(args[i + 1])) {
            throw UsageError{name + " needs a value, not the option " + args[i + 1] + "; write " +
                             longName + "=VALUE for a value that starts with -"};
        } else {
            value = args[++i];
        }
        auto& slot = values[static_cast<std::size_t>(option->id)];
        if (slot) {
            throw UsageError{longName + ": At Most 1 required but received 2"};
        }
        if (option->id == Option::Mode) {
            const std::string mode = Lowercase(value);
            if (mode != "nth" && mode != "pcc") {
                throw UsageError{"--mode: " + value + " not in {nth,pcc}"};
            }
            value = mode;
        } else if (option->id == Option::Ros && value != "3" && value != "6" && value != "7") {
            throw UsageError{"--ros: " + value + " not in {3,6,7}"};
        }
        slot = std::move(value);
    }

    const auto given = [&](Option id) -> const std::optional<std::string>& {
        return values[static_cast<std::size_t>(id)];
    };
    const auto take = [&](Option id, std::string& field) {
        if (given(id)) {
            field = *given(id);
        }
    };
    take(Option::Output, options.output);
    if (given(Option::Output) && options.output.empty()) {
        throw UsageError{"--output needs a file name; - is standard output"};
    }
    if (noWanList && given(Option::WanList)) {
        throw UsageError{"--wan-list and --no-wan-list: give one of them"};
    }
    if (given(Option::WanList) && given(Option::WanList)->empty()) {
        throw UsageError{"--wan-list needs a name; --no-wan-list joins none"};
    }
    if (given(Option::WanList) && router::IsBuiltinList(*given(Option::WanList))) {
        throw UsageError{"--wan-list: \"" + *given(Option::WanList) +
                         "\" is one of the router's own lists (all, none, dynamic, static), "
                         "which take no members; give another list or --no-wan-list"};
    }
    options.exportPath = given(Option::RouterExport);
    const bool fromExport = options.exportPath.has_value();
    if (fromExport && options.exportPath->empty()) {
        throw UsageError{"--router-export needs a file name; - is standard input"};
    }
    if (fromExport && *options.exportPath == "-" && given(Option::Logins) &&
        *given(Option::Logins) == "-") {
        throw UsageError{"--router-export - and --logins -: only one can read standard input"};
    }
    if ((check || summary) && !fromExport) {
        throw UsageError{std::string(check ? "--check" : "--summary") +
                         " needs --router-export FILE"};
    }
    if (check && summary) {
        throw UsageError{"--check and --summary: give one of them"};
    }
    if (fromExport && options.undo) {
        throw UsageError{"--undo takes no --router-export: the undo script removes only what the "
                         "script tagged"};
    }
    if (summary) {
        // What the export holds; only the list the WAN candidates start from
        // changes it.
        for (std::size_t id = 0; id < kOptions.size(); ++id) {
            const Option option = static_cast<Option>(id);
            if (values[id] && option != Option::RouterExport && option != Option::WanList &&
                option != Option::Output) {
                throw UsageError{"--summary prints what the export holds and takes no " +
                                 std::string(kOptions[id].name)};
            }
        }
        options.action = ScriptOptions::Action::Summary;
        options.request.wanList = noWanList ? "" : given(Option::WanList).value_or("WAN");
        return options;
    }
    if (check) {
        if (given(Option::Output)) {
            throw UsageError{"--check prints what would clash on standard output and takes no "
                             "--output"};
        }
        options.action = ScriptOptions::Action::Check;
    }
    // The mode changes nothing that is checked.
    const std::string mode = given(Option::Mode).value_or(check ? "nth" : "");
    if (mode.empty() && !options.undo) {
        throw UsageError{"--mode is required: nth or pcc"};
    }

    ScriptRequest& request = options.request;
    request.mode = mode == "pcc" ? BalanceMode::Pcc : BalanceMode::Nth;
    take(Option::Adslname, request.params.adslname);
    take(Option::Adslnum, request.params.adslnum);
    take(Option::Adslvmip, request.params.adslvmip);
    take(Option::Adslface, request.params.adslface);
    take(Option::Lanip, request.params.lanip);
    // With an export, the version is its header's unless --ros says otherwise.
    const std::string ros = given(Option::Ros).value_or(fromExport ? "7" : "3");
    if (fromExport && ros == "3") {
        throw UsageError{"--router-export needs --ros 6 or 7, or no --ros for the export's own"};
    }
    options.given = {given(Option::Ros).has_value(),
                     given(Option::Lanip).has_value(),
                     noWanList || given(Option::WanList).has_value(),
                     given(Option::WanInterfaces) || given(Option::Adslface),
                     given(Option::Logins).has_value(),
                     given(Option::KeepUplinks).has_value()};
    if (ros == "3") {
        for (const Option id :
             {Option::Weights, Option::Logins, Option::Undo, Option::WanInterfaces,
              Option::PppoeNames, Option::WanList, Option::NoWanList, Option::Direct,
              Option::Probes, Option::KeepUplinks}) {
            const bool used = id == Option::Undo        ? options.undo
                              : id == Option::NoWanList ? noWanList
                                                        : given(id).has_value();
            if (used) {
                throw UsageError{std::string(RowOf(id).name) + " needs --ros 6 or 7"};
            }
        }
        PppoeLogin login;
        take(Option::PppoeUser, login.user);
        take(Option::PppoePassword, login.password);
        request.logins = {login};
        return options;
    }

    if (given(Option::PppoeUser) || given(Option::PppoePassword)) {
        throw UsageError{"--pppoe-user and --pppoe-password are for --ros 3; give each line's "
                         "login in --logins FILE"};
    }
    request.version = ros == "6" ? RouterOsVersion::V6 : RouterOsVersion::V7;
    if (given(Option::Weights)) {
        request.weights = ParseWeights(*given(Option::Weights));
    }
    if (given(Option::Logins)) {
        if (given(Option::Logins)->empty()) {
            throw UsageError{"--logins needs a file name; - is standard input"};
        }
        options.loginsPath = given(Option::Logins);
    }
    if (given(Option::WanInterfaces)) {
        request.wanInterfaces =
            ParseList("--wan-interfaces", *given(Option::WanInterfaces), "ether2,ether5");
    }
    if (given(Option::PppoeNames)) {
        request.pppoeNames =
            ParseList("--pppoe-names", *given(Option::PppoeNames), "pppoe-out1,pppoe-out2");
    }
    if (given(Option::Probes)) {
        request.probes = ParseList("--probes", *given(Option::Probes), "1.1.1.1,8.8.8.8");
    }
    if (given(Option::KeepUplinks)) {
        request.keepUplinks =
            ParseList("--keep-uplinks", *given(Option::KeepUplinks), "ether1,lte1");
    }
    if (noWanList) {
        request.wanList.clear();
    } else if (given(Option::WanList)) {
        request.wanList = *given(Option::WanList);
    }
    take(Option::Direct, request.direct);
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
    constexpr std::size_t kColumn = 28;
    std::string text = "Writes a RouterOS console script that balances the LAN's connections over "
                       "several PPPoE (ADSL) lines.\n"
                       "Usage: tolvane-script [OPTIONS]\n\nOptions:\n";
    for (const OptionRow& option : kOptions) {
        std::string left = "  ";
        if (option.shortName != 0) {
            left += std::string{'-', option.shortName, ','};
        }
        left += option.name;
        if (!option.valueText.empty()) {
            left += " ";
            left += option.valueText;
        }
        left.resize(std::max(left.size() + 1, kColumn + 2), ' ');
        text += left;
        text += option.help;
        text += '\n';
    }
    return text + '\n';
}

} // namespace tolvane
