#include "Fixture.h"
#include "RouterOsCommand.h"
#include "Uplinks.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using testing::UplinksOf;

using testing::Command;
using testing::ParseFlatScript;
using testing::ReadFixture;

ScriptRequest Request(RouterOsVersion version, BalanceMode mode, std::string lines = "3") {
    ScriptRequest request;
    request.version = version;
    request.mode = mode;
    request.params.adslnum = std::move(lines);
    return request;
}

// The whole script, checked: it must have no error and read as commands.
std::vector<Command> Commands(const ScriptRequest& request) {
    const ScriptResult result = GenerateScript(request);
    EXPECT_FALSE(result.error) << result.error->message;
    const auto parsed = ParseFlatScript(result.text);
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    return parsed.commands;
}

std::vector<Command> InMenu(const std::vector<Command>& commands, std::string_view menu) {
    std::vector<Command> found;
    for (const Command& command : commands) {
        if (command.menu == menu) {
            found.push_back(command);
        }
    }
    return found;
}

TEST(GenerateScript, V3IsBuildScriptOnceTheLineCountIsACount) {
    for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
        const ScriptRequest request = Request(RouterOsVersion::V3, mode);
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error);
        EXPECT_EQ(result.text,
                  ReadFixture(mode == BalanceMode::Nth ? "default_nth.txt" : "default_pcc.txt"));
    }
    // The other values still take any bytes, and one login is shared.
    ScriptRequest request = Request(RouterOsVersion::V3, BalanceMode::Nth, "64");
    request.params.adslname = "x\"\r\n/system reset";
    request.params.lanip = "not a prefix";
    request.quoteChar = "'";
    request.listSep = ";";
    request.logins = {{"me@isp", "p w"}};
    const ScriptResult result = GenerateScript(request);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.text,
              BuildScript(request.params, "'", ";", BalanceMode::Nth, {"me@isp", "p w"}));
}

TEST(GenerateScript, V3RefusesWhatItCannotWrite) {
    struct Case {
        std::string lines;
        std::vector<PppoeLogin> logins;
        std::vector<int> weights;
        InputField field;
        InputProblem problem;
    };
    const std::vector<Case> cases = {
        {"0", {}, {}, InputField::Adslnum, InputProblem::NotALineCount},
        {"65", {}, {}, InputField::Adslnum, InputProblem::NotALineCount},
        {"-5", {}, {}, InputField::Adslnum, InputProblem::NotALineCount},
        {"", {}, {}, InputField::Adslnum, InputProblem::NotALineCount},
        {"three", {}, {}, InputField::Adslnum, InputProblem::NotALineCount},
        {"2", {}, {1, 1}, InputField::Weights, InputProblem::NotForThisVersion},
        {"2", {{}, {}}, {}, InputField::Logins, InputProblem::NotForThisVersion},
    };
    for (const auto& c : cases) {
        ScriptRequest request = Request(RouterOsVersion::V3, BalanceMode::Pcc, c.lines);
        request.logins = c.logins;
        request.weights = c.weights;
        const ScriptResult result = GenerateScript(request);
        ASSERT_TRUE(result.error) << c.lines;
        EXPECT_EQ(result.error->field, c.field) << c.lines;
        EXPECT_EQ(result.error->problem, c.problem) << c.lines;
        EXPECT_TRUE(result.text.empty());
    }
    const ScriptResult undo = GenerateUndoScript(Request(RouterOsVersion::V3, BalanceMode::Nth));
    ASSERT_TRUE(undo.error);
    EXPECT_EQ(undo.error->problem, InputProblem::NotForThisVersion);
}

// Whole scripts as references: the one the README shows (7.x, PCC, two lines
// weighted 2 and 1), and a 6.x nth one with names, logins, weights and two LAN
// prefixes.
TEST(GenerateScript, ScriptsMatchTheirReferenceFiles) {
    ScriptRequest v7 = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    v7.weights = {2, 1};
    ScriptRequest v6 = Request(RouterOsVersion::V6, BalanceMode::Nth, "3");
    v6.params.adslname = "pppoe-out";
    v6.params.adslface = "ether";
    v6.params.lanip = "192.168.88.0/24, 10.1.0.0/16";
    v6.logins = {{"first@isp", "s3cret"}, {"second@isp", "pa ss\"$"}, {"third", "x"}};
    v6.weights = {3, 1, 2};
    const std::vector<std::pair<ScriptRequest, std::string>> cases = {
        {v7, "v7_pcc_2_lines_weights_2_1.txt"},
        {v6, "v6_nth_3_lines_logins_weights_3_1_2.txt"},
    };
    for (const auto& [request, fixture] : cases) {
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error) << result.error->message;
        EXPECT_EQ(result.text, ReadFixture(fixture));
    }
}

// Requests without uplink kinds or backup lines, pinned as the renderer wrote
// them before lines could be of other kinds: probes one and two a line, kept
// uplinks, no WAN list, a distance base, header notes, warnings, and the
// undo scripts. Any change to these bytes is a change for every existing user.
std::vector<std::pair<ScriptRequest, std::string>> PinnedRequests() {
    ScriptRequest v7Probes = Request(RouterOsVersion::V7, BalanceMode::Nth, "3");
    v7Probes.probes = {"1.1.1.1+9.9.9.9", "8.8.8.8+208.67.222.222", "1.0.0.1+149.112.112.112"};
    v7Probes.keepUplinks = {"ether1", "lte1"};
    v7Probes.direct = "198.51.100.0/24";
    v7Probes.wanList = "";
    v7Probes.distanceBase = 3;
    v7Probes.notes = {"from the router's export: kept uplink ether1"};
    v7Probes.weights = {2, 1, 3};
    ScriptRequest v6Probes = Request(RouterOsVersion::V6, BalanceMode::Pcc, "2");
    v6Probes.probes = {"1.1.1.1", "8.8.8.8"};
    v6Probes.wanInterfaces = {"ether2", "vlan6"};
    v6Probes.pppoeNames = {"pppoe-a", "pppoe b"};
    v6Probes.weights = {4, 2};
    ScriptRequest v7Plain = Request(RouterOsVersion::V7, BalanceMode::Nth, "4");
    v7Plain.logins = {{"a@isp", "x"}, {"b@isp", ""}, {}, {"d@isp", "y"}};
    v7Plain.keepUplinks = {"ether1"};
    v7Plain.wanList = "uplinks";
    return {{v7Probes, "v7_nth_3_two_probes_kept_no_wan_list.txt"},
            {v6Probes, "v6_pcc_2_probes_names_weights_4_2.txt"},
            {v7Plain, "v7_nth_4_logins_kept_uplink.txt"}};
}

TEST(GenerateScript, RequestsWithoutUplinkKindsKeepTheirPinnedBytes) {
    for (const auto& [request, fixture] : PinnedRequests()) {
        SCOPED_TRACE(fixture);
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error) << result.error->message;
        EXPECT_EQ(result.text, ReadFixture(fixture));
        ScriptRequest undo = request;
        const ScriptResult undone = GenerateUndoScript(undo);
        ASSERT_FALSE(undone.error) << undone.error->message;
        EXPECT_EQ(undone.text, ReadFixture(request.version == RouterOsVersion::V6 ? "v6_undo.txt"
                                                                                  : "v7_undo.txt"));
    }
}

// The README shows the 7.x reference script; it must stay the one we write.
TEST(GenerateScript, TheReadmeShowsTheScriptAsWritten) {
    std::ifstream in(TOLVANE_README, std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream readme;
    readme << in.rdbuf();
    std::string sample = ReadFixture("v7_pcc_2_lines_weights_2_1.txt");
    std::erase(sample, '\r');
    EXPECT_NE(readme.str().find("```text\n" + sample + "```\n"), std::string::npos);
}

TEST(GenerateScript, V6AndV7CheckFirstThenAddTaggedItemsInOneBlock) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            const ScriptResult result = GenerateScript(Request(version, mode));
            ASSERT_FALSE(result.error);
            const auto script = ParseFlatScript(result.text);
            ASSERT_TRUE(script.errors.empty()) << script.errors.front();
            // Per line: the record of what the router's own DHCP client on
            // its port had, then that client without a default route.
            std::vector<std::string> menus;
            for (int line = 0; line < 3; ++line) {
                menus.insert(menus.end(), {"/system script", "/ip dhcp-client"});
            }
            menus.insert(menus.end(), {"/interface pppoe-client", "/interface list member",
                                       "/ip firewall address-list", "/ip firewall mangle",
                                       "/ip firewall nat", "/ip route", "/ip firewall filter"});
            if (version == RouterOsVersion::V7) {
                menus.insert(menus.begin(), "/routing table");
            }
            EXPECT_EQ(script.menus, menus);
            // Every check comes before every change, and all of them are in
            // the one block, which the text opens after its notes and closes
            // last.
            bool changed = false;
            for (const Command& command : script.commands) {
                EXPECT_EQ(command.depth, 1) << command.menu << " " << command.verb;
                if (command.verb == ":error") {
                    EXPECT_FALSE(changed) << "a check after a change: " << command.error;
                    EXPECT_TRUE(command.error.starts_with("tolvane: ")) << command.error;
                    EXPECT_TRUE(command.error.ends_with("; nothing was changed")) << command.error;
                    continue;
                }
                changed = true;
                if (command.verb == "set") {
                    // Only a client of the router's own loses its default
                    // route and peer DNS, after its values were recorded.
                    EXPECT_EQ(command.menu, "/ip dhcp-client");
                    EXPECT_EQ(command.Get("add-default-route"), "no");
                    continue;
                }
                EXPECT_EQ(command.verb, "add") << command.menu;
                EXPECT_TRUE(command.Get("comment").starts_with("tolvane: ")) << command.menu;
            }
            const std::string& text = result.text;
            EXPECT_TRUE(text.ends_with("\r\n}\r\n"));
            EXPECT_EQ(text.find("\r\n{\r\n:if "), text.find("\r\n{")) << "one block, opened once";
            // Nothing edits or removes what the router had: only the
            // FastTrack guard is conditional, and it adds.
            const Command& last = script.commands.back();
            ASSERT_TRUE(last.condition);
            EXPECT_EQ(last.menu, "/ip firewall filter");
            EXPECT_EQ(last.condition->selector, "[find action=fasttrack-connection]");
            EXPECT_FALSE(last.condition->whenEmpty);
            EXPECT_EQ(last.Get("place-before"),
                      "[:pick [/ip firewall filter find action=fasttrack-connection] 0]");
            EXPECT_EQ(last.Get("connection-mark"), "!no-mark");

            // The undo too: one block, each remove with its full path.
            const std::string undoText = GenerateUndoScript(Request(version, mode)).text;
            const auto undo = ParseFlatScript(undoText);
            ASSERT_TRUE(undo.errors.empty()) << undo.errors.front();
            EXPECT_TRUE(undoText.ends_with("\r\n}\r\n"));
            // Every menu, the lease scripts of DHCP clients too, whatever the
            // request's lines: the undo finds them by the tag.
            EXPECT_EQ(undo.commands.size(), version == RouterOsVersion::V7 ? 15u : 13u);
            ASSERT_FALSE(undo.commands.empty());
            // First what was changed on the router's own items is given back.
            EXPECT_EQ(undo.commands.front().verb, "run");
            EXPECT_EQ(undo.commands.front().selector, "[find comment~\"^tolvane: \"]");
            for (const Command& command : undo.commands) {
                EXPECT_EQ(command.depth, 1) << command.menu;
                if (command.verb == "run") {
                    continue;
                }
                const bool leaseScripts = command.verb == "set";
                // The watchers' state is found by its names, which carry no comment.
                const bool watchState = command.menu == "/system script environment";
                EXPECT_EQ(command.verb, leaseScripts ? "set" : "remove") << command.menu;
                EXPECT_EQ(command.selector, leaseScripts ? "[find script~\"tolvane: \"]"
                                            : watchState ? "[find name~\"^tolvane\"]"
                                                         : "[find comment~\"^tolvane: \"]")
                    << command.menu;
            }
        }
    }
    // A menu alone on its line, then its items, is what the scripts no longer
    // write: the reader refuses it, so no test can pass by relying on it.
    const auto menuLine =
        ParseFlatScript("{\r\n/ip route\r\nadd dst-address=0.0.0.0/0 gateway=ADSL-1\r\n}\r\n");
    EXPECT_EQ(menuLine.errors.size(), 2u);
    EXPECT_TRUE(menuLine.commands.empty());
    // A bracket inside a quoted string does not close a [ ] or ( ) value.
    const auto quoted =
        ParseFlatScript("/ip route set [find comment=\"a]b\"] gateway=[/ip route "
                        "get [find comment=\"(]\"] gateway] distance=(1 + [:len \")\"])\r\n");
    ASSERT_TRUE(quoted.errors.empty()) << quoted.errors.front();
    ASSERT_EQ(quoted.commands.size(), 1u);
    EXPECT_EQ(quoted.commands[0].selector, "[find comment=\"a]b\"]");
    EXPECT_EQ(quoted.commands[0].Get("gateway"), "[/ip route get [find comment=\"(]\"] gateway]");
    EXPECT_EQ(quoted.commands[0].Get("distance"), "(1 + [:len \")\"])");
}

TEST(GenerateScript, EachLineHasItsOwnLoginAndDistance) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest request = Request(version, BalanceMode::Nth);
        request.logins = {{"alice", "one"}, {"bob@isp", "two words"}, {"", "\"$x\""}};
        request.params.adslname = "pppoe-out";
        request.params.adslface = "ether";
        const auto clients = InMenu(Commands(request), "/interface pppoe-client");
        ASSERT_EQ(clients.size(), 3u);
        for (std::size_t n = 0; n < 3; ++n) {
            const std::string i = std::to_string(n + 1);
            EXPECT_EQ(clients[n].Get("name"), "pppoe-out" + i);
            EXPECT_EQ(clients[n].Get("interface"), "ether" + i);
            EXPECT_EQ(clients[n].Get("user"), request.logins[n].user);
            EXPECT_EQ(clients[n].Get("password"), request.logins[n].password);
            // Above the default configuration's DHCP route at distance 1.
            EXPECT_EQ(clients[n].Get("default-route-distance"), std::to_string(n + 2));
            EXPECT_EQ(clients[n].Get("add-default-route"), "yes");
            EXPECT_EQ(clients[n].Get("max-mtu"), "1480");
            EXPECT_FALSE(clients[n].Has("allow")) << "the router's default takes all four methods";
            // Only line 1's resolvers, which main's first route reaches by line 1.
            EXPECT_EQ(clients[n].Get("use-peer-dns"), n == 0 ? "yes" : "no");
            EXPECT_EQ(clients[n].Get("disabled"), "no");
            EXPECT_FALSE(clients[n].Has("profile"));
        }
    }
}

TEST(GenerateScript, TheLanFieldBecomesAnAddressList) {
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc);
    request.params.lanip = " 10.0.0.0/8,172.16.0.0/12\t192.168.2.0/24 , 10.0.0.0/8,100.64.0.0/10 ";
    request.direct = "10.8.0.0/16 198.51.100.0/24,192.168.0.0/16";
    const auto entries = InMenu(Commands(request), "/ip firewall address-list");
    std::map<std::string, std::vector<std::string>> lists;
    for (const Command& entry : entries) {
        lists[entry.Get("list")].push_back(entry.Get("address"));
    }
    // A prefix given twice is listed once in each list: the router refuses a
    // duplicate. The internal destinations are the LAN, then the private
    // ranges, then the admin's own.
    EXPECT_EQ(lists["tolvane-lan"], (std::vector<std::string>{"10.0.0.0/8", "172.16.0.0/12",
                                                              "192.168.2.0/24", "100.64.0.0/10"}));
    EXPECT_EQ(
        lists["tolvane-internal"],
        (std::vector<std::string>{"10.0.0.0/8", "172.16.0.0/12", "192.168.2.0/24", "100.64.0.0/10",
                                  "192.168.0.0/16", "10.8.0.0/16", "198.51.100.0/24"}));
    EXPECT_EQ(lists.size(), 2u);
}

TEST(GenerateScript, BadInputIsNamedAndGivesNoScript) {
    struct Case {
        std::string field; // adslname, adslnum, adslface or lanip
        std::string value;
        InputField errorField;
        InputProblem problem;
        std::string errorValue;
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {"adslnum", "0", InputField::Adslnum, InputProblem::NotALineCount, "0", "\"0\""},
        {"adslnum", "65", InputField::Adslnum, InputProblem::NotALineCount, "65", "1 to 64"},
        {"adslnum", "+3", InputField::Adslnum, InputProblem::NotALineCount, "+3", "(adslnum)"},
        {"adslnum", "3\n", InputField::Adslnum, InputProblem::NotALineCount, "3\n", "\"3\\n\""},
        {"lanip", "", InputField::Lanip, InputProblem::NoPrefix, "", "(lanip)"},
        {"lanip", " , ", InputField::Lanip, InputProblem::NoPrefix, "", "no IPv4 prefix"},
        {"lanip", "192.168.2.1/24", InputField::Lanip, InputProblem::HostBitsSet, "192.168.2.1/24",
         "the network is 192.168.2.0/24"},
        {"lanip", "10.0.0.0/8 10.1.0.0/8", InputField::Lanip, InputProblem::HostBitsSet,
         "10.1.0.0/8", "\"10.1.0.0/8\""},
        {"lanip", "192.168.2.0", InputField::Lanip, InputProblem::BadPrefix, "192.168.2.0", ""},
        {"lanip", "192.168.2.0/33", InputField::Lanip, InputProblem::BadPrefix, "", ""},
        {"lanip", "192.168.256.0/24", InputField::Lanip, InputProblem::BadPrefix, "", ""},
        {"lanip", "192.168.02.0/24", InputField::Lanip, InputProblem::BadPrefix, "", ""},
        {"lanip", "192.168.2/24", InputField::Lanip, InputProblem::BadPrefix, "", ""},
        {"lanip", "192.168.2.0.0/24", InputField::Lanip, InputProblem::BadPrefix, "", ""},
        {"lanip", "192.168.2.0/", InputField::Lanip, InputProblem::BadPrefix, "", ""},
        {"lanip", "10.0.0.0/8;reboot", InputField::Lanip, InputProblem::BadPrefix,
         "10.0.0.0/8;reboot", ""},
        {"lanip", "fd00::/8", InputField::Lanip, InputProblem::BadPrefix, "fd00::/8", ""},
        {"lanip", "10.0.0.0/8\x1b[2J", InputField::Lanip, InputProblem::BadPrefix, "", "\\x1B[2J"},
        {"adslname", "", InputField::Adslname, InputProblem::EmptyName, "", "(adslname): empty"},
        {"adslface", "", InputField::Adslface, InputProblem::EmptyName, "", "(adslface): empty"},
        {"adslname", "a\tb", InputField::Adslname, InputProblem::ControlCharacter, "a\tb",
         "\"a\\tb\""},
        {"adslface", "x\x7f", InputField::Adslface, InputProblem::ControlCharacter, "x\x7f",
         "\"x\\x7F\""},
        {"adslface", "x\xc2\x85", InputField::Adslface, InputProblem::ControlCharacter, "", ""},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto& c : cases) {
            ScriptRequest request = Request(version, BalanceMode::Nth);
            ScriptParams& p = request.params;
            (c.field == "adslname"   ? p.adslname
             : c.field == "adslnum"  ? p.adslnum
             : c.field == "adslface" ? p.adslface
                                     : p.lanip) = c.value;
            for (const auto& result : {GenerateScript(request), GenerateUndoScript(request)}) {
                ASSERT_TRUE(result.error) << c.value;
                EXPECT_TRUE(result.text.empty());
                const InputError& error = *result.error;
                EXPECT_EQ(error.field, c.field == "lanip" ? InputField::Lanip : c.errorField);
                EXPECT_EQ(error.problem, c.problem) << c.value;
                if (!c.errorValue.empty()) {
                    EXPECT_EQ(error.value, c.errorValue);
                }
                EXPECT_NE(error.message.find(c.inMessage), std::string::npos) << error.message;
                // One line, nothing in it that acts on a terminal.
                for (const char ch : error.message) {
                    EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F)
                        << error.message;
                }
            }
        }
    }
}

TEST(GenerateScript, LoginsAndWeightsMustFitTheLines) {
    struct Case {
        std::size_t logins;
        std::vector<int> weights;
        InputField field;
        InputProblem problem;
        std::string value;
    };
    const std::vector<Case> cases = {
        {2, {}, InputField::Logins, InputProblem::CountMismatch, "2"},
        {4, {}, InputField::Logins, InputProblem::CountMismatch, "4"},
        {0, {1, 1}, InputField::Weights, InputProblem::CountMismatch, "2"},
        {0, {1, 1, 1, 1}, InputField::Weights, InputProblem::CountMismatch, "4"},
        {3, {0, 0, 0}, InputField::Weights, InputProblem::NoWeightedLine, "0"},
        {0, {1, 17, 1}, InputField::Weights, InputProblem::BadWeight, "17"},
        {0, {-1, 1, 1}, InputField::Weights, InputProblem::BadWeight, "-1"},
    };
    for (const auto& c : cases) {
        ScriptRequest request = Request(RouterOsVersion::V6, BalanceMode::Pcc);
        request.logins.resize(c.logins);
        request.weights = c.weights;
        const ScriptResult result = GenerateScript(request);
        ASSERT_TRUE(result.error) << c.value;
        EXPECT_EQ(result.error->field, c.field);
        EXPECT_EQ(result.error->problem, c.problem);
        EXPECT_EQ(result.error->value, c.value);
    }
    ScriptRequest edges = Request(RouterOsVersion::V7, BalanceMode::Nth, "64");
    edges.weights.assign(64, kMaxWeight);
    edges.weights.front() = kMinWeight;
    edges.logins.resize(64);
    EXPECT_FALSE(GenerateScript(edges).error);
}

// KIND:ARG read and written in one place: what SplitUplink reads,
// FormatUplink writes back as it was.
TEST(Uplink, SplitsEachKindAndFormatsItBack) {
    const struct {
        const char* text;
        std::optional<Uplink> uplink;
    } cases[] = {
        {"pppoe:ether2", Uplink{UplinkKind::Pppoe, "ether2", {}}},
        {"existing:pppoe-out1", Uplink{UplinkKind::Existing, "pppoe-out1", {}}},
        {"dhcp:ether1", Uplink{UplinkKind::Dhcp, "ether1", {}}},
        {"static:ether5@198.51.100.1", Uplink{UplinkKind::Static, "ether5", "198.51.100.1"}},
        // The last "@" parts port and gateway; only a static line has one.
        {"static:a@b@198.51.100.1", Uplink{UplinkKind::Static, "a@b", "198.51.100.1"}},
        {"dhcp:vlan@2", Uplink{UplinkKind::Dhcp, "vlan@2", {}}},
        {"pppoe:", Uplink{UplinkKind::Pppoe, "", {}}},
        {"PPPoE:ether2", std::nullopt},
        {"lte:lte1", std::nullopt},
        {"ether2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitUplink(c.text), c.uplink) << c.text;
        if (c.uplink) {
            EXPECT_EQ(FormatUplink(*c.uplink), c.text);
        }
    }
    for (const UplinkKindRow& row : kUplinkKinds) {
        EXPECT_EQ(UplinkKindNamed(row.name), row.kind) << row.name;
    }
}

// Each uplink is KIND:ARG; a refusal names the line and the value.
TEST(GenerateScript, UplinksAreRefusedNamingTheLineAndTheValue) {
    struct Case {
        std::vector<std::string> uplinks;
        InputProblem problem;
        std::string value;
        std::string message; // a part of it
        InputField field = InputField::Uplinks;
    };
    const std::vector<Case> cases = {
        {{"pppoe:ether2", "lte:lte1"},
         InputProblem::UnknownKind,
         "lte:lte1",
         "line 2: \"lte:lte1\" is no kind of uplink; give pppoe:PORT, existing:INTERFACE, "
         "dhcp:PORT or static:PORT@GATEWAY"},
        {{"ether2", "dhcp:ether1"}, InputProblem::UnknownKind, "ether2", "line 1: \"ether2\""},
        {{"PPPOE:ether2", "dhcp:ether1"}, InputProblem::UnknownKind, "PPPOE:ether2", "line 1"},
        {{"pppoe:ether2", "dhcp:"},
         InputProblem::MissingArgument,
         "dhcp:",
         "line 2: \"dhcp:\" names no port"},
        {{"existing:", "dhcp:ether1"},
         InputProblem::MissingArgument,
         "existing:",
         "line 1: \"existing:\" names no interface"},
        {{"pppoe:ether2", "static:ether5"},
         InputProblem::MissingArgument,
         "static:ether5",
         "line 2: \"static:ether5\" names no port and gateway"},
        {{"pppoe:ether2", "static:@198.51.100.1"},
         InputProblem::MissingArgument,
         "static:@198.51.100.1",
         "line 2"},
        {{"pppoe:ether2", "static:ether5@"},
         InputProblem::MissingArgument,
         "static:ether5@",
         "line 2"},
        {{"pppoe:ether2", "static:ether5@198.51.100.0/24"},
         InputProblem::NotAGateway,
         "198.51.100.0/24",
         "line 2: \"198.51.100.0/24\" is not a gateway's host address"},
        {{"pppoe:ether2", "static:ether5@198.51.100"},
         InputProblem::NotAGateway,
         "198.51.100",
         "line 2"},
        {{"static:ether5@0.0.0.0", "pppoe:ether2"}, InputProblem::NotAGateway, "0.0.0.0", "line 1"},
        {{"static:ether5@255.255.255.255", "pppoe:ether2"},
         InputProblem::NotAGateway,
         "255.255.255.255",
         "line 1"},
        {{"static:ether5@224.0.0.1", "pppoe:ether2"},
         InputProblem::NotAGateway,
         "224.0.0.1",
         "line 1"},
        {{"static:ether5@127.0.0.1", "pppoe:ether2"},
         InputProblem::NotAGateway,
         "127.0.0.1",
         "line 1"},
        {{"pppoe:ether2", "dhcp:ether2"},
         InputProblem::SameInterface,
         "ether2",
         "line 2's DHCP port \"ether2\" is line 1's WAN port too"},
        {{"dhcp:ether1", "static:ether1@10.0.0.1"},
         InputProblem::SameInterface,
         "ether1",
         "line 2's port \"ether1\" is line 1's DHCP port too"},
        {{"pppoe:ether2", "existing:ADSL-1"},
         InputProblem::SameInterface,
         "ADSL-1",
         "line 2's interface \"ADSL-1\" is line 1's PPPoE client too"},
        {{"existing:ether3", "pppoe:ether3"},
         InputProblem::SameInterface,
         "ether3",
         "line 2's WAN port \"ether3\" is line 1's interface too"},
        {{"existing:ADSL-2", "pppoe:ether3"},
         InputProblem::SameInterface,
         "ADSL-2",
         "line 2's PPPoE client \"ADSL-2\" is line 1's interface too"},
        {{"pppoe:ADSL-1", "dhcp:ether1"},
         InputProblem::NameIsInterface,
         "ADSL-1",
         "line 1's PPPoE client would be named \"ADSL-1\"",
         InputField::PppoeNames},
        {{"dhcp:ether1"}, InputProblem::CountMismatch, "1", "1 given for 2 lines"},
        {{"pppoe:ether2", "dhcp:eth\x1b"},
         InputProblem::ControlCharacter,
         "dhcp:eth\x1b",
         "line 2: \"dhcp:eth\\x1B\" holds a control character"},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            ScriptRequest request = Request(version, BalanceMode::Pcc, "2");
            // Text that is no uplink is refused as it is read.
            const std::optional<InputError> unread = ReadUplinks(c.uplinks, request);
            const auto refusal = [&](ScriptResult (*generate)(const ScriptRequest&)) {
                return unread ? ScriptResult{{}, unread, {}} : generate(request);
            };
            for (const ScriptResult& result :
                 {refusal(GenerateScript), refusal(GenerateUndoScript)}) {
                ASSERT_TRUE(result.error);
                EXPECT_EQ(result.error->field, c.field);
                EXPECT_EQ(result.error->problem, c.problem);
                EXPECT_EQ(result.error->value, c.value);
                EXPECT_NE(result.error->message.find(c.message), std::string::npos)
                    << result.error->message;
                EXPECT_TRUE(result.text.empty());
            }
            EXPECT_TRUE(unread || DescribeScript(request).error);
        }
    }
    // With WAN interfaces as well, the two would say different things.
    ScriptRequest both = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    both.uplinks = UplinksOf({"pppoe:ether2", "dhcp:ether1"});
    both.wanInterfaces = {"ether2", "ether3"};
    ASSERT_TRUE(GenerateScript(both).error);
    EXPECT_EQ(GenerateScript(both).error->problem, InputProblem::UplinksAndWans);
    // A kept uplink that is a line's port is a line, not kept.
    ScriptRequest kept = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    kept.uplinks = UplinksOf({"pppoe:ether2", "dhcp:ether1"});
    kept.keepUplinks = {"ether1"};
    ASSERT_TRUE(GenerateScript(kept).error);
    EXPECT_EQ(GenerateScript(kept).error->problem, InputProblem::UplinkIsLine);
    // The same names as pppoe: lines are what --wan-interfaces writes.
    ScriptRequest plain = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    plain.wanInterfaces = {"ether2", "ether3"};
    ScriptRequest asUplinks = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    asUplinks.uplinks = UplinksOf({"pppoe:ether2", "pppoe:ether3"});
    const std::string header = "# tolvane for RouterOS 7.x: lines 2 (pppoe:ether2, pppoe:ether3)";
    std::string written = GenerateScript(asUplinks).text;
    ASSERT_TRUE(written.starts_with(header));
    const std::string expected = GenerateScript(plain).text;
    EXPECT_EQ(written.substr(written.find("\r\n")), expected.substr(expected.find("\r\n")))
        << "all but the header's first line";
}

// Text that is no uplink is refused as it is read, but only where the
// generator would have come to it: a refusal it finds first wins.
TEST(ReadUplinks, RefusesTextWhereTheGeneratorWouldComeToIt) {
    struct Case {
        const char* what;
        std::vector<std::string> uplinks;
        std::function<void(ScriptRequest&)> change;
        InputField field;
        InputProblem problem;
        int line;
    };
    const auto none = [](ScriptRequest&) {};
    const std::vector<Case> cases = {
        {"alone",
         {"pppoe:ether2", "lte:lte1"},
         none,
         InputField::Uplinks,
         InputProblem::UnknownKind,
         2},
        {"a prefix before it",
         {"lte:lte1", "pppoe:ether2"},
         [](ScriptRequest& r) { r.params.adslname.clear(); },
         InputField::Adslname,
         InputProblem::EmptyName,
         0},
        {"the LAN before it",
         {"lte:lte1", "pppoe:ether2"},
         [](ScriptRequest& r) { r.params.lanip = "10.0.0.1/24"; },
         InputField::Lanip,
         InputProblem::HostBitsSet,
         0},
        {"the weights before it",
         {"lte:lte1", "pppoe:ether2"},
         [](ScriptRequest& r) {
             r.weights = {0, 0};
         },
         InputField::Weights,
         InputProblem::NoWeightedLine,
         0},
        {"WAN interfaces as well",
         {"lte:lte1", "pppoe:ether2"},
         [](ScriptRequest& r) {
             r.wanInterfaces = {"ether2", "ether3"};
         },
         InputField::Uplinks,
         InputProblem::UplinksAndWans,
         0},
        {"the count before it",
         {"lte:lte1", "pppoe:ether2"},
         [](ScriptRequest& r) { r.params.adslnum = "3"; },
         InputField::Uplinks,
         InputProblem::CountMismatch,
         0},
        {"an earlier line's gateway",
         {"static:ether5@198.51.100", "lte:lte1"},
         none,
         InputField::Uplinks,
         InputProblem::NotAGateway,
         1},
        {"an earlier line's missing port",
         {"dhcp:", "lte:lte1"},
         none,
         InputField::Uplinks,
         InputProblem::MissingArgument,
         1},
        {"a later line's gateway after it",
         {"lte:lte1", "static:ether5@198.51.100"},
         none,
         InputField::Uplinks,
         InputProblem::UnknownKind,
         1},
        {"a static line without its gateway",
         {"pppoe:ether2", "static:ether5"},
         none,
         InputField::Uplinks,
         InputProblem::MissingArgument,
         2},
        {"a control character in the kind",
         {"pp\x1boe:ether2", "pppoe:ether3"},
         none,
         InputField::Uplinks,
         InputProblem::ControlCharacter,
         1},
        {"the probes come after it",
         {"pppoe:ether2", "lte:lte1"},
         [](ScriptRequest& r) {
             r.probes = {"10.0.0.1", "10.0.0.2"};
         },
         InputField::Uplinks,
         InputProblem::UnknownKind,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
        c.change(request);
        const std::optional<InputError> error = ReadUplinks(c.uplinks, request);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->field, c.field) << error->message;
        EXPECT_EQ(error->problem, c.problem) << error->message;
        EXPECT_EQ(error->line, c.line) << error->message;
        EXPECT_TRUE(request.uplinks.empty()) << "a refused text leaves the request as it was";
    }
    // Read, each becomes the uplink it says; the generator takes it from there.
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "3");
    ASSERT_FALSE(ReadUplinks({"static:a@b@198.51.100.1", "existing:pppoe-out1", "dhcp:"}, request));
    EXPECT_EQ(request.uplinks, (std::vector<Uplink>{{UplinkKind::Static, "a@b", "198.51.100.1"},
                                                    {UplinkKind::Existing, "pppoe-out1", {}},
                                                    {UplinkKind::Dhcp, "", {}}}));
    EXPECT_EQ(GenerateScript(request).error->problem, InputProblem::MissingArgument);
}

// A refusal of a line's uplink says which part is at fault, for the window's
// cell: read from text or made by the generator alike.
TEST(GenerateScript, AnUplinksRefusalNamesThePartAtFault) {
    struct Case {
        std::vector<std::string> uplinks;
        InputPart part;
    };
    const std::vector<Case> cases = {
        {{"pppoe:ether2", "lte:lte1"}, InputPart::Kind},
        {{"pppoe:ether2", "pp\x1boe:ether3"}, InputPart::Port},
        {{"pppoe:ether2", "dhcp:eth\x1b"}, InputPart::Port},
        {{"pppoe:ether2", "dhcp:"}, InputPart::Port},
        {{"pppoe:ether2", "static:@198.51.100.1"}, InputPart::Port},
        {{"pppoe:ether2", "static:ether5"}, InputPart::Gateway},
        {{"pppoe:ether2", "static:ether5@"}, InputPart::Gateway},
        {{"pppoe:ether2", "static:ether5@198.51.100.0/24"}, InputPart::Gateway},
        {{"pppoe:ether2", "dhcp:ether2"}, InputPart::Port},
        {{"pppoe:ether2", "pppoe:ether2", "pppoe:ether2", "pppoe:ether2", "pppoe:ether2",
          "pppoe:ether2", "pppoe:ether2", "pppoe:ether2", "pppoe:ether2"},
         InputPart::Kind},
        {{"dhcp:ether1"}, InputPart::Kind}, // too few: the lines as a whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uplinks.back());
        ScriptRequest request =
            Request(RouterOsVersion::V7, BalanceMode::Pcc,
                    c.uplinks.size() == 1 ? "2" : std::to_string(c.uplinks.size()));
        std::optional<InputError> error = ReadUplinks(c.uplinks, request);
        if (!error) {
            error = GenerateScript(request).error;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->field, InputField::Uplinks) << error->message;
        EXPECT_EQ(error->part, c.part) << error->message;
    }
    // Every other field's value has no parts.
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    request.params.lanip = "10.0.0.1/24";
    ASSERT_FALSE(ReadUplinks({"static:ether5", "pppoe:ether2"}, request) == std::nullopt);
    EXPECT_EQ(ReadUplinks({"static:ether5", "pppoe:ether2"}, request)->part, InputPart::Whole);
}

// "pppoe:PORT*N" is N sessions on the port; only a new PPPoE client counts them.
TEST(ExpandSessions, CountsOutSessionsOnAPort) {
    std::string refused;
    EXPECT_EQ(ExpandSessions({"pppoe:ether1*3", "dhcp:ether5*2", "pppoe:ether2", "x*2"}, refused),
              (std::vector<std::string>{"pppoe:ether1", "pppoe:ether1", "pppoe:ether1",
                                        "dhcp:ether5*2", "pppoe:ether2", "x*2"}));
    for (const std::string item : {"pppoe:ether1*0", "pppoe:ether1*9", "pppoe:ether1*+2",
                                   "pppoe:ether1*", "pppoe:ether1*01x"}) {
        refused.clear();
        EXPECT_FALSE(ExpandSessions({"dhcp:ether5", item}, refused)) << item;
        EXPECT_EQ(refused, item);
    }
}

// What the footprint says of each kind, for the export's checks.
TEST(GenerateScript, TheFootprintNamesEachLinesKindAndInterface) {
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "4");
    request.uplinks = UplinksOf(
        {"pppoe:ether2", "existing:pppoe-out1", "dhcp:ether1", "static:ether5@198.51.100.1"});
    request.weights = {2, 1, 1, 0};
    const FootprintResult described = DescribeScript(request);
    ASSERT_FALSE(described.error) << described.error->message;
    struct Expected {
        UplinkKind kind;
        std::string pppoe, wan, iface, gateway;
        int weight;
    };
    const std::vector<Expected> expected = {
        {UplinkKind::Pppoe, "ADSL-1", "ether2", "ADSL-1", "", 2},
        {UplinkKind::Existing, "", "pppoe-out1", "pppoe-out1", "", 1},
        {UplinkKind::Dhcp, "", "ether1", "ether1", "", 1},
        {UplinkKind::Static, "", "ether5", "ether5", "198.51.100.1", 0},
    };
    ASSERT_EQ(described.footprint.lines.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const auto& line = described.footprint.lines[n];
        EXPECT_EQ(line.kind, expected[n].kind) << n;
        EXPECT_EQ(line.pppoe, expected[n].pppoe) << n;
        EXPECT_EQ(line.wan, expected[n].wan) << n;
        EXPECT_EQ(line.iface, expected[n].iface) << n;
        EXPECT_EQ(line.gateway, expected[n].gateway) << n;
        EXPECT_EQ(line.weight, expected[n].weight) << n;
    }
}

// Names and logins that would end a string, run a command, substitute, ask for
// help or fool the eye on screen.
TEST(GenerateScript, HostileNamesAndLoginsAreRefusedOrStayInsideTheirQuotes) {
    const std::vector<std::string> hostile = {
        "\"",
        "\\",
        "x\" disabled=yes comment=\"",
        "x\"\r\n/system reset-configuration\r\n:put \"",
        "x\n/system reset-configuration",
        "$[/system reset-configuration]",
        "$adslnum",
        "?",
        "a b",
        "a=b",
        "[find]",
        "ends with backslash\\",
        "\t\x01\x1b[2J\x7f",
        std::string("a\0b", 3),
        "\xe2\x80\xae"
        "evil\xe2\x80\xa8/system reset",
        "\xc2\x9b"
        "31m",
        "中文\xff\xfe",
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest plain = Request(version, BalanceMode::Pcc, "2");
        plain.logins = {{"u", "p"}, {"u", "p"}};
        const auto reference = ParseFlatScript(GenerateScript(plain).text);
        for (const auto& value : hostile) {
            for (const std::string field : {"adslname", "adslface", "user", "password"}) {
                ScriptRequest request = plain;
                if (field == "adslname") {
                    request.params.adslname = value;
                } else if (field == "adslface") {
                    request.params.adslface = value;
                } else {
                    (field == "user" ? request.logins[1].user : request.logins[1].password) = value;
                }
                const ScriptResult result = GenerateScript(request);
                if (result.error) {
                    // Only a name prefix may be refused, and only for a control character.
                    EXPECT_TRUE(field == "adslname" || field == "adslface") << field;
                    EXPECT_EQ(result.error->problem, InputProblem::ControlCharacter) << field;
                    continue;
                }
                const auto script = ParseFlatScript(result.text);
                ASSERT_TRUE(script.errors.empty()) << field << ": " << script.errors.front();
                EXPECT_EQ(script.commands.size(), reference.commands.size()) << field;
                EXPECT_EQ(script.menus, reference.menus) << field;
                EXPECT_EQ(script.comments, reference.comments) << field;
                const auto clients = InMenu(script.commands, "/interface pppoe-client");
                ASSERT_EQ(clients.size(), 2u);
                const Command& second = clients[1];
                const std::string expected =
                    field == "adslname" || field == "adslface" ? value + "2" : value;
                const std::string property = field == "adslname"   ? "name"
                                             : field == "adslface" ? "interface"
                                                                   : field;
                EXPECT_EQ(second.Get(property), expected) << field;
                for (std::size_t n = 0; n < script.commands.size(); ++n) {
                    EXPECT_EQ(script.commands[n].verb, reference.commands[n].verb);
                    EXPECT_EQ(script.commands[n].arguments.size(),
                              reference.commands[n].arguments.size())
                        << field << " command " << n;
                }
            }
        }
    }
}

// Names a router would refuse, or that the checks could not tell apart. The
// message names the line; the field is the one to change.
TEST(GenerateScript, InterfaceNameClashesAreRefusedNamingTheLine) {
    struct Case {
        std::string adslname, adslface;
        std::vector<std::string> wans, pppoes;
        InputField field;
        InputProblem problem;
        std::string value, inMessage;
    };
    const std::vector<Case> cases = {
        {"ADSL-",
         "WAN-",
         {},
         {"isp-a", "isp-b", "isp-a"},
         InputField::PppoeNames,
         InputProblem::SameName,
         "isp-a",
         "line 3's PPPoE client is named \"isp-a\" as line 1's"},
        {"pppoe",
         "WAN-",
         {},
         {"", "pppoe1", ""},
         InputField::PppoeNames,
         InputProblem::SameName,
         "pppoe1",
         "line 2's"},
        // Today's --adslname WAN- --adslface WAN-: name=WAN-1 interface=WAN-1.
        {"WAN-",
         "WAN-",
         {},
         {},
         InputField::Adslname,
         InputProblem::NameIsInterface,
         "WAN-1",
         "line 1's PPPoE client would be named \"WAN-1\", the name of line 1's WAN interface"},
        {"ADSL-",
         "WAN-",
         {"ether2", "ether3", "ether4"},
         {"x", "ether4", "y"},
         InputField::PppoeNames,
         InputProblem::NameIsInterface,
         "ether4",
         "line 3's WAN"},
        {"ADSL-",
         "WAN-",
         {"ether2", "ADSL-1", "ether4"},
         {},
         InputField::Adslname,
         InputProblem::NameIsInterface,
         "ADSL-1",
         "line 1's PPPoE client"},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            ScriptRequest request = Request(version, BalanceMode::Nth, "3");
            request.params.adslname = c.adslname;
            request.params.adslface = c.adslface;
            request.wanInterfaces = c.wans;
            request.pppoeNames = c.pppoes;
            for (const auto& result : {GenerateScript(request), GenerateUndoScript(request)}) {
                ASSERT_TRUE(result.error) << c.value;
                EXPECT_TRUE(result.text.empty());
                EXPECT_EQ(result.error->field, c.field) << result.error->message;
                EXPECT_EQ(result.error->problem, c.problem) << result.error->message;
                EXPECT_EQ(result.error->value, c.value);
                EXPECT_NE(result.error->message.find(c.inMessage), std::string::npos)
                    << result.error->message;
            }
            EXPECT_TRUE(DescribeScript(request).error);
        }
    }
}

// Sessions on one port: a bound on them, a virtual interface's name that is
// taken, and a one-MAC port that carries no two sessions.
TEST(GenerateScript, SessionsOnOnePortAreRefusedPastWhatTheRouterCanGive) {
    struct Case {
        RouterOsVersion version;
        std::vector<std::string> uplinks, pppoes, keep, oneMac;
        InputProblem problem;
        std::string value, inMessage;
    };
    std::vector<std::string> nine(9, "pppoe:ether1");
    const std::vector<Case> cases = {
        {RouterOsVersion::V6,
         nine,
         {},
         {},
         {},
         InputProblem::TooManySessions,
         "ether1",
         "9 lines dial on \"ether1\"; a port takes at most 8 sessions"},
        {RouterOsVersion::V7,
         nine,
         {},
         {},
         {},
         InputProblem::TooManySessions,
         "ether1",
         "at most 8"},
        {RouterOsVersion::V7,
         {"pppoe:ether2", "pppoe:ether2", "pppoe:ether3"},
         {"ether2-session2", "b", "c"},
         {},
         {},
         InputProblem::SameInterface,
         "ether2-session2",
         "line 2 dials on \"ether2-session2\", a virtual interface on \"ether2\""},
        {RouterOsVersion::V7,
         {"pppoe:ether2", "pppoe:ether2", "pppoe:ether3"},
         {},
         {"ether2-session2"},
         {},
         InputProblem::SameInterface,
         "ether2-session2",
         "kept uplink"},
        {RouterOsVersion::V7,
         {"pppoe:ether2", "pppoe:ether2", "pppoe:ether3"},
         {},
         {},
         {"ether3"},
         InputProblem::NotASharedPort,
         "ether3",
         "no two lines"},
        {RouterOsVersion::V7,
         {"pppoe:ether2", "dhcp:ether2", "pppoe:ether3"},
         {},
         {},
         {},
         InputProblem::SameInterface,
         "ether2",
         "line 2's DHCP port \"ether2\" is line 1's"},
    };
    for (const Case& c : cases) {
        ScriptRequest request =
            Request(c.version, BalanceMode::Pcc, std::to_string(c.uplinks.size()));
        request.uplinks = UplinksOf(c.uplinks);
        request.pppoeNames = c.pppoes;
        request.keepUplinks = c.keep;
        request.oneMacPorts = c.oneMac;
        const ScriptResult result = GenerateScript(request);
        ASSERT_TRUE(result.error) << c.value;
        EXPECT_EQ(result.error->problem, c.problem) << result.error->message;
        EXPECT_EQ(result.error->value, c.value);
        EXPECT_NE(result.error->message.find(c.inMessage), std::string::npos)
            << result.error->message;
    }
    // What 7.x refuses as a name clash, 6.x dials on the port, where no name is added.
    ScriptRequest six = Request(RouterOsVersion::V6, BalanceMode::Pcc, "3");
    six.uplinks = UplinksOf({"pppoe:ether2", "pppoe:ether2", "pppoe:ether3"});
    six.pppoeNames = {"ether2-session2", "b", "c"};
    EXPECT_FALSE(GenerateScript(six).error);
}

// What the 6.x/7.x fields refuse besides the names: LAN and direct prefixes
// that are never a network of ours, per-line lists that do not fit, and
// controls in names.
TEST(GenerateScript, RefusalsOfTheSafeScripts) {
    struct Case {
        std::string lan, direct;
        std::vector<std::string> wans, pppoes;
        std::string wanList;
        InputField field;
        InputProblem problem;
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {"0.0.0.0/0",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "\"0.0.0.0/0\" overlaps \"this network\" (0.0.0.0/8)"},
        {"0.0.0.0/8", "", {}, {}, "WAN", InputField::Lanip, InputProblem::ReservedRange, ""},
        {"0.0.0.0/1", "", {}, {}, "WAN", InputField::Lanip, InputProblem::ReservedRange, ""},
        {"127.0.0.0/8",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "loopback"},
        {"192.168.2.0/24 127.0.0.1/32",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "loopback"},
        {"224.0.0.0/4",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "multicast (224.0.0.0/4)"},
        {"239.255.255.0/24",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "multicast"},
        {"128.0.0.0/1",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "multicast"},
        {"240.0.0.0/4",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "240.0.0.0/4"},
        {"255.255.255.255/32",
         "",
         {},
         {},
         "WAN",
         InputField::Lanip,
         InputProblem::ReservedRange,
         "240.0.0.0/4"},
        {"192.168.2.0/24",
         "0.0.0.0/0",
         {},
         {},
         "WAN",
         InputField::Direct,
         InputProblem::ReservedRange,
         "direct destinations: "},
        {"192.168.2.0/24",
         "10.8.0.1/16",
         {},
         {},
         "WAN",
         InputField::Direct,
         InputProblem::HostBitsSet,
         "10.8.0.0/16"},
        {"192.168.2.0/24", "vpn", {}, {}, "WAN", InputField::Direct, InputProblem::BadPrefix, ""},
        {"192.168.2.0/24",
         "",
         {"ether2"},
         {},
         "WAN",
         InputField::WanInterfaces,
         InputProblem::CountMismatch,
         "1 given for 2 lines"},
        {"192.168.2.0/24",
         "",
         {},
         {"a", "b", "c"},
         "WAN",
         InputField::PppoeNames,
         InputProblem::CountMismatch,
         "3 given for 2 lines"},
        {"192.168.2.0/24",
         "",
         {"ether2", "eth\x1b[2J"},
         {},
         "WAN",
         InputField::WanInterfaces,
         InputProblem::ControlCharacter,
         "line 2: \"eth\\x1B[2J\""},
        {"192.168.2.0/24",
         "",
         {},
         {"a\nb", "c"},
         "WAN",
         InputField::PppoeNames,
         InputProblem::ControlCharacter,
         "line 1: \"a\\nb\""},
        {"192.168.2.0/24",
         "",
         {},
         {},
         "W\tAN",
         InputField::WanList,
         InputProblem::ControlCharacter,
         "\"W\\tAN\""},
    };
    for (const Case& c : cases) {
        ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
        request.params.lanip = c.lan;
        request.direct = c.direct;
        request.wanInterfaces = c.wans;
        request.pppoeNames = c.pppoes;
        request.wanList = c.wanList;
        const ScriptResult result = GenerateScript(request);
        ASSERT_TRUE(result.error) << c.lan << " " << c.direct;
        EXPECT_EQ(result.error->field, c.field) << result.error->message;
        EXPECT_EQ(result.error->problem, c.problem) << result.error->message;
        EXPECT_NE(result.error->message.find(c.inMessage), std::string::npos)
            << result.error->message;
    }
    // Next to the refused ranges, and the private ranges themselves, are fine.
    ScriptRequest edges = Request(RouterOsVersion::V6, BalanceMode::Pcc, "2");
    edges.params.lanip = "1.0.0.0/8 126.255.255.0/24 128.0.0.0/2 223.255.255.0/24";
    edges.direct = "10.0.0.0/8 172.16.0.0/12 192.168.0.0/16";
    EXPECT_FALSE(GenerateScript(edges).error);
}

TEST(GenerateScript, EachLineDialsOnItsOwnInterfaceAndJoinsTheWanList) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest request = Request(version, BalanceMode::Pcc, "3");
        request.wanInterfaces = {"ether2", "", "vlan6"};
        request.pppoeNames = {"", "isp b", ""};
        request.wanList = "uplinks";
        const auto commands = Commands(request);
        const auto clients = InMenu(commands, "/interface pppoe-client");
        ASSERT_EQ(clients.size(), 3u);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"ADSL-1", "ether2"}, {"isp b", "WAN-2"}, {"ADSL-3", "vlan6"}};
        const auto members = InMenu(commands, "/interface list member");
        ASSERT_EQ(members.size(), 3u);
        for (std::size_t n = 0; n < 3; ++n) {
            EXPECT_EQ(clients[n].Get("name"), expected[n].first);
            EXPECT_EQ(clients[n].Get("interface"), expected[n].second);
            EXPECT_EQ(members[n].Get("list"), "uplinks");
            EXPECT_EQ(members[n].Get("interface"), expected[n].first);
        }
        // The checks name each interface and the list, in the router's words.
        std::vector<std::string> errors;
        for (const Command& command : commands) {
            if (command.verb == ":error") {
                errors.push_back(command.condition->menu + " " + command.condition->selector +
                                 (command.condition->whenEmpty ? " = 0: " : " > 0: ") +
                                 command.error);
            }
        }
        EXPECT_EQ(errors[0], "/interface [find name=ether2] = 0: tolvane: line 1: there is no "
                             "interface ether2; nothing was changed");
        EXPECT_EQ(errors[1], "/interface bridge port [find interface=ether2] > 0: tolvane: line 1: "
                             "ether2 is a port of a bridge, where a PPPoE client does not work; "
                             "take it out first with /interface bridge port remove [find "
                             "interface=ether2]; nothing was changed");
        EXPECT_EQ(errors[7], "/interface [find name=\"isp b\"] > 0: tolvane: line 2: an "
                             "interface named isp b exists already; nothing was changed");

        const FootprintResult described = DescribeScript(request);
        ASSERT_FALSE(described.error);
        ASSERT_EQ(described.footprint.lines.size(), 3u);
        EXPECT_EQ(described.footprint.lines[1].pppoe, "isp b");
        EXPECT_EQ(described.footprint.lines[2].wan, "vlan6");
        EXPECT_EQ(described.footprint.lines[0].table,
                  version == RouterOsVersion::V7 ? "tolvane-line-1" : "");
        EXPECT_EQ(described.footprint.wanList, "uplinks");
        EXPECT_EQ(described.footprint.addressLists,
                  (std::vector<std::string>{"tolvane-lan", "tolvane-internal"}));

        // No list: no members, and no check for one.
        request.wanList.clear();
        const ScriptResult none = GenerateScript(request);
        ASSERT_FALSE(none.error);
        EXPECT_EQ(none.text.find("/interface list member add"), std::string::npos);
        EXPECT_EQ(none.text.find("/interface list find"), std::string::npos);
        EXPECT_EQ(DescribeScript(request).footprint.wanList, "");
    }
}

// Format characters (category Cf) are written as \XX bytes, whichever they
// are; letters of any script stay as they are.
TEST(GenerateScript, FormatCharactersAreEscapedInScriptsAndMessages) {
    struct Case {
        std::string character, bytes;
    };
    const std::vector<Case> format = {
        {"\u00AD", "\\C2\\AD"},
        {"\u061C", "\\D8\\9C"},
        {"\u200B", "\\E2\\80\\8B"},
        {"\u2060", "\\E2\\81\\A0"},
        {"\uFEFF", "\\EF\\BB\\BF"},
        {"\U000E0001", "\\F3\\A0\\80\\81"},
        {"\U000110BD", "\\F0\\91\\82\\BD"},
    };
    for (const Case& c : format) {
        ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Nth, "1");
        request.logins = {{"me" + c.character, "pw"}};
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error);
        EXPECT_NE(result.text.find("user=\"me" + c.bytes + "\""), std::string::npos) << c.bytes;
        EXPECT_EQ(result.text.find(c.character), std::string::npos) << c.bytes;
        EXPECT_EQ(EscapeValue(c.character, "\""), c.bytes);
    }
    for (const std::string plain : {"é", "中文", "\u00A0", "\u3000", "ß"}) {
        EXPECT_EQ(EscapeValue(plain, "\""), plain);
    }
    // Messages: the same characters, and blanks that are not ASCII, in the one
    // notation; a long value is cut.
    ScriptRequest request = Request(RouterOsVersion::V6, BalanceMode::Nth, "1");
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"192.168.2.0/24\u200B", "\"192.168.2.0/24\\u200B\""},
        {"192.168.2.0/24\u00A0", "\"192.168.2.0/24\\u00A0\""},
        {"192.168.2.0\u3000/24", "\"192.168.2.0\\u3000/24\""},
        {"\uFEFF10.0.0.0/8", "\"\\uFEFF10.0.0.0/8\""},
        {"10.0.0.0/8\U000E0041", "\"10.0.0.0/8\\U000E0041\""},
        {"10.0.0.0/8\xff", "\"10.0.0.0/8\\xFF\""},
        {"10.0.0.0/8\u202E", "\"10.0.0.0/8\\u202E\""},
        {std::string(79, 'x') + "中yz", "\"" + std::string(79, 'x') + "中\"…"},
        {std::string(80, 'x'), "\"" + std::string(80, 'x') + "\" is not"},
    };
    for (const auto& [value, inMessage] : shown) {
        request.params.lanip = value;
        const ScriptResult result = GenerateScript(request);
        ASSERT_TRUE(result.error);
        EXPECT_NE(result.error->message.find(inMessage), std::string::npos)
            << result.error->message;
    }
}

// Header notes are comment lines after the first, whatever they hold: a line
// break or a control in one starts no command and ends no comment.
TEST(GenerateScript, HeaderNotesAreCommentLinesThatStartNoCommand) {
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    request.logins = {{"a", "1"}, {"b", "2"}};
    const ScriptResult plain = GenerateScript(request);
    ASSERT_FALSE(plain.error);
    request.notes = {"LAN 192.168.88.0/24: from the export",
                     "x\r\n/ip address add address=1.2.3.4/24 interface=ether1\n{",
                     "bell\a \u202Egnp.exe \xff"};
    const ScriptResult noted = GenerateScript(request);
    ASSERT_FALSE(noted.error) << noted.error->message;

    const std::size_t first = noted.text.find("\r\n") + 2;
    const std::string expected =
        "# LAN 192.168.88.0/24: from the export\r\n"
        "# x\\r\\n/ip address add address=1.2.3.4/24 interface=ether1\\n{\r\n"
        "# bell\\x07 \\u202Egnp.exe \\xFF\r\n";
    EXPECT_EQ(noted.text.substr(0, first), plain.text.substr(0, first));
    EXPECT_EQ(noted.text.substr(first, expected.size()), expected);
    EXPECT_EQ(noted.text.substr(first + expected.size()), plain.text.substr(first));

    // 6.x the same; the undo script carries none.
    request.version = RouterOsVersion::V6;
    EXPECT_NE(GenerateScript(request).text.find("\r\n# LAN 192.168.88.0/24: from the export\r\n"),
              std::string::npos);
    EXPECT_EQ(GenerateUndoScript(request).text.find("from the export"), std::string::npos);
}

// Probe hosts: one public IPv4 host per line, all different, reached through
// a line (so not in the LAN or a direct destination). The message names the
// line and the host.
TEST(GenerateScript, ProbeListsThatAreRefused) {
    struct Case {
        std::vector<std::string> probes;
        std::string direct;
        InputProblem problem;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"1.1.1.1"}, "", InputProblem::CountMismatch, "probe hosts: 1 given for 2 lines"},
        {{"1.1.1.1", "8.8.8.8", "9.9.9.9"}, "", InputProblem::CountMismatch, "3 given for 2 lines"},
        {{"1.1.1.1", ""}, "", InputProblem::NotAHost, "line 2: \"\" is not an IPv4 host"},
        {{"1.1.1.1/32", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1: \"1.1.1.1/32\""},
        {{"1.1.1", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1"},
        {{"1.1.1.01", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1"},
        {{"1.1.1.256", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1"},
        {{" 1.1.1.1", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1"},
        {{"one.one", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1: \"one.one\""},
        {{"1.1.1.1", "10.0.0.1"},
         "",
         InputProblem::NotPublicHost,
         "line 2: \"10.0.0.1\" is in the private 10.0.0.0/8"},
        {{"172.31.255.254", "8.8.8.8"}, "", InputProblem::NotPublicHost, "172.16.0.0/12"},
        {{"192.168.1.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "192.168.0.0/16"},
        {{"100.64.0.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "(CGNAT) 100.64.0.0/10"},
        {{"100.127.255.255", "8.8.8.8"}, "", InputProblem::NotPublicHost, "100.64.0.0/10"},
        {{"169.254.1.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "link-local"},
        {{"127.0.0.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "loopback"},
        {{"0.0.0.0", "8.8.8.8"}, "", InputProblem::NotPublicHost, "0.0.0.0/8"},
        {{"224.0.0.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "multicast"},
        {{"239.255.255.250", "8.8.8.8"}, "", InputProblem::NotPublicHost, "multicast"},
        {{"240.0.0.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "240.0.0.0/4"},
        {{"255.255.255.255", "8.8.8.8"}, "", InputProblem::NotPublicHost, "broadcast address"},
        {{"192.0.2.1", "8.8.8.8"}, "", InputProblem::NotPublicHost, "192.0.2.0/24"},
        {{"203.0.113.9", "8.8.8.8"}, "", InputProblem::NotPublicHost, "203.0.113.0/24"},
        {{"1.1.1.1", "198.51.100.1"},
         "198.51.100.0/24",
         InputProblem::NotPublicHost,
         "198.51.100.0/24"},
        {{"1.1.1.1", "8.8.8.8"},
         "8.8.0.0/16",
         InputProblem::ProbeIsInternal,
         "line 2: \"8.8.8.8\" is in 8.8.0.0/16, which is never sent out a line; a probe is reached "
         "through its line"},
        {{"1.1.1.1", "1.1.1.1"},
         "",
         InputProblem::SameProbe,
         "line 2: \"1.1.1.1\" is line 1's probe too"},
        // Two hosts a line, joined by "+": each is checked as one.
        {{"1.1.1.1+9.9.9.9+8.8.4.4", "8.8.8.8"},
         "",
         InputProblem::NotAHost,
         "line 1: \"1.1.1.1+9.9.9.9+8.8.4.4\" names more than two hosts"},
        {{"1.1.1.1+", "8.8.8.8"}, "", InputProblem::NotAHost, "line 1: \"\" is not an IPv4 host"},
        {{"1.1.1.1,9.9.9.9", "8.8.8.8"}, "", InputProblem::NotAHost, "\"1.1.1.1,9.9.9.9\""},
        {{"1.1.1.1+10.0.0.1", "8.8.8.8"},
         "",
         InputProblem::NotPublicHost,
         "line 1: \"10.0.0.1\" is in the private 10.0.0.0/8"},
        {{"1.1.1.1+1.1.1.1", "8.8.8.8"},
         "",
         InputProblem::SameProbe,
         "line 1: \"1.1.1.1\" is line 1's probe too"},
        {{"1.1.1.1+9.9.9.9", "8.8.8.8+9.9.9.9"},
         "",
         InputProblem::SameProbe,
         "line 2: \"9.9.9.9\" is line 1's probe too"},
        {{"1.1.1.1", "8.8.8.8+8.8.0.1"}, "8.8.0.0/24", InputProblem::ProbeIsInternal, "line 2"},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            ScriptRequest request = Request(version, BalanceMode::Nth, "2");
            request.probes = c.probes;
            request.direct = c.direct;
            SCOPED_TRACE(c.message);
            for (const ScriptResult& result :
                 {GenerateScript(request), GenerateUndoScript(request)}) {
                ASSERT_TRUE(result.error);
                EXPECT_TRUE(result.text.empty());
                EXPECT_EQ(result.error->field, InputField::Probes);
                EXPECT_EQ(result.error->problem, c.problem);
                EXPECT_NE(result.error->message.find(c.message), std::string::npos)
                    << result.error->message;
            }
        }
    }
    // Just past the ranges is public, and fine.
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Nth, "4");
    request.probes = {"100.128.0.1", "172.32.0.1", "223.255.255.254", "11.0.0.1"};
    EXPECT_FALSE(GenerateScript(request).error);
}

// Probes change the PPPoE clients, the routes, the internal list and the
// checks, and nothing else; the undo is the same, since it goes by the tag.
// A probe is a host past the gateways: one that is a static line's gateway
// would be reached through the wrong line, or watch the modem alone.
TEST(GenerateScript, ProbesThatAreAGatewayAreRefused) {
    struct Case {
        std::vector<std::string> uplinks;
        std::vector<std::string> probes;
        std::string message; // empty: accepted
    };
    const Case cases[] = {
        {{"static:ether5@8.8.8.8", "pppoe:ether2"},
         {"9.9.9.9", "8.8.8.8"},
         "line 2: \"8.8.8.8\" is line 1's gateway"},
        {{"static:ether5@8.8.8.8", "pppoe:ether2"},
         {"8.8.8.8", "9.9.9.9"},
         "line 1: \"8.8.8.8\" is its own line's gateway"},
        {{"pppoe:ether2", "static:ether5@8.8.4.4"},
         {"1.1.1.1+8.8.4.4", "9.9.9.9"},
         "line 1: \"8.8.4.4\" is line 2's gateway"},
        // A near miss: the gateway's neighbour is a probe like any other.
        {{"static:ether5@8.8.8.8", "pppoe:ether2"}, {"9.9.9.9", "8.8.8.9"}, ""},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            ScriptRequest request = Request(version, BalanceMode::Nth, "2");
            request.uplinks = UplinksOf(c.uplinks);
            request.probes = c.probes;
            SCOPED_TRACE(c.message);
            const ScriptResult result = GenerateScript(request);
            if (c.message.empty()) {
                EXPECT_FALSE(result.error) << result.error->message;
                continue;
            }
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->field, InputField::Probes);
            EXPECT_EQ(result.error->problem, InputProblem::ProbeIsGateway);
            EXPECT_NE(result.error->message.find(c.message), std::string::npos)
                << result.error->message;
        }
    }
}

// On 6.x a probe's host route in main pins every packet to it to one line,
// DNS queries included: a public resolver as a probe is said on stderr and in
// the header. 7.x's host routes stand in the probes' table, so it says nothing.
TEST(GenerateScript, ProbesThatArePublicResolversAreWarnedOfOn6) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest request = Request(version, BalanceMode::Pcc, "2");
        request.probes = {"8.8.8.9", "1.1.1.1+8.8.4.5"};
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error) << result.error->message;
        std::vector<std::string> probes;
        for (const ScriptWarning& warning : result.warnings) {
            if (warning.kind == ScriptWarning::Kind::ProbeIsResolver) {
                EXPECT_EQ(warning.line, 2);
                EXPECT_NE(result.text.find("# " + warning.message + "\r\n"), std::string::npos);
                probes.push_back(warning.value);
            }
        }
        EXPECT_EQ(probes, version == RouterOsVersion::V6 ? std::vector<std::string>{"1.1.1.1"}
                                                         : std::vector<std::string>{});
        EXPECT_EQ(result.text.find("is a public DNS resolver") == std::string::npos,
                  version == RouterOsVersion::V7);
    }
}

// RouterOS takes distances 0 to 255: the lines' routes in main stand above
// the router's own, and a script whose last line would pass 255 is refused.
TEST(GenerateScript, DistancesPastTheRangeAreRefused) {
    struct Case {
        int base;
        std::string lines;
        std::vector<std::string> probes;
        int highest; // 0: accepted
    };
    const Case cases[] = {
        {253, "2", {}, 0},
        {254, "2", {}, 256},
        {255, "1", {}, 256},
        {251, "2", {"1.1.1.1", "8.8.8.8+9.9.9.9"}, 0},
        {252, "2", {"1.1.1.1", "8.8.8.8+9.9.9.9"}, 256},
        {252, "2", {"1.1.1.1+9.9.9.9", "8.8.8.8"}, 0},
        {-1, "1", {}, 0},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            ScriptRequest request = Request(version, BalanceMode::Pcc, c.lines);
            request.distanceBase = c.base;
            request.probes = c.probes;
            SCOPED_TRACE(c.base);
            const ScriptResult result = GenerateScript(request);
            if (c.base >= 0 && c.highest == 0) {
                ASSERT_FALSE(result.error) << result.error->message;
                EXPECT_NE(result.text.find("distance=255 "), std::string::npos);
                continue;
            }
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->problem, InputProblem::DistancePastRange);
            EXPECT_TRUE(GenerateUndoScript(request).error);
            if (c.highest != 0) {
                EXPECT_NE(result.error->message.find("to " + std::to_string(c.highest) + ","),
                          std::string::npos)
                    << result.error->message;
            }
        }
    }
}

TEST(GenerateScript, ProbesChangeOnlyTheClientsRoutesAndTheirChecks) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest plain = Request(version, BalanceMode::Pcc, "3");
        ScriptRequest probed = plain;
        probed.probes = {"1.1.1.1", "8.8.8.8", "9.9.9.9"};
        const auto without = ParseFlatScript(GenerateScript(plain).text);
        const auto with = ParseFlatScript(GenerateScript(probed).text);
        ASSERT_TRUE(with.errors.empty()) << with.errors.front();
        // Line by line: what only one of them has.
        const auto linesOf = [](const std::string& text) {
            std::vector<std::string> lines;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            return lines;
        };
        const auto a = linesOf(GenerateScript(plain).text);
        const auto b = linesOf(GenerateScript(probed).text);
        for (const std::string& line : a) {
            if (std::find(b.begin(), b.end(), line) == b.end()) {
                EXPECT_TRUE(line.starts_with("/interface pppoe-client add ") ||
                            line.starts_with("/ip route add "))
                    << line;
            }
        }
        for (const std::string& line : b) {
            if (std::find(a.begin(), a.end(), line) == a.end()) {
                EXPECT_TRUE(
                    line.starts_with("/interface pppoe-client add ") ||
                    line.starts_with("/ip route add ") ||
                    line.starts_with(":if ([:len [/ip route find dst-address=") ||
                    line.starts_with("/ip firewall mangle add chain=output action=accept ") ||
                    line.starts_with("/ip firewall address-list add list=tolvane-internal ") ||
                    line.find(" is a public DNS resolver; ") != std::string::npos ||
                    // 7.x: the probes' table and the list of the probes its pings keep.
                    (version == RouterOsVersion::V7 &&
                     (line.starts_with("/routing table add name=tolvane-probes ") ||
                      line.starts_with(":if ([:len [/routing table find name=tolvane-probes]]") ||
                      line.starts_with("/ip firewall address-list add list=tolvane-probes ") ||
                      line.starts_with(":if ([:len [/ip firewall address-list find "
                                       "list=tolvane-probes]]"))))
                    << line;
            }
        }
        EXPECT_EQ(GenerateUndoScript(plain).text, GenerateUndoScript(probed).text);
        for (const Command& client : InMenu(with.commands, "/interface pppoe-client")) {
            EXPECT_EQ(client.Get("add-default-route"), "no");
            EXPECT_FALSE(client.Has("default-route-distance"));
        }
        // 3 host routes, 9 table routes, 3 main routes; every one through a probe
        // pings it and resolves only through routes of scope up to 11.
        const auto routes = InMenu(with.commands, "/ip route");
        ASSERT_EQ(routes.size(), 15u);
        const std::vector<std::string> probes = probed.probes;
        for (const Command& route : routes) {
            // On 7.x every default route looks its probe up in the probes' table,
            // where the host routes are; on 6.x those stand in main.
            std::string gateway = route.Get("gateway");
            const std::string_view table = "@tolvane-probes";
            const bool namesTable = gateway.ends_with(table);
            if (route.Get("dst-address") != "0.0.0.0/0") {
                EXPECT_FALSE(namesTable);
                EXPECT_EQ(std::find(probes.begin(), probes.end(), gateway), probes.end());
                EXPECT_EQ(route.Get("scope"), "10");
                EXPECT_TRUE(route.Get("comment").ends_with(" probe"));
                EXPECT_EQ(route.Get("routing-table"),
                          version == RouterOsVersion::V7 ? "tolvane-probes" : "");
                continue;
            }
            EXPECT_EQ(namesTable, version == RouterOsVersion::V7) << gateway;
            if (namesTable) {
                gateway.resize(gateway.size() - table.size());
            }
            const bool viaProbe = std::find(probes.begin(), probes.end(), gateway) != probes.end();
            EXPECT_TRUE(viaProbe) << gateway;
            EXPECT_EQ(route.Get("check-gateway"), "ping");
            EXPECT_EQ(route.Get("target-scope"), "11");
        }
        const FootprintResult described = DescribeScript(probed);
        ASSERT_EQ(described.footprint.lines.size(), 3u);
        for (std::size_t n = 0; n < 3; ++n) {
            EXPECT_EQ(described.footprint.lines[n].probes, std::vector<std::string>{probes[n]});
            EXPECT_TRUE(DescribeScript(plain).footprint.lines[n].probes.empty());
        }
    }
}

// Weights with a common divisor balance as the reduced ones do: the same
// rules, the same header.
TEST(GenerateScript, WeightsAreReducedByTheirGreatestCommonDivisor) {
    struct Case {
        std::vector<int> given, reduced;
    };
    const std::vector<Case> cases = {
        {{2, 2}, {1, 1}}, {{4, 2, 6}, {2, 1, 3}}, {{16, 16, 16}, {1, 1, 1}},
        {{3}, {1}},       {{2, 3}, {2, 3}},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            for (const Case& c : cases) {
                ScriptRequest given = Request(version, mode, std::to_string(c.given.size()));
                given.weights = c.given;
                ScriptRequest reduced = given;
                reduced.weights = c.reduced;
                const std::string text = GenerateScript(given).text;
                EXPECT_EQ(text, GenerateScript(reduced).text) << c.given.front();
                int total = 0;
                for (const int w : c.reduced) {
                    total += w;
                }
                const auto commands = Commands(given);
                EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                        [](const Command& command) {
                                            return command.Get("comment").starts_with(
                                                       "tolvane: line ") &&
                                                   (command.Has("nth") ||
                                                    command.Has("per-connection-classifier"));
                                        }),
                          total);
            }
        }
    }
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc, "2");
    request.weights = {2, 2};
    EXPECT_TRUE(GenerateScript(request).text.starts_with(
        "# tolvane for RouterOS 7.x: PPPoE lines 2, new LAN connections balanced by PCC, weights "
        "1,1\r\n"));
}

// Rule k of W counts what the k-1 before it left unmarked and takes the first
// of them; every share rule, nth or PCC, matches only unmarked connections.
TEST(GenerateScript, ShareRulesMatchUnmarkedConnectionsAndNthCascades) {
    for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
        ScriptRequest request = Request(RouterOsVersion::V6, mode, "3");
        request.weights = {1, 3, 2};
        std::vector<std::string> nth;
        for (const Command& rule : InMenu(Commands(request), "/ip firewall mangle")) {
            if (rule.Has("nth") || rule.Has("per-connection-classifier")) {
                EXPECT_EQ(rule.Get("connection-mark"), "no-mark");
                EXPECT_EQ(rule.Get("connection-state"), "new");
                nth.push_back(rule.Get("nth"));
            }
        }
        if (mode == BalanceMode::Nth) {
            EXPECT_EQ(nth, (std::vector<std::string>{"6,1", "5,1", "4,1", "3,1", "2,1", "1,1"}));
        }
    }
}

// Two probes a line: host routes, checks and internal entries for each; in
// every table the line's own two, then the next line's; in main, line i's at
// base+2i-1 and base+2i.
TEST(GenerateScript, TwoProbesALineGiveEachItsRoutes) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest request = Request(version, BalanceMode::Nth, "2");
        request.probes = {"1.1.1.1+9.9.9.9", "8.8.8.8+208.67.222.222"};
        const auto commands = Commands(request);
        const std::string tableKey =
            version == RouterOsVersion::V7 ? "routing-table" : "routing-mark";
        std::map<std::string, std::vector<std::string>> tables; // "gateway distance"
        std::vector<std::string> hosts;
        for (const Command& route : InMenu(commands, "/ip route")) {
            if (route.Get("dst-address") != "0.0.0.0/0") {
                hosts.push_back(route.Get("dst-address") + " " + route.Get("gateway"));
                continue;
            }
            std::string gateway = route.Get("gateway");
            gateway = gateway.substr(0, gateway.find('@'));
            tables[route.Has(tableKey) ? route.Get(tableKey) : "main"].push_back(
                gateway + " " + route.Get("distance"));
        }
        EXPECT_EQ(hosts,
                  (std::vector<std::string>{"1.1.1.1/32 ADSL-1", "9.9.9.9/32 ADSL-1",
                                            "8.8.8.8/32 ADSL-2", "208.67.222.222/32 ADSL-2"}));
        EXPECT_EQ(
            tables["tolvane-line-1"],
            (std::vector<std::string>{"1.1.1.1 1", "9.9.9.9 2", "8.8.8.8 3", "208.67.222.222 4"}));
        EXPECT_EQ(
            tables["tolvane-line-2"],
            (std::vector<std::string>{"8.8.8.8 1", "208.67.222.222 2", "1.1.1.1 3", "9.9.9.9 4"}));
        EXPECT_EQ(tables["main"], (std::vector<std::string>{"1.1.1.1 2", "9.9.9.9 3", "8.8.8.8 4",
                                                            "208.67.222.222 5"}));
        std::vector<std::string> checked, internal;
        for (const Command& command : commands) {
            if (command.condition && command.condition->menu == "/ip route") {
                checked.push_back(command.condition->selector);
            }
            // 7.x lists the probes for its pings alone; 6.x keeps the LAN's
            // traffic to them in main.
            if (command.Get("list") ==
                    (version == RouterOsVersion::V7 ? "tolvane-probes" : "tolvane-internal") &&
                command.Get("comment").ends_with(" probe")) {
                internal.push_back(command.Get("address"));
            }
        }
        EXPECT_EQ(checked.size(), 5u) << "four probe checks and the earlier run's";
        EXPECT_EQ(internal, (std::vector<std::string>{"1.1.1.1/32", "9.9.9.9/32", "8.8.8.8/32",
                                                      "208.67.222.222/32"}));
        EXPECT_EQ(DescribeScript(request).footprint.lines[1].probes,
                  (std::vector<std::string>{"8.8.8.8", "208.67.222.222"}));
    }
}

// Kept uplinks: a header line, a check each, no line's resolvers, and main's
// distances above the base; none of them may be a line.
TEST(GenerateScript, KeptUplinksStayAheadAndAreNoLine) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        ScriptRequest request = Request(version, BalanceMode::Pcc, "2");
        request.wanInterfaces = {"ether2", "ether3"};
        request.keepUplinks = {"ether1", "lte1", "ether1"};
        request.distanceBase = 3;
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error) << result.error->message;
        EXPECT_NE(result.text.find("\r\n# uplinks kept outside the balancing (--keep-uplinks): "
                                   "ether1,lte1; the lines' default routes in the main table "
                                   "stand behind theirs\r\n"),
                  std::string::npos);
        EXPECT_NE(result.text.find(
                      "\r\n:if ([:len [/interface find name=lte1]] = 0) do={:error \"tolvane: "
                      "there is no interface lte1 to keep outside the balancing; nothing was "
                      "changed\"}\r\n"),
                  std::string::npos);
        const auto commands = Commands(request);
        const auto clients = InMenu(commands, "/interface pppoe-client");
        ASSERT_EQ(clients.size(), 2u);
        for (std::size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(clients[n].Get("use-peer-dns"), "no");
            EXPECT_EQ(clients[n].Get("default-route-distance"), std::to_string(n + 4));
        }
        EXPECT_EQ(DescribeScript(request).footprint.keepUplinks,
                  (std::vector<std::string>{"ether1", "lte1"}));
        // With probes, main's routes through them start above the base too.
        request.probes = {"1.1.1.1", "8.8.8.8"};
        std::vector<std::string> main;
        for (const Command& route : InMenu(Commands(request), "/ip route")) {
            if (route.Get("comment").ends_with(" main")) {
                main.push_back(route.Get("distance"));
            }
        }
        EXPECT_EQ(main, (std::vector<std::string>{"4", "5"}));
    }
    struct Refused {
        std::vector<std::string> uplinks;
        InputProblem problem;
        std::string message;
    };
    const std::vector<Refused> refused = {
        {{"ether1", "ether3"},
         InputProblem::UplinkIsLine,
         "kept uplinks (keep-uplinks): \"ether3\" is line 2's WAN interface"},
        {{"ADSL-1"}, InputProblem::UplinkIsLine, "\"ADSL-1\" is line 1's PPPoE client"},
        {{"lte\n1"}, InputProblem::ControlCharacter, "\"lte\\n1\""},
        {{""}, InputProblem::EmptyName, "an empty name"},
    };
    for (const Refused& c : refused) {
        ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Nth, "2");
        request.wanInterfaces = {"ether2", "ether3"};
        request.keepUplinks = c.uplinks;
        for (const ScriptResult& result : {GenerateScript(request), GenerateUndoScript(request)}) {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->field, InputField::KeepUplinks);
            EXPECT_EQ(result.error->problem, c.problem);
            EXPECT_NE(result.error->message.find(c.message), std::string::npos)
                << result.error->message;
        }
    }
}

// A line with the placeholder login or no password: a header line and a
// warning naming it; 3.x has neither.
TEST(GenerateScript, LinesThatStillNeedAPasswordAreNamed) {
    struct Case {
        std::vector<PppoeLogin> logins;
        std::string header;              // "" for none
        std::vector<std::string> warned; // each warning's start
    };
    const std::vector<Case> cases = {
        {{},
         "# lines that still need a PPPoE password: line 1, line 2, line 3",
         {"line 1: the PPPoE login is still the placeholder 480917",
          "line 2: the PPPoE login is still the placeholder 480917",
          "line 3: the PPPoE login is still the placeholder 480917"}},
        {{{"a", "1"}, {"b", ""}, {"c", "3"}},
         "# lines that still need a PPPoE password: line 2",
         {"line 2: the PPPoE password is empty"}},
        {{{"480917", "x"}, {"b", "2"}, {"c", ""}},
         "# lines that still need a PPPoE password: line 1, line 3",
         {"line 1: the PPPoE login is still", "line 3: the PPPoE password is empty"}},
        {{{"a", "1"}, {"b", "2"}, {"c", "3"}}, "", {}},
    };
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const Case& c : cases) {
            ScriptRequest request = Request(version, BalanceMode::Nth, "3");
            request.logins = c.logins;
            const ScriptResult result = GenerateScript(request);
            ASSERT_FALSE(result.error);
            const std::size_t second = result.text.find("\r\n") + 2;
            const std::string line2 =
                result.text.substr(second, result.text.find("\r\n", second) - second);
            if (c.header.empty()) {
                EXPECT_EQ(result.text.find("need a PPPoE password"), std::string::npos);
            } else {
                EXPECT_EQ(line2, c.header);
            }
            ASSERT_EQ(result.warnings.size(), c.warned.size());
            for (std::size_t n = 0; n < c.warned.size(); ++n) {
                EXPECT_TRUE(result.warnings[n].message.starts_with(c.warned[n]))
                    << result.warnings[n].message;
                EXPECT_EQ(result.warnings[n].line, std::stoi(c.warned[n].substr(5)));
            }
        }
    }
    const ScriptResult v3 = GenerateScript(Request(RouterOsVersion::V3, BalanceMode::Nth));
    EXPECT_TRUE(v3.warnings.empty());
    EXPECT_EQ(v3.text, ReadFixture("default_nth.txt"));
}

} // namespace
} // namespace tolvane
