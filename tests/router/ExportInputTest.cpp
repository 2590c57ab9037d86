// The reader on what reaches it besides a clean export: other line endings
// and encodings, a copied terminal, and files that only look like exports.

#include "RouterFixture.h"
#include "router/ExportReader.h"
#include "router/Summary.h"
#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane::router {
namespace {

using testing::ReadFixture;

// Every line ending turned into `eol`.
std::string WithLineEnds(std::string_view text, std::string_view eol) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += eol;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// ASCII and UTF-8 text as UTF-16, with a byte-order mark.
std::string Utf16(std::string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        const char zero = '\0';
        out += bigEndian ? zero : c;
        out += bigEndian ? c : zero;
    }
    return out;
}

TEST(ExportInput, EveryLineEndingInEveryEncodingReadsAlike) {
    for (const char* name : {"v7_defconf_rb2011.rsc", "v7_bonding_renames.rsc",
                             "v6_crs125_quoted_continuation.rsc", "v6_terse_crs125.rsc"}) {
        const std::string original = ReadFixture(name);
        const ExportResult reference = ReadExport(WithLineEnds(original, "\n"));
        ASSERT_TRUE(reference.config) << name << ": " << reference.refusal;
        const std::string expected = SummaryJson(*reference.config, reference.truncated);
        for (const std::string_view eol : {"\n", "\r\n", "\r"}) {
            const std::string text = WithLineEnds(original, eol);
            const bool ascii = text.find_first_of("\x80\xFF") == std::string::npos;
            std::vector<std::pair<std::string, std::string>> forms = {{"UTF-8", text}};
            if (ascii) {
                forms.emplace_back("UTF-16LE", Utf16(text, false));
                forms.emplace_back("UTF-16BE", Utf16(text, true));
            }
            for (const auto& [encoding, bytes] : forms) {
                const ExportResult result = ReadExport(bytes);
                const std::string what = std::string(name) + " " + encoding + " " +
                                         (eol == "\r"   ? "CR"
                                          : eol == "\n" ? "LF"
                                                        : "CR LF");
                ASSERT_TRUE(result.config) << what << ": " << result.refusal;
                EXPECT_EQ(SummaryJson(*result.config, result.truncated), expected) << what;
                EXPECT_EQ(result.config->items.size(), reference.config->items.size()) << what;
                EXPECT_EQ(result.config->items.back().line, reference.config->items.back().line)
                    << what;
            }
        }
    }
}

// A CR-only file once read as a single header comment: no menu, no version
// beyond the first line's.
TEST(ExportInput, ACrOnlyDefaultConfigurationIsReadWhole) {
    const ExportResult result =
        ReadExport(WithLineEnds(ReadFixture("v7_defconf_rb2011.rsc"), "\r"));
    ASSERT_TRUE(result.config) << result.refusal;
    EXPECT_EQ(result.config->version, "7.6");
    EXPECT_NE(result.config->FindList("LAN"), nullptr);
    EXPECT_NE(result.config->FindInterface("bridge"), nullptr);
}

TEST(ExportInput, ATerminalPromptAndBracesAroundTheExportAreReadPast) {
    const std::string body = "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
                             "/interface bridge\nadd name=bridge\n"
                             "/ip address\nadd address=192.168.88.1/24 interface=bridge\n";
    const ExportResult plain = ReadExport(body);
    ASSERT_TRUE(plain.config);
    const std::string expected = SummaryJson(*plain.config, false);
    const std::string cases[] = {
        "[admin@MikroTik] > /export\n" + body,
        "[admin@MikroTik] > /export\n" + body + "[admin@MikroTik] > \n",
        "[admin@Router 2] /ip address> /export\r\n" + WithLineEnds(body, "\r\n"),
        "{\n" + body + "}\n",
        "[admin@MikroTik] > /export\n{\n" + body + "}\n",
    };
    for (const std::string& text : cases) {
        const ExportResult result = ReadExport(text);
        ASSERT_TRUE(result.config) << text << result.refusal;
        EXPECT_EQ(SummaryJson(*result.config, false), expected) << text;
    }
}

// Tolvane's own 7.x script, as it would be saved.
std::string TolvaneScript() {
    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "2";
    return GenerateScript(request).text;
}

TEST(ExportInput, OnlyRealExportsAreReadAndEachRefusalSaysWhy) {
    struct Case {
        const char* what;
        std::string bytes;
        Refusal reason;
        const char* says;
    };
    ScriptRequest threeX;
    threeX.params.adslnum = "2";
    const Case cases[] = {
        {"empty", "", Refusal::Empty, "empty"},
        {"blank lines", "\n\r\n  \r", Refusal::Empty, "empty"},
        {"backup", std::string("\x88\xAC\xA1\xB1\x10\x00\x00\x00", 8), Refusal::Backup, ".backup"},
        {"binary", std::string("/ip\0\x01", 5), Refusal::Binary, "zero byte at offset 3"},
        {"header only", "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n# model = RB5009\n",
         Refusal::NotExport, "no menu line"},
        {"html", "<!DOCTYPE html>\n<html>/ip address</html>\n", Refusal::NotExport, "line 1"},
        {"prose after a comment", "# Notes\n\nSee /ip address below.\n/ip address\n",
         Refusal::NotExport, "line 3"},
        {"README", ReadFixture("../../../README.md"), Refusal::NotExport, "line 3"},
        {"3.x script", GenerateScript(threeX).text, Refusal::NotExport, ":global"},
        {"Tolvane's 7.x script", TolvaneScript(), Refusal::TolvaneScript, "Tolvane wrote"},
        {"its undo script",
         [] {
             ScriptRequest request;
             request.version = RouterOsVersion::V7;
             request.params.adslnum = "2";
             return GenerateUndoScript(request).text;
         }(),
         Refusal::TolvaneScript, "Tolvane wrote"},
    };
    for (const Case& c : cases) {
        const ExportResult result = ReadExport(c.bytes);
        EXPECT_FALSE(result.config) << c.what;
        EXPECT_EQ(RefusalName(result.reason), RefusalName(c.reason)) << c.what;
        EXPECT_NE(result.refusal.find(c.says), std::string::npos)
            << c.what << ": " << result.refusal;
        EXPECT_EQ(result.refusal.find_first_of("\r\n"), std::string::npos) << c.what;
    }
}

// An export of a router where Tolvane's script ran is still an export.
TEST(ExportInput, AnExportHoldingTolvaneItemsIsRead) {
    const ExportResult result =
        ReadExport("# 2026-01-13 12:51:42 by RouterOS 7.16.1\n/routing table\n"
                   "add comment=\"tolvane: line 1\" fib name=tolvane-1\n");
    ASSERT_TRUE(result.config) << result.refusal;
    EXPECT_EQ(result.config->tolvaneItems.size(), 1u);
}

TEST(ExportInput, PortsRenamedIntoEachOthersNamesKeepTheirFinalNames) {
    const ExportResult result =
        ReadExport("# by RouterOS 7.16\n/interface ethernet\n"
                   "set [ find default-name=ether1 ] name=ether2\n"
                   "set [ find default-name=ether2 ] name=ether1\n"
                   "set [ find default-name=ether3 ] name=ether3x\n"
                   "/interface bridge port\nadd bridge=bridge interface=ether1\n");
    ASSERT_TRUE(result.config) << result.refusal;
    const RouterConfig& c = *result.config;
    ASSERT_NE(c.FindInterface("ether1"), nullptr);
    ASSERT_NE(c.FindInterface("ether2"), nullptr);
    EXPECT_EQ(c.FindInterface("ether1")->defaultName, "ether2");
    EXPECT_EQ(c.FindInterface("ether2")->defaultName, "ether1");
    EXPECT_EQ(c.FindInterface("ether3x")->defaultName, "ether3");
    EXPECT_EQ(c.FindInterface("ether3"), nullptr);
    std::size_t named = 0;
    for (const Interface& port : c.interfaces) {
        named += port.name == "ether1" || port.name == "ether2";
    }
    EXPECT_EQ(named, 2u);
}

TEST(ExportInput, ExportErrorLinesNameTheirSection) {
    struct Case {
        const char* line;
        const char* section;
    };
    const Case cases[] = {
        {"#error exporting \"/interface/wifi/security\"(timeout)", "/interface wifi security"},
        {"#error exporting \"/ip/firewall/mangle\"", "/ip firewall mangle"},
        {"#error exporting /ip route", "/ip route"},
        {"#error exporting", ""},
    };
    for (const Case& c : cases) {
        const ExportResult result =
            ReadExport("# by RouterOS 7.16\n" + std::string(c.line) + "\r/ip address\n");
        ASSERT_TRUE(result.config) << c.line;
        ASSERT_EQ(result.config->exportErrors.size(), 1u) << c.line;
        EXPECT_EQ(result.config->exportErrors[0].section, c.section) << c.line;
        EXPECT_EQ(result.config->exportErrors[0].line, 2u) << c.line;
    }
}

} // namespace
} // namespace tolvane::router
