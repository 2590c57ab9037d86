// The lines' watchers and the status script: what the generator refuses, how
// values reach the watchers' scripts, and what the model router does with both.

#include "RouterModel.h"
#include "RouterOsCommand.h"
#include "RouterOsString.h"
#include "Uplinks.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

using testing::UplinksOf;

using testing::Command;
using testing::DefaultConfiguration;
using testing::ParseFlatScript;
using testing::ReadRouterOsString;
using testing::Router;

ScriptRequest Watched(RouterOsVersion version, std::vector<std::string> notify) {
    ScriptRequest request;
    request.version = version;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "3";
    request.wanInterfaces = {"ether1", "ether2", "ether3"};
    request.logins = {{"a", "x"}, {"b", "y"}, {"c", "z"}};
    request.notify = std::move(notify);
    return request;
}

std::vector<Command> Schedulers(const std::string& script) {
    std::vector<Command> found;
    for (const Command& command : ParseFlatScript(script).commands) {
        if (command.menu == "/system scheduler" && command.verb == "add") {
            found.push_back(command);
        }
    }
    return found;
}

// The string literal that follows `key` in a watcher's script, read as the
// router reads it there: the second reading of what the generator escaped twice.
std::string InnerString(const std::string& source, const std::string& key) {
    const std::size_t start = source.find(key + "\"");
    EXPECT_NE(start, std::string::npos) << key << " in " << source;
    if (start == std::string::npos) {
        return {};
    }
    std::size_t end = start + key.size() + 1;
    while (end < source.size() && source[end] != '"') {
        end += source[end] == '\\' ? 2 : 1;
    }
    const auto value = ReadRouterOsString(
        std::string_view(source).substr(start + key.size(), end - start - key.size() + 1), "\"");
    EXPECT_TRUE(value) << source.substr(start, end - start + 1);
    return value.value_or("");
}

// The value of the watcher's parenthesised expression at `at` as the router
// computes it when line 1 goes down at 2026-12-14 19:46:53 with no change
// held back: strings, the watcher's variables and clock, and concatenation.
std::string Evaluate(const std::string& source, std::size_t& at) {
    std::string value;
    EXPECT_EQ(source[at], '(');
    ++at;
    while (at < source.size() && source[at] != ')') {
        if (source.compare(at, 3, " . ") == 0) {
            at += 3;
        } else if (source[at] == '"') {
            std::size_t end = at + 1;
            while (end < source.size() && source[end] != '"') {
                end += source[end] == '\\' ? 2 : 1;
            }
            const auto text = ReadRouterOsString(source.substr(at, end + 1 - at), "\"");
            EXPECT_TRUE(text) << source.substr(at);
            value += text.value_or("");
            at = end + 1;
        } else if (source[at] == '(' && source.compare(at, 14, "($tolvaneHeld1") == 0) {
            value += "0";
            at = source.find(')', at) + 1;
        } else if (source[at] == '(') {
            value += Evaluate(source, at);
        } else {
            const std::size_t end =
                source[at] == '[' ? source.find(']', at) + 1 : source.find_first_of(" )", at);
            const std::string term = source.substr(at, end - at);
            static const std::pair<std::string, std::string> known[] = {
                {"$now", "down"},
                {"[/system clock get date]", "2026-12-14"},
                {"[/system clock get time]", "19:46:53"}};
            bool found = false;
            for (const auto& [name, meaning] : known) {
                if (term == name) {
                    value += meaning;
                    found = true;
                }
            }
            if (term == "$msg") {
                std::size_t msg = source.find(":local msg (") + 11;
                value += Evaluate(source, msg);
                found = true;
            }
            EXPECT_TRUE(found) << term;
            if (!found) {
                return value;
            }
            at += term.size();
        }
    }
    ++at;
    return value;
}

// Whether `text` is one JSON value with nothing after it; each string's
// decoded text goes to `strings`. Enough of JSON for what a hook's body holds.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}
    bool Whole(std::vector<std::string>& strings) {
        strings_ = &strings;
        return Value() && (Blanks(), at_ == text_.size());
    }

private:
    void Blanks() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool String() {
        if (!Take('"')) {
            return false;
        }
        std::string decoded;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                decoded += c;
                continue;
            }
            if (at_ >= text_.size()) {
                return false;
            }
            const char e = text_[at_++];
            const std::string_view simple = "\"\\/bfnrt";
            const std::string_view meant = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string_view::npos) {
                decoded += meant[simple.find(e)];
            } else if (e == 'u' && at_ + 4 <= text_.size() &&
                       text_.substr(at_, 4).find_first_not_of("0123456789abcdefABCDEF") ==
                           std::string_view::npos) {
                decoded +=
                    static_cast<char>(std::stoi(std::string(text_.substr(at_, 4)), nullptr, 16));
                at_ += 4;
            } else {
                return false;
            }
        }
        strings_->push_back(decoded);
        return Take('"');
    }
    bool Value() {
        Blanks();
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '"') {
            return String();
        }
        if (c == '{' || c == '[') {
            ++at_;
            const char close = c == '{' ? '}' : ']';
            if (Take(close)) {
                return true;
            }
            do {
                if (c == '{' && !(String() && Take(':'))) {
                    return false;
                }
                if (!Value()) {
                    return false;
                }
            } while (Take(','));
            return Take(close);
        }
        for (const std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(at_).starts_with(word)) {
                at_ += word.size();
                return true;
            }
        }
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               std::string_view("-+.eE0123456789").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
        return at_ > start;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<std::string>* strings_ = nullptr;
};

TEST(Notify, RefusesWhatCannotBeSentAndNeverShowsTheHooksUrl) {
    struct Case {
        std::vector<std::string> notify;
        std::string body;
        int hold;
        InputProblem problem;
    };
    const std::string token = "https://hooks.example.net/T000/secret-token";
    const Case cases[] = {
        {{"webhook:ftp://hooks.example.net/secret-token"}, "", 300, InputProblem::NotAWebHook},
        {{"webhook:https:///secret-token"}, "", 300, InputProblem::NotAWebHook},
        {{"webhook:https://user:secret-token@example.net/"}, "", 300, InputProblem::NotAWebHook},
        {{"webhook:https://example.net/secret-token x"}, "", 300, InputProblem::NotAWebHook},
        {{"webhook:https://example.net/secret-token\n/system reset"},
         "",
         300,
         InputProblem::NotAWebHook},
        {{"email:nobody"}, "", 300, InputProblem::NotAMailAddress},
        {{"email:a@b@c"}, "", 300, InputProblem::NotAMailAddress},
        {{"email:a\"@example.net"}, "", 300, InputProblem::NotAMailAddress},
        {{"sms:+4912345"}, "", 300, InputProblem::UnknownNotice},
        {{"webhook:" + token}, "{\"text\":\"down\"}", 300, InputProblem::NoPlaceholder},
        {{"webhook:" + token}, "{message} {message}", 300, InputProblem::NoPlaceholder},
        {{"webhook:" + token}, "{message}\x1B]0;x\x07", 300, InputProblem::NoPlaceholder},
        {{"webhook:" + token}, "", -1, InputProblem::HoldPastRange},
        {{"webhook:" + token}, "", kMaxNotifyHold + 1, InputProblem::HoldPastRange},
    };
    for (const RouterOsVersion version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            ScriptRequest request = Watched(version, c.notify);
            request.notifyBody = c.body;
            request.notifyHold = c.hold;
            const ScriptResult result = GenerateScript(request);
            SCOPED_TRACE(c.notify.front() + " | " + c.body + " | " + std::to_string(c.hold));
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->field, InputField::Notify);
            EXPECT_EQ(result.error->problem, c.problem);
            EXPECT_EQ(result.error->message.find("secret-token"), std::string::npos)
                << result.error->message;
        }
    }
    // The edges of the range are taken, and the hook's URL stays out of the header.
    for (const int hold : {kMinNotifyHold, kMaxNotifyHold}) {
        ScriptRequest request = Watched(RouterOsVersion::V7, {"log", "webhook:" + token});
        request.notifyHold = hold;
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error) << result.error->message;
        const std::string header = result.text.substr(0, result.text.find("\r\n{\r\n"));
        EXPECT_EQ(header.find("secret-token"), std::string::npos) << header;
        EXPECT_NE(header.find("hold-down " + std::to_string(hold) + " s"), std::string::npos);
    }
}

// The watchers' scripts are strings inside the script: what the admin gives
// is read back whole after both readings, and nothing in it becomes a command.
TEST(Notify, HostileValuesReachTheWatchersWholeAfterTwoReadings) {
    struct Case {
        std::string url;
        std::string body;
        std::string iface;
        bool json = false; // the message stands in JSON: what is sent holds JSON that parses
    };
    const Case cases[] = {
        {"https://hooks.example.net/x?a=$(/system/reset)&b=[:error];{:put}", "{message}", "wg0"},
        {"http://10.9.9.9:8080/h\\\"};/system/reset;{", "payload={\"t\":\"{message}\",\"$x\":1}",
         "a\\\"b", true},
        {"https://example.net/\\\\$\\?\"", "\";/file remove [find];:put \"{message}\\",
         "we\"ird $iface;[x]"},
        {"https://example.net/%22%5C?q=%E4%B8%AD", "\xE4\xB8\xAD\xE6\x96\x87 {message} \\$", "wg0"},
        // JSON bodies: the default, and an array, with names JSON must escape.
        {"https://hooks.example.net/services/T000/B000/x", "", "wan\"1\\x", true},
        {"https://hooks.example.net/x", "[{\"text\": \"{message}\", \"n\": 1}]",
         "we\"ird $iface;[x]\\", true},
    };
    for (const RouterOsVersion version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url + " | " + c.body + " | " + c.iface);
            ScriptRequest request = Watched(version, {"webhook:" + c.url, "email:ops@example.net"});
            request.notifyBody = c.body;
            request.uplinks = UplinksOf({"existing:" + c.iface, "pppoe:ether2", "pppoe:ether3"});
            request.wanInterfaces.clear();
            const ScriptResult result = GenerateScript(request);
            ASSERT_FALSE(result.error) << result.error->message;
            const std::vector<Command> watchers = Schedulers(result.text);
            ASSERT_EQ(watchers.size(), 3u);
            const std::string source = watchers[0].Get("on-event");
            EXPECT_EQ(InnerString(source, "url="), c.url);
            // The log and the mail say the message as it is; the hook gets it
            // in its body, JSON-escaped where it stands in JSON.
            const std::string said =
                "line 1 (" + c.iface + ") is down at 2026-12-14 19:46:53; changes held back: 0";
            std::size_t msg = source.find(":local msg (") + 11;
            EXPECT_EQ(Evaluate(source, msg), said);
            std::size_t data = source.find("http-data=(") + 10;
            const std::string sent = Evaluate(source, data);
            const std::string body = c.body.empty() ? std::string(kDefaultNotifyBody) : c.body;
            const std::size_t at = body.find(kMessagePlaceholder);
            if (c.json) {
                std::vector<std::string> strings;
                const std::size_t json = sent.find_first_of("{[");
                ASSERT_NE(json, std::string::npos) << sent;
                EXPECT_TRUE(JsonReader(std::string_view(sent).substr(json)).Whole(strings)) << sent;
                EXPECT_NE(std::find(strings.begin(), strings.end(), said), strings.end()) << sent;
            } else {
                EXPECT_EQ(sent,
                          body.substr(0, at) + said + body.substr(at + kMessagePlaceholder.size()));
            }
            EXPECT_EQ(InnerString(source, "to="), "ops@example.net");
            // The interface's name stands inside the message's first string.
            const std::string message = source.substr(source.find(":local msg (") + 12);
            const auto first =
                ReadRouterOsString(message.substr(0, message.find("\" . $now") + 1), "\"");
            ASSERT_TRUE(first) << message;
            EXPECT_EQ(*first, "line 1 (" + c.iface + ") is ");
            // Outside the watchers' own strings no `$` substitutes and no
            // command starts but the watchers' own.
            std::string outside;
            bool quoted = false;
            for (std::size_t i = 0; i < source.size(); ++i) {
                if (quoted && source[i] == '\\') {
                    ++i;
                } else if (source[i] == '"') {
                    quoted = !quoted;
                } else if (!quoted) {
                    outside += source[i];
                }
            }
            const std::regex commands(R"([\[{;] ?(/[a-z][a-z -]*[a-z]) )");
            for (auto it = std::sregex_iterator(outside.begin(), outside.end(), commands);
                 it != std::sregex_iterator(); ++it) {
                const std::string path = (*it)[1];
                EXPECT_TRUE(path == "/ip route find" || path == "/system clock get" ||
                            path == "/tool fetch" || path == "/tool e-mail send")
                    << path;
            }
        }
    }
}

// What the watchers and the status script run, by command, with the
// properties they give it or read, from the documentation; a first version
// is named where the documentation or a changelog gives one.
using CommandProperties = std::map<std::string, std::set<std::string>>;

const CommandProperties& WatcherCommands(RouterOsVersion version) {
    static const auto make = [](bool v7) {
        CommandProperties commands = {
            // https://help.mikrotik.com/docs/display/ROS/Fetch (Properties): url,
            // http-method (|delete|get|post|put), http-data (sent with put or
            // post), http-header-field, and output (none: the answer is dropped).
            // First version not documented: the page dates only SFTP (6.45).
            {"/tool fetch", {"url", "http-method", "http-data", "http-header-field", "output"}},
            // https://help.mikrotik.com/docs/x/BYB6AQ (E-mail, "Sending Email":
            // /tool e-mail send with to, subject, body; the server and its password
            // are /tool e-mail's own settings). First version not documented.
            {"/tool e-mail send", {"to", "subject", "body"}},
            // A route's A (active) flag: 7.x
            // https://help.mikrotik.com/docs/spaces/ROS/pages/59965493/routing+route
            // ("Flags: ... A - active"); as a find argument it is read, not
            // documented. First version not documented. Its other properties:
            // https://help.mikrotik.com/docs/display/ROS/IP+Routing, 6.x
            // https://wiki.mikrotik.com/wiki/Manual:IP/Route.
            {"/ip route find",
             {"active", "comment", "dst-address", v7 ? "routing-table" : "routing-mark"}},
            {"/ip route get", {"comment", "distance", "gateway"}},
            // The clock's date and time, the connections by their mark, the rules'
            // bytes counters (Mangle: https://help.mikrotik.com/docs/display/ROS/Mangle)
            // and /ping's count, and on 7.x its routing-table, which sends the
            // ping by the probes' table: first versions not documented.
            {"/system clock get", {"date", "time"}},
            {"/ip firewall connection find", {"connection-mark"}},
            {"/ip firewall mangle find", {"comment"}},
            {"/ip firewall mangle get", {"bytes"}},
            {"/ping",
             v7 ? std::set<std::string>{"count", "routing-table"} : std::set<std::string>{"count"}},
        };
        return commands;
    };
    // The scheduler (https://help.mikrotik.com/docs/display/ROS/Scheduler), the
    // global variables in /system script environment and :parse
    // (https://help.mikrotik.com/docs/display/ROS/Scripting) are checked with the
    // script's own menus in the router simulation's lists. First versions not
    // documented.
    static const CommandProperties v6 = make(false);
    static const CommandProperties v7 = make(true);
    return version == RouterOsVersion::V7 ? v7 : v6;
}

// Each menu command in `source` as "menu verb" with the property names it gives
// or reads; quoted strings and parenthesised values are skipped whole.
std::vector<std::pair<std::string, std::vector<std::string>>>
MenuCommands(const std::string& source) {
    static const std::regex head(R"((/(?:[a-z-]+ )*?)(find|get|send|fetch|ping|add|set|remove)\b)");
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), head);
         it != std::sregex_iterator(); ++it) {
        const std::string menu = (*it)[1].str();
        const std::string verb = (*it)[2].str();
        const bool before =
            it->position() == 0 ||
            std::string_view("[{; (").find(source[it->position() - 1]) != std::string_view::npos;
        if (!before) {
            continue;
        }
        std::vector<std::string> names;
        std::string token;
        int depth = 0;
        const auto take = [&] {
            std::string name = token.substr(token.front() == '!' ? 1 : 0);
            name = name.substr(0, name.find('='));
            const bool value =
                token.find('=') == std::string::npos &&
                (verb == "ping" || name.starts_with('$') || name == "where" || name == "and");
            if (!name.empty() && !value) {
                names.push_back(name);
            }
            token.clear();
        };
        for (std::size_t i = it->position() + it->length(); i < source.size(); ++i) {
            const char c = source[i];
            if (c == '"') {
                const std::size_t open = i;
                for (++i; i < source.size() && source[i] != '"'; ++i) {
                    i += source[i] == '\\' ? 1 : 0;
                }
                token += token.empty() ? "" : source.substr(open, 1);
                continue;
            }
            if (c == '(') {
                ++depth;
            } else if (c == ')' && depth > 0) {
                --depth;
                continue;
            }
            if (depth > 0) {
                continue;
            }
            if (c == ']' || c == '}' || c == ';' || c == ')' || c == '\r' || c == '\n') {
                break;
            }
            if (c == ' ') {
                if (!token.empty()) {
                    take();
                }
                continue;
            }
            token += c;
        }
        if (!token.empty()) {
            take();
        }
        const std::string command = verb == "ping" ? "/ping" : menu + verb;
        found.emplace_back(command, names);
    }
    return found;
}

TEST(Notify, EveryCommandTheWatchersAndTheStatusRunIsOneTheVersionHas) {
    for (const RouterOsVersion version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(MajorNumber(version));
        ScriptRequest request =
            Watched(version, {"log", "email:ops@example.net", "webhook:https://h.example.net/x"});
        request.probes = {"1.1.1.1", "8.8.8.8", "9.9.9.9"};
        const ScriptResult script = GenerateScript(request);
        ASSERT_FALSE(script.error) << script.error->message;
        const ScriptResult status = GenerateStatusScript(request);
        ASSERT_FALSE(status.error) << status.error->message;
        std::vector<std::string> sources = {status.text};
        for (const Command& watcher : Schedulers(script.text)) {
            sources.push_back(watcher.Get("on-event"));
        }
        ASSERT_EQ(sources.size(), 4u);
        std::set<std::string> seen;
        for (const std::string& source : sources) {
            for (const auto& [command, names] : MenuCommands(source)) {
                const auto known = WatcherCommands(version).find(command);
                ASSERT_NE(known, WatcherCommands(version).end()) << command;
                for (const std::string& name : names) {
                    EXPECT_EQ(known->second.count(name), 1u) << command << " " << name;
                }
                seen.insert(command);
            }
        }
        // Every command in the list is used, so none is cited for nothing.
        EXPECT_EQ(seen.size(), WatcherCommands(version).size());
    }
}

// The watchers run on the model router and name what the script added; the
// undo removes them by their tag whether or not the notices are asked for again.
TEST(Notify, TheUndoRemovesTheWatchersByTheirTag) {
    for (const RouterOsVersion version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        Router router = DefaultConfiguration(version);
        ScriptRequest request = Watched(version, {"log", "webhook:https://h.example.net/x"});
        request.probes = {"1.1.1.1", "8.8.8.8", "9.9.9.9"};
        const ScriptResult script = GenerateScript(request);
        ASSERT_FALSE(script.error) << script.error->message;
        ASSERT_EQ(router.Run(script.text), "");
        const auto& watchers = router.menus["/system scheduler"];
        ASSERT_EQ(watchers.size(), 3u);
        for (std::size_t n = 0; n < watchers.size(); ++n) {
            const std::string i = std::to_string(n + 1);
            // Each looks at routes its line has in its own table.
            static const std::regex own(
                R"(/ip route find (routing-table|routing-mark)=(\S+) comment=\"([^\"]+)\" active=yes)");
            std::smatch m;
            const std::string source = watchers[n].at("on-event");
            ASSERT_TRUE(std::regex_search(source, m, own)) << source;
            EXPECT_EQ(m[2], "tolvane-line-" + i);
            EXPECT_EQ(router.Count("/ip route", "[find " + m[1].str() + "=" + m[2].str() +
                                                    " comment=\"" + m[3].str() + "\"]"),
                      1u);
        }
        // A run stops on watchers an earlier one left, before it changes anything.
        Router left = DefaultConfiguration(version);
        left.menus["/system scheduler"] = {
            {{"name", "tolvane-watch-1"}, {"comment", "tolvane: line 1 watch"}}};
        const auto before = left.menus;
        EXPECT_NE(left.Run(script.text).find("/system scheduler holds items"), std::string::npos);
        EXPECT_EQ(left.menus, before);
        ScriptRequest plain = request;
        plain.notify.clear();
        const ScriptResult undo = GenerateUndoScript(plain);
        ASSERT_FALSE(undo.error);
        ASSERT_EQ(router.Run(undo.text), "");
        EXPECT_TRUE(router.menus["/system scheduler"].empty());
        EXPECT_EQ(router.Count("/ip route", "[find comment~\"^tolvane: \"]"), 0u);
    }
}

// The status script reads and prints only: no command in it adds, sets or
// removes, no variable it sets outlives it, and every item it asks for is one
// the script added on the model router.
TEST(Status, ReadsOnlyAndFindsTheLinesItems) {
    for (const RouterOsVersion version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(MajorNumber(version));
        Router router = DefaultConfiguration(version, {"ether6"});
        ScriptRequest request = Watched(version, {});
        request.uplinks = UplinksOf({"pppoe:ether2", "dhcp:ether6", "static:ether3@192.168.4.1"});
        request.wanInterfaces.clear();
        router.menus["/ip dhcp-client"].push_back({{"interface", "ether6"}, {"disabled", "no"}});
        router.menus["/ip route"].push_back(
            {{"dst-address", "192.168.4.0/24"}, {"gateway", "ether3"}, {"dynamic", "ether3"}});
        const ScriptResult script = GenerateScript(request);
        ASSERT_FALSE(script.error) << script.error->message;
        ASSERT_EQ(router.Run(script.text), "");

        const ScriptResult status = GenerateStatusScript(request);
        ASSERT_FALSE(status.error) << status.error->message;
        const std::string& text = status.text;
        // Every command it runs, at the start of a line, after ; or inside [ ]:
        // each menu command is a find or a get, or the ping, and each : command
        // one of those that only read or print.
        static const std::regex starts(R"((?:^|[\[{;]) ?([:/]))", std::regex::multiline);
        static const std::regex menu(
            R"((?:^|[\[{;]) ?(/(?:[a-z-]+ )+?)(find|get|print|add|set|unset|remove|enable|disable|move|reset-counters|reset-counters-all|run|send|fetch|export|import)\b)",
            std::regex::multiline);
        static const std::regex ping(
            R"((?:^|[\[{;]) ?/ping [0-9.]+ count=1( routing-table=tolvane-probes)?\])",
            std::regex::multiline);
        static const std::regex colon(R"((?:^|[\[{;]) ?(:[a-z]+) )", std::regex::multiline);
        const auto count = [&](const std::regex& re) {
            return static_cast<std::size_t>(std::distance(
                std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
        };
        std::size_t finds = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), menu);
             it != std::sregex_iterator(); ++it) {
            const std::string verb = (*it)[2];
            EXPECT_TRUE(verb == "find" || verb == "get") << (*it)[0];
            finds += verb == "find";
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), colon);
             it != std::sregex_iterator(); ++it) {
            const std::string head = (*it)[1];
            EXPECT_TRUE(head == ":local" || head == ":set" || head == ":if" || head == ":foreach" ||
                        head == ":put" || head == ":len")
                << head;
        }
        EXPECT_EQ(count(starts), count(menu) + count(ping) + count(colon));
        EXPECT_EQ(count(ping), 0u); // no line here has a probe
        EXPECT_GE(finds, 10u);
        // Each :set names a variable the script declared with :local, never a global.
        static const std::regex set(R"(:set ([a-z]+[0-9]*) )");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), set);
             it != std::sregex_iterator(); ++it) {
            EXPECT_NE(text.find(":local " + (*it)[1].str() + " "), std::string::npos) << (*it)[1];
        }
        // What it asks for is there: each line's own route in its table and its
        // rules, the selectors read without `active`, which the model keeps no state for.
        static const std::regex own(R"(\[/ip route find (\S+) comment=(\"[^\"]+\") active=yes\])");
        std::size_t lines = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), own);
             it != std::sregex_iterator(); ++it, ++lines) {
            EXPECT_GE(router.Count("/ip route",
                                   "[find " + (*it)[1].str() + " comment=" + (*it)[2].str() + "]"),
                      1u)
                << (*it)[0];
        }
        EXPECT_EQ(lines, 3u);
        // Run on the router as it stands, which the runner cannot change: the
        // table, a row per line, then what main uses.
        const std::string body =
            text.substr(text.find("{\r\n") + 3, text.rfind("}\r\n") - text.find("{\r\n") - 3);
        const Router& after = router;
        const Router::ReadOnlyRun run = after.RunReadOnly(body);
        ASSERT_EQ(run.error, "");
        ASSERT_GE(run.printed.size(), 5u);
        EXPECT_EQ(run.printed[0], "line | interface | state | probe | connections | bytes marked");
        EXPECT_EQ(run.printed[1], "1 | ADSL-1 | up | - | 0 | 0");
        EXPECT_EQ(run.printed[2], "2 | ether6 | down | - | 0 | 0"); // no lease yet
        EXPECT_EQ(run.printed[3], "3 | ether3 | up | - | 0 | 0");
        EXPECT_EQ(run.printed[4],
                  "main table uses 192.168.4.1%ether3 distance 4 (tolvane: line 3 main)");
        EXPECT_EQ(run.printed.size(), 5u);
        for (const std::string i : {"1", "2", "3"}) {
            EXPECT_GE(
                router.Count("/ip firewall mangle", "[find comment=\"tolvane: line " + i + "\"]"),
                3u);
        }
    }
}

// Three lines with probes and notices to a web hook, the script's own command
// line with --status: the model router runs it and prints every line up, its
// probe answering.
TEST(Status, ThreeProbedLinesWithNoticesReadUpOnTheModel) {
    Router router = DefaultConfiguration(RouterOsVersion::V7);
    ScriptRequest request =
        Watched(RouterOsVersion::V7, {"log", "webhook:http://198.51.100.80:8088/hook"});
    request.probes = {"1.1.1.1", "8.8.8.8", "9.9.9.9"};
    request.notifyHold = 60;
    ASSERT_EQ(router.Run(GenerateScript(request).text), "");
    const std::string text = GenerateStatusScript(request).text;
    const std::string body =
        text.substr(text.find("{\r\n") + 3, text.rfind("}\r\n") - text.find("{\r\n") - 3);
    const Router& after = router;
    const Router::ReadOnlyRun run = after.RunReadOnly(body);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.printed.size(), 7u);
    EXPECT_EQ(run.printed[1], "1 | ADSL-1 | up | 1.1.1.1 answers | 0 | 0");
    EXPECT_EQ(run.printed[2], "2 | ADSL-2 | up | 8.8.8.8 answers | 0 | 0");
    EXPECT_EQ(run.printed[3], "3 | ADSL-3 | up | 9.9.9.9 answers | 0 | 0");
    EXPECT_EQ(run.printed[4],
              "main table uses 1.1.1.1@tolvane-probes distance 2 (tolvane: line 1 main)");
    // A command that writes is refused, not run.
    EXPECT_NE(after.RunReadOnly(":put \"x\"\r\n/ip route remove [find]").error, "");
}

} // namespace
} // namespace tolvane
