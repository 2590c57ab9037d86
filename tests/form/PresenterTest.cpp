#include "Presenter.h"
#include "ControlTable.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane::form {
namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The controls as plain values, started from the control table, with every
// call outside the window written to a log in order.
class FakeView : public FormView {
public:
    FakeView() {
        for (const ControlRow& row : MainWindowControls()) {
            if (row.kind == ControlKind::TextField || row.kind == ControlKind::OutputArea) {
                texts[row.name] = row.text;
            } else if (row.kind == ControlKind::CheckBox) {
                boxes[row.name] = false;
            } else if (row.kind == ControlKind::DropDownList) {
                selections[row.name] = 0;
            }
            enabled[row.name] = row.enabled;
            if (row.kind == ControlKind::Label) {
                texts[row.name] = row.text;
            }
        }
    }

    std::string Text(std::string_view control) const override {
        return texts.at(std::string(control));
    }
    void SetText(std::string_view control, const std::string& text) override {
        texts.at(std::string(control)) = text;
    }
    bool Checked(std::string_view control) const override { return boxes.at(std::string(control)); }
    void SetChecked(std::string_view control, bool checked) override {
        boxes.at(std::string(control)) = checked;
    }
    void Focus(std::string_view control) override {
        log.push_back("focus " + std::string(control));
    }
    void SetEnabled(std::string_view control, bool on) override {
        enabled.at(std::string(control)) = on;
    }
    int Selection(std::string_view control) const override {
        return selections.at(std::string(control));
    }
    // Records the rows the dialog was opened on; `edit`, when set, plays the
    // user, and its answer is OK or Cancel.
    bool EditAccounts(std::vector<AccountRow>& rows) override {
        dialogs.push_back(rows);
        return edit ? edit(rows) : false;
    }
    void CopyToClipboard(const std::string& text) override { log.push_back("copy " + text); }
    void ShowInformation(const std::string& title, const std::string& text) override {
        log.push_back("inform " + title + "|" + text);
    }
    void OpenWebPage(const std::string& address) override { log.push_back("open " + address); }

    std::map<std::string, std::string> texts;
    std::map<std::string, bool> boxes;
    std::map<std::string, bool> enabled;
    std::map<std::string, int> selections;
    std::vector<std::vector<AccountRow>> dialogs;
    std::function<bool(std::vector<AccountRow>&)> edit;
    std::vector<std::string> log;
};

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
        view.boxes = {{"Check1", c.nthBefore}, {"Check2", c.pccBefore}};
        c.clickNth ? presenter.Check1_Click() : presenter.Check2_Click();
        EXPECT_EQ(view.boxes["Check1"], c.nthAfter);
        EXPECT_EQ(view.boxes["Check2"], c.pccAfter);
    }
}

TEST_F(PresenterTest, GenerateWritesTheScriptOfTheTickedBox) {
    struct Case {
        bool nth, pcc;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, " "},
        {true, false, Fixture("default_nth.txt")},
        {false, true, Fixture("default_pcc.txt")},
        {true, true, Fixture("default_pcc.txt")}, // Pcc is written last
    };
    for (const Case& c : cases) {
        view.texts["Label10"] = " ";
        view.boxes = {{"Check1", c.nth}, {"Check2", c.pcc}};
        presenter.Command1_Click();
        EXPECT_EQ(view.texts["Label10"], c.expected);
        presenter.Command1_Click();
        EXPECT_EQ(view.texts["Label10"], c.expected); // replaced, not appended
    }
    EXPECT_TRUE(view.log.empty());
}

TEST_F(PresenterTest, GenerateUsesTheFieldsAndTheHiddenQuoteAndSeparator) {
    view.texts["Text1"] = "pppoe-";
    view.texts["Text2"] = "2";
    view.texts["Text5"] = "10.0.0.0/8\"$";
    view.texts["Text7"] = "'";
    view.texts["Text8"] = ";";
    view.boxes["Check1"] = true;
    presenter.Command1_Click();
    const ScriptParams params{"pppoe-", "2", "10.10.10.", "WAN-", "10.0.0.0/8\"$"};
    EXPECT_EQ(view.texts["Label10"], BuildScript(params, "'", ";", BalanceMode::Nth));
}

TEST_F(PresenterTest, ALineCountThatIsNotOneToSixtyFourIsRefusedNamingTheField) {
    for (const std::string count : {"", "0", "03", "-5", "65", "100000", "3a", " 3", "three"}) {
        view.log.clear();
        view.texts["Label10"] = "earlier script";
        view.texts["Text2"] = count;
        view.boxes = {{"Check1", true}, {"Check2", true}};
        presenter.Command1_Click();
        ASSERT_EQ(view.log.size(), 2u) << count; // one box, though both modes are ticked
        EXPECT_EQ(view.log[0].rfind("inform " + InputErrorTitle() + "|", 0), 0u);
        EXPECT_NE(view.log[0].find("ADSL线路数"), std::string::npos) << view.log[0];
        EXPECT_EQ(view.log[1], "focus Text2");
        EXPECT_EQ(view.texts["Label10"], "earlier script") << count;
    }
    for (const std::string count : {"1", "64"}) {
        view.texts["Text2"] = count;
        presenter.Command1_Click();
        EXPECT_EQ(view.texts["Label10"].rfind(":global adslname", 0), 0u) << count;
    }
}

TEST_F(PresenterTest, ClearLeavesOneBlankAndCopyTakesTheOutputAsItIs) {
    presenter.Command2_Click();
    view.boxes["Check2"] = true;
    presenter.Command1_Click();
    presenter.Command2_Click();
    presenter.Command3_Click();
    presenter.Command2_Click();
    EXPECT_EQ(view.log,
              (std::vector<std::string>{"copy  ", "copy " + Fixture("default_pcc.txt"), "copy  "}));
}

TEST_F(PresenterTest, AboutShowsTheCreditsThenOpensThePageEachTime) {
    presenter.Command4_Click();
    presenter.Command4_Click();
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
}

TEST_F(PresenterTest, TheVersionSetsTheNoteAndWhichControlsMeanSomething) {
    struct Case {
        int item;
        std::string note;
        bool gateway; // Text3, Label4, Label5
        bool perLine; // Command5, Command6
    };
    const Case cases[] = {
        {1, "适用于RouterOS 6.x版本.", false, true},
        {2, "适用于RouterOS 7.x版本.", false, true},
        {0, "暂时只支持3X,在330版本上测试通过.", true, false},
    };
    EXPECT_FALSE(view.enabled["Command5"]); // as the window starts
    EXPECT_FALSE(view.enabled["Command6"]);
    for (const Case& c : cases) {
        view.selections["Combo1"] = c.item;
        presenter.Combo1_Click();
        EXPECT_EQ(view.texts["Label13"], c.note);
        for (const char* control : {"Text3", "Label4", "Label5"}) {
            EXPECT_EQ(view.enabled[control], c.gateway) << control << " " << c.item;
        }
        for (const char* control : {"Command5", "Command6"}) {
            EXPECT_EQ(view.enabled[control], c.perLine) << control << " " << c.item;
        }
    }
    EXPECT_EQ(view.texts["Text3"], "10.10.10."); // disabled, not cleared
}

TEST_F(PresenterTest, AccountRowsFollowTheCountAndKeepTheirValues) {
    view.selections["Combo1"] = 2;
    view.edit = [](std::vector<AccountRow>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].user = "user" + std::to_string(i + 1);
            rows[i].weight = static_cast<int>(i) + 2;
        }
        return true;
    };
    presenter.Command5_Click(); // three lines
    ASSERT_EQ(view.dialogs.size(), 1u);
    EXPECT_EQ(view.dialogs[0], (std::vector<AccountRow>{{"ADSL-1"}, {"ADSL-2"}, {"ADSL-3"}}));

    view.edit = nullptr; // the next dialog is cancelled: nothing changes
    view.texts["Text1"] = "pppoe-";
    view.texts["Text2"] = "2";
    presenter.Command5_Click();
    view.texts["Text2"] = "4";
    presenter.Command5_Click();
    ASSERT_EQ(view.dialogs.size(), 3u);
    EXPECT_EQ(view.dialogs[1], (std::vector<AccountRow>{{"pppoe-1", "user1", "480917", 2},
                                                        {"pppoe-2", "user2", "480917", 3}}));
    // Shrinking hid the third row without losing it; growing adds a default.
    EXPECT_EQ(view.dialogs[2], (std::vector<AccountRow>{{"pppoe-1", "user1", "480917", 2},
                                                        {"pppoe-2", "user2", "480917", 3},
                                                        {"pppoe-3", "user3", "480917", 4},
                                                        {"pppoe-4"}}));
    EXPECT_TRUE(view.log.empty());

    view.texts["Text2"] = "0"; // no dialog for a count that is not one
    presenter.Command5_Click();
    EXPECT_EQ(view.dialogs.size(), 3u);
    ASSERT_EQ(view.log.size(), 2u);
    EXPECT_EQ(view.log[1], "focus Text2");
}

TEST_F(PresenterTest, GeneratePassesTheAccountsAndWeightsOfTheCountedLines) {
    view.selections["Combo1"] = 2;
    view.boxes["Check2"] = true;
    view.edit = [](std::vector<AccountRow>& rows) {
        rows[0] = {rows[0].line, "alice", "pa ss\"word", 2};
        return true;
    };
    view.texts["Text2"] = "2";
    presenter.Command5_Click();
    view.texts["Text2"] = "3";
    presenter.Command1_Click();

    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    request.mode = BalanceMode::Pcc;
    request.params.adslnum = "3";
    request.logins = {{"alice", "pa ss\"word"}, {}, {}};
    request.weights = {2, 1, 1};
    const ScriptResult expected = GenerateScript(request);
    ASSERT_FALSE(expected.error) << expected.error->message;
    EXPECT_EQ(view.texts["Label10"], expected.text);

    presenter.Command6_Click();
    EXPECT_EQ(view.texts["Label10"], GenerateUndoScript(request).text);
    EXPECT_TRUE(view.log.empty());
}

TEST_F(PresenterTest, InputTheVersionRefusesIsNamedAndFocusedAndTheOutputKept) {
    struct Case {
        int item;
        std::string control;
        std::string value;
        std::string focus;
        std::string named;
    };
    const Case cases[] = {
        {2, "Text5", "192.168.2.1/24", "Text5", "内网IP段"},
        {1, "Text5", "192.168.2.0/33", "Text5", "内网IP段"},
        {2, "Text5", "", "Text5", "内网IP段"},
        {2, "Text1", "", "Text1", "ADSL接口名"},
        {1, "Text4", "WAN\x01", "Text4", "外网接口名"},
        {2, "Text2", "65", "Text2", "ADSL线路数"},
        {0, "Text2", "0", "Text2", "ADSL线路数"},
    };
    for (const Case& c : cases) {
        FakeView fresh;
        Presenter p{fresh};
        fresh.selections["Combo1"] = c.item;
        fresh.boxes["Check1"] = true;
        fresh.texts[c.control] = c.value;
        fresh.texts["Label10"] = "kept";
        p.Command1_Click();
        ASSERT_EQ(fresh.log.size(), 2u) << c.control << "=" << c.value;
        EXPECT_NE(fresh.log[0].find(c.named), std::string::npos) << fresh.log[0];
        EXPECT_EQ(fresh.log[1], "focus " + c.focus);
        EXPECT_EQ(fresh.texts["Label10"], "kept");
    }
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
        {InputField::Lanip, InputProblem::BadPrefix, "10.0.0.256/8", "内网IP段中的“10.0.0.256/8”"},
        {InputField::Lanip, InputProblem::HostBitsSet, "192.168.2.1/24", "“192.168.2.1/24”主机位"},
        {InputField::Lanip, InputProblem::NoPrefix, "", "内网IP段不能为空"},
        {InputField::Adslname, InputProblem::EmptyName, "", "ADSL接口名不能为空"},
        {InputField::Adslface, InputProblem::ControlCharacter, "W\tAN",
         "外网接口名不能含有控制字符"},
        {InputField::Weights, InputProblem::BadWeight, "17", "权重“17”必须是1到16"},
        {InputField::Logins, InputProblem::CountMismatch, "", "线路账号的行数"},
        // A direction override in the value must not mirror the message.
        {InputField::Lanip, InputProblem::BadPrefix, "1.2.3.0/24\xE2\x80\xAE", "\\E2\\80\\AE"},
    };
    for (const Case& c : cases) {
        const std::string message = DescribeInputError({c.field, c.problem, c.value, "english"});
        EXPECT_NE(message.find(c.mustHold), std::string::npos) << message;
        EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos) << message;
    }
    EXPECT_STREQ(ControlOf(InputField::Lanip), "Text5");
    EXPECT_STREQ(ControlOf(InputField::Adslface), "Text4");
}

TEST(ControlTable, NamesAreUniqueAndTheTabOrderHasNoGaps) {
    std::map<std::string, int> names;
    std::vector<int> tabs;
    for (const ControlRow& row : MainWindowControls()) {
        ++names[row.name];
        if (row.tabIndex >= 0) {
            tabs.push_back(row.tabIndex);
        }
        EXPECT_EQ(FindControl(row.name), &row);
    }
    for (const auto& [name, count] : names) {
        EXPECT_EQ(count, 1) << name;
    }
    std::sort(tabs.begin(), tabs.end());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i], static_cast<int>(i));
    }
    EXPECT_EQ(FindControl("Nope"), nullptr);
    EXPECT_EQ(TwipsToPixels(kClientWidthTwips), 608);
    EXPECT_EQ(TwipsToPixels(kClientHeightTwips), 470);
    EXPECT_EQ(TwipsToPixels(kClientWidthTwips, 144), 912); // 150 %
}

} // namespace
} // namespace tolvane::form
