#include "form/Presenter.h"
#include "app/ScriptCommand.h"
#include "form/ControlTable.h"
#include "form/Findings.h"
#include "form/Language.h"
#include "form/Texts.h"
#include "tests/support/Fixture.h"
#include "tests/support/FormViewContract.h"
#include "tests/support/Uplinks.h"
#include "text/Shown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvane::form {
namespace {

using testing::ReadFixture;
using testing::UplinkTexts;

template <class Value>
Value Find(const std::map<Control, Value>& values, Control control, Value otherwise) {
    const auto found = values.find(control);
    return found != values.end() ? found->second : otherwise;
}

// The controls as plain values, started from the control table, with every
// call outside the window written to a log in order. It keeps the FormView
// contract, which the windows are checked against too.
class FakeView : public FormView {
public:
    FakeView() {
        for (const ControlRow& row : MainWindowControls()) {
            if (row.kind == ControlKind::CheckBox) {
                boxes[row.id] = false;
            } else if (row.kind == ControlKind::DropDownList) {
                selections[row.id] = 0;
            }
            if (row.kind != ControlKind::DropDownList) {
                texts[row.id] = TextOf(row);
            }
            enabled[row.id] = row.enabled;
        }
    }

    std::string Text(Control control) const override {
        const ControlRow* row = FindControl(control);
        if (row != nullptr && row->kind == ControlKind::DropDownList) {
            return std::string(ItemAt(TextOf(*row), Selection(control)));
        }
        return Find(texts, control, std::string());
    }
    void SetText(Control control, const std::string& text) override {
        const ControlRow* row = FindControl(control);
        if (row != nullptr && row->kind != ControlKind::DropDownList) {
            texts[control] = text;
        }
    }
    bool Checked(Control control) const override { return Find(boxes, control, false); }
    void SetChecked(Control control, bool checked) override {
        if (boxes.contains(control)) {
            boxes[control] = checked;
        }
    }
    void Focus(Control control) override {
        const ControlRow* row = FindControl(control);
        if (row != nullptr && row->tabIndex >= 0) {
            log.push_back("focus " + std::string(row->name));
        }
    }
    void SetEnabled(Control control, bool on) override {
        if (FindControl(control) != nullptr) {
            enabled[control] = on;
        }
    }
    int Selection(Control control) const override { return Find(selections, control, -1); }
    void SetSelection(Control control, int index) override {
        const ControlRow* row = FindControl(control);
        if (selections.contains(control) && index >= 0 && !ItemAt(TextOf(*row), index).empty()) {
            selections[control] = index;
        }
    }
    // Records what the dialog was opened on; `edit`, when set, plays the
    // user, and its answer is OK or Cancel. On OK with a fault the dialog
    // stays open, the fault recorded, and the user is asked again.
    bool EditAccounts(Accounts& accounts, const AccountsCheck& check) override {
        dialogs.push_back(accounts);
        Accounts shown = accounts;
        while (edit && edit(shown)) {
            const std::optional<AccountsFault> fault = check ? check(shown) : std::nullopt;
            if (!fault) {
                accounts = shown;
                return true;
            }
            faults.push_back(*fault);
            if (faults.size() > 20) {
                return false; // a user who never fixes it cancels at last
            }
        }
        return false;
    }
    void CopyToClipboard(const std::string& text) override { log.push_back("copy " + text); }
    void ShowBox(BoxIcon icon, const std::string& title, const std::string& text) override {
        log.push_back("inform " + title + "|" + text);
        icons.push_back(icon);
    }
    void OpenWebPage(const std::string& address) override { log.push_back("open " + address); }
    // The box as ShowInformation's; the commands it offers to copy kept apart.
    void ShowDetails(const std::string& title, const std::string& text,
                     const std::string& commands) override {
        offered.push_back(commands);
        ShowInformation(title, text);
    }

    // Records the dialog's title and types; answers with `chosen`.
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::vector<FileType>& types,
                                          const std::string& folder) override {
        folders.push_back(folder);
        std::string shown = "choose " + title;
        for (const FileType& type : types) {
            shown += "|" + type.name + " " + type.patterns;
        }
        log.push_back(shown);
        return chosen;
    }

    std::map<Control, std::string> texts;
    std::map<Control, bool> boxes;
    std::map<Control, bool> enabled;
    std::map<Control, int> selections;
    std::vector<Accounts> dialogs;
    std::vector<AccountsFault> faults;
    std::function<bool(Accounts&)> edit;
    std::optional<std::string> chosen;
    std::vector<std::string> folders; // where each file dialog opened
    std::vector<std::string> log;
    std::vector<BoxIcon> icons;       // of the boxes in `log`, in order
    std::vector<std::string> offered; // what each details box offered to copy
};

// A dialog row with no probe; the login and weight default as a new row's.
AccountRow Row(const std::string& line, const std::string& wan,
               const std::string& user = AccountRow{}.user, int weight = 1) {
    AccountRow row;
    row.line = line;
    row.wan = wan;
    row.user = user;
    row.weight = weight;
    return row;
}

class PresenterTest : public ::testing::Test {
protected:
    FakeView view;
    Presenter presenter{view};
};

TEST_F(PresenterTest, ModeBoxesClearOnlyTheOtherBox) {
    struct Case {
        bool nthBefore, pccBefore;
        bool clickNth;
        bool nthAfter, pccAfter;
    };
    // The toolkit has already toggled the clicked box when the handler runs.
    const Case cases[] = {
        {true, true, true, true, false},    // Nth clicked while Pcc was on
        {true, true, false, false, true},   // Pcc clicked while Nth was on
        {false, false, true, false, false}, // Nth unticked, Pcc clear
        {true, false, true, true, false},   // Nth ticked from nothing
    };
    for (const Case& c : cases) {
        view.boxes = {{Control::Nth, c.nthBefore}, {Control::Pcc, c.pccBefore}};
        presenter.Handle(c.clickNth ? Control::Nth : Control::Pcc, Event::Click);
        EXPECT_EQ(view.boxes[Control::Nth], c.nthAfter);
        EXPECT_EQ(view.boxes[Control::Pcc], c.pccAfter);
    }
}

TEST_F(PresenterTest, GenerateWritesTheScriptOfTheTickedBox) {
    struct Case {
        bool nth, pcc;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, " "},
        {true, false, ReadFixture("default_nth.txt")},
        {false, true, ReadFixture("default_pcc.txt")},
        {true, true, ReadFixture("default_pcc.txt")}, // Pcc is written last
    };
    for (const Case& c : cases) {
        view.texts[Control::Output] = " ";
        view.boxes = {{Control::Nth, c.nth}, {Control::Pcc, c.pcc}};
        presenter.Handle(Control::Generate, Event::Click);
        EXPECT_EQ(view.texts[Control::Output], c.expected);
        presenter.Handle(Control::Generate, Event::Click);
        EXPECT_EQ(view.texts[Control::Output], c.expected); // replaced, not appended
    }
    EXPECT_TRUE(view.log.empty());
}

TEST_F(PresenterTest, GenerateUsesTheFieldsAndTheHiddenQuoteAndSeparator) {
    view.texts[Control::PppoePrefix] = "pppoe-";
    view.texts[Control::LineCount] = "2";
    view.texts[Control::GatewayRange] = "172.16.0.";
    view.texts[Control::WanPrefix] = "ether";
    view.texts[Control::Lan] = "10.0.0.0/8\"$";
    view.texts[Control::QuoteChar] = "'";
    view.texts[Control::ListSeparator] = ";";
    view.boxes[Control::Nth] = true;
    presenter.Handle(Control::Generate, Event::Click);
    const ScriptParams params{"pppoe-", "2", "172.16.0.", "ether", "10.0.0.0/8\"$"};
    EXPECT_EQ(view.texts[Control::Output], BuildScript(params, "'", ";", BalanceMode::Nth));
}

TEST_F(PresenterTest, ALineCountThatIsNotOneToSixtyFourIsRefusedNamingTheField) {
    for (const std::string count : {"", "0", "03", "-5", "65", "100000", "3a", "3 3", "three"}) {
        view.log.clear();
        view.texts[Control::Output] = "earlier script";
        view.texts[Control::LineCount] = count;
        view.boxes = {{Control::Nth, true}, {Control::Pcc, true}};
        presenter.Handle(Control::Generate, Event::Click);
        ASSERT_EQ(view.log.size(), 2u) << count; // one box, though both modes are ticked
        EXPECT_EQ(view.log[0].rfind("inform " + InputErrorTitle() + "|", 0), 0u);
        EXPECT_NE(view.log[0].find("ADSL线路数"), std::string::npos) << view.log[0];
        EXPECT_EQ(view.log[1], "focus Text2");
        EXPECT_EQ(view.texts[Control::Output], "earlier script") << count;
    }
    // Blanks around the number are no part of it.
    for (const std::string count : {"1", "64", " 3", "3 ", "\t2 "}) {
        view.texts[Control::LineCount] = count;
        presenter.Handle(Control::Generate, Event::Click);
        EXPECT_EQ(view.texts[Control::Output].rfind(":global adslname", 0), 0u) << count;
        const std::string global = ":global adslnum \"" + Trimmed(count) + "\"";
        EXPECT_NE(view.texts[Control::Output].find(global), std::string::npos) << count;
    }
}

TEST_F(PresenterTest, ClearLeavesOneBlankAndCopyTakesTheOutputAsItIs) {
    presenter.Handle(Control::Copy, Event::Click);
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Generate, Event::Click);
    presenter.Handle(Control::Copy, Event::Click);
    presenter.Handle(Control::Clear, Event::Click);
    presenter.Handle(Control::Copy, Event::Click);
    EXPECT_EQ(view.log, (std::vector<std::string>{
                            "copy  ", "copy " + ReadFixture("default_pcc.txt"), "copy  "}));
}

TEST_F(PresenterTest, AboutShowsTheCreditsThenOpensThePageEachTime) {
    presenter.Handle(Control::About, Event::Click);
    presenter.Handle(Control::About, Event::Click);
    const std::string box = "inform 关于：|" + AboutText();
    const std::string page = "open " + HomePage();
    EXPECT_EQ(view.log, (std::vector<std::string>{box, page, box, page}));

    const std::string text = AboutText();
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "感谢捐助：");
    EXPECT_EQ(lines[4], "（排名不分先后）");
    EXPECT_EQ(lines[5], "程序编写日期：2010/09/08");

    // A build that names no donors shows its placeholders in the window's language.
    if (lines[2] == "捐助者一 捐助者二 捐助者三 捐助者四") {
        SetLanguage(Language::English);
        const std::string english = AboutText();
        SetLanguage(Language::Chinese);
        EXPECT_NE(english.find("\r\nDonor1 Donor2 Donor3 Donor4\r\nDonor5 Donor6 Donor7\r\n"),
                  std::string::npos)
            << english;
    }
}

TEST_F(PresenterTest, TheVersionSetsTheNoteAndWhichControlsMeanSomething) {
    struct Case {
        int item;
        std::string note;
        bool gateway; // the gateway range, its label and suffix
        bool perLine; // Accounts and Undo
    };
    const Case cases[] = {
        {1, "适用于RouterOS 6.x版本.", false, true},
        {2, "适用于RouterOS 7.x版本.", false, true},
        {0, "暂时只支持3X,在330版本上测试通过.", true, false},
    };
    EXPECT_FALSE(view.enabled[Control::Accounts]); // as the window starts
    EXPECT_FALSE(view.enabled[Control::Undo]);
    EXPECT_FALSE(view.enabled[Control::LineStatus]);
    for (const Case& c : cases) {
        view.selections[Control::Version] = c.item;
        presenter.Handle(Control::Version, Event::Click);
        EXPECT_EQ(view.texts[Control::VersionNote], c.note);
        for (const Control control :
             {Control::GatewayRange, Control::GatewayRangeLabel, Control::GatewaySuffix}) {
            EXPECT_EQ(view.enabled[control], c.gateway)
                << FindControl(control)->name << " " << c.item;
        }
        for (const Control control : {Control::Accounts, Control::Undo, Control::LineStatus}) {
            EXPECT_EQ(view.enabled[control], c.perLine)
                << FindControl(control)->name << " " << c.item;
        }
    }
    EXPECT_EQ(view.texts[Control::GatewayRange], "10.10.10."); // disabled, not cleared
}

TEST_F(PresenterTest, AccountRowsFollowTheCountAndKeepTheirValues) {
    view.selections[Control::Version] = 2;
    view.edit = [](Accounts& accounts) {
        for (std::size_t i = 0; i < accounts.rows.size(); ++i) {
            accounts.rows[i].user = "user" + std::to_string(i + 1);
            accounts.rows[i].weight = static_cast<int>(i) + 2;
        }
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click); // three lines
    ASSERT_EQ(view.dialogs.size(), 1u);
    EXPECT_EQ(view.dialogs[0].rows,
              (std::vector<AccountRow>{Row("ADSL-1", "WAN-1"), Row("ADSL-2", "WAN-2"),
                                       Row("ADSL-3", "WAN-3")}));

    view.edit = nullptr; // the next dialog is cancelled: nothing changes
    view.texts[Control::PppoePrefix] = "pppoe-";
    view.texts[Control::LineCount] = "2";
    presenter.Handle(Control::Accounts, Event::Click);
    view.texts[Control::LineCount] = "4";
    presenter.Handle(Control::Accounts, Event::Click);
    ASSERT_EQ(view.dialogs.size(), 3u);
    EXPECT_EQ(view.dialogs[1].rows, (std::vector<AccountRow>{Row("pppoe-1", "WAN-1", "user1", 2),
                                                             Row("pppoe-2", "WAN-2", "user2", 3)}));
    // Shrinking hid the third row without losing it; growing adds a default.
    EXPECT_EQ(view.dialogs[2].rows, (std::vector<AccountRow>{Row("pppoe-1", "WAN-1", "user1", 2),
                                                             Row("pppoe-2", "WAN-2", "user2", 3),
                                                             Row("pppoe-3", "WAN-3", "user3", 4),
                                                             Row("pppoe-4", "WAN-4")}));
    EXPECT_TRUE(view.log.empty());

    view.texts[Control::LineCount] = "0"; // no dialog for a count that is not one
    presenter.Handle(Control::Accounts, Event::Click);
    EXPECT_EQ(view.dialogs.size(), 3u);
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.log[1], "focus Text2");
}

TEST_F(PresenterTest, TheDialogsInterfacesProbesListAndDirectReachTheRequest) {
    view.selections[Control::Version] = 2;
    const ScriptRequest defaults;
    const auto expectUntouched = [&](const ScriptRequest& request) {
        // As tolvane-script leaves them without the options.
        EXPECT_TRUE(request.wanInterfaces.empty());
        EXPECT_TRUE(request.probes.empty());
        EXPECT_EQ(request.wanList, defaults.wanList);
        EXPECT_EQ(request.direct, defaults.direct);
    };
    expectUntouched(presenter.ReadRequest());
    view.edit = [](Accounts&) { return true; }; // OK on the dialog as it opened
    presenter.Handle(Control::Accounts, Event::Click);
    ASSERT_EQ(view.dialogs.size(), 1u);
    EXPECT_EQ(view.dialogs[0],
              (Accounts{{Row("ADSL-1", "WAN-1"), Row("ADSL-2", "WAN-2"), Row("ADSL-3", "WAN-3")},
                        true,
                        "WAN",
                        "",
                        "",
                        {},
                        RouterOsVersion::V7,
                        "ADSL-"}));
    expectUntouched(presenter.ReadRequest());

    view.edit = [](Accounts& accounts) {
        accounts.rows[0].wan = "ether2";
        accounts.rows[2].wan.clear(); // back to the default name
        // A probe for every line, or the dialog stays open on the first without.
        accounts.rows[0].probe = "1.1.1.1";
        accounts.rows[1].probe = "8.8.8.8";
        accounts.rows[2].probe = "9.9.9.9";
        accounts.joinWanList = false;
        accounts.wanList = "kept";
        accounts.direct = "10.99.0.0/16 172.31.5.0/24";
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    EXPECT_TRUE(view.faults.empty()) << view.faults.front().message;
    ScriptRequest request = presenter.ReadRequest();
    EXPECT_EQ(request.wanInterfaces, (std::vector<std::string>{"ether2", "WAN-2", "WAN-3"}));
    EXPECT_EQ(request.probes, (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9"}));
    EXPECT_EQ(request.wanList, "");
    EXPECT_EQ(request.direct, "10.99.0.0/16 172.31.5.0/24");

    // Default names follow 外网接口名; the dialog shows what it will send.
    view.texts[Control::WanPrefix] = "eth";
    EXPECT_EQ(presenter.ReadRequest().wanInterfaces,
              (std::vector<std::string>{"ether2", "eth2", "eth3"}));
    view.edit = nullptr;
    presenter.Handle(Control::Accounts, Event::Click);
    ASSERT_EQ(view.dialogs.size(), 3u);
    EXPECT_EQ(view.dialogs[2].rows[2].wan, "eth3");
    EXPECT_FALSE(view.dialogs[2].joinWanList);
    EXPECT_EQ(view.dialogs[2].wanList, "kept");
    EXPECT_EQ(view.dialogs[2].direct, "10.99.0.0/16 172.31.5.0/24");

    // Only the counted lines; a line added since has no probe of its own.
    view.texts[Control::LineCount] = "1";
    request = presenter.ReadRequest();
    EXPECT_EQ(request.wanInterfaces, std::vector<std::string>{"ether2"});
    EXPECT_EQ(request.probes, std::vector<std::string>{"1.1.1.1"});
    view.texts[Control::LineCount] = "4";
    EXPECT_EQ(presenter.ReadRequest().probes,
              (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9", ""}));

    // 3.x has none of this.
    view.selections[Control::Version] = 0;
    request = presenter.ReadRequest();
    EXPECT_TRUE(request.logins.empty());
    expectUntouched(request);
}

// A 6.x/7.x script for a line its provider will refuse names the line in the
// findings list; once the accounts are given the list is clear again, and a
// 3.x script, with one login for all, names none.
TEST_F(PresenterTest, LinesWithThePlaceholderLoginOrNoPasswordAreNamedUnderTheScript) {
    view.selections[Control::Version] = 2;
    view.texts[Control::LineCount] = "2";
    view.boxes[Control::Pcc] = true;
    view.edit = [](Accounts& accounts) {
        accounts.rows[1].user = "isp-user";
        accounts.rows[1].password = "";
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_NE(view.texts[Control::Output].find("# lines that still need a PPPoE password: line 1, "
                                               "line 2\r\n"),
              std::string::npos);
    EXPECT_EQ(view.texts[Control::Findings],
              "警告：线路1的PPPoE账号仍是占位的480917，运营商会拒绝它，请在“线路账号…”中填入该线路"
              "自己的账号和密码\n"
              "警告：线路2的PPPoE密码为空，运营商会拒绝它，请在“线路账号…”中填入密码");
    EXPECT_TRUE(view.log.empty()) << view.log.front();

    view.edit = [](Accounts& accounts) {
        for (AccountRow& row : accounts.rows) {
            row.user = "isp-user";
            row.password = "secret";
        }
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.texts[Control::Findings], "");

    view.selections[Control::Version] = 0;
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.texts[Control::Findings], "");
}

// The probe column takes two hosts joined by "+", as --probes does: the
// request carries the cell as typed and the generator reads it.
TEST_F(PresenterTest, TwoProbesInOneCellReachTheScript) {
    view.selections[Control::Version] = 2;
    view.texts[Control::LineCount] = "2";
    view.edit = [](Accounts& accounts) {
        accounts.rows[0].probe = "1.1.1.1+9.9.9.9";
        accounts.rows[1].probe = "8.8.8.8";
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    ScriptRequest request = presenter.ReadRequest();
    EXPECT_EQ(request.probes, (std::vector<std::string>{"1.1.1.1+9.9.9.9", "8.8.8.8"}));
    const ScriptResult result = GenerateScript(request);
    ASSERT_FALSE(result.error) << result.error->message;
    for (const char* route : {"/ip route add dst-address=1.1.1.1/32 gateway=ADSL-1 scope=10 ",
                              "/ip route add dst-address=9.9.9.9/32 gateway=ADSL-1 scope=10 ",
                              "/ip route add dst-address=8.8.8.8/32 gateway=ADSL-2 scope=10 "}) {
        EXPECT_NE(result.text.find(route), std::string::npos) << route;
    }
    request.probes[0] = "1.1.1.1+9.9.9.9+8.8.4.4";
    const ScriptResult refused = GenerateScript(request);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->field, InputField::Probes);
}

TEST_F(PresenterTest, AnUntickedWanListWithNoNameMeansNoList) {
    view.selections[Control::Version] = 1;
    view.boxes[Control::Nth] = true;
    view.edit = [](Accounts& accounts) {
        accounts.joinWanList = false;
        accounts.wanList.clear();
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    EXPECT_TRUE(view.faults.empty());
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_TRUE(view.log.empty());
    ScriptRequest request = presenter.ReadRequest();
    EXPECT_EQ(request.wanList, "");
    request.mode = BalanceMode::Nth;
    EXPECT_EQ(view.texts[Control::Output], GenerateScript(request).text);
}

TEST_F(PresenterTest, GeneratePassesTheAccountsAndWeightsOfTheCountedLines) {
    view.selections[Control::Version] = 2;
    view.boxes[Control::Pcc] = true;
    view.edit = [](Accounts& accounts) {
        AccountRow& row = accounts.rows[0];
        row.user = "alice";
        row.password = "pa ss\"word";
        row.weight = 2;
        return true;
    };
    view.texts[Control::LineCount] = "2";
    presenter.Handle(Control::Accounts, Event::Click);
    view.texts[Control::LineCount] = "3";
    presenter.Handle(Control::Generate, Event::Click);

    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "3";
    request.logins = {{"alice", "pa ss\"word"}, {}, {}};
    request.weights = {2, 1, 1};
    const ScriptResult expected = GenerateScript(request);
    ASSERT_FALSE(expected.error) << expected.error->message;
    EXPECT_EQ(view.texts[Control::Output], expected.text);

    presenter.Handle(Control::Undo, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], GenerateUndoScript(request).text);
    presenter.Handle(Control::LineStatus, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], GenerateStatusScript(request).text);
    EXPECT_TRUE(view.log.empty());
}

// Rows that share a port are sessions on it: the MAC column says which dial
// with a MAC of their own, the dialog can add sessions as lines more, and a
// port can keep one MAC for all of them.
TEST_F(PresenterTest, TheAccountsDialogDialsSessionsOnASharedPort) {
    view.selections[Control::Version] = 2;
    view.boxes[Control::Pcc] = true;
    view.texts[Control::LineCount] = "2";
    int round = 0;
    std::vector<std::string> addedNames; // shown in the dialog as the sessions are added
    view.edit = [&](Accounts& accounts) {
        switch (round++) {
        case 0: // two rows on ether1, then two sessions more on ether2
            accounts.rows[0].wan = "ether1";
            accounts.rows[1].wan = "ether1";
            AddSessions(accounts, "ether2", 2);
            AddSessions(accounts, "ether2", kMaxSessionsPerPort + 1); // refused: nothing added
            for (const AccountRow& row : accounts.rows) {
                addedNames.push_back(row.line);
            }
            return true;
        case 1: // a one-MAC port with no sessions is refused, then ether1 is taken
            accounts.oneMac = "ether3";
            return true;
        case 2:
            accounts.oneMac = "ether1";
            return true;
        default:
            return false;
        }
    };
    presenter.Handle(Control::Accounts, Event::Click);
    EXPECT_EQ(view.texts[Control::LineCount], "4");
    EXPECT_EQ(addedNames, (std::vector<std::string>{"ADSL-1", "ADSL-2", "ADSL-3", "ADSL-4"}));
    presenter.Handle(Control::Accounts, Event::Click);
    ASSERT_EQ(view.dialogs.size(), 2u);
    std::vector<std::string> macs;
    for (const AccountRow& row : view.dialogs[1].rows) {
        macs.push_back(row.mac);
    }
    EXPECT_EQ(macs,
              (std::vector<std::string>{"端口的", "ether1-session2", "端口的", "ether2-session2"}));
    ASSERT_EQ(view.faults.size(), 1u);
    EXPECT_EQ(view.faults[0].where, AccountsFault::Where::OneMac);
    EXPECT_NE(view.faults[0].message.find("ether3"), std::string::npos) << view.faults[0].message;

    presenter.Handle(Control::Generate, Event::Click);
    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "4";
    request.logins = {{}, {}, {}, {}};
    request.weights = {1, 1, 1, 1};
    request.wanInterfaces = {"ether1", "ether1", "ether2", "ether2"};
    request.oneMacPorts = {"ether1"};
    const ScriptResult expected = GenerateScript(request);
    ASSERT_FALSE(expected.error) << expected.error->message;
    EXPECT_EQ(view.texts[Control::Output], expected.text);
    EXPECT_NE(expected.text.find("name=ether2-session2 interface=ether2"), std::string::npos);
    EXPECT_EQ(expected.text.find("name=ether1-session2"), std::string::npos);

    // The sessions sharing ether1's MAC are said under the script.
    EXPECT_NE(view.texts[Control::Findings].find(
                  "警告：线路2与ether1上的其它会话共用该端口的MAC地址拨号"),
              std::string::npos)
        << view.texts[Control::Findings];

    // 6.x has no MAC of a session's own: every session shows the port's.
    Accounts six = view.dialogs[1];
    six.version = RouterOsVersion::V6;
    six.oneMac.clear();
    SessionMacs(six);
    for (const AccountRow& row : six.rows) {
        EXPECT_EQ(row.mac, "端口的");
    }
}

TEST_F(PresenterTest, InputTheVersionRefusesIsNamedAndFocusedAndTheOutputKept) {
    struct Case {
        int item;
        Control control;
        std::string value;
        std::string focus;
        std::string named;
    };
    const Case cases[] = {
        {2, Control::Lan, "192.168.2.1/24", "Text5", "内网IP段"},
        {1, Control::Lan, "192.168.2.0/33", "Text5", "内网IP段"},
        {2, Control::Lan, "", "Text5", "内网IP段"},
        {2, Control::PppoePrefix, "", "Text1", "ADSL接口名"},
        {2, Control::PppoePrefix, "WAN-", "Text1",
         "ADSL接口名中的PPPoE名称\"WAN-1\""}, // WAN-1 dials on WAN-1
        {1, Control::WanPrefix, "WAN\x01", "Text4", "外网接口名"},
        {2, Control::LineCount, "65", "Text2", "ADSL线路数"},
        {0, Control::LineCount, "0", "Text2", "ADSL线路数"},
    };
    for (const Case& c : cases) {
        FakeView fresh;
        Presenter p{fresh};
        fresh.selections[Control::Version] = c.item;
        fresh.boxes[Control::Nth] = true;
        fresh.texts[c.control] = c.value;
        fresh.texts[Control::Output] = "kept";
        p.Handle(Control::Generate, Event::Click);
        ASSERT_EQ(fresh.log.size(), 2u) << FindControl(c.control)->name << "=" << c.value;
        EXPECT_NE(fresh.log[0].find(c.named), std::string::npos) << fresh.log[0];
        EXPECT_EQ(fresh.log[1], "focus " + c.focus);
        EXPECT_EQ(fresh.texts[Control::Output], "kept");
    }
}

// OK checks the dialog's values with the main window's as they are; on a
// fault the dialog stays open on its cell, naming the line and the column.
TEST_F(PresenterTest, TheDialogChecksItsValuesOnOkAndStaysOpenOnTheFault) {
    using Where = AccountsFault::Where;
    const auto at = [](std::string_view name) {
        const auto columns = AccountColumns();
        for (std::size_t n = 0; n < columns.size(); ++n) {
            if (name == columns[n].name) {
                return n;
            }
        }
        ADD_FAILURE() << "no column " << name;
        return columns.size();
    };
    const std::size_t kWan = at("wan"), kWeight = at("weight"), kProbe = at("probe"),
                      kGateway = at("gateway");
    struct Case {
        std::function<void(Accounts&)> edit;
        Where where;
        std::size_t row, column;
        const char* zh;
        const char* en;
    };
    const auto probes = [](const char* a, const char* b, const char* c) {
        return [=](Accounts& accounts) {
            accounts.rows[0].probe = a;
            accounts.rows[1].probe = b;
            accounts.rows[2].probe = c;
        };
    };
    const Case cases[] = {
        {probes("1.1.1.1", "10.0.0.1", "9.9.9.9"), Where::Cell, 1, kProbe,
         "线路账号：线路2的探测地址中的\"10.0.0.1\"不是公网地址",
         "\"10.0.0.1\" in Line accounts, line 2, Probe host is not a public address"},
        {probes("1.1.1.1", "", "9.9.9.9"), Where::Cell, 1, kProbe,
         "线路账号：线路2的探测地址为空：有一条线路填了探测地址，每条线路就都要有自己的探测地址。",
         "Line accounts, line 2, Probe host is empty: every line needs a probe once one has."},
        {probes("1.1.1.1", "8.8.8.8", "1.1.1.1"), Where::Cell, 2, kProbe,
         "线路账号：线路3的探测地址中的\"1.1.1.1\"重复",
         "\"1.1.1.1\" in Line accounts, line 3, Probe host is given twice"},
        // New PPPoE clients on one port are sessions; a DHCP line's port is its own.
        {[](Accounts& a) {
             a.rows[0].kind = UplinkKind::Dhcp;
             a.rows[2].wan = "WAN-1";
         },
         Where::Cell, 2, kWan, "线路账号：线路3的外网接口中有两条线路使用同一个接口\"WAN-1\"",
         "Two lines in Line accounts, line 3, WAN interface use the interface \"WAN-1\""},
        {[](Accounts& a) { a.rows[1].wan = "ether\x01"; }, Where::Cell, 1, kWan,
         "线路账号：线路2的外网接口不能含有控制字符",
         "Line accounts, line 2, WAN interface must not contain control characters"},
        {[](Accounts& a) { a.rows[0].weight = 17; }, Where::Cell, 0, kWeight,
         "线路账号中的权重\"17\"必须是1到16之间的整数，或0表示备用线路",
         "Weight \"17\" in Line accounts must be a whole number from 1 to 16, or 0"},
        // Line faults of the other kinds land on the cell that makes them.
        {[](Accounts& a) {
             a.rows[1].kind = UplinkKind::Static;
             a.rows[1].gateway = "198.51.100.0/24";
         },
         Where::Cell, 1, kGateway, "线路账号：线路2的网关中的\"198.51.100.0/24\"不是网关的主机地址",
         "\"198.51.100.0/24\" in Line accounts, line 2, Gateway is not a gateway's host address"},
        // The message names the cell the cursor is put in.
        {[](Accounts& a) { a.rows[2].kind = UplinkKind::Static; }, Where::Cell, 2, kGateway,
         "线路账号：线路3的网关不能为空", "Line accounts, line 3, Gateway must not be"},

        {[](Accounts& a) {
             a.rows[0].kind = UplinkKind::Dhcp;
             a.rows[2].kind = UplinkKind::Existing;
             a.rows[2].wan = "WAN-1";
         },
         Where::Cell, 2, kWan, "线路账号：线路3的外网接口中有两条线路使用同一个接口\"WAN-1\"",
         "Two lines in Line accounts, line 3, WAN interface use the interface \"WAN-1\""},
        {[](Accounts& a) {
             for (AccountRow& row : a.rows) {
                 row.weight = 0;
             }
         },
         Where::Cell, 0, kWeight, "线路账号：权重全为0（备用）",
         "Line accounts: Weight is 0 (backup)"},
        {[](Accounts& a) { a.wanList.clear(); }, Where::WanList, 0, 0,
         "线路账号：加入接口列表不能为空", "Line accounts: Join interface list must not be empty"},
        {[](Accounts& a) { a.wanList = "W\tAN"; }, Where::WanList, 0, 0,
         "线路账号：加入接口列表不能含有控制字符",
         "Line accounts: Join interface list must not contain control characters"},
        {[](Accounts& a) { a.direct = "10.0.0.1/8"; }, Where::Direct, 0, 0,
         "线路账号：不参与负载的目的网段中的\"10.0.0.1/8\"主机位",
         "\"10.0.0.1/8\" in Line accounts: Unbalanced destinations has host bits set"},
        {[](Accounts& a) { a.direct = "127.0.0.0/8"; }, Where::Direct, 0, 0,
         "线路账号：不参与负载的目的网段中的\"127.0.0.0/8\"与保留地址段",
         "\"127.0.0.0/8\" in Line accounts: Unbalanced destinations overlaps a reserved range"},
    };
    for (const Language language : {Language::Chinese, Language::English}) {
        SetLanguage(language);
        for (const Case& c : cases) {
            FakeView fresh;
            Presenter p{fresh};
            fresh.selections[Control::Version] = 2;
            // The user presses OK once, then Cancel.
            int answers = 0;
            fresh.edit = [&](Accounts& accounts) {
                c.edit(accounts);
                return answers++ == 0;
            };
            p.Handle(Control::Accounts, Event::Click);
            const char* expected = language == Language::English ? c.en : c.zh;
            ASSERT_EQ(fresh.faults.size(), 1u) << expected;
            const AccountsFault& fault = fresh.faults[0];
            EXPECT_EQ(fault.where, c.where) << expected;
            EXPECT_EQ(fault.row, c.row) << expected;
            EXPECT_EQ(fault.column, c.column) << expected;
            EXPECT_NE(fault.message.find(expected), std::string::npos) << fault.message;
            // Cancelled, so the window's accounts are as they were.
            EXPECT_EQ(p.ReadRequest().probes, std::vector<std::string>{});
            EXPECT_EQ(p.ReadRequest().wanList, "WAN");
        }
    }
    SetLanguage(Language::Chinese);
}

TEST_F(PresenterTest, AFaultInTheMainWindowLeavesTheDialogToItsOwn) {
    view.selections[Control::Version] = 2;
    view.texts[Control::Lan] = "not a prefix";
    int answers = 0; // OK once, then Cancel
    view.edit = [&answers](Accounts& accounts) {
        accounts.rows[1].probe = "8.8.8.8";
        return answers++ == 0;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    ASSERT_EQ(view.faults.size(), 1u); // the probes, though the LAN is refused first at Generate
    EXPECT_EQ(view.faults[0].row, 0u);

    view.faults.clear();
    view.edit = [](Accounts& accounts) {
        accounts.rows[0].probe = "1.1.1.1";
        accounts.rows[1].probe = "8.8.8.8";
        accounts.rows[2].probe = "9.9.9.9";
        return true;
    };
    presenter.Handle(Control::Accounts, Event::Click);
    EXPECT_TRUE(view.faults.empty()); // the LAN is the main window's to name
    EXPECT_EQ(presenter.ReadRequest().probes,
              (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9"}));

    // A value the dialog took can still be refused by a later change in the
    // main window: Generate names the line and the column.
    view.texts[Control::Lan] = "1.1.1.0/24";
    view.boxes[Control::Pcc] = true;
    view.texts[Control::Output] = "kept";
    presenter.Handle(Control::Generate, Event::Click);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_NE(view.log[0].find("线路账号：线路1的探测地址中的\"1.1.1.1\"属于局域网"),
              std::string::npos)
        << view.log[0];
    EXPECT_EQ(view.texts[Control::Output], "kept");
}

TEST(DescribeInputError, NamesTheFieldAndShowsTheValueDisarmed) {
    struct Case {
        InputField field;
        InputProblem problem;
        std::string value;
        std::string mustHold;
    };
    const Case cases[] = {
        {InputField::Adslnum, InputProblem::NotALineCount, "", "ADSL线路数必须是1到64之间的整数"},
        {InputField::Lanip, InputProblem::BadPrefix, "10.0.0.256/8",
         "内网IP段中的\"10.0.0.256/8\""},
        {InputField::Lanip, InputProblem::HostBitsSet, "192.168.2.1/24",
         "\"192.168.2.1/24\"主机位"},
        {InputField::Lanip, InputProblem::NoPrefix, "", "内网IP段不能为空"},
        {InputField::Adslname, InputProblem::EmptyName, "", "ADSL接口名不能为空"},
        {InputField::Adslface, InputProblem::ControlCharacter, "W\tAN",
         "外网接口名不能含有控制字符"},
        {InputField::Weights, InputProblem::BadWeight, "17",
         "权重\"17\"必须是1到16之间的整数，或0表示备用线路"},
        // An empty probe beside others is the rule, not an address.
        {InputField::Probes, InputProblem::NotAHost, "", "探测地址为空：有一条线路填了探测地址"},
        {InputField::Probes, InputProblem::NotAHost, "1.2.3", "探测地址中的\"1.2.3\"不是IPv4地址"},
        {InputField::Logins, InputProblem::CountMismatch, "", "线路账号的行数"},
        // The dialog's own fields are named with the dialog.
        {InputField::WanInterfaces, InputProblem::ControlCharacter, "eth\x01",
         "线路账号：外网接口不能含有控制字符"},
        {InputField::Probes, InputProblem::BadPrefix, "1.1.1", "线路账号：探测地址中的\"1.1.1\""},
        {InputField::WanList, InputProblem::EmptyName, "", "线路账号：加入接口列表不能为空"},
        {InputField::Direct, InputProblem::HostBitsSet, "10.0.0.1/8",
         "线路账号：不参与负载的目的网段中的\"10.0.0.1/8\"主机位"},
        {InputField::Direct, InputProblem::ReservedRange, "224.0.0.0/4",
         "线路账号：不参与负载的目的网段中的\"224.0.0.0/4\"与保留地址段"},
        {InputField::WanInterfaces, InputProblem::SameInterface, "ether2",
         "线路账号：外网接口中有两条线路使用同一个接口\"ether2\""},
        {InputField::Adslname, InputProblem::SameName, "ADSL-1",
         "ADSL接口名中有两条线路的PPPoE名称都是\"ADSL-1\""},
        {InputField::Adslname, InputProblem::NameIsInterface, "WAN-1",
         "ADSL接口名中的PPPoE名称\"WAN-1\"与一条线路的外网接口同名"},
        // A direction override in the value must not mirror the message.
        {InputField::Lanip, InputProblem::BadPrefix, "1.2.3.0/24\xE2\x80\xAE",
         "\"1.2.3.0/24\\u202E\""},
    };
    for (const Case& c : cases) {
        const std::string message = DescribeInputError({c.field, c.problem, c.value, "english"});
        EXPECT_NE(message.find(c.mustHold), std::string::npos) << message;
        EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos) << message;
    }
    EXPECT_EQ(ControlOf(InputField::Lanip), Control::Lan);
    EXPECT_EQ(ControlOf(InputField::Adslface), Control::WanPrefix);
    EXPECT_EQ(ControlOf(InputField::Logins), std::nullopt);
    EXPECT_EQ(ControlOf(InputField::Direct), std::nullopt);
}

TEST(ControlTable, NamesAreUniqueAndTheTabOrderHasNoGaps) {
    std::map<std::string, int> names;
    std::vector<int> tabs;
    for (const ControlRow& row : MainWindowControls()) {
        ++names[row.name];
        if (row.tabIndex >= 0) {
            tabs.push_back(row.tabIndex);
        }
        EXPECT_EQ(FindControl(row.id), &row);
    }
    for (const auto& [name, count] : names) {
        EXPECT_EQ(count, 1) << name;
    }
    std::sort(tabs.begin(), tabs.end());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i], static_cast<int>(i));
    }
    EXPECT_EQ(FindControl(testing::kNoSuchControl), nullptr);
    EXPECT_EQ(FindControl(static_cast<Control>(-1)), nullptr);
    EXPECT_EQ(TwipsToPixels(kClientWidthTwips), 608);
    EXPECT_EQ(TwipsToPixels(kClientHeightTwips), 630);     // the original 470, steering, notices
    EXPECT_EQ(TwipsToPixels(kClientWidthTwips, 144), 912); // 150 %
}

TEST(ControlTable, ItemsAreReadOneALine) {
    EXPECT_EQ(ItemAt("3.x\n6.x\n7.x", 0), "3.x");
    EXPECT_EQ(ItemAt("3.x\n6.x\n7.x", 2), "7.x");
    EXPECT_EQ(ItemAt("3.x\n6.x\n7.x", 3), "");
    EXPECT_EQ(ItemAt("3.x\n6.x\n7.x", -1), "");
    EXPECT_EQ(ItemAt("", 0), "");
    // The version list's items in order, and the note the window starts with.
    EXPECT_EQ(VersionAt(0), RouterOsVersion::V3);
    EXPECT_EQ(VersionAt(1), RouterOsVersion::V6);
    EXPECT_EQ(VersionAt(2), RouterOsVersion::V7);
    EXPECT_EQ(VersionAt(-1), RouterOsVersion::V3); // nothing chosen
    EXPECT_EQ(VersionAt(3), RouterOsVersion::V3);
    EXPECT_STREQ(TextOf(*FindControl(Control::Version)), "3.x\n6.x\n7.x");
    EXPECT_EQ(VersionNote(RouterOsVersion::V3), TextOf(*FindControl(Control::VersionNote)));
}

TEST(FakeView, KeepsTheFormViewContract) {
    for (const testing::FormViewCase& c : testing::FormViewCases()) {
        FakeView view;
        for (const std::string& wrong : testing::CheckFormViewCase(view, c)) {
            ADD_FAILURE() << wrong;
        }
    }
    FakeView view;
    for (const Control control : {Control::PppoePrefixLabel, Control::Output, Control::QuoteChar,
                                  testing::kNoSuchControl, Control::LineCount}) {
        view.Focus(control);
    }
    EXPECT_EQ(view.log, std::vector<std::string>{"focus Text2"}); // the one in the tab order
}

TEST(PresenterCommands, EveryButtonBoxAndListTakesOneCommandAndNothingElseDoes) {
    std::map<std::pair<Control, Event>, int> commands;
    for (const Presenter::CommandRow& command : Presenter::Commands()) {
        ++commands[{command.control, command.event}];
        EXPECT_NE(command.action, nullptr);
    }
    for (const ControlRow& row : MainWindowControls()) {
        const bool clicked = row.kind == ControlKind::Button || row.kind == ControlKind::CheckBox ||
                             row.kind == ControlKind::DropDownList;
        EXPECT_EQ((commands[{row.id, Event::Click}]), clicked ? 1 : 0) << row.name;
        // The findings list opens its lines whole; Enter in a field generates.
        const bool opened = row.kind == ControlKind::ListBox ||
                            (row.kind == ControlKind::TextField && row.tabIndex >= 0);
        EXPECT_EQ((commands[{row.id, Event::Open}]), opened ? 1 : 0) << row.name;
    }
}

TEST_F(PresenterTest, EnterInAFieldGeneratesFromTheFields) {
    view.boxes[Control::Pcc] = true;
    view.texts[Control::Lan] = "10.1.0.0/16";
    presenter.Handle(Control::Lan, Event::Open);
    ScriptRequest request = presenter.ReadRequest();
    request.mode = BalanceMode::Pcc;
    EXPECT_EQ(view.texts[Control::Output], GenerateScript(request).text);
    view.texts[Control::LineCount] = "0";
    presenter.Handle(Control::LineCount, Event::Open); // refused as Generate refuses it
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.log[1], "focus Text2");
}

TEST_F(PresenterTest, ControlsWithNoCommandDoNothingWhenClicked) {
    const FakeView before;
    for (const Control control : {Control::Title, Control::PppoePrefix, Control::Output,
                                  Control::QuoteChar, testing::kNoSuchControl}) {
        presenter.Handle(control, Event::Click);
    }
    EXPECT_EQ(view.texts, before.texts);
    EXPECT_EQ(view.boxes, before.boxes);
    EXPECT_EQ(view.enabled, before.enabled);
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(view.dialogs.empty());
}

// The same presenter in each language: what the user reads changes, the
// scripts do not.
class PresenterInLanguage : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override { SetLanguage(GetParam()); }
    void TearDown() override { SetLanguage(Language::Chinese); }

    // `zh` or `en`, whichever this run speaks.
    std::string Pick(const char* zh, const char* en) const {
        return GetParam() == Language::English ? en : zh;
    }
};

TEST_P(PresenterInLanguage, TheWindowsTextsAreInTheLanguage) {
    FakeView view;
    Presenter presenter{view};
    EXPECT_EQ(view.texts[Control::PppoePrefixLabel], Pick("ADSL接口名", "PPPoE interface prefix"));
    EXPECT_EQ(view.texts[Control::Copy], Pick("复制脚本到剪切板", "Copy to clipboard"));
    EXPECT_EQ(view.texts[Control::VersionNote],
              Pick("暂时只支持3X,在330版本上测试通过.", "For 3.x; tested on 3.30."));
    EXPECT_EQ(view.Text(Control::Version), "3.x"); // the versions read alike
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote],
              Pick("适用于RouterOS 7.x版本.", "For RouterOS 7.x."));

    presenter.Handle(Control::About, Event::Click);
    ASSERT_EQ(view.log.size(), 2u);
    const std::string about = view.log[0];
    EXPECT_EQ(about.substr(0, about.find('|')), "inform " + Pick("关于：", "About"));
    EXPECT_NE(about.find(Pick("\r\n感谢捐助：\r\n", "\r\nThanks for donations:\r\n")),
              std::string::npos);
    EXPECT_EQ(WindowCaption().rfind(Pick("Tolvane1.0  作者：", "Tolvane1.0  by "), 0), 0u);
    EXPECT_EQ(AccountsTitle(), Pick("线路账号", "Line accounts"));
    EXPECT_EQ(OkText() + "/" + CancelText(), Pick("确定/取消", "OK/Cancel"));
}

TEST_P(PresenterInLanguage, RefusalsNameTheFieldInTheLanguage) {
    struct Case {
        InputField field;
        InputProblem problem;
        std::string value;
        const char* zh;
        const char* en;
    };
    const Case cases[] = {
        {InputField::Adslnum, InputProblem::NotALineCount, "0", "ADSL线路数必须是1到64之间的整数。",
         "Lines must be a whole number from 1 to 64."},
        {InputField::Adslname, InputProblem::EmptyName, "", "ADSL接口名不能为空。",
         "PPPoE interface prefix must not be empty."},
        {InputField::Adslface, InputProblem::ControlCharacter, "W\tAN",
         "外网接口名不能含有控制字符。",
         "WAN interface prefix must not contain control characters."},
        {InputField::Lanip, InputProblem::HostBitsSet, "192.168.2.1/24",
         "内网IP段中的\"192.168.2.1/24\"主机位不为0",
         "\"192.168.2.1/24\" in LAN has host bits set"},
        {InputField::Adslvmip, InputProblem::BadPrefix, "10.10.10.",
         "ADSL网关范围中的\"10.10.10.\"", "\"10.10.10.\" in Gateway range is not an IPv4 prefix"},
        {InputField::Weights, InputProblem::BadWeight, "17",
         "线路账号中的权重\"17\"必须是1到16之间的整数",
         "Weight \"17\" in Line accounts must be a whole number from 1 to 16, or 0 for a "
         "backup line."},
        {InputField::Logins, InputProblem::CountMismatch, "",
         "线路账号的行数必须与ADSL线路数相同。",
         "Line accounts must have one row for each of the Lines."},
        {InputField::Direct, InputProblem::NoPrefix, "", "线路账号：不参与负载的目的网段不能为空",
         "Line accounts: Unbalanced destinations is empty"},
        {InputField::Lanip, InputProblem::ReservedRange, "127.0.0.0/8",
         "内网IP段中的\"127.0.0.0/8\"与保留地址段",
         "\"127.0.0.0/8\" in LAN overlaps a reserved range"},
        {InputField::Adslface, InputProblem::SameInterface, "ether1",
         "外网接口名中有两条线路使用同一个接口\"ether1\"",
         "Two lines in WAN interface prefix use the interface \"ether1\""},
        {InputField::PppoeNames, InputProblem::SameName, "p1",
         "线路账号：线路中有两条线路的PPPoE名称都是\"p1\"",
         "Two lines in Line accounts: Line have the PPPoE name \"p1\""},
        {InputField::Adslname, InputProblem::NameIsInterface, "ether2",
         "ADSL接口名中的PPPoE名称\"ether2\"与一条线路的外网接口同名",
         "The PPPoE name \"ether2\" in PPPoE interface prefix is also a WAN interface's name"},
        // Braces typed into a field are shown, never filled in.
        {InputField::Lanip, InputProblem::BadPrefix, "{field}{min}", "内网IP段中的\"{field}{min}\"",
         "\"{field}{min}\" in LAN"},
    };
    for (const Case& c : cases) {
        const std::string message = DescribeInputError({c.field, c.problem, c.value, "english"});
        EXPECT_NE(message.find(Pick(c.zh, c.en)), std::string::npos) << message;
    }
}

TEST_P(PresenterInLanguage, TheBoxSaysWhatIsWrongAndFocusesTheField) {
    FakeView view;
    Presenter presenter{view};
    view.boxes[Control::Nth] = true;
    view.texts[Control::LineCount] = "65";
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.log,
              (std::vector<std::string>{
                  "inform " + Pick("输入有误|ADSL线路数必须是1到64之间的整数。",
                                   "Input error|Lines must be a whole number from 1 to 64."),
                  "focus Text2"}));
}

TEST_P(PresenterInLanguage, GenerateAndCopyGiveTheSameBytes) {
    FakeView view;
    Presenter presenter{view};
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Generate, Event::Click);
    presenter.Handle(Control::Copy, Event::Click);
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    presenter.Handle(Control::Generate, Event::Click);
    presenter.Handle(Control::Copy, Event::Click);
    ScriptRequest v7;
    v7.version = RouterOsVersion::V7;
    v7.mode = BalanceMode::Pcc;
    v7.logins.resize(3);
    v7.weights = {1, 1, 1};
    EXPECT_EQ(view.log, (std::vector<std::string>{"copy " + ReadFixture("default_pcc.txt"),
                                                  "copy " + GenerateScript(v7).text}));
}

TEST_P(PresenterInLanguage, CopySaysSoInTheNoteUntilTheNextScript) {
    FakeView view;
    Presenter presenter{view};
    const std::string note = view.texts[Control::VersionNote];
    presenter.Handle(Control::Copy, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote],
              Pick("输出为空，只复制了一个空格.", "No script: copied one blank."));
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote], note); // a new script: the note is back
    presenter.Handle(Control::Copy, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote],
              Pick("已复制12行脚本到剪切板.", "Copied 12 lines to the clipboard."));
    presenter.Handle(Control::Clear, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote], note);
    // After a version change the note names that version again.
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    presenter.Handle(Control::Generate, Event::Click);
    presenter.Handle(Control::Copy, Event::Click);
    const std::string copied = view.log.back().substr(5);
    EXPECT_EQ(view.texts[Control::VersionNote], CopiedNote(copied));
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote], VersionNote(RouterOsVersion::V7));

    // It goes as soon as the output is no longer what was copied: an edit
    // that makes it stale, or the undo script in its place.
    const auto copiedThen = [&](const std::function<void()>& change) {
        presenter.Handle(Control::Generate, Event::Click);
        presenter.Handle(Control::Copy, Event::Click);
        EXPECT_NE(view.texts[Control::VersionNote], VersionNote(RouterOsVersion::V7));
        change();
        return view.texts[Control::VersionNote];
    };
    EXPECT_EQ(copiedThen([&] {
                  view.texts[Control::Lan] = "10.1.0.0/16";
                  presenter.Handle(Control::Lan, Event::Change);
              }),
              VersionNote(RouterOsVersion::V7));
    EXPECT_EQ(copiedThen([&] { presenter.Handle(Control::Undo, Event::Click); }),
              VersionNote(RouterOsVersion::V7));
    EXPECT_EQ(copiedThen([&] { presenter.Handle(Control::Findings, Event::Open); }),
              CopiedNote(view.log.back().substr(5))); // nothing changed
}

// Generate with no box ticked leaves the output as it is and says in the note
// which box to tick; ticking one puts the version's note back.
TEST_P(PresenterInLanguage, GenerateWithNoModeSaysWhichBoxToTick) {
    FakeView view;
    Presenter presenter{view};
    const std::string note = view.texts[Control::VersionNote];
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], " ");
    EXPECT_TRUE(view.log.empty());
    EXPECT_EQ(view.texts[Control::VersionNote],
              Pick("请先勾选NTH负载或PCC负载.", "Tick Nth or PCC first."));
    view.boxes[Control::Nth] = true;
    presenter.Handle(Control::Nth, Event::Click);
    EXPECT_EQ(view.texts[Control::VersionNote], note);
}

// A store kept in a map, as the windows' settings would keep it.
class FakeMemory : public Memory {
public:
    std::optional<std::string> Read(const std::string& key) const override {
        const auto found = values.find(key);
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
    void Write(const std::string& key, const std::string& value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

// The window remembers its choices between runs, never a password; with
// nothing kept it starts as it always has.
TEST_F(PresenterTest, TheWindowRemembersItsChoicesButNoPassword) {
    FakeMemory memory;
    {
        FakeView first;
        Presenter p{first};
        const std::map<Control, std::string> start = first.texts;
        p.Recall(memory);
        EXPECT_EQ(first.texts, start); // a first run is the window's own
        EXPECT_EQ(first.selections[Control::Version], 0);
        EXPECT_FALSE(first.boxes[Control::Nth] || first.boxes[Control::Pcc]);

        first.texts[Control::Lan] = "10.1.0.0/16";
        p.Handle(Control::Lan, Event::Change);
        first.texts[Control::LineCount] = "2";
        p.Handle(Control::LineCount, Event::Change);
        first.selections[Control::Version] = 2;
        p.Handle(Control::Version, Event::Click);
        first.boxes[Control::Pcc] = true;
        p.Handle(Control::Pcc, Event::Click);
        first.edit = [](Accounts& accounts) {
            accounts.rows[0].user = "alice";
            accounts.rows[0].password = "s3cret";
            accounts.rows[1].kind = UplinkKind::Static;
            accounts.rows[1].wan = "ether5";
            accounts.rows[1].gateway = "198.51.100.1";
            accounts.rows[1].weight = 0;
            accounts.rows[1].probe = "9.9.9.9";
            accounts.rows[0].probe = "1.1.1.1";
            accounts.wanList = "uplinks";
            return true;
        };
        p.Handle(Control::Accounts, Event::Click);
        ASSERT_TRUE(first.faults.empty()) << first.faults[0].message;
    }
    for (const auto& [key, value] : memory.values) {
        EXPECT_EQ(value.find("s3cret"), std::string::npos) << key;
    }

    FakeView second;
    Presenter p{second};
    p.Recall(memory);
    EXPECT_EQ(second.texts[Control::Lan], "10.1.0.0/16");
    EXPECT_EQ(second.texts[Control::LineCount], "2");
    EXPECT_EQ(second.selections[Control::Version], 2);
    EXPECT_EQ(second.texts[Control::VersionNote], VersionNote(RouterOsVersion::V7));
    EXPECT_TRUE(second.enabled[Control::Accounts]);
    EXPECT_TRUE(second.boxes[Control::Pcc]);
    EXPECT_FALSE(second.boxes[Control::Nth]);
    second.dialogs.clear();
    p.Handle(Control::Accounts, Event::Click);
    ASSERT_EQ(second.dialogs.size(), 1u);
    const std::vector<AccountRow>& rows = second.dialogs[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].user, "alice");
    EXPECT_EQ(rows[0].password, ""); // typed again
    EXPECT_EQ(rows[0].probe, "1.1.1.1");
    EXPECT_EQ(rows[1].kind, UplinkKind::Static);
    EXPECT_EQ(rows[1].wan, "ether5");
    EXPECT_EQ(rows[1].gateway, "198.51.100.1");
    EXPECT_EQ(rows[1].weight, 0);
    EXPECT_EQ(rows[1].probe, "9.9.9.9");
    EXPECT_EQ(rows[1].password, kPlaceholderPppoeLogin);
    EXPECT_EQ(second.dialogs[0].wanList, "uplinks");
}

TEST(CopiedNote, CountsLinesWhetherOrNotTheLastEnds) {
    SetLanguage(Language::English);
    EXPECT_EQ(CopiedNote("a\r\nb\r\n"), "Copied 2 lines to the clipboard.");
    EXPECT_EQ(CopiedNote("a\r\nb"), "Copied 2 lines to the clipboard.");
    EXPECT_EQ(CopiedNote("   "), "No script: copied one blank.");
    SetLanguage(Language::Chinese);
}

INSTANTIATE_TEST_SUITE_P(Languages, PresenterInLanguage,
                         ::testing::Values(Language::Chinese, Language::English),
                         [](const auto& info) {
                             return info.param == Language::English ? "English" : "Chinese";
                         });

TEST(Language, ComesFromTheOverrideOrTheLocale) {
    struct Case {
        const char* locale;
        Language language;
    };
    const Case locales[] = {
        {"", Language::Chinese},
        {"C", Language::Chinese},
        {"POSIX", Language::Chinese},
        {"C.UTF-8", Language::Chinese},
        {"zh_CN.UTF-8", Language::Chinese},
        {"zh_TW.Big5", Language::Chinese},
        {"zh", Language::Chinese},
        {"en_US.UTF-8", Language::English},
        {"de_DE@euro", Language::English},
        {"pt_BR", Language::English},
        {"ru_RU.UTF-8", Language::English},
        {"Chinese", Language::English},
    };
    for (const Case& c : locales) {
        EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
    }
    EXPECT_EQ(LanguageOfOverride("zh"), Language::Chinese);
    EXPECT_EQ(LanguageOfOverride("en"), Language::English);
    EXPECT_EQ(LanguageOfOverride("en_GB.UTF-8"), Language::English);
    EXPECT_EQ(LanguageOfOverride("zh-CN"), Language::Chinese);
    for (const char* unknown : {"", "fr", "EN", "english", "z"}) {
        EXPECT_EQ(LanguageOfOverride(unknown), std::nullopt) << unknown;
    }
}

TEST(Language, TheOverrideComesFirstThenTheLocaleThatMessagesFollow) {
    struct Case {
        const char* tolvaneLang;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Language::Chinese}, // nothing set
        {nullptr, nullptr, nullptr, "C", Language::Chinese},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, "zh_CN.UTF-8", "en_US.UTF-8", Language::Chinese},
        {nullptr, "C.UTF-8", nullptr, "en_US.UTF-8", Language::Chinese},
        {nullptr, "", "", "en_US.UTF-8", Language::English}, // empty counts as unset
        {"zh", nullptr, nullptr, "en_US.UTF-8", Language::Chinese},
        {"en", "C", nullptr, "C", Language::English},
        {"fr", nullptr, nullptr, "en_US.UTF-8", Language::English}, // unknown: ignored
    };
    const char* names[] = {"TOLVANE_LANG", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const Case& c : cases) {
        const char* values[] = {c.tolvaneLang, c.lcAll, c.lcMessages, c.lang};
        for (std::size_t i = 0; i < 4; ++i) {
            values[i] != nullptr ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        }
        EXPECT_EQ(LanguageFromEnvironment(), c.language)
            << (c.tolvaneLang ? c.tolvaneLang : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (const auto& [name, value] : saved) {
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
}

// Exports written to a folder of their own, removed after the test.
class ExportPresenterTest : public PresenterTest {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tolvane-presenter-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        view.texts[Control::LineCount] = "2";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> lines;
        const std::string& text = view.texts.at(Control::Findings);
        for (std::size_t start = 0; !text.empty() && start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    bool Lists(const std::string& part) const {
        const auto lines = Listed();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    // The accounts dialog's rows as it would open now.
    std::vector<AccountRow> Rows() {
        view.dialogs.clear();
        presenter.Handle(Control::Accounts, Event::Click);
        return view.dialogs.empty() ? std::vector<AccountRow>{} : view.dialogs.back().rows;
    }

    // Line 1 typed as a new PPPoE client on ether1, where kBusyExport's router
    // already dials pppoe-out1: reading it then finds wan-busy.
    void TypeBusyPort() {
        view.edit = [](Accounts& accounts) {
            accounts.rows[0].wan = "ether1";
            return true;
        };
        Rows();
        view.edit = nullptr;
    }

    std::filesystem::path folder;
};

// 7.x, a LAN bridge, a WAN list of two ports, a PPPoE client already on the
// first, FastTrack and an admin's mangle rule that stops the LAN's traffic.
const char* const kBusyExport = R"(# 2024-05-01 12:00:00 by RouterOS 7.16.1
# model = RB5009
/interface bridge
add name=bridge
/interface pppoe-client
add add-default-route=yes disabled=no interface=ether1 name=pppoe-out1 user=alice
/interface list
add name=WAN
add name=LAN
/interface bridge port
add bridge=bridge interface=ether3
/interface list member
add interface=ether1 list=WAN
add interface=ether2 list=WAN
add interface=bridge list=LAN
/ip address
add address=192.168.88.1/24 interface=bridge network=192.168.88.0
/ip firewall filter
add action=fasttrack-connection chain=forward connection-state=established,related
/ip firewall mangle
add action=mark-routing chain=prerouting new-routing-mark=old passthrough=no
)";

// 6.x with one network on a bridge and nothing else.
const char* const kQuietExport = R"(# jan/02/2024 10:00:00 by RouterOS 6.49.10
/interface bridge
add name=bridge1
/interface list
add name=WAN
/ip address
add address=10.0.0.1/24 interface=bridge1 network=10.0.0.0
)";

TEST_F(ExportPresenterTest, ReadingFillsTheFieldsAndTheAccountsAndListsTheFindings) {
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    EXPECT_TRUE(view.log.empty()) << view.log.front();
    EXPECT_EQ(view.selections[Control::Version], 2);
    EXPECT_EQ(view.texts[Control::VersionNote], VersionNote(RouterOsVersion::V7));
    EXPECT_TRUE(view.enabled[Control::Accounts]);
    EXPECT_EQ(view.texts[Control::Lan], "192.168.88.0/24");
    // The client the router dials is line 1 as it is, its user shown; line 2
    // a new client on the other free WAN port.
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, UplinkKind::Existing);
    EXPECT_EQ(rows[0].wan, "pppoe-out1");
    EXPECT_EQ(rows[0].user, "alice");
    EXPECT_EQ(rows[0].password, ""); // never needed: the export's is never read
    EXPECT_EQ(rows[1].kind, UplinkKind::Pppoe);
    EXPECT_EQ(rows[1].wan, "ether2");
    EXPECT_EQ(rows[1].user, kPlaceholderPppoeLogin);
    EXPECT_EQ(UplinkTexts(presenter.ReadRequest().uplinks),
              (std::vector<std::string>{"existing:pppoe-out1", "pppoe:ether2"}));

    const auto lines = Listed();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "已读取\"router.rsc\"（RouterOS \"7.16.1\"）");
    for (const char* part :
         {"已填入内网IP段\"192.168.88.0/24\"", "已填入线路1的PPPoE用户名\"alice\"",
          "警告[mangle-first]：mangle规则1", "提示[fasttrack]：FastTrack已开启"}) {
        EXPECT_TRUE(Lists(part)) << part << "\n" << view.texts[Control::Findings];
    }
    EXPECT_FALSE(Lists("wan-busy")) << view.texts[Control::Findings];
    const std::string& output = view.texts[Control::Output];
    EXPECT_EQ(output.rfind(lines.front() + "\r\n", 0), 0u) << output;

    // A new client on the port the router already dials on clashes; the
    // details say how to use the one it has, in the window's words.
    view.edit = [](Accounts& accounts) {
        accounts.rows[0].kind = UplinkKind::Pppoe;
        accounts.rows[0].wan = "ether1";
        return true;
    };
    Rows();
    EXPECT_TRUE(Lists("错误[wan-busy]：线路1的\"ether1\"上已有PPPoE客户端"))
        << view.texts[Control::Findings];
    presenter.Handle(Control::Findings, Event::Open);
    for (const char* part :
         {"错误[wan-busy]：线路1拨号用的\"ether1\"上已有PPPoE客户端\"pppoe-out1\"",
          "怎么做：在“线路账号…”中把线路1的类型设为“已有接口”，外网接口填\"pppoe-out1\"",
          "或在路由器上禁用该客户端：/interface pppoe-client disable [find name=\"pppoe-out1\"]"}) {
        EXPECT_NE(view.texts[Control::Output].find(part), std::string::npos)
            << part << "\n"
            << view.texts[Control::Output];
    }
}

TEST_F(ExportPresenterTest, BoxesWearTheIconOfWhatTheySay) {
    presenter.Handle(Control::About, Event::Click);
    presenter.ReadExport(Write("hosts.txt", "127.0.0.1 localhost\n")); // not an export
    view.boxes[Control::Nth] = true;
    view.texts[Control::LineCount] = "0";
    presenter.Handle(Control::Generate, Event::Click); // a field refused
    view.texts[Control::LineCount] = "2";
    TypeBusyPort();
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    presenter.Handle(Control::Generate, Event::Click); // the export's error refuses
    const std::vector<std::string> boxes = [&] {
        std::vector<std::string> only;
        for (const std::string& entry : view.log) {
            if (entry.rfind("inform ", 0) == 0) {
                only.push_back(entry.substr(0, entry.find('|')));
            }
        }
        return only;
    }();
    EXPECT_EQ(boxes, (std::vector<std::string>{"inform " + AboutTitle(), "inform " + ExportTitle(),
                                               "inform " + InputErrorTitle(),
                                               "inform " + ExportClashTitle()}));
    EXPECT_EQ(view.icons, (std::vector<BoxIcon>{BoxIcon::Information, BoxIcon::Error,
                                                BoxIcon::Error, BoxIcon::Error}));
}

TEST_F(ExportPresenterTest, GenerateRefusesOnAnErrorUntilTheValuesMoveOffIt) {
    TypeBusyPort();
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    view.boxes[Control::Nth] = true;
    const std::string findings = view.texts[Control::Output];
    presenter.Handle(Control::Generate, Event::Click);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_EQ(view.log[0].rfind("inform " + ExportClashTitle() + "|", 0), 0u) << view.log[0];
    // Whole, with what to do.
    EXPECT_NE(view.log[0].find("错误[wan-busy]：线路1拨号用的"), std::string::npos) << view.log[0];
    EXPECT_NE(view.log[0].find("怎么做：在“线路账号…”中把线路1的类型设为“已有接口”"),
              std::string::npos)
        << view.log[0];
    EXPECT_EQ(view.log[0].find("警告"), std::string::npos) << "only errors refuse";
    EXPECT_EQ(view.texts[Control::Output], findings);

    // Moving line 1 off the busy port is checked again on the next click.
    view.edit = [](Accounts& accounts) {
        accounts.rows[0].wan = "ether5";
        return true;
    };
    Rows();
    view.log.clear();
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_TRUE(view.log.empty()) << view.log.front();
    EXPECT_NE(view.texts[Control::Output].find("interface=ether5"), std::string::npos);
    EXPECT_FALSE(Lists("wan-busy"));
    EXPECT_TRUE(Lists("警告[unknown-interface]：导出文件中没有线路1的\"ether5\""));
}

TEST_F(ExportPresenterTest, AnotherFileReplacesWhatTheFirstFilledIn) {
    presenter.ReadExport(Write("busy.rsc", kBusyExport));
    presenter.ReadExport(Write("quiet.rsc", kQuietExport));
    EXPECT_EQ(view.selections[Control::Version], 1);
    EXPECT_EQ(view.texts[Control::Lan], "10.0.0.0/24");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].wan, "WAN-1"); // back to 外网接口名 + the line's number
    EXPECT_EQ(rows[0].user, kPlaceholderPppoeLogin);
    EXPECT_EQ(Listed().front(), "已读取\"quiet.rsc\"（RouterOS \"6.49.10\"）");
    EXPECT_TRUE(Lists("未填入外网接口"));
    EXPECT_FALSE(Lists("busy.rsc"));
    EXPECT_FALSE(Lists("wan-busy"));
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_TRUE(view.log.empty()) << view.log.front();
    EXPECT_NE(view.texts[Control::Output].find("10.0.0.0/24"), std::string::npos);
}

TEST_F(ExportPresenterTest, WhatTheUserTypedIsNotFilledIn) {
    view.texts[Control::Lan] = "172.16.0.0/16";
    view.edit = [](Accounts& accounts) {
        accounts.rows[1].user = "bob";
        return true;
    };
    Rows();
    view.selections[Control::Version] = 1;
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    EXPECT_EQ(view.texts[Control::Lan], "172.16.0.0/16");
    EXPECT_EQ(view.selections[Control::Version], 1);
    view.edit = nullptr;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Line 1 is the client the router dials, its user shown; bob was typed.
    EXPECT_EQ(rows[0].kind, UplinkKind::Existing);
    EXPECT_EQ(rows[0].wan, "pppoe-out1");
    EXPECT_EQ(rows[0].user, "alice");
    EXPECT_EQ(rows[1].user, "bob");
    EXPECT_TRUE(Lists("警告[lan-mismatch]：内网IP段\"172.16.0.0/16\""));
    EXPECT_TRUE(Lists("警告[version]：脚本适用于6.x，导出文件来自\"7.16.1\""));
}

TEST_F(ExportPresenterTest, RefusedFilesSayWhyInTheWindowsLanguageAndChangeNothing) {
    struct Case {
        std::string name;
        std::string bytes; // none: the file does not exist
        bool exists;
        const char* zh;
        const char* en;
    };
    ScriptRequest v7;
    v7.version = RouterOsVersion::V7;
    const Case cases[] = {
        {"router.backup", std::string("\x88\xAC\xA1\xB1\0\0\0\0", 8), true, "这是二进制的.backup",
         "this is a binary .backup file"},
        {"empty.rsc", "", true, "文件是空的", "the file is empty"},
        {"README.md", "# Tolvane\n\nWrites RouterOS scripts: `tolvane-script --ros 7`.\n", true,
         "这不是RouterOS导出文件", "this is not a RouterOS export"},
        {"pcc.rsc", GenerateScript(v7).text, true, "这是Tolvane生成的脚本",
         "this is a script Tolvane wrote"},
        {"gone.rsc", "", false, "无法打开该文件", "the file cannot be opened"},
    };
    TypeBusyPort();
    presenter.ReadExport(Write("busy.rsc", kBusyExport));
    for (const Language language : {Language::Chinese, Language::English}) {
        SetLanguage(language);
        const bool english = language == Language::English;
        for (const Case& c : cases) {
            const FakeView before = view;
            view.log.clear();
            presenter.ReadExport(c.exists ? Write(c.name, c.bytes) : (folder / c.name).string());
            ASSERT_EQ(view.log.size(), 1u) << c.name;
            const std::string said = view.log[0];
            const std::string opening =
                english ? "|\"" + c.name + "\" was not read: " : "|无法读取\"" + c.name + "\"：";
            EXPECT_EQ(said.rfind("inform " + ExportTitle() + opening, 0), 0u) << said;
            EXPECT_NE(said.find(english ? c.en : c.zh), std::string::npos) << said;
            EXPECT_EQ(said.find(english ? "的" : "the "), std::string::npos) << said;
            EXPECT_EQ(view.texts, before.texts) << c.name;
            EXPECT_EQ(view.selections, before.selections) << c.name;
        }
    }
    SetLanguage(Language::Chinese);
    // The export read before is still the one checked against.
    view.boxes[Control::Nth] = true;
    view.log.clear();
    presenter.Handle(Control::Generate, Event::Click);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_NE(view.log[0].find("wan-busy"), std::string::npos);
}

TEST_F(ExportPresenterTest, TheButtonOpensTheFileDialog) {
    presenter.Handle(Control::ReadExport, Event::Click); // cancelled
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_EQ(view.log[0], "choose 读取路由器配置|RouterOS导出文件 *.rsc *.txt|所有文件 *");
    EXPECT_EQ(view.texts[Control::Findings], "");
    view.chosen = Write("路由器.txt", kQuietExport); // a name Windows would hand over in UTF-16
    presenter.Handle(Control::ReadExport, Event::Click);
    EXPECT_EQ(Listed().front(), "已读取\"路由器.txt\"（RouterOS \"6.49.10\"）");
}

// What tolvane-script writes to standard output for `args`.
std::string ScriptOf(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = RunScriptCommand(args, out, err);
    std::string text;
    std::rewind(out);
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
        text += static_cast<char>(c);
    }
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(code, 0) << ::testing::PrintToString(args);
    return text;
}

// The same export and values give the same script in the window as from
// tolvane-script, its "#" header of what was filled in included; the notes
// follow the values, not the file.
TEST_F(ExportPresenterTest, TheWindowsScriptIsTolvaneScriptsByteForByte) {
    const std::string rb2011 = std::string(TOLVANE_ROUTER_FIXTURES) + "/v7_defconf_rb2011.rsc";
    struct Case {
        std::string path;
        std::string lines;
        bool pcc;
    };
    const Case cases[] = {
        {rb2011, "3", true},
        {rb2011, "1", false}, // ether1 is a line, so no uplink is kept
        {Write("quiet.rsc", kQuietExport), "2", true},
    };
    for (const Case& c : cases) {
        FakeView fresh;
        Presenter p{fresh};
        fresh.texts[Control::LineCount] = c.lines;
        p.Handle(Control::LineCount, Event::Change); // typed, so the export keeps it
        p.ReadExport(c.path);
        fresh.boxes[c.pcc ? Control::Pcc : Control::Nth] = true;
        p.Handle(Control::Generate, Event::Click);
        ASSERT_TRUE(fresh.log.empty()) << fresh.log.front();
        const std::string script = fresh.texts[Control::Output];
        EXPECT_NE(script.find("# from the router's export: "), std::string::npos) << script;
        EXPECT_EQ(script, ScriptOf({"--router-export", c.path, "--adslnum", c.lines, "--mode",
                                    c.pcc ? "pcc" : "nth"}))
            << c.path << " " << c.lines;
    }

    // A value typed over the one filled in loses its note, as when it is given
    // on the command line. The count no one typed is the router's one uplink.
    FakeView fresh;
    Presenter p{fresh};
    p.ReadExport(rb2011);
    EXPECT_EQ(fresh.texts[Control::LineCount], "1");
    fresh.boxes[Control::Pcc] = true;
    fresh.texts[Control::Lan] = "192.168.88.0/24,10.1.0.0/16";
    p.Handle(Control::Generate, Event::Click);
    const std::string script = fresh.texts[Control::Output];
    EXPECT_EQ(script.find("192.168.88.0/24\": "), std::string::npos) << script;
    EXPECT_EQ(script, ScriptOf({"--router-export", rb2011, "--adslnum", "1", "--lanip",
                                "192.168.88.0/24,10.1.0.0/16", "--mode", "pcc"}));
}

// The export leads: the line count becomes the router's uplinks until the
// admin types one, another count is filled again from it, advice that no
// longer holds goes, and Clear leaves all of it alone.
TEST_F(ExportPresenterTest, TheExportSetsTheLineCountAndRefillsWhenItChanges) {
    const std::string twoLines = std::string(TOLVANE_ROUTER_FIXTURES) + "/v7_defconf_two_pppoe.rsc";
    FakeView fresh; // the window's own count, 3
    Presenter p{fresh};
    const auto rows = [&] {
        fresh.dialogs.clear();
        p.Handle(Control::Accounts, Event::Click);
        return fresh.dialogs.empty() ? std::vector<AccountRow>{} : fresh.dialogs.back().rows;
    };
    const auto type = [&](const std::string& count) {
        fresh.texts[Control::LineCount] = count;
        p.Handle(Control::LineCount, Event::Change);
    };
    const auto advises = [&] {
        return fresh.texts[Control::Findings].find("未填入外网接口") != std::string::npos;
    };
    p.ReadExport(twoLines);
    EXPECT_EQ(fresh.texts[Control::LineCount], "2");
    EXPECT_FALSE(advises()) << fresh.texts[Control::Findings];
    std::vector<AccountRow> shown = rows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, UplinkKind::Existing);
    EXPECT_EQ(shown[0].wan, "pppoe-out1");
    EXPECT_EQ(shown[1].kind, UplinkKind::Existing);
    EXPECT_EQ(shown[1].wan, "pppoe-out2");

    // Generate and Copy, Clear, Generate and Copy: the same script twice,
    // tolvane-script's for the same export and count.
    fresh.boxes[Control::Pcc] = true;
    std::vector<std::string> copies;
    for (int round = 0; round < 2; ++round) {
        fresh.log.clear();
        p.Handle(Control::Generate, Event::Click);
        p.Handle(Control::Copy, Event::Click);
        ASSERT_EQ(fresh.log.size(), 1u);
        copies.push_back(fresh.log[0]);
        p.Handle(Control::Clear, Event::Click);
        EXPECT_EQ(fresh.texts[Control::Output], " ");
        EXPECT_EQ(fresh.texts[Control::LineCount], "2");
        EXPECT_EQ(fresh.selections[Control::Version], 2);
    }
    EXPECT_EQ(copies[0], copies[1]);
    EXPECT_EQ(copies[0],
              "copy " + ScriptOf({"--router-export", twoLines, "--adslnum", "2", "--mode", "pcc"}));

    // A third line has no free port: the advice says so, and goes as soon as
    // it no longer holds, by the count or by the line given in the dialog.
    type("3");
    EXPECT_TRUE(advises()) << fresh.texts[Control::Findings];
    type("2");
    EXPECT_FALSE(advises());
    EXPECT_EQ(rows()[1].wan, "pppoe-out2");
    type("1");
    shown = rows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].wan, "pppoe-out1");
    type("3");
    ASSERT_TRUE(advises());
    fresh.edit = [](Accounts& accounts) {
        for (std::size_t i = 0; i < 2; ++i) {
            accounts.rows[i].kind = UplinkKind::Existing;
            accounts.rows[i].wan = "pppoe-out" + std::to_string(i + 1);
        }
        accounts.rows[2].kind = UplinkKind::Dhcp;
        accounts.rows[2].wan = "ether5";
        return true;
    };
    rows();
    EXPECT_FALSE(advises()) << fresh.texts[Control::Findings];

    // Forgetting keeps the count typed; one the export set goes back to 3.
    p.Handle(Control::ForgetExport, Event::Click);
    EXPECT_EQ(fresh.texts[Control::LineCount], "3");
    FakeView other;
    Presenter q{other};
    q.ReadExport(twoLines);
    other.texts[Control::Lan] = "10.9.0.0/16";
    q.Handle(Control::Lan, Event::Change);
    q.Handle(Control::ForgetExport, Event::Click);
    EXPECT_EQ(other.texts[Control::LineCount], "3");
    EXPECT_EQ(other.texts[Control::Lan], "10.9.0.0/16");
    EXPECT_EQ(other.selections[Control::Version], 0);
}

// Every value the shown script comes from, changed: the script is greyed and
// named out of date at once, and Copy refuses it; the value put back makes it
// current again.
TEST_F(PresenterTest, AChangedValueMakesTheShownScriptStaleAndCopyRefusesIt) {
    struct Case {
        const char* what;
        std::function<void(FakeView&, Presenter&)> change;
        std::function<void(FakeView&, Presenter&)> back; // none: Generate again
    };
    const auto typed = [](Control field, std::string text) {
        return [field, text](FakeView& v, Presenter& p) {
            v.texts[field] = text;
            p.Handle(field, Event::Change);
        };
    };
    const auto version = [](int item) {
        return [item](FakeView& v, Presenter& p) {
            v.selections[Control::Version] = item;
            p.Handle(Control::Version, Event::Click);
        };
    };
    const auto tick = [](Control box) {
        return [box](FakeView& v, Presenter& p) {
            v.boxes[box] = true;
            p.Handle(box, Event::Click);
        };
    };
    const Case cases[] = {
        {"LAN", typed(Control::Lan, "10.0.0.0/8"), typed(Control::Lan, "192.168.2.0/24")},
        {"line count", typed(Control::LineCount, "2"), typed(Control::LineCount, "3")},
        {"PPPoE prefix", typed(Control::PppoePrefix, "pppoe-"),
         typed(Control::PppoePrefix, "ADSL-")},
        {"version", version(1), version(2)},
        {"mode", tick(Control::Nth), tick(Control::Pcc)},
        {"accounts",
         [](FakeView& v, Presenter& p) {
             v.edit = [](Accounts& a) {
                 a.rows[0].weight = 3;
                 return true;
             };
             p.Handle(Control::Accounts, Event::Click);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        FakeView v;
        Presenter p{v};
        v.selections[Control::Version] = 2;
        p.Handle(Control::Version, Event::Click);
        v.boxes[Control::Pcc] = true;
        p.Handle(Control::Generate, Event::Click);
        const std::string script = v.texts[Control::Output];
        ASSERT_TRUE(v.enabled[Control::Output]) << c.what;
        EXPECT_FALSE(p.ScriptIsStale()) << c.what;

        c.change(v, p);
        EXPECT_TRUE(p.ScriptIsStale()) << c.what;
        EXPECT_FALSE(v.enabled[Control::Output]) << c.what;
        EXPECT_EQ(v.texts[Control::Findings].rfind(Say(text::kStaleLine), 0), 0u) << c.what;
        EXPECT_EQ(v.texts[Control::Output], script) << c.what; // shown, greyed
        v.log.clear();
        p.Handle(Control::Copy, Event::Click);
        ASSERT_EQ(v.log.size(), 1u) << c.what;
        EXPECT_EQ(v.log[0].rfind("inform " + std::string(Say(text::kCopyTitle)) + "|没有复制", 0),
                  0u)
            << v.log[0];

        if (c.back) {
            c.back(v, p); // the script follows from the values again
        } else {
            p.Handle(Control::Generate, Event::Click);
        }
        EXPECT_FALSE(p.ScriptIsStale()) << c.what;
        EXPECT_TRUE(v.enabled[Control::Output]) << c.what;
        EXPECT_EQ(v.texts[Control::Findings].find(Say(text::kStaleLine)), std::string::npos);
        v.log.clear();
        p.Handle(Control::Copy, Event::Click);
        EXPECT_EQ(v.log, std::vector<std::string>{"copy " + v.texts[Control::Output]}) << c.what;
    }
}

// The issue's own case, in both languages: a 3.x script, then 7.x chosen.
TEST_P(PresenterInLanguage, ThreeXThenSevenXCopiesNothingStale) {
    FakeView view;
    Presenter presenter{view};
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Generate, Event::Click);
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    presenter.Handle(Control::Copy, Event::Click);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_NE(view.log[0].find(Pick("没有复制：", "Nothing was copied: ")), std::string::npos)
        << view.log[0];
    EXPECT_NE(view.log[0].find(Pick("点击开始生成脚本", "Generate script")), std::string::npos);
    EXPECT_EQ(view.log[0].find("copy "), std::string::npos);
}

// An undo script goes out of date as a script does; changes the presenter
// makes itself while a command runs are not taken as the user's.
TEST_F(PresenterTest, TheUndoScriptGoesStaleAndClearEndsIt) {
    view.selections[Control::Version] = 1;
    presenter.Handle(Control::Version, Event::Click);
    presenter.Handle(Control::Undo, Event::Click);
    EXPECT_FALSE(presenter.ScriptIsStale());
    // Only what the undo script comes from counts: it removes what the
    // comments name, whatever the lines were called, but its commands are
    // the version's.
    view.texts[Control::PppoePrefix] = "pppoe-";
    presenter.Handle(Control::PppoePrefix, Event::Change);
    EXPECT_FALSE(presenter.ScriptIsStale());
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    EXPECT_TRUE(presenter.ScriptIsStale());
    presenter.Handle(Control::Clear, Event::Click);
    EXPECT_FALSE(presenter.ScriptIsStale()); // no script shown
    EXPECT_TRUE(view.enabled[Control::Output]);
    EXPECT_EQ(view.texts[Control::Findings], "");
}

// Clear empties the output and nothing else; forgetting the export puts back
// what it filled in, keeps what the user typed, and its errors no longer stop
// Generate.
TEST_F(ExportPresenterTest, ClearEmptiesTheOutputAloneAndForgetPutsBackWhatWasFilledIn) {
    view.texts[Control::PppoePrefix] = "pppoe-";
    view.edit = [](Accounts& accounts) {
        accounts.rows[1].user = "bob";
        return true;
    };
    Rows();
    TypeBusyPort();
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    ASSERT_EQ(view.selections[Control::Version], 2);
    view.boxes[Control::Nth] = true;
    presenter.Handle(Control::Generate, Event::Click);
    ASSERT_EQ(view.log.size(), 1u); // wan-busy
    view.log.clear();

    EXPECT_TRUE(view.enabled[Control::ForgetExport]);
    const std::string findings = view.texts[Control::Findings];
    presenter.Handle(Control::Clear, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], " ");
    EXPECT_EQ(view.selections[Control::Version], 2);
    EXPECT_EQ(view.texts[Control::Lan], "192.168.88.0/24");
    EXPECT_EQ(view.texts[Control::Findings], findings);
    EXPECT_NE(presenter.ReadRequest().notes.size(), 0u);
    EXPECT_TRUE(view.log.empty()) << view.log.front();

    presenter.Handle(Control::ForgetExport, Event::Click);
    EXPECT_FALSE(view.enabled[Control::ForgetExport]);
    EXPECT_EQ(view.log, std::vector<std::string>{"focus Command7"});
    view.log.clear();
    EXPECT_EQ(view.texts[Control::Findings], "");
    EXPECT_EQ(view.selections[Control::Version], 0);
    EXPECT_EQ(view.texts[Control::VersionNote], VersionNote(RouterOsVersion::V3));
    EXPECT_EQ(view.texts[Control::Lan], defaults::kLanip);
    EXPECT_EQ(view.texts[Control::PppoePrefix], "pppoe-");
    EXPECT_EQ(view.texts[Control::LineCount], "2");
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].wan, "ether1"); // typed
    EXPECT_EQ(rows[1].wan, "WAN-2");
    EXPECT_EQ(rows[0].user, kPlaceholderPppoeLogin);
    EXPECT_EQ(rows[1].user, "bob");
    EXPECT_TRUE(presenter.ReadRequest().notes.empty());
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_TRUE(view.log.empty()) << view.log.front();
    ScriptRequest request = presenter.ReadRequest();
    request.mode = BalanceMode::Nth;
    EXPECT_EQ(view.texts[Control::Output], GenerateScript(request).text);
    EXPECT_EQ(view.texts[Control::Output].find("from the router's export"), std::string::npos);
    EXPECT_EQ(view.texts[Control::Findings].find("wan-busy"), std::string::npos);
}

// The lines' kinds reach the request as tolvane-script's --uplinks; forgetting
// the export puts back the ones it filled in and keeps the ones typed.
TEST_F(ExportPresenterTest, TheLinesKindsGoIntoTheRequestAndClearPutsTheFilledOnesBack) {
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    // Every line a new PPPoE client: the short form, as before kinds existed.
    EXPECT_TRUE(presenter.ReadRequest().uplinks.empty());
    view.edit = [](Accounts& accounts) {
        accounts.rows[1].kind = UplinkKind::Static;
        accounts.rows[1].wan = "ether5";
        accounts.rows[1].gateway = "198.51.100.1";
        accounts.rows[1].weight = 0;
        return true;
    };
    Rows();
    view.edit = nullptr;
    ScriptRequest request = presenter.ReadRequest();
    EXPECT_EQ(UplinkTexts(request.uplinks),
              (std::vector<std::string>{"pppoe:WAN-1", "static:ether5@198.51.100.1"}));
    EXPECT_TRUE(request.wanInterfaces.empty());
    EXPECT_EQ(request.weights, (std::vector<int>{1, 0}));

    // Line 2's kind was typed, so reading fills line 1 alone and forgetting keeps line 2.
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].kind, UplinkKind::Static);
    presenter.Handle(Control::ForgetExport, Event::Click);
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].kind, UplinkKind::Static);
    EXPECT_EQ(rows[1].gateway, "198.51.100.1");
    EXPECT_EQ(UplinkTexts(presenter.ReadRequest().uplinks),
              (std::vector<std::string>{"pppoe:WAN-1", "static:ether5@198.51.100.1"}));

    // Nothing typed: what the export filled in goes back whole.
    FakeView fresh;
    Presenter p{fresh};
    fresh.texts[Control::LineCount] = "2";
    p.ReadExport(Write("router.rsc", kBusyExport));
    ASSERT_EQ(p.ReadRequest().uplinks.size(), 2u);
    p.Handle(Control::ForgetExport, Event::Click);
    fresh.selections[Control::Version] = 2;
    p.Handle(Control::Version, Event::Click);
    fresh.dialogs.clear();
    p.Handle(Control::Accounts, Event::Click);
    ASSERT_FALSE(fresh.dialogs.empty());
    const AccountRow& first = fresh.dialogs.back().rows[0];
    EXPECT_EQ(first.kind, UplinkKind::Pppoe);
    EXPECT_EQ(first.wan, "WAN-1");
    EXPECT_EQ(first.user, kPlaceholderPppoeLogin);
    EXPECT_TRUE(p.ReadRequest().uplinks.empty());
    EXPECT_TRUE(p.ReadRequest().notes.empty());
}

// The list speaks of the values as they are: a change of a field or of the
// dialog replaces what it said, without Generate.
TEST_F(ExportPresenterTest, TheListFollowsTheValuesAsTheyChange) {
    TypeBusyPort();
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    ASSERT_TRUE(Lists("wan-busy"));
    view.edit = [](Accounts& accounts) {
        accounts.rows[0].wan = "ether5";
        return true;
    };
    Rows();
    EXPECT_FALSE(Lists("wan-busy"));
    EXPECT_TRUE(Lists("[unknown-interface]：导出文件中没有线路1的\"ether5\""));
    EXPECT_EQ(view.texts[Control::Output].find("wan-busy"), std::string::npos); // whole there too

    EXPECT_FALSE(Lists("lan-mismatch"));
    view.texts[Control::Lan] = "172.16.0.0/16";
    presenter.Handle(Control::Lan, Event::Change);
    EXPECT_TRUE(Lists("警告[lan-mismatch]：内网IP段\"172.16.0.0/16\"不是路由器上的网段"));
}

// Each finding opens whole with what to do; the values in the fix are the
// ones to give.
TEST_F(ExportPresenterTest, TheDetailsSayWhatToDoWithTheValuesToGive) {
    // A LAN the router does not have, and three lines where the export offers two.
    view.texts[Control::Lan] = "172.16.0.0/16";
    view.texts[Control::LineCount] = "3";
    presenter.Handle(Control::LineCount, Event::Change); // typed: the export does not set it
    presenter.ReadExport(Write("router.rsc", kBusyExport));
    view.log.clear();
    presenter.Handle(Control::Findings, Event::Open);
    ASSERT_EQ(view.log.size(), 1u);
    const std::string details = view.log[0];
    EXPECT_EQ(details.rfind("inform 检查结果|已读取\"router.rsc\"", 0), 0u) << details;
    for (const char* part : {
             "怎么做：把内网IP段设为192.168.88.0/24。",
             "怎么做：把ADSL线路数改为2，或在“线路账号…”中为其余线路填入外网接口。",
             "怎么做：在路由器上查看（/ip firewall mangle print）",
             // Line 3 keeps the window's placeholder: a note to replace it.
             "提示[unknown-interface]：线路3的外网接口\"WAN-3\"是占位名，请换成实际端口",
         }) {
        EXPECT_NE(details.find(part), std::string::npos) << part << "\n" << details;
    }
    EXPECT_EQ(details.find("警告[unknown-interface]"), std::string::npos) << details;
    EXPECT_TRUE(Lists("提示[unknown-interface]：线路3的外网接口\"WAN-3\"是占位名"));

    // A name the user typed is checked as such.
    view.edit = [](Accounts& accounts) {
        accounts.rows[2].wan = "sfp1";
        return true;
    };
    Rows();
    EXPECT_TRUE(Lists("警告[unknown-interface]：导出文件中没有线路3的\"sfp1\""));
    view.log.clear();
    presenter.Handle(Control::Findings, Event::Open);
    EXPECT_NE(view.log[0].find("/interface print where name=\"sfp1\""), std::string::npos)
        << view.log[0];
    // The commands the details name, once each, one a line, to be copied
    // whole; a value to type in a field is no command.
    EXPECT_EQ(view.offered.back(), "/interface print where name=\"sfp1\"\r\n"
                                   "/interface pppoe-client set [find name=\"pppoe-out1\"] "
                                   "add-default-route=no\r\n"
                                   "/ip firewall mangle print\r\n"
                                   "/ip firewall mangle disable [find new-routing-mark=\"old\"]");
    for (const std::string command : {"/ip firewall mangle print", "add-default-route=no"}) {
        EXPECT_NE(view.log[0].find(command), std::string::npos) << command; // each one shown
    }

    // With nothing read, the details say so.
    FakeView empty;
    Presenter idle{empty};
    idle.Handle(Control::Findings, Event::Open);
    EXPECT_EQ(empty.log,
              std::vector<std::string>{"inform 检查结果|" + std::string(Say(text::kNoFindings))});
    EXPECT_EQ(empty.offered, std::vector<std::string>{""});
}

TEST(DescribeFinding, KeepsTheCodeAndShowsValuesDisarmed) {
    using router::Finding;
    using router::FindingCode;
    using router::Severity;
    struct Case {
        Finding finding;
        std::string expected;
    };
    const Case cases[] = {
        {{Severity::Error,
          FindingCode::AlreadyApplied,
          {{"count", "3"},
           {"menu", "/ip firewall mangle"},
           {"comment", "tolvane: pcc"},
           {"line", "12"}}},
         "错误[already-applied]：路由器上已有3项标记为“tolvane: ”的配置（第一项在/ip firewall "
         "mangle，注释\"tolvane: pcc\"，导出文件第12行），请先运行撤销脚本"},
        {{Severity::Error,
          FindingCode::NameTaken,
          {{"what", "routing-table"}, {"name", "to-ADSL-1"}}},
         "错误[name-taken]：脚本要添加的路由表\"to-ADSL-1\"已经存在"},
        {{Severity::Warning,
          FindingCode::BridgePort,
          {{"line", "2"}, {"interface", "ether2"}, {"bridge", "bridge"}}},
         "警告[bridge-port]"
         "：线路2的外网接口\"ether2\"是网桥\"bridge\"的端口，PPPoE客户端无法在其上拨号，"
         "请先把它移出网桥"},
        {{Severity::Warning,
          FindingCode::LanMismatch,
          {{"prefix", "192.168.88.0/24"}, {"side", "router"}}},
         "警告[lan-mismatch]：路由器的内网网段\"192.168.88.0/"
         "24\"不在内网IP段中，它的流量不会被负载均衡"},
        {{Severity::Warning,
          FindingCode::DefaultRoute,
          {{"source", "dhcp-client"}, {"name", "ether1"}, {"distance", "1"}}},
         "警告[default-route]：\"ether1\"上的DHCP客户端在main路由表中添加了距离为1的默认路由，"
         "会与各线路的默认路由竞争"},
        {{Severity::Error, FindingCode::NoWanList, {{"list", "WAN"}}},
         "错误[no-wan-list]：路由器上没有接口列表\"WAN\"，请先创建它或为线路选择其他列表"},
        // A name from the export that would reverse the line is shown as bytes.
        {{Severity::Warning,
          FindingCode::UnknownInterface,
          {{"line", "1"},
           {"interface", "eth\xE2\x80\xAE"
                         "1\n"}}},
         "警告[unknown-interface]"
         "：导出文件中没有线路1的外网接口\"eth\\u202E1\\n\"；未改动过的端口不会"
         "出现在导出文件中，请确认它存在（若不存在，脚本在路由器上的检查会停止运行）"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeFinding(c.finding), c.expected);
    }
}

namespace {

// The steering rows' controls by row, from 0.
const SteerControls& Steer(std::size_t row) {
    return SteeringRows()[row];
}

} // namespace

// The steering rows, a list file chosen with a row's button and the
// classifier give the script tolvane-script writes for the same options; nth
// greys the classifier and writes no classifier, the undo reads no list.
TEST_F(ExportPresenterTest, SteeringRowsGiveTolvaneScriptsSteering) {
    const std::string listA = Write("provider-a.txt", "# provider A\n203.0.113.0/25\n"
                                                      "203.0.113.128/25\n\n198.51.100.7\n");
    const std::string listB = Write("provider-b.txt", "192.0.2.0/24\r\n192.0.2.64/26\r\n");
    for (const ControlRow& row : MainWindowControls()) {
        if (row.id >= Control::SteerHeading && row.kind != ControlKind::Label) {
            EXPECT_FALSE(view.enabled[row.id]) << row.name << " greyed for 3.x";
        }
    }
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Pcc, Event::Click);
    EXPECT_TRUE(view.enabled[Steer(2).file]);
    EXPECT_TRUE(view.enabled[Control::Classifier]);

    view.chosen = listA;
    presenter.Handle(Steer(0).file, Event::Click);
    EXPECT_EQ(view.texts[Steer(0).values], "@" + listA);
    view.texts[Steer(0).line] = " 1 ";
    view.texts[Steer(0).values] += ", bank.example";
    view.selections[Steer(1).kind] = 1; // this line only
    presenter.Handle(Steer(1).kind, Event::Click);
    view.texts[Steer(1).line] = "2";
    view.chosen = listB;
    presenter.Handle(Steer(1).file, Event::Click);
    view.selections[Steer(2).kind] = 2; // LAN sources
    view.texts[Steer(2).line] = "1";
    view.texts[Steer(2).values] = "192.168.2.10,192.168.2.64/26";
    view.selections[Control::Classifier] = 1;
    presenter.Handle(Control::Classifier, Event::Click);
    presenter.Handle(Control::Generate, Event::Click);
    // The two file dialogs, each then the focus on its row's line, and no box.
    EXPECT_EQ(view.log,
              (std::vector<std::string>{
                  "choose 选择列表文件|网段列表 *.txt *.lst *.rsc|所有文件 *", "focus Text9",
                  "choose 选择列表文件|网段列表 *.txt *.lst *.rsc|所有文件 *", "focus Text11"}));
    const std::vector<std::string> options = {"--ros",        "7",
                                              "--adslnum",    "2",
                                              "--steer",      "1:@" + listA + ",bank.example",
                                              "--steer-only", "2:@" + listB,
                                              "--steer-from", "1:192.168.2.10,192.168.2.64/26"};
    std::vector<std::string> pcc = options;
    pcc.insert(pcc.end(), {"--mode", "pcc", "--classifier", "src-address"});
    const std::string script = view.texts[Control::Output];
    EXPECT_NE(script.find("tolvane-line-2-only"), std::string::npos) << script;
    EXPECT_NE(script.find("per-connection-classifier=src-address:"), std::string::npos);
    EXPECT_EQ(script, ScriptOf(pcc));

    view.boxes[Control::Nth] = true;
    presenter.Handle(Control::Nth, Event::Click);
    EXPECT_FALSE(view.enabled[Control::Classifier]);
    EXPECT_TRUE(view.enabled[Steer(0).values]);
    presenter.Handle(Control::Generate, Event::Click);
    std::vector<std::string> nth = options;
    nth.insert(nth.end(), {"--mode", "nth"});
    EXPECT_EQ(view.texts[Control::Output], ScriptOf(nth));

    std::filesystem::remove(listA); // the undo reads no list
    presenter.Handle(Control::Undo, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], ScriptOf({"--undo", "--ros", "7", "--adslnum", "2"}));
    EXPECT_FALSE(presenter.ScriptIsStale());
    EXPECT_EQ(view.log.size(), 4u) << view.log.back();
}

// A steering row at fault is named by its row in the window's language, its
// field gets the focus and the output keeps what it showed.
TEST_F(ExportPresenterTest, SteeringRefusalsNameTheRowAndFocusItsField) {
    const std::string missing = (folder / "gone.txt").string();
    const std::string empty = Write("empty.txt", "# nothing yet\n\n");
    struct Case {
        std::size_t row;
        int kind;
        std::string line;
        std::string values;
        const char* version; // the version list's item
        std::string says;
        const char* focus;
    };
    const Case cases[] = {
        {1, 0, "", "10.0.0.0/8", "7", "分流规则第2行的线路栏须填写1到2之间的线路号，而不是\"\"",
         "Text11"},
        {1, 0, "x", "10.0.0.0/8", "7", "而不是\"x\"", "Text11"},
        // The generator's rule 1 is the second row when the first is empty.
        {1, 0, "3", "10.0.0.0/8", "7", "分流规则第2行的线路栏须填写1到2之间的线路号，而不是\"3\"",
         "Text11"},
        {2, 0, "1", "", "7", "分流规则第3行已填写线路号，但没有目的地址或来源", "Text14"},
        {0, 0, "1", "10.0.0.0/8,,", "7", "分流规则第1行中有空项", "Text10"},
        {0, 0, "1", "10.0.0.1/8", "7", "分流规则第1行中的\"10.0.0.1/8\"主机位不为0", "Text10"},
        {0, 1, "2", "bank.example", "6", "分流规则第1行中的\"bank.example\"是域名", "Text10"},
        {0, 0, "1", "bank", "7", "分流规则第1行中的\"bank\"不是网段", "Text10"},
        {0, 2, "1", "10.9.9.9", "7", "分流规则第1行中的来源\"10.9.9.9/32\"不在内网IP段之内",
         "Text10"},
        {0, 0, "1", "@" + missing, "7", "无法读取分流规则第1行的列表文件", "Text10"},
        {0, 0, "1", "@" + empty, "7", "中没有网段。", "Text10"},
    };
    for (const Case& c : cases) {
        FakeView fresh;
        Presenter p{fresh};
        fresh.texts[Control::LineCount] = "2";
        fresh.selections[Control::Version] = c.version == std::string("6") ? 1 : 2;
        p.Handle(Control::Version, Event::Click);
        fresh.boxes[Control::Pcc] = true;
        fresh.texts[Control::Output] = "kept";
        const SteerControls& row = Steer(c.row);
        fresh.selections[row.kind] = c.kind;
        fresh.texts[row.line] = c.line;
        fresh.texts[row.values] = c.values;
        p.Handle(Control::Generate, Event::Click);
        ASSERT_EQ(fresh.log.size(), 2u) << c.values;
        EXPECT_NE(fresh.log[0].find(c.says), std::string::npos) << fresh.log[0];
        EXPECT_EQ(fresh.log[1], std::string("focus ") + c.focus) << c.values;
        EXPECT_EQ(fresh.texts[Control::Output], "kept");
    }
    // English: the same row and wording as the README's.
    SetLanguage(Language::English);
    FakeView english;
    Presenter p{english};
    english.selections[Control::Version] = 2;
    p.Handle(Control::Version, Event::Click);
    english.boxes[Control::Pcc] = true;
    english.texts[Steer(2).line] = "9";
    english.texts[Steer(2).values] = "10.0.0.0/8";
    p.Handle(Control::Generate, Event::Click);
    SetLanguage(Language::Chinese);
    ASSERT_FALSE(english.log.empty());
    EXPECT_NE(english.log[0].find("steering row 3: the Line column takes a line number from 1 to "
                                  "3, not \"9\"."),
              std::string::npos)
        << english.log[0];
}

// The steering rows and the classifier are kept between runs like the fields.
TEST_F(PresenterTest, TheWindowRemembersItsSteering) {
    FakeMemory memory;
    {
        FakeView first;
        Presenter p{first};
        p.Recall(memory);
        first.selections[Control::Version] = 2;
        p.Handle(Control::Version, Event::Click);
        first.selections[Steer(1).kind] = 1;
        p.Handle(Steer(1).kind, Event::Click);
        first.texts[Steer(1).line] = "2";
        first.texts[Steer(1).values] = "@/srv/lists/b.txt,192.0.2.0/24";
        p.Handle(Steer(1).values, Event::Change);
        first.selections[Control::Classifier] = 3;
        p.Handle(Control::Classifier, Event::Click);
    }
    FakeView second;
    Presenter p{second};
    p.Recall(memory);
    EXPECT_EQ(second.selections[Steer(1).kind], 1);
    EXPECT_EQ(second.texts[Steer(1).line], "2");
    EXPECT_EQ(second.texts[Steer(1).values], "@/srv/lists/b.txt,192.0.2.0/24");
    EXPECT_EQ(second.selections[Steer(0).kind], 0);
    EXPECT_EQ(second.selections[Control::Classifier], 3);
    EXPECT_TRUE(second.enabled[Steer(1).values]);
    ScriptRequest request = p.ReadRequest();
    EXPECT_EQ(request.classifier, Classifier::BothAddressesAndPorts);
    ASSERT_EQ(request.steering.size(), 1u);
    EXPECT_EQ(request.steering[0].kind, SteerKind::Only);
    EXPECT_EQ(request.steering[0].line, 2);
}

// The file dialogs open where the last export and the last list came from;
// a first run leaves that to the system.
TEST_F(ExportPresenterTest, FileDialogsOpenInTheLastFolder) {
    FakeMemory memory;
    presenter.Recall(memory);
    const std::string exportPath = Write("router.rsc", kQuietExport);
    view.chosen = exportPath;
    presenter.Handle(Control::ReadExport, Event::Click);
    view.chosen = std::nullopt;
    presenter.Handle(Control::ReadExport, Event::Click);
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    presenter.Handle(Steer(0).file, Event::Click);
    view.chosen = "/srv/lists/a.txt";
    presenter.Handle(Steer(1).file, Event::Click);
    presenter.Handle(Steer(2).file, Event::Click);
    EXPECT_EQ(view.folders, (std::vector<std::string>{"", folder.string(), "", "", "/srv/lists"}));
    EXPECT_EQ(memory.values["exportFolder"], folder.string());

    // A file at a root keeps the root's separator.
    view.chosen = "/a.txt";
    presenter.Handle(Steer(2).file, Event::Click);
    EXPECT_EQ(memory.values["listFolder"], "/");
    view.chosen = "C:\\a.txt";
    presenter.Handle(Steer(2).file, Event::Click);
    EXPECT_EQ(memory.values["listFolder"], "C:\\");
}

// The notices' fields give the script tolvane-script writes for the same
// --notify, --notify-hold and --notify-body; the undo and the status script
// take none of them.
TEST_F(ExportPresenterTest, NoticeFieldsGiveTolvaneScriptsNotices) {
    view.selections[Control::Version] = 2;
    presenter.Handle(Control::Version, Event::Click);
    for (const Control control : {Control::Notices, Control::NoticeHold, Control::NoticeBody}) {
        EXPECT_TRUE(view.enabled[control]) << FindControl(control)->name;
    }
    view.boxes[Control::Pcc] = true;
    presenter.Handle(Control::Pcc, Event::Click);
    // A URL's own comma stays in it; blanks around the items go.
    const std::string notices =
        " log, email:ops@example.net ,webhook:https://hooks.example.net/T0/B0/x?a=1,b=2";
    const std::string body = "{\"text\":\"{message}\",\"channel\":\"ops\"}";
    view.texts[Control::Notices] = notices;
    view.texts[Control::NoticeHold] = " 60";
    view.texts[Control::NoticeBody] = body;
    presenter.Handle(Control::NoticeBody, Event::Open);
    EXPECT_EQ(view.log, std::vector<std::string>{});
    const std::string script = view.texts[Control::Output];
    EXPECT_NE(script.find("tolvane-watch-2"), std::string::npos) << script;
    EXPECT_NE(script.find("b=2"), std::string::npos);
    EXPECT_EQ(script, ScriptOf({"--ros", "7", "--adslnum", "2", "--mode", "pcc", "--notify",
                                notices, "--notify-hold", "60", "--notify-body", body}));

    // A blank field is no notices, whatever the hold-down and the body say.
    view.texts[Control::Notices] = " ";
    view.texts[Control::NoticeHold] = "x";
    presenter.Handle(Control::Generate, Event::Click);
    EXPECT_EQ(view.texts[Control::Output],
              ScriptOf({"--ros", "7", "--adslnum", "2", "--mode", "pcc"}));

    view.texts[Control::Notices] = "webhook:ftp://x";
    presenter.Handle(Control::LineStatus, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], ScriptOf({"--status", "--ros", "7", "--adslnum", "2"}));
    EXPECT_FALSE(presenter.ScriptIsStale());
    presenter.Handle(Control::Undo, Event::Click);
    EXPECT_EQ(view.texts[Control::Output], ScriptOf({"--undo", "--ros", "7", "--adslnum", "2"}));
    EXPECT_FALSE(presenter.ScriptIsStale());
    EXPECT_EQ(view.log, std::vector<std::string>{});

    view.selections[Control::Version] = 0;
    presenter.Handle(Control::Version, Event::Click);
    EXPECT_FALSE(view.enabled[Control::NoticeBody]);
}

TEST_F(PresenterTest, NoticeRefusalsNameTheFieldAndFocusIt) {
    struct Case {
        std::string notices;
        std::string hold;
        std::string body;
        std::string says;
        const char* focus;
    };
    const std::string body(kDefaultNotifyBody);
    const Case cases[] = {
        {"log,,email:ops@example.net", "300", body, "线路通知中有空项", "Text15"},
        {"sms:+4912345", "300", body, "线路通知中的\"sms\"不是log、email:邮件地址或webhook:URL",
         "Text15"},
        {"email:nobody", "300", body, "线路通知中的\"nobody\"不是一个邮件地址", "Text15"},
        {"log,webhook:ftp://hooks.example.net/secret-token", "300", body,
         "线路通知中的web钩子不是带主机名的https://或http://地址", "Text15"},
        {"log", "1e3", body, "保持秒数须为0到86400之间的秒数，而不是\"1e3\"", "Text16"},
        {"log", "86401", body, "保持秒数须为0到86400之间的秒数，而不是\"86401\"", "Text16"},
        {"webhook:https://hooks.example.net/secret-token", "300", "{\"text\":\"down\"}",
         "Web钩子正文须含一次{message}", "Text17"},
    };
    for (const Case& c : cases) {
        FakeView fresh;
        Presenter p{fresh};
        fresh.selections[Control::Version] = 1;
        p.Handle(Control::Version, Event::Click);
        fresh.boxes[Control::Nth] = true;
        fresh.texts[Control::Output] = "kept";
        fresh.texts[Control::Notices] = c.notices;
        fresh.texts[Control::NoticeHold] = c.hold;
        fresh.texts[Control::NoticeBody] = c.body;
        p.Handle(Control::Generate, Event::Click);
        ASSERT_EQ(fresh.log.size(), 2u) << c.notices;
        EXPECT_NE(fresh.log[0].find(c.says), std::string::npos) << fresh.log[0];
        EXPECT_EQ(fresh.log[0].find("secret-token"), std::string::npos) << fresh.log[0];
        EXPECT_EQ(fresh.log[1], std::string("focus ") + c.focus) << c.notices;
        EXPECT_EQ(fresh.texts[Control::Output], "kept");
    }
    SetLanguage(Language::English);
    FakeView english;
    Presenter p{english};
    english.selections[Control::Version] = 2;
    p.Handle(Control::Version, Event::Click);
    english.boxes[Control::Pcc] = true;
    english.texts[Control::Notices] = "log";
    english.texts[Control::NoticeHold] = "5 min";
    p.Handle(Control::Generate, Event::Click);
    SetLanguage(Language::Chinese);
    ASSERT_FALSE(english.log.empty());
    EXPECT_NE(english.log[0].find("Hold (s) takes seconds from 0 to 86400, not \"5 min\"."),
              std::string::npos)
        << english.log[0];
}

// The notices are kept between runs, but a web hook's URL, which may carry
// its token, is never written.
TEST_F(PresenterTest, TheWindowRemembersItsNoticesButNoWebHook) {
    FakeMemory memory;
    {
        FakeView first;
        Presenter p{first};
        p.Recall(memory);
        first.selections[Control::Version] = 2;
        p.Handle(Control::Version, Event::Click);
        first.texts[Control::Notices] =
            "webhook:https://hooks.example.net/T0/secret-token,x=1, log,email:ops@example.net";
        first.texts[Control::NoticeHold] = "60";
        first.texts[Control::NoticeBody] = "payload={\"t\":\"{message}\"}";
        p.Handle(Control::Notices, Event::Change);
    }
    for (const auto& [key, value] : memory.values) {
        EXPECT_EQ(value.find("secret-token"), std::string::npos) << key << "=" << value;
    }
    FakeView second;
    Presenter p{second};
    p.Recall(memory);
    EXPECT_EQ(second.texts[Control::Notices], "log,email:ops@example.net");
    EXPECT_EQ(second.texts[Control::NoticeHold], "60");
    EXPECT_EQ(second.texts[Control::NoticeBody], "payload={\"t\":\"{message}\"}");
    EXPECT_TRUE(second.enabled[Control::Notices]);
    const ScriptRequest request = p.ReadRequest();
    EXPECT_EQ(request.notify, (std::vector<std::string>{"log", "email:ops@example.net"}));
    EXPECT_EQ(request.notifyHold, 60);
}

} // namespace
} // namespace tolvane::form

namespace tolvane::form {
namespace {

// The window names the accounts dialog's field that shares a port's MAC,
// where tolvane-script names its option; the port is quoted either way.
TEST(FindingTexts, NoMacvlanNamesTheDialogsField) {
    const router::Finding finding{router::Severity::Error,
                                  router::FindingCode::NoMacvlan,
                                  {{"line", "2"}, {"port", "ether\"1"}, {"export", "7.11"}}};
    for (const Language language : {Language::Chinese, Language::English}) {
        SetLanguage(language);
        const std::string text = DescribeFinding(finding);
        EXPECT_NE(text.find(OneMacText()), std::string::npos) << text;
        EXPECT_NE(text.find(TextOf(*FindControl(Control::Accounts))), std::string::npos) << text;
        EXPECT_NE(text.find(tolvane::text::Quoted("ether\"1")), std::string::npos) << text;
        EXPECT_EQ(text.find("--one-mac"), std::string::npos) << text;
    }
    SetLanguage(Language::Chinese);
    EXPECT_NE(router::FormatFinding(finding).find("--one-mac"), std::string::npos);
}

} // namespace
} // namespace tolvane::form

namespace tolvane::form {
namespace {

// Tab goes top to bottom, left to right, but the original window's stops keep
// their own order among the others: its commands before its mode boxes, so
// the row of the mode boxes comes after the commands.
TEST(ControlTable, TabFollowsTheLayoutAroundTheOriginalOrder) {
    std::vector<const ControlRow*> stops;
    for (const ControlRow& row : MainWindowControls()) {
        if (row.tabIndex >= 0) {
            stops.push_back(&row);
        }
    }
    std::sort(stops.begin(), stops.end(),
              [](const ControlRow* a, const ControlRow* b) { return a->tabIndex < b->tabIndex; });
    std::vector<std::string> names;
    for (const ControlRow* row : stops) {
        names.push_back(row->name);
    }
    EXPECT_EQ(
        names,
        (std::vector<std::string>{
            "Command8", "Command7",                                                 // the export
            "Text1",    "Text2",    "Text3",    "Text4",     "Text5",     "Combo1", // the fields
            "Command1", "Command3", "Command2", "Command4",                         // the commands
            "Check1",   "Check2",   "Command5", "Command6",  "Command12", // the mode boxes' row
            "List1",                                                      // the findings
            "Combo2",   "Text9",    "Text10",   "Command9",               // steering
            "Combo3",   "Text11",   "Text12",   "Command10",              //
            "Combo4",   "Text13",   "Text14",   "Command11", "Combo5",    "Text15",
            "Text16",   "Text17"})); // the notices
    const std::vector<std::string> original{"Text1",    "Text2",    "Text3",    "Text4",
                                            "Text5",    "Command1", "Command3", "Command2",
                                            "Command4", "Check1",   "Check2"};
    std::vector<std::string> kept;
    std::copy_if(names.begin(), names.end(), std::back_inserter(kept), [&](const std::string& n) {
        return std::find(original.begin(), original.end(), n) != original.end();
    });
    EXPECT_EQ(kept, original);
    EXPECT_EQ(FindControl(kFirstFocus)->name, std::string("Text1"));
}

} // namespace
} // namespace tolvane::form
