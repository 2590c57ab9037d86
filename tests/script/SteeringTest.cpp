// Steering rules, list merging and PCC's classifiers: what the generator
// writes and refuses, and what the model router does with it.

#include "RouterModel.h"
#include "RouterOsCommand.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

using testing::Address;
using testing::Command;
using testing::Connection;
using testing::DefaultConfiguration;
using testing::Mangle;
using testing::ParsedScript;
using testing::ParseFlatScript;
using testing::Router;
using testing::Routing;
using testing::Verdict;

// Parses each text, reporting a failed parse against that text without stopping the test, and
// still pushes a default prefix so the result keeps one entry per input.
std::vector<ipv4::Prefix> Prefixes(const std::vector<std::string>& texts) {
    std::vector<ipv4::Prefix> prefixes;
    for (const std::string& text : texts) {
        const auto prefix = ipv4::ParsePrefix(text);
        EXPECT_TRUE(prefix) << text;
        prefixes.push_back(prefix.value_or(ipv4::Prefix{}));
    }
    return prefixes;
}

// Formats prefixes back to text, so a failed comparison prints readable prefixes rather than raw
// values.
std::vector<std::string> Texts(const std::vector<ipv4::Prefix>& prefixes) {
    std::vector<std::string> texts;
    for (const ipv4::Prefix& prefix : prefixes) {
        texts.push_back(ipv4::FormatPrefix(prefix));
    }
    return texts;
}

TEST(MergePrefixes, GivesTheFewestPrefixesCoveringExactlyTheSameAddresses) {
    struct Case {
        const char* what;
        std::vector<std::string> given;
        std::vector<std::string> merged;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"duplicates", {"10.0.0.0/24", "10.0.0.0/24"}, {"10.0.0.0/24"}},
        {"contained", {"10.0.0.0/16", "10.0.5.0/24", "10.0.0.7/32"}, {"10.0.0.0/16"}},
        {"adjacent halves", {"10.0.1.0/24", "10.0.0.0/24"}, {"10.0.0.0/23"}},
        {"adjacent but not aligned",
         {"10.0.1.0/24", "10.0.2.0/24"},
         {"10.0.1.0/24", "10.0.2.0/24"}},
        {"adjacent up a chain",
         {"10.0.0.0/25", "10.0.0.128/26", "10.0.0.192/26", "10.0.1.0/24"},
         {"10.0.0.0/23"}},
        {"overlapping unaligned runs",
         {"10.0.0.0/24", "10.0.1.0/24", "10.0.2.0/24", "10.0.2.0/23"},
         {"10.0.0.0/22"}},
        {"three quarters",
         {"10.0.0.0/24", "10.0.1.0/24", "10.0.2.0/24"},
         {"10.0.0.0/23", "10.0.2.0/24"}},
        {"hosts",
         {"192.0.2.1/32", "192.0.2.0/32", "192.0.2.3/32"},
         {"192.0.2.0/31", "192.0.2.3/32"}},
        {"host bits ignored", {"10.0.0.9/24"}, {"10.0.0.0/24"}},
        {"the full range", {"0.0.0.0/0", "8.8.8.0/24"}, {"0.0.0.0/0"}},
        {"both halves make the full range", {"128.0.0.0/1", "0.0.0.0/1"}, {"0.0.0.0/0"}},
        {"the top address", {"255.255.255.255/32", "255.255.255.254/32"}, {"255.255.255.254/31"}},
        {"apart and in address order",
         {"198.51.100.0/24", "8.8.8.0/24", "1.1.1.1/32"},
         {"1.1.1.1/32", "8.8.8.0/24", "198.51.100.0/24"}},
    };
    // SCOPED_TRACE attaches the case's name to any failure inside this iteration, since all cases
    // share one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Texts(MergePrefixes(Prefixes(c.given))), c.merged);
    }
}

ScriptRequest Steered(RouterOsVersion version, std::vector<SteerRule> rules) {
    ScriptRequest request;
    request.version = version;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "2";
    request.steering = std::move(rules);
    return request;
}

// Every value becomes a plain item: list flag false and no list content.
SteerRule Rule(SteerKind kind, int line, std::vector<std::string> values) {
    SteerRule rule{kind, line, {}};
    for (std::string& value : values) {
        rule.items.push_back({std::move(value), false, {}});
    }
    return rule;
}

// A list rule has a single item whose text is the list's name, with the flag set and the file's
// content carried alongside. Refusals then report the name.
SteerRule ListRule(SteerKind kind, int line, std::string name, std::string text) {
    return {kind, line, {{std::move(name), true, std::move(text)}}};
}

// Splits the generated script at CRLF and keeps the lines that begin with `start`. The generator's
// lines are expected to end in CRLF.
std::vector<std::string> Lines(const std::string& text, std::string_view start) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        if (line.starts_with(start)) {
            found.push_back(line);
        }
        at = end + 2;
    }
    return found;
}

TEST(Steering, ParsesALineAndItsValuesOrSaysWhatIsWrong) {
    std::string problem;
    const auto rule =
        ParseSteerRule(SteerKind::Only, "2: 10.0.0.0/8 ,@a list.txt,bank.example", problem);
    ASSERT_TRUE(rule) << problem;
    EXPECT_EQ(rule->kind, SteerKind::Only);
    EXPECT_EQ(rule->line, 2);
    ASSERT_EQ(rule->items.size(), 3u);
    EXPECT_EQ(rule->items[0].text, "10.0.0.0/8");
    EXPECT_FALSE(rule->items[0].list);
    EXPECT_EQ(rule->items[1].text, "a list.txt");
    EXPECT_TRUE(rule->items[1].list);
    EXPECT_EQ(rule->items[2].text, "bank.example");
    for (const char* bad : {"", "1", "x:1.2.3.4", "0:1.2.3.4", ":1.2.3.4", "1:", "1:a,,b", "1:@"}) {
        SCOPED_TRACE(bad);
        problem.clear();
        EXPECT_FALSE(ParseSteerRule(SteerKind::Destinations, bad, problem));
        EXPECT_FALSE(problem.empty());
    }
}

// The list is merged, counted in the header as read (every line, duplicates
// included) and written, and written flat, one prefix a line, tagged.
TEST(Steering, AListIsMergedCountedAndWrittenFlat) {
    const std::string list = "# provider A\r\n"
                             "203.0.113.0/25\r\n"
                             "203.0.113.128/25   # the other half\r\n"
                             "\r\n"
                             "203.0.113.128/25\r\n"
                             "198.51.100.7\r\n";
    // Rule 2 has only a host name, so it reads and writes no prefixes. The address list is
    // numbered by the rule's position, not by its line.
    const ScriptRequest request =
        Steered(RouterOsVersion::V7, {ListRule(SteerKind::Destinations, 1, "a.txt", list),
                                      Rule(SteerKind::Destinations, 2, {"bank.example"})});
    const ScriptResult result = GenerateScript(request);
    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_EQ(Lines(result.text, "# steering"),
              (std::vector<std::string>{
                  "# steering rule 1: destinations by line 1, through its backups while it is "
                  "down; prefixes read 4, written 2; host names 0; address list tolvane-steer-1",
                  "# steering rule 2: destinations by line 2, through its backups while it is "
                  "down; prefixes read 0, written 0; host names 1; address list tolvane-steer-2"}));
    EXPECT_EQ(Lines(result.text, "/ip firewall address-list add list=tolvane-steer"),
              (std::vector<std::string>{
                  "/ip firewall address-list add list=tolvane-steer-1 address=198.51.100.7/32 "
                  "comment=\"tolvane: steer 1\"",
                  "/ip firewall address-list add list=tolvane-steer-1 address=203.0.113.0/24 "
                  "comment=\"tolvane: steer 1\"",
                  "/ip firewall address-list add list=tolvane-steer-2 address=bank.example "
                  "comment=\"tolvane: steer 2\""}));
}

// The steering rules stand after the internal destinations and the arrivals,
// before the shares, in the order given, each for unmarked new connections.
TEST(Steering, RulesComeBeforeTheSharesInTheirOrder) {
    // The same ordering must hold for both RouterOS versions.
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        const ScriptRequest request =
            Steered(version, {Rule(SteerKind::Sources, 2, {"192.168.2.10"}),
                              Rule(SteerKind::Only, 1, {"203.0.113.0/24"}),
                              Rule(SteerKind::Destinations, 2, {"198.51.100.0/24"})});
        const ScriptResult result = GenerateScript(request);
        ASSERT_FALSE(result.error) << result.error->message;
        std::vector<std::string> comments;
        for (const Command& command : ParseFlatScript(result.text).commands) {
            // Only prerouting mangle commands are collected, in script order, so the expected list
            // below is their exact sequence.
            if (command.menu == "/ip firewall mangle" && command.Get("chain") == "prerouting") {
                comments.push_back(command.Get("comment"));
                // Steering marks apply only to new connections with no mark yet. A connection
                // already marked earlier in the chain keeps its mark, and an established one is
                // not re-steered.
                if (command.Get("comment").starts_with("tolvane: steer") &&
                    command.Get("action") == "mark-connection") {
                    EXPECT_EQ(command.Get("connection-mark"), "no-mark");
                    EXPECT_EQ(command.Get("connection-state"), "new");
                }
            }
        }
        // After the three steer rules, the `only` rule appears a second time with its own comment,
        // still ahead of the share entries.
        EXPECT_EQ(comments,
                  (std::vector<std::string>{
                      "tolvane: internal destinations", "tolvane: line 1", "tolvane: line 2",
                      "tolvane: steer 1 by line 2", "tolvane: steer 2 by line 1",
                      "tolvane: steer 3 by line 2", "tolvane: steer 2 by line 1 only",
                      "tolvane: line 1", "tolvane: line 2", "tolvane: line 1", "tolvane: line 2"}));
    }
}

TEST(Steering, RefusalsNameTheRuleAndTheValue) {
    struct Case {
        const char* what;
        RouterOsVersion version;
        SteerRule rule;
        InputProblem problem;
        std::string value;
    };
    // Addresses sit two apart, so each /32 has an unlisted neighbour and cannot merge. The list
    // holds kMaxSteerPrefixes + 1 prefixes.
    std::string tooMany;
    for (std::uint32_t n = 0; n <= kMaxSteerPrefixes; ++n) {
        // Every other address: nothing merges.
        tooMany += ipv4::FormatAddress(0x0B000000 + 2 * n) + "\n";
    }
    // The expected value is what the refusal names: the line number, the offending value or list
    // line, the list's name, or the total prefix count.
    const Case cases[] = {
        {"an unknown line", RouterOsVersion::V7, Rule(SteerKind::Destinations, 3, {"8.8.8.0/24"}),
         InputProblem::UnknownLine, "3"},
        {"not a network", RouterOsVersion::V7, Rule(SteerKind::Destinations, 1, {"8.8.8.1/24"}),
         InputProblem::HostBitsSet, "8.8.8.1/24"},
        {"not a prefix", RouterOsVersion::V7, Rule(SteerKind::Destinations, 1, {"8.8.8.0/33"}),
         InputProblem::NotADestination, "8.8.8.0/33"},
        {"a host name on 6.x", RouterOsVersion::V6,
         Rule(SteerKind::Destinations, 1, {"bank.example"}), InputProblem::NotForThisVersion,
         "bank.example"},
        {"a name that is no host name", RouterOsVersion::V7,
         Rule(SteerKind::Destinations, 1, {"bank.example\" disabled=yes"}),
         InputProblem::NotADestination, "bank.example\" disabled=yes"},
        {"a host name as a source", RouterOsVersion::V7,
         Rule(SteerKind::Sources, 1, {"pc.example"}), InputProblem::NotADestination, "pc.example"},
        {"a source outside the LAN", RouterOsVersion::V7,
         Rule(SteerKind::Sources, 1, {"192.168.3.0/24"}), InputProblem::SourceOutsideLan,
         "192.168.3.0/24"},
        {"a bad line in a list", RouterOsVersion::V7,
         ListRule(SteerKind::Destinations, 2, "a.txt", "8.8.8.0/24\nnot-a-prefix\n"),
         InputProblem::NotADestination, "not-a-prefix"},
        {"a host name in a list", RouterOsVersion::V7,
         ListRule(SteerKind::Destinations, 2, "a.txt", "bank.example\n"),
         InputProblem::NotADestination, "bank.example"},
        {"a list of comments alone", RouterOsVersion::V7,
         ListRule(SteerKind::Destinations, 1, "cut.txt", "# provider A\n\n"),
         InputProblem::NoPrefix, "cut.txt"},
        {"a list over the bound", RouterOsVersion::V7,
         ListRule(SteerKind::Destinations, 1, "big.txt", tooMany), InputProblem::ListTooLarge,
         std::to_string(kMaxSteerPrefixes + 2)}, // rule 1's prefix too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rule 1 is valid in every case. The error must therefore point at rule 2, the one that
        // fails, not simply at the first rule.
        ScriptRequest request =
            Steered(c.version, {Rule(SteerKind::Destinations, 1, {"1.1.1.1"}), c.rule});
        const ScriptResult result = GenerateScript(request);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->field, InputField::Steering);
        EXPECT_EQ(result.error->problem, c.problem);
        EXPECT_EQ(result.error->value, c.value);
        EXPECT_EQ(result.error->rule, 2);
        EXPECT_TRUE(result.error->message.starts_with("steering: rule 2 ("))
            << result.error->message;
        // A refused request yields no script text at all.
        EXPECT_TRUE(result.text.empty());
    }
}

// Each /31 is followed by two unlisted addresses (a stride of 4), so none merge and all 100000
// must be written.
TEST(Steering, AListOfAHundredThousandPrefixesAfterMergingIsWritten) {
    std::string list;
    for (std::uint32_t n = 0; n < 100000; ++n) {
        list += ipv4::FormatAddress(0x0B000000 + 4 * n) + "/31\n";
    }
    const ScriptResult result = GenerateScript(
        Steered(RouterOsVersion::V7, {ListRule(SteerKind::Destinations, 1, "big.txt", list)}));
    ASSERT_FALSE(result.error) << result.error->message;
    // The trailing space keeps entries of lists such as tolvane-steer-10 from being counted.
    EXPECT_EQ(Lines(result.text, "/ip firewall address-list add list=tolvane-steer-1 ").size(),
              100000u);
}

// The classifier is PCC's: named in the header when it is not the default,
// refused with nth.
TEST(Classifier, ReachesTheSharesAndTheHeader) {
    // No steering rules, so this checks the classifier on its own.
    ScriptRequest request = Steered(RouterOsVersion::V7, {});
    request.classifier = Classifier::SrcAddress;
    const ScriptResult result = GenerateScript(request);
    ASSERT_FALSE(result.error) << result.error->message;
    EXPECT_EQ(Lines(result.text, "# PCC classifier").size(), 1u);
    for (const Command& command : ParseFlatScript(result.text).commands) {
        if (command.Has("per-connection-classifier")) {
            // The number after the classifier, "2", is the count of lines set by Steered.
            EXPECT_TRUE(command.Get("per-connection-classifier").starts_with("src-address:2/"));
        }
    }
    // BothAddresses adds no header line; only a non-default classifier is named.
    request.classifier = Classifier::BothAddresses;
    EXPECT_TRUE(Lines(GenerateScript(request).text, "# PCC classifier").empty());
    // A classifier is a PCC setting, so asking for one in nth mode is refused.
    request.mode = BalanceMode::Nth;
    request.classifier = Classifier::SrcAddress;
    const ScriptResult nth = GenerateScript(request);
    ASSERT_TRUE(nth.error);
    EXPECT_EQ(nth.error->problem, InputProblem::NotForThisMode);
}

// Where a new LAN connection leaves, with the lines in `down`.
std::string Leaves(Mangle& mangle, const Router& router, std::uint32_t src, std::uint32_t dst,
                   std::set<std::string> down) {
    // A fresh Connection is used on each call, so every call is a new connection with no earlier
    // mark.
    Connection connection;
    const Verdict verdict =
        mangle.Apply({"prerouting", src, dst, "bridge", true, false}, connection);
    // The mangle verdict's routing mark and the set of down lines together choose the egress.
    return Routing(router, {std::move(down), {}}).Egress(verdict.routingMark, dst);
}

// The model router runs the script: the first rule that matches decides,
// `only` waits while its line is down, the others fail over and come back.
TEST(Steering, TheModelRouterSendsSteeredTrafficByItsLine) {
    for (const auto version : {RouterOsVersion::V6, RouterOsVersion::V7}) {
        SCOPED_TRACE(version == RouterOsVersion::V6 ? "6.x" : "7.x");
        ScriptRequest request =
            Steered(version, {Rule(SteerKind::Only, 2, {"203.0.113.0/25"}),
                              Rule(SteerKind::Destinations, 1, {"203.0.113.0/24"}),
                              Rule(SteerKind::Sources, 2, {"192.168.2.128/25"})});
        // Equal weights, so the shares alone do not favour either line.
        request.weights = {1, 1};
        Router router = DefaultConfiguration(version, {"WAN-1", "WAN-2"});
        const std::string text = GenerateScript(request).text;
        const ParsedScript script = ParseFlatScript(text);
        // An empty result from Run means every command was accepted.
        ASSERT_EQ(router.Run(script), "");
        Mangle mangle(script);
        const std::uint32_t client = Address(192, 168, 2, 20);
        const std::uint32_t boss = Address(192, 168, 2, 200);
        const std::uint32_t onlyTwo = Address(203, 0, 113, 9);
        const std::uint32_t byOne = Address(203, 0, 113, 200);
        // This address matches no destination rule, so only the boss's source rule can steer it.
        const std::uint32_t elsewhere = Address(93, 184, 216, 34);
        // Rule 1 before rule 2, whose prefix holds rule 1's; rule 2 before the
        // boss's rule 3.
        EXPECT_EQ(Leaves(mangle, router, client, onlyTwo, {}), "ADSL-2");
        EXPECT_EQ(Leaves(mangle, router, boss, onlyTwo, {}), "ADSL-2");
        EXPECT_EQ(Leaves(mangle, router, client, byOne, {}), "ADSL-1");
        EXPECT_EQ(Leaves(mangle, router, boss, byOne, {}), "ADSL-1");
        EXPECT_EQ(Leaves(mangle, router, boss, elsewhere, {}), "ADSL-2");
        // Line 2 down: `only` waits, the boss fails over to line 1.
        EXPECT_EQ(Leaves(mangle, router, client, onlyTwo, {"ADSL-2"}), "blackhole");
        EXPECT_EQ(Leaves(mangle, router, boss, elsewhere, {"ADSL-2"}), "ADSL-1");
        // Line 1 down: rule 2's destinations fail over to line 2.
        EXPECT_EQ(Leaves(mangle, router, client, byOne, {"ADSL-1"}), "ADSL-2");
        // Back up: each by its own line again.
        EXPECT_EQ(Leaves(mangle, router, client, onlyTwo, {}), "ADSL-2");
        EXPECT_EQ(Leaves(mangle, router, client, byOne, {}), "ADSL-1");

        // The undo takes every steered item away, given the rules or not.
        for (const bool repeated : {true, false}) {
            // Each undo runs on a copy of the fully configured router, so the two passes do not
            // affect each other.
            Router undone = router;
            ScriptRequest undo = request;
            // Without the rules, the undo must still find every steered item by its comment prefix
            // alone.
            if (!repeated) {
                undo.steering.clear();
            }
            ASSERT_EQ(undone.Run(GenerateUndoScript(undo).text), "");
            EXPECT_EQ(undone.Count("/ip firewall address-list", "[find comment~\"^tolvane: \"]"),
                      0u);
            EXPECT_EQ(undone.Count("/ip route", "[find comment~\"^tolvane: \"]"), 0u);
            EXPECT_EQ(undone.Count("/ip firewall mangle", "[find comment~\"^tolvane: \"]"), 0u);
            EXPECT_EQ(undone.Count("/routing table", "[find comment~\"^tolvane: \"]"), 0u);
        }
    }
}

// With src-address every connection of one client leaves by one line, and
// different clients spread over both.
TEST(Classifier, SrcAddressKeepsEachClientOnOneLine) {
    // No steering rules, only the src-address classifier, on the default two-line setup.
    ScriptRequest request = Steered(RouterOsVersion::V7, {});
    request.classifier = Classifier::SrcAddress;
    Router router = DefaultConfiguration(RouterOsVersion::V7, {"WAN-1", "WAN-2"});
    const ParsedScript script = ParseFlatScript(GenerateScript(request).text);
    ASSERT_EQ(router.Run(script), "");
    Mangle mangle(script);
    std::set<std::string> clientsLines;
    // Thirty clients each open connections to twenty servers. With src-address, the line chosen
    // must not depend on the destination.
    for (std::uint32_t host = 10; host < 40; ++host) {
        const std::uint32_t client = Address(192, 168, 2, 0) + host;
        std::set<std::string> lines;
        for (std::uint32_t server = 0; server < 20; ++server) {
            lines.insert(Leaves(mangle, router, client, Address(93, 184, 216, 0) + server, {}));
        }
        EXPECT_EQ(lines.size(), 1u) << "client " << host;
        clientsLines.insert(lines.begin(), lines.end());
    }
    // Across thirty clients, both lines must be used, so the classifier still spreads load.
    EXPECT_EQ(clientsLines, (std::set<std::string>{"ADSL-1", "ADSL-2"}));
}

} // namespace
} // namespace tolvane
