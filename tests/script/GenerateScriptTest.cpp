#include "Fixture.h"
#include "RouterOsCommand.h"
#include "RouterOsScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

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

TEST(GenerateScript, V6AndV7AreFlatTaggedCommandsInTheirOrder) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
            const ScriptResult result = GenerateScript(Request(version, mode));
            ASSERT_FALSE(result.error);
            const auto script = ParseFlatScript(result.text);
            ASSERT_TRUE(script.errors.empty()) << script.errors.front();
            std::vector<std::string> menus = {"/interface pppoe-client",
                                              "/ip firewall address-list",
                                              "/ip firewall mangle",
                                              "/ip firewall nat",
                                              "/ip route",
                                              "/ip firewall filter"};
            if (version == RouterOsVersion::V7) {
                menus.insert(menus.begin(), "/routing table");
            }
            EXPECT_EQ(script.menus, menus);
            for (const Command& command : script.commands) {
                if (command.verb == "add") {
                    EXPECT_TRUE(command.Get("comment").starts_with("tolvane: ")) << command.menu;
                } else {
                    EXPECT_EQ(command.menu, "/ip firewall filter");
                    EXPECT_EQ(command.verb, "set");
                    EXPECT_EQ(command.selector, "[find action=fasttrack-connection]");
                    EXPECT_EQ(command.Get("connection-mark"), "no-mark");
                }
            }
            // The FastTrack change is the one command that is not an add: it
            // is explained in a comment line just above its menu.
            const std::string text = result.text;
            EXPECT_NE(text.find("\r\n/ip firewall filter\r\nset "), std::string::npos);
            EXPECT_NE(text.rfind("# FastTrack"), std::string::npos);
        }
    }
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
            EXPECT_EQ(clients[n].Get("default-route-distance"), i);
            EXPECT_EQ(clients[n].Get("add-default-route"), "yes");
            EXPECT_EQ(clients[n].Get("max-mtu"), "1480");
            EXPECT_EQ(clients[n].Get("allow"), "chap");
            EXPECT_EQ(clients[n].Get("disabled"), "no");
            EXPECT_FALSE(clients[n].Has("profile"));
        }
    }
}

TEST(GenerateScript, TheLanFieldBecomesAnAddressList) {
    ScriptRequest request = Request(RouterOsVersion::V7, BalanceMode::Pcc);
    request.params.lanip = " 10.0.0.0/8,172.16.0.0/12\t192.168.2.0/24 , 10.0.0.0/8,0.0.0.0/0 ";
    const auto entries = InMenu(Commands(request), "/ip firewall address-list");
    std::vector<std::string> addresses;
    for (const Command& entry : entries) {
        EXPECT_EQ(entry.Get("list"), "tolvane-lan");
        addresses.push_back(entry.Get("address"));
    }
    // A prefix given twice is listed once: the router refuses a duplicate.
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.0/8", "172.16.0.0/12", "192.168.2.0/24",
                                                   "0.0.0.0/0"}));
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
        {"lanip", "10.0.0.0/8\x1b[2J", InputField::Lanip, InputProblem::BadPrefix, "", "\\1B[2J"},
        {"adslname", "", InputField::Adslname, InputProblem::EmptyName, "", "(adslname): empty"},
        {"adslface", "", InputField::Adslface, InputProblem::EmptyName, "", "(adslface): empty"},
        {"adslname", "a\tb", InputField::Adslname, InputProblem::ControlCharacter, "a\tb",
         "\"a\\tb\""},
        {"adslface", "x\x7f", InputField::Adslface, InputProblem::ControlCharacter, "x\x7f",
         "\\7F"},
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
        {3, {1, 0, 1}, InputField::Weights, InputProblem::BadWeight, "0"},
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
        const auto reference =
            ParseFlatScript(GenerateScript(Request(version, BalanceMode::Pcc, "2")).text);
        for (const auto& value : hostile) {
            for (const std::string field : {"adslname", "adslface", "user", "password"}) {
                ScriptRequest request = Request(version, BalanceMode::Pcc, "2");
                if (field == "adslname") {
                    request.params.adslname = value;
                } else if (field == "adslface") {
                    request.params.adslface = value;
                } else {
                    request.logins = {{"u", "p"}, {"u", "p"}};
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

} // namespace
} // namespace tolvane
