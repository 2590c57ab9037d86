// The same awkward values on every path a message takes: a refusal of
// tolvane-script, a finding, the summary and the window's messages all show
// a value the one way.

#include "app/ScriptCommand.h"
#include "form/ControlTable.h"
#include "form/Presenter.h"
#include "router/Checks.h"
#include "router/ExportReader.h"
#include "router/Summary.h"
#include "text/Shown.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tolvane {
namespace {

struct Case {
    const char* what;
    std::string value;
    std::string shown; // as every message shows it
    std::string whole; // between the summary's quotes, when not `shown`'s body
};

std::vector<Case> Cases() {
    const std::string x100(100, 'x');
    return {
        {"ESC clearing the screen", "a\x1B[2Jb", R"("a\x1B[2Jb")", ""},
        {"no-break space", "a\xC2\xA0z", R"("a\u00A0z")", ""},
        {"ideographic space", "a\xE3\x80\x80z", R"("a\u3000z")", ""},
        {"right-to-left override", "abc\xE2\x80\xAE", R"("abc\u202E")", ""},
        {"bidi isolate", "\xE2\x81\xA6x\xE2\x81\xA9", R"("\u2066x\u2069")", ""},
        {"Hangul filler", "a\xE3\x85\xA4", R"("a\u3164")", ""},
        {"invalid UTF-8", "a\xFF\xC3(", R"("a\xFF\xC3(")", ""},
        {"newline", "a\nb", R"("a\nb")", ""},
        {"quote and backslash", "a\"b\\x1B", R"("a\x22b\x5Cx1B")", ""},
        {"a long value", x100, "\"" + std::string(80, 'x') + "\"…", x100},
    };
}

std::string Whole(const Case& c) {
    return c.whole.empty() ? c.shown.substr(1, c.shown.size() - 2) : c.whole;
}

// Nothing in the text needs an escape: no value in it can move, hide or
// disguise what follows.
void ExpectDisarmed(const std::string& text, const Case& c) {
    EXPECT_EQ(text::ForTerminal(text), text) << c.what;
}

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string bytes;
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, got);
    }
    return bytes;
}

// The value as an export writes it: every byte as \XX.
std::string ExportString(const std::string& value) {
    std::string out = "\"";
    char hex[4];
    for (const char c : value) {
        std::snprintf(hex, sizeof hex, "\\%02X", static_cast<unsigned char>(c));
        out += hex;
    }
    return out + "\"";
}

// A router whose PPPoE client, named `value`, already dials on ether2.
std::string ExportWithClient(const std::string& value) {
    return "# 2026-01-13 12:51:42 by RouterOS 7.16.1\n"
           "/interface list\n"
           "add name=WAN\n"
           "/interface pppoe-client\n"
           "add disabled=no interface=ether2 name=" +
           ExportString(value) +
           " user=u\n"
           "/ip address\n"
           "add address=192.168.2.1/24 interface=bridge network=192.168.2.0\n";
}

TEST(ShownEverywhere, CommandLineRefusal) {
    for (const Case& c : Cases()) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int rc =
            RunScriptCommand({"--ros", "7", "--mode", "pcc", "--lanip", c.value}, out, err);
        const std::string said = ReadAll(err);
        std::fclose(out);
        std::fclose(err);
        EXPECT_EQ(rc, kExitUsage) << c.what;
        EXPECT_NE(said.find("(lanip): " + c.shown + " is not an IPv4 prefix"), std::string::npos)
            << c.what << ": " << said;
        ASSERT_EQ(said.find('\n'), said.size() - 1) << c.what << ": " << said;
        ExpectDisarmed(said.substr(0, said.size() - 1), c);
    }
}

TEST(ShownEverywhere, FindingAndSummary) {
    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "2";
    request.wanInterfaces = {"ether2", "ether3"};
    for (const Case& c : Cases()) {
        const router::ExportResult read = router::ReadExport(ExportWithClient(c.value));
        ASSERT_TRUE(read.config) << c.what << ": " << read.refusal;

        std::string busy;
        for (const router::Finding& finding : router::CheckRequest(*read.config, request)) {
            if (finding.code == router::FindingCode::WanBusy) {
                busy = router::FormatFinding(finding);
            }
        }
        EXPECT_NE(busy.find("carries the PPPoE client " + c.shown + "; to balance that client"),
                  std::string::npos)
            << c.what << ": " << busy;
        ExpectDisarmed(busy, c);

        // JSON doubles each backslash of the notation.
        std::string json;
        for (const char ch : Whole(c)) {
            json += ch == '\\' ? "\\\\" : std::string(1, ch);
        }
        const std::string summary = router::SummaryJson(*read.config, false);
        const std::string interface = "{\"name\": \"" + json + "\", \"kind\": \"pppoe-client\"}";
        EXPECT_NE(summary.find("\n    " + interface + ",\n"), std::string::npos)
            << c.what << ": " << summary;
        ExpectDisarmed(interface, c);
    }
}

// The window's controls as plain values, and what it was told.
class View : public form::FormView {
public:
    View() {
        for (const form::ControlRow& row : form::MainWindowControls()) {
            if (row.kind != form::ControlKind::DropDownList) {
                texts[row.id] = form::TextOf(row);
            }
        }
    }
    std::string Text(form::Control control) const override {
        const auto found = texts.find(control);
        return found != texts.end() ? found->second : std::string();
    }
    void SetText(form::Control control, const std::string& text) override { texts[control] = text; }
    bool Checked(form::Control control) const override { return control == form::Control::Pcc; }
    void SetChecked(form::Control, bool) override {}
    void Focus(form::Control) override {}
    void SetEnabled(form::Control, bool) override {}
    int Selection(form::Control) const override { return version; }
    void SetSelection(form::Control, int index) override { version = index; }
    bool EditAccounts(form::Accounts&, const form::AccountsCheck&) override { return false; }
    void CopyToClipboard(const std::string&) override {}
    void ShowBox(form::BoxIcon, const std::string&, const std::string& text) override {
        told.push_back(text);
    }
    void OpenWebPage(const std::string&) override {}
    std::optional<std::string> ChooseFile(const std::string&, const std::vector<form::FileType>&,
                                          const std::string&) override {
        return std::nullopt;
    }

    std::map<form::Control, std::string> texts;
    std::vector<std::string> told;
    int version = 0; // the one drop-down list's item
};

TEST(ShownEverywhere, WindowRefusalAndTheFileItRead) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvane-shown-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const Case& c : Cases()) {
        View view;
        form::Presenter presenter(view);
        while (form::VersionAt(view.version) != RouterOsVersion::V7) {
            ++view.version; // 3.x takes any bytes in the LAN field
        }
        view.texts[form::Control::Lan] = c.value;
        presenter.Handle(form::Control::Generate, form::Event::Click);
        ASSERT_EQ(view.told.size(), 1u) << c.what << ": " << view.texts[form::Control::Output];
        EXPECT_NE(view.told[0].find(c.shown), std::string::npos) << c.what << ": " << view.told[0];
        ExpectDisarmed(view.told[0], c);

        // The file's name is the value; the first line of the findings names it.
        const std::filesystem::path file = folder / c.value;
        std::ofstream(file, std::ios::binary) << ExportWithClient("pppoe-out1");
        presenter.ReadExport(file.string());
        const std::string findings = view.texts[form::Control::Findings];
        const std::string first = findings.substr(0, findings.find('\n'));
        EXPECT_NE(first.find(c.shown), std::string::npos) << c.what << ": " << first;
        ExpectDisarmed(first, c);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tolvane
