#include "Presenter.h"

#include "Texts.h"

#include <algorithm>

namespace tolvane::form {
namespace {

const char* FieldLabel(InputField field) {
    switch (field) {
    case InputField::Adslname:
        return "ADSL接口名";
    case InputField::Adslnum:
        return "ADSL线路数";
    case InputField::Adslvmip:
        return "ADSL网关范围";
    case InputField::Adslface:
        return "外网接口名";
    case InputField::Lanip:
        return "内网IP段";
    case InputField::Logins:
    case InputField::Weights:
    case InputField::WanInterfaces:
    case InputField::PppoeNames:
    case InputField::WanList:
    case InputField::Probes:
        return "线路账号";
    case InputField::Direct:
        return "直连网段";
    }
    return "";
}

// The offending text as the router would read it, so that a control or
// direction character in it cannot disguise the message.
std::string Shown(const std::string& value) {
    return "“" + EscapeValue(value, "\"") + "”";
}

} // namespace

RouterOsVersion VersionAt(int index) {
    switch (index) {
    case 1:
        return RouterOsVersion::V6;
    case 2:
        return RouterOsVersion::V7;
    default:
        return RouterOsVersion::V3;
    }
}

std::string VersionNote(RouterOsVersion version) {
    switch (version) {
    case RouterOsVersion::V3:
        return "暂时只支持3X,在330版本上测试通过.";
    case RouterOsVersion::V6:
        return "适用于RouterOS 6.x版本.";
    case RouterOsVersion::V7:
        return "适用于RouterOS 7.x版本.";
    }
    return {};
}

std::string InputErrorTitle() {
    return "输入有误";
}

std::string DescribeInputError(const InputError& error) {
    const std::string field = FieldLabel(error.field);
    switch (error.problem) {
    case InputProblem::NotALineCount:
        return field + "必须是" + std::to_string(kMinLines) + "到" + std::to_string(kMaxLines) +
               "之间的整数。";
    case InputProblem::BadPrefix:
        return field + "中的" + Shown(error.value) + "不是IPv4网段，应写成如192.168.2.0/24。";
    case InputProblem::HostBitsSet:
        return field + "中的" + Shown(error.value) +
               "主机位不为0，应写成网段地址，如192.168.2.0/24。";
    case InputProblem::NoPrefix:
        return field + "不能为空，请填写一个或多个IPv4网段，如192.168.2.0/24。";
    case InputProblem::EmptyName:
        return field + "不能为空。";
    case InputProblem::ControlCharacter:
        return field + "不能含有控制字符。";
    case InputProblem::CountMismatch:
        return field + "的行数必须与ADSL线路数相同。";
    case InputProblem::BadWeight:
        return field + "中的权重" + Shown(error.value) + "必须是" + std::to_string(kMinWeight) +
               "到" + std::to_string(kMaxWeight) + "之间的整数。";
    case InputProblem::NotForThisVersion:
        return "3.x脚本的所有线路共用一个账号，不支持每条线路的账号和权重。";
    }
    return error.message;
}

const char* ControlOf(InputField field) {
    switch (field) {
    case InputField::Adslname:
        return "Text1";
    case InputField::Adslnum:
        return "Text2";
    case InputField::Adslvmip:
        return "Text3";
    case InputField::Adslface:
        return "Text4";
    case InputField::Lanip:
        return "Text5";
    case InputField::Logins:
    case InputField::Weights:
    case InputField::WanInterfaces:
    case InputField::PppoeNames:
    case InputField::WanList:
    case InputField::Direct:
    case InputField::Probes:
        return nullptr;
    }
    return nullptr;
}

void Presenter::Check1_Click() {
    if (view_.Checked("Check2")) {
        view_.SetChecked("Check2", false);
    }
}

void Presenter::Check2_Click() {
    if (view_.Checked("Check1")) {
        view_.SetChecked("Check1", false);
    }
}

void Presenter::Refuse(const InputError& error) {
    view_.ShowInformation(InputErrorTitle(), DescribeInputError(error));
    if (const char* control = ControlOf(error.field)) {
        view_.Focus(control);
    }
}

bool Presenter::ShowScript(const ScriptRequest& request) {
    const ScriptResult result = GenerateScript(request);
    if (result.error) {
        Refuse(*result.error);
        return false;
    }
    view_.SetText("Label10", result.text);
    return true;
}

ScriptRequest Presenter::ReadRequest() const {
    // The fields are read once; every script of one click uses the same values.
    ScriptRequest request;
    request.params = {view_.Text("Text1"), view_.Text("Text2"), view_.Text("Text3"),
                      view_.Text("Text4"), view_.Text("Text5")};
    request.quoteChar = view_.Text("Text7");
    request.listSep = view_.Text("Text8");
    request.version = VersionAt(view_.Selection("Combo1"));
    const std::optional<int> lines = ParseLineCount(request.params.adslnum);
    if (request.version != RouterOsVersion::V3 && lines) {
        // Lines whose accounts were never edited keep the placeholder login.
        for (int i = 0; i < *lines; ++i) {
            const auto index = static_cast<std::size_t>(i);
            const AccountRow row = index < accounts_.size() ? accounts_[index] : AccountRow{};
            request.logins.push_back({row.user, row.password});
            request.weights.push_back(row.weight);
        }
    }
    return request;
}

void Presenter::Command1_Click() {
    ScriptRequest request = ReadRequest();
    if (view_.Checked("Check1")) {
        request.mode = BalanceMode::Nth;
        if (!ShowScript(request)) {
            return;
        }
    }
    if (view_.Checked("Check2")) {
        request.mode = BalanceMode::Pcc;
        ShowScript(request);
    }
}

void Presenter::Command3_Click() {
    view_.SetText("Label10", " ");
}

void Presenter::Command2_Click() {
    view_.CopyToClipboard(view_.Text("Label10"));
}

void Presenter::Command4_Click() {
    view_.ShowInformation(AboutTitle(), AboutText());
    view_.OpenWebPage(HomePage());
}

void Presenter::Command5_Click() {
    const std::string count = view_.Text("Text2");
    const std::optional<int> lines = ParseLineCount(count);
    if (!lines) {
        Refuse({InputField::Adslnum, InputProblem::NotALineCount, count, {}});
        return;
    }
    const auto shown = static_cast<std::size_t>(*lines);
    if (accounts_.size() < shown) {
        accounts_.resize(shown);
    }
    std::vector<AccountRow> rows(accounts_.begin(), accounts_.begin() + *lines);
    const std::string prefix = view_.Text("Text1");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].line = prefix + std::to_string(i + 1);
    }
    if (view_.EditAccounts(rows)) {
        std::copy(rows.begin(), rows.end(), accounts_.begin());
    }
}

void Presenter::Command6_Click() {
    const ScriptResult result = GenerateUndoScript(ReadRequest());
    if (result.error) {
        Refuse(*result.error);
        return;
    }
    view_.SetText("Label10", result.text);
}

void Presenter::Combo1_Click() {
    const RouterOsVersion version = VersionAt(view_.Selection("Combo1"));
    const bool v3 = version == RouterOsVersion::V3;
    view_.SetText("Label13", VersionNote(version));
    // The gateway range means something to the 3.x script alone.
    for (const char* control : {"Text3", "Label4", "Label5"}) {
        view_.SetEnabled(control, v3);
    }
    // 3.x has one login for every line and no undo script.
    for (const char* control : {"Command5", "Command6"}) {
        view_.SetEnabled(control, !v3);
    }
}

} // namespace tolvane::form
