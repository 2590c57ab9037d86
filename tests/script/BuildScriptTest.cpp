#include "script/BuildScript.h"
#include "Fixture.h"
#include "RouterOsString.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using testing::ReadFixture;

constexpr std::string_view kQuote = "\"";
constexpr std::string_view kComma = ",";

// Splits on CR LF. Fails the test if a bare CR or LF appears anywhere or the
// text does not end in CR LF.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end in CR LF";
            break;
        }
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in: " << line;
        lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

ScriptParams WithField(std::size_t field, const std::string& value) {
    ScriptParams p = DefaultScriptParams();
    std::array<std::string*, 5> fields = {&p.adslname, &p.adslnum, &p.adslvmip, &p.adslface,
                                          &p.lanip};
    *fields[field] = value;
    return p;
}

constexpr std::array<std::string_view, 5> kPrefixes = {":global adslname ", ":global adslnum ",
                                                       ":global adslvmip ", ":global adslface ",
                                                       ":global lanip "};

TEST(BuildScript, DefaultsGiveTheReferenceScripts) {
    EXPECT_EQ(BuildScript(DefaultScriptParams(), kQuote, kComma, BalanceMode::Nth),
              ReadFixture("default_nth.txt"));
    EXPECT_EQ(BuildScript(DefaultScriptParams(), kQuote, kComma, BalanceMode::Pcc),
              ReadFixture("default_pcc.txt"));
}

TEST(BuildScript, ModeChangesOnlyLineEight) {
    const auto nth =
        SplitCrLf(BuildScript(DefaultScriptParams(), kQuote, kComma, BalanceMode::Nth));
    const auto pcc =
        SplitCrLf(BuildScript(DefaultScriptParams(), kQuote, kComma, BalanceMode::Pcc));
    ASSERT_EQ(nth.size(), 12u);
    ASSERT_EQ(pcc.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(nth[i] == pcc[i], i != 7) << "line " << i + 1;
    }
}

TEST(BuildScript, EdgeValuesAreCopiedIntoTheirHeaderLine) {
    struct Case {
        std::size_t field;
        std::string value;
        std::string line;
    };
    const std::vector<Case> cases = {
        {0, "", ":global adslname \"\""},
        {1, "three", ":global adslnum \"three\""},
        {1, "", ":global adslnum \"\""},
        {2, "  10.0.0. ", ":global adslvmip \"  10.0.0. \""},
        {3, "外网-", ":global adslface \"外网-\""},
        {4, "10.0.0.0/8,172.16.0.0/12", ":global lanip \"10.0.0.0/8,172.16.0.0/12\""},
    };
    const auto reference =
        SplitCrLf(BuildScript(DefaultScriptParams(), kQuote, kComma, BalanceMode::Nth));
    for (const auto& c : cases) {
        const auto lines =
            SplitCrLf(BuildScript(WithField(c.field, c.value), kQuote, kComma, BalanceMode::Nth));
        ASSERT_EQ(lines.size(), 12u);
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(lines[i], i == c.field ? c.line : reference[i])
                << "field " << c.field << " line " << i + 1;
        }
    }
}

TEST(BuildScript, BodyDoesNotDependOnTheValues) {
    const std::vector<ScriptParams> params = {
        DefaultScriptParams(),
        {"", "", "", "", ""},
        {"pppoe-out", "12", "172.16.5.", "ether", "10.0.0.0/8"},
        {"a\"b", "$[/system reset-configuration]", "?", "\\", "\r\n\t\x01"},
    };
    for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
        const auto reference = SplitCrLf(BuildScript(params[0], kQuote, kComma, mode));
        for (const auto& p : params) {
            const auto lines = SplitCrLf(BuildScript(p, kQuote, kComma, mode));
            ASSERT_EQ(lines.size(), 12u);
            for (std::size_t i = 5; i < 12; ++i) {
                EXPECT_EQ(lines[i], reference[i]) << "line " << i + 1;
            }
        }
    }
}

TEST(BuildScript, ListSepChangesOnlyTheNthLine) {
    const auto params = DefaultScriptParams();
    const auto nthComma = SplitCrLf(BuildScript(params, kQuote, kComma, BalanceMode::Nth));
    const auto nthSemi = SplitCrLf(BuildScript(params, kQuote, ";", BalanceMode::Nth));
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(nthComma[i] == nthSemi[i], i != 7) << "line " << i + 1;
    }
    EXPECT_NE(nthSemi[7].find("nth=($adslnum . \";\" . $i)"), std::string::npos) << nthSemi[7];
    EXPECT_EQ(BuildScript(params, kQuote, kComma, BalanceMode::Pcc),
              BuildScript(params, kQuote, ";", BalanceMode::Pcc));
}

TEST(BuildScript, QuoteCharIsUsedForEveryQuote) {
    const std::string script = BuildScript(DefaultScriptParams(), "'", kComma, BalanceMode::Pcc);
    EXPECT_EQ(script.find('"'), std::string::npos);
    EXPECT_NE(script.find("comment=('pcc-'. $i)"), std::string::npos);
    EXPECT_NE(script.find("per-connection-classifier=('both-addresses:' . ($adslnum . '/' . "),
              std::string::npos);
    EXPECT_NE(script.find(":global lanip '192.168.2.0/24'\r\n"), std::string::npos);
}

// Values that would otherwise end the string, run a command or ask for help.
const std::vector<std::string>& HostileValues() {
    static const std::vector<std::string> values = {
        "\"",
        "\\",
        "\\\"",
        "x\"\r\n/system reset-configuration\r\n:put \"",
        "x\"\n/system reset-configuration",
        "x\r/system reset-configuration",
        "$adslnum",
        "$[/system reset-configuration]",
        "?",
        "\t\x01\x1b[2J\x7f",
        std::string("a\0b", 3),
        "\"\"\"\\\\\\$$$???",
        "ends with backslash\\",
        "中文\xff\xfe invalid utf-8",
    };
    return values;
}

TEST(BuildScript, HostileValuesStayInsideTheirQuotes) {
    for (const auto mode : {BalanceMode::Nth, BalanceMode::Pcc}) {
        const auto reference = SplitCrLf(BuildScript(DefaultScriptParams(), kQuote, kComma, mode));
        for (std::size_t field = 0; field < 5; ++field) {
            for (const auto& value : HostileValues()) {
                const auto lines =
                    SplitCrLf(BuildScript(WithField(field, value), kQuote, kComma, mode));
                ASSERT_EQ(lines.size(), 12u) << "field " << field;
                const auto& header = lines[field];
                ASSERT_TRUE(header.starts_with(kPrefixes[field])) << header;
                EXPECT_EQ(tolvane::testing::ReadRouterOsString(
                              std::string_view(header).substr(kPrefixes[field].size()), kQuote),
                          value)
                    << header;
                for (std::size_t i = 0; i < 12; ++i) {
                    if (i != field) {
                        EXPECT_EQ(lines[i], reference[i]) << "line " << i + 1;
                    }
                }
            }
        }
    }
}

TEST(EscapeValue, EscapesOnlyWhatTheConsoleWouldInterpret) {
    struct Case {
        std::string value;
        std::string quote;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {"ADSL- 10.10.10. 中文", "\"", "ADSL- 10.10.10. 中文"},
        {"a\"b", "\"", "a\\\"b"},
        {"a\"b'c", "'", "a\"b\\'c"},
        {"\\$?", "\"", "\\\\\\$\\?"},
        {"\r\n\t", "\"", "\\r\\n\\t"},
        {std::string("\0\x01\x1f\x7f", 4), "\"", "\\00\\01\\1F\\7F"},
        {"", "\"", ""},
        // An empty quote is the default one, never no quoting at all.
        {"a\"b", "", "a\\\"b"},
        // Bytes that are not UTF-8, C1 controls and the code points that
        // reorder or break lines on screen are written as their bytes.
        {"\x80\xff", "\"", "\\80\\FF"},
        {"\xc3\xa9\xc3", "\"", "\xc3\xa9\\C3"},
        {"\xe4\xb8", "\"", "\\E4\\B8"},
        {"\xc0\xaf\xed\xa0\x80", "\"", "\\C0\\AF\\ED\\A0\\80"}, // overlong, surrogate
        {"\xf4\x90\x80\x80", "\"", "\\F4\\90\\80\\80"},         // past U+10FFFF
        {"\xc2\x85|\xc2\x9f|\xc2\xa0", "\"", "\\C2\\85|\\C2\\9F|\xc2\xa0"},
        {"a\u202eb\u2028c", "\"", "a\\E2\\80\\AEb\\E2\\80\\A8c"},
        {"\u200e\u200f\u202a\u2066\u2069\u2029", "\"",
         "\\E2\\80\\8E\\E2\\80\\8F\\E2\\80\\AA\\E2\\81\\A6\\E2\\81\\A9\\E2\\80\\A9"},
        // Format characters (Cf) among them: U+200D, U+206A; their neighbours
        // that are not Cf stay.
        {"\u200d\u2027\u202f\u2065\u206a\U0001F600", "\"",
         "\\E2\\80\\8D\u2027\u202f\u2065\\E2\\81\\AA\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeValue(c.value, c.quote), c.escaped) << c.value;
    }
}

TEST(EscapeValue, EmptyValueAndEmptyQuote) {
    // A default string_view holds a null pointer, which must never reach memcpy.
    EXPECT_EQ(EscapeValue(std::string_view{}, "\""), "");
    EXPECT_EQ(EscapeValue(std::string_view{}, std::string_view{}), "");
    EXPECT_EQ(BuildScript(DefaultScriptParams(), "", kComma, BalanceMode::Pcc),
              ReadFixture("default_pcc.txt"));
    const auto lines = SplitCrLf(BuildScript(WithField(0, "x\"\r\n/system reset-configuration"), "",
                                             kComma, BalanceMode::Nth));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], ":global adslname \"x\\\"\\r\\n/system reset-configuration\"");
}

// The reader the other tests trust: it must refuse what would show on screen
// as something else than it holds, and read the escapes the generator writes.
TEST(ReadRouterOsString, RefusesWhatWouldMisleadAReader) {
    using tolvane::testing::ReadRouterOsString;
    struct Case {
        std::string literal;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {"\"plain 中文 \xf0\x9f\x98\x80\"", "plain 中文 \xf0\x9f\x98\x80"},
        {"\"\\E2\\80\\AE\\80\\C2\\85\"", "\u202e\x80\xc2\x85"},
        {"\"a\\\"b\\$\\?\\\\\\r\\n\\t\"", "a\"b$?\\\r\n\t"},
        {"\"a\u202eb\"", std::nullopt},
        {"\"a\u2028b\"", std::nullopt},
        {"\"a\u2066b\"", std::nullopt},
        {"\"a\u200fb\"", std::nullopt},
        {"\"a\xc2\x9f"
         "b\"",
         std::nullopt},
        {"\"a\xff"
         "b\"",
         std::nullopt},
        {"\"a\xe2\x80\"", std::nullopt},
        {"\"a\xc0\xaf"
         "b\"",
         std::nullopt},
        {"\"a\x1b[2Jb\"", std::nullopt},
        {"\"a\tb\"", std::nullopt},
        {"\"a\"b\"", std::nullopt},
        {"\"a$b\"", std::nullopt},
        {"\"open", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadRouterOsString(c.literal, kQuote), c.value) << c.literal;
    }
}

// Every code point a value can hold comes back exactly, and the script shows
// none of them raw when it could mislead: the output is valid UTF-8 with no
// bidirectional or line-separator code point.
TEST(BuildScript, EveryCodePointReadsBackAndNoneMisleads) {
    std::string everything;
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x3000 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        if (cp < 0x80) {
            everything += static_cast<char>(cp);
        } else if (cp < 0x800) {
            everything += static_cast<char>(0xC0 | cp >> 6);
            everything += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            everything += static_cast<char>(0xE0 | cp >> 12);
            everything += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            everything += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            everything += static_cast<char>(0xF0 | cp >> 18);
            everything += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            everything += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            everything += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    for (int byte = 0x80; byte < 0x100; ++byte) {
        everything += static_cast<char>(byte); // lone bytes, none of them UTF-8 here
        everything += 'x';
    }
    const auto lines =
        SplitCrLf(BuildScript(WithField(3, everything), kQuote, kComma, BalanceMode::Pcc));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(tolvane::testing::ReadRouterOsString(
                  std::string_view(lines[3]).substr(kPrefixes[3].size()), kQuote),
              everything);
}

TEST(BuildScript, PppoeLoginIsASettingQuotedWhenNotAPlainToken) {
    struct Case {
        PppoeLogin login;
        std::string expected; // "password=... profile=($adslname . $i) user=..."
    };
    const std::vector<Case> cases = {
        {{}, "password=480917 profile=($adslname . $i) user=480917"},
        {{"isp.user_1-a", "S3cret"}, "password=S3cret profile=($adslname . $i) user=isp.user_1-a"},
        {{"me@isp", "p w"}, "password=\"p w\" profile=($adslname . $i) user=\"me@isp\""},
        {{"", "a\"b$c"}, "password=\"a\\\"b\\$c\" profile=($adslname . $i) user=\"\""},
        {{"x disabled=yes", "\r\n/system reset"},
         "password=\"\\r\\n/system reset\" profile=($adslname . $i) user=\"x disabled=yes\""},
    };
    for (const auto& c : cases) {
        const auto lines = SplitCrLf(
            BuildScript(DefaultScriptParams(), kQuote, kComma, BalanceMode::Nth, c.login));
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_NE(lines[6].find(c.expected), std::string::npos) << lines[6];
        EXPECT_TRUE(lines[6].ends_with(" disabled=no}")) << lines[6];
    }
}

} // namespace
} // namespace tolvane
