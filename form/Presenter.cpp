#include "form/Presenter.h"

#include "files/InputFile.h"
#include "form/Findings.h"
#include "form/Texts.h"
#include "router/Checks.h"
#include "router/ExportReader.h"
#include "router/Fill.h"
#include "text/Shown.h"

#include <algorithm>

namespace tolvane::form {
namespace {

std::string TableText(Control control) {
    return TextOf(*FindControl(control));
}

std::string InAccounts(const std::string& field) {
    return Fill(Say(text::kInAccounts), {{"dialog", AccountsTitle()}, {"field", field}});
}

// The field's name as its label shows it.
std::string FieldLabel(InputField field) {
    switch (field) {
    case InputField::Logins:
    case InputField::Weights:
        return AccountsTitle(); // the lists as a whole: one entry per line
    case InputField::WanList:
        return InAccounts(WanListText());
    case InputField::Direct:
        return InAccounts(DirectText());
    default:
        break;
    }
    if (const FieldRow* row = FieldOf(field)) {
        return TableText(row->label);
    }
    // A column's heading: the PPPoE names are the line column, shown
    // read-only as ADSL接口名 makes them.
    if (const AccountColumn* column = ColumnOf(field)) {
        return InAccounts(Say(column->heading));
    }
    return "";
}

// The default name of line `index`'s WAN interface.
std::string DefaultWan(const std::string& prefix, std::size_t index) {
    return prefix + std::to_string(index + 1);
}

const std::string& At(const std::vector<std::string>& values, std::size_t index) {
    static const std::string none;
    return index < values.size() ? values[index] : none;
}

// The version list's item of `version`.
int VersionIndex(RouterOsVersion version) {
    const auto found =
        std::find_if(std::begin(kVersionItems), std::end(kVersionItems),
                     [&](const VersionItem& item) { return item.version == version; });
    return static_cast<int>(found - std::begin(kVersionItems));
}

std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : separator) + line;
    }
    return text;
}

} // namespace

RouterOsVersion VersionAt(int index) {
    const std::span<const VersionItem> items = kVersionItems;
    return index >= 0 && static_cast<std::size_t>(index) < items.size()
               ? items[static_cast<std::size_t>(index)].version
               : RouterOsVersion::V3;
}

std::string VersionNote(RouterOsVersion version) {
    switch (version) {
    case RouterOsVersion::V3:
        return TableText(Control::VersionNote); // as the window starts
    case RouterOsVersion::V6:
        return Say(text::kNoteV6);
    case RouterOsVersion::V7:
        return Say(text::kNoteV7);
    }
    return {};
}

std::string CopiedNote(std::string_view copied) {
    if (copied.find_first_not_of(' ') == std::string_view::npos) {
        return Say(text::kCopiedBlank);
    }
    // Every line of a script ends with CR LF; a last line without one counts.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < copied.size(); ++lines) {
        const std::size_t end = copied.find('\n', at);
        at = end == std::string_view::npos ? copied.size() : end + 1;
    }
    return Fill(Say(text::kCopied), {{"lines", std::to_string(lines)}});
}

std::string InputErrorTitle() {
    return Say(text::kInputErrorTitle);
}

std::string DescribeInputError(const InputError& error) {
    // One pass, so that braces in a typed value are never read as a name.
    const auto sayRange = [&](Phrase pattern, int min, int max) {
        return Fill(Say(pattern), {{"field", FieldLabel(error.field)},
                                   {"value", tolvane::text::Quoted(error.value)},
                                   {"lines", TableText(Control::LineCountLabel)},
                                   {"min", std::to_string(min)},
                                   {"max", std::to_string(max)}});
    };
    const auto say = [&](Phrase pattern) { return sayRange(pattern, 0, 0); };
    switch (error.problem) {
    case InputProblem::NotALineCount:
        return sayRange(text::kNotALineCount, kMinLines, kMaxLines);
    case InputProblem::BadPrefix:
        return say(text::kBadPrefix);
    case InputProblem::HostBitsSet:
        return say(text::kHostBitsSet);
    case InputProblem::NoPrefix:
        return say(text::kNoPrefix);
    case InputProblem::EmptyName:
        return say(text::kEmptyName);
    case InputProblem::ControlCharacter:
        return say(text::kControlCharacter);
    case InputProblem::CountMismatch:
        return say(text::kCountMismatch);
    case InputProblem::BadWeight:
        return sayRange(text::kBadWeight, kMinWeight, kMaxWeight);
    case InputProblem::NotForThisVersion:
        return Say(text::kNotForThisVersion);
    case InputProblem::ReservedRange:
        return say(text::kReservedRange);
    case InputProblem::SameInterface:
        return say(text::kSameInterface);
    case InputProblem::SameName:
        return say(text::kSameName);
    case InputProblem::NameIsInterface:
        return say(text::kNameIsInterface);
    case InputProblem::NotAHost:
        return say(text::kNotAHost);
    case InputProblem::NotPublicHost:
        return say(text::kNotPublicHost);
    case InputProblem::ProbeIsInternal:
        return say(text::kProbeIsInternal);
    case InputProblem::SameProbe:
        return say(text::kSameProbe);
    case InputProblem::UplinkIsLine:
    case InputProblem::UnknownKind:
    case InputProblem::MissingArgument:
    case InputProblem::NotAGateway:
    case InputProblem::UplinksAndWans:
    case InputProblem::NoWeightedLine:
        return error.message; // only tolvane-script keeps uplinks and backups
    }
    return error.message;
}

std::optional<Control> ControlOf(InputField field) {
    if (const FieldRow* row = FieldOf(field)) {
        return row->field;
    }
    return std::nullopt;
}

std::span<const Presenter::CommandRow> Presenter::Commands() {
    using C = Control;
    using P = Presenter;
    // clang-format off
    static constexpr CommandRow kCommands[] = {
        {C::Nth,        &P::NthTicked},
        {C::Pcc,        &P::PccTicked},
        {C::Generate,   &P::Generate},
        {C::Clear,      &P::Clear},
        {C::Copy,       &P::Copy},
        {C::About,      &P::About},
        {C::Version,    &P::VersionChosen},
        {C::Accounts,   &P::EditAccounts},
        {C::Undo,       &P::Undo},
        {C::ReadExport, &P::ChooseExport},
    };
    // clang-format on
    return kCommands;
}

void Presenter::Handle(Control control, Event event) {
    if (event != Event::Click) {
        return;
    }
    // Labels and fields take no command.
    for (const CommandRow& command : Commands()) {
        if (command.control == control) {
            (this->*command.action)();
            return;
        }
    }
}

void Presenter::NthTicked() {
    ModeTicked(Control::Pcc);
}

void Presenter::PccTicked() {
    ModeTicked(Control::Nth);
}

void Presenter::ModeTicked(Control other) {
    // Nth and Pcc exclude each other; clearing a box leaves the other alone.
    if (view_.Checked(other)) {
        view_.SetChecked(other, false);
    }
}

void Presenter::Refuse(const InputError& error) {
    view_.ShowError(InputErrorTitle(), DescribeInputError(error));
    if (const std::optional<Control> control = ControlOf(error.field)) {
        view_.Focus(*control);
    }
}

bool Presenter::ShowScript(const ScriptRequest& request, std::vector<std::string>& warnings) {
    const ScriptResult result = GenerateScript(request);
    if (result.error) {
        Refuse(*result.error);
        return false;
    }
    view_.SetText(Control::Output, result.text);
    warnings.clear(); // both modes warn alike; the last one's stand
    for (const ScriptWarning& warning : result.warnings) {
        warnings.push_back(
            Fill(Say(warning.kind == ScriptWarning::Kind::PlaceholderLogin ? text::kPlaceholderLogin
                                                                           : text::kEmptyPassword),
                 {{"line", std::to_string(warning.line)},
                  {"login", std::string(kPlaceholderPppoeLogin)}}));
    }
    return true;
}

ScriptRequest Presenter::ReadRequest() const {
    // The fields are read once; every script of one click uses the same values.
    ScriptRequest request;
    for (const FieldRow& field : MainWindowFields()) {
        request.params.*field.param = view_.Text(field.field);
    }
    request.quoteChar = view_.Text(Control::QuoteChar);
    request.listSep = view_.Text(Control::ListSeparator);
    request.version = VersionAt(view_.Selection(Control::Version));
    if (request.version != RouterOsVersion::V3) {
        AddAccounts(request);
    }
    return request;
}

void Presenter::AddAccounts(ScriptRequest& request) const {
    const std::optional<int> lines = ParseLineCount(request.params.adslnum);
    if (!lines) {
        return;
    }
    // Lines whose accounts were never edited keep the placeholder login.
    std::vector<AccountRow> rows = accounts_.rows;
    rows.resize(static_cast<std::size_t>(*lines));
    bool ownWans = false;
    bool probes = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AccountRow& row = rows[i];
        request.logins.push_back({row.user, row.password});
        request.weights.push_back(row.weight);
        ownWans = ownWans || !row.wan.empty();
        probes = probes || !row.probe.empty();
    }
    // Default names and no probes are left to the generator, as the command
    // line leaves them when the options are not given.
    for (std::size_t i = 0; ownWans && i < rows.size(); ++i) {
        request.wanInterfaces.push_back(rows[i].wan.empty() ? DefaultWan(request.params.adslface, i)
                                                            : rows[i].wan);
    }
    for (std::size_t i = 0; probes && i < rows.size(); ++i) {
        request.probes.push_back(rows[i].probe);
    }
    request.wanList = accounts_.joinWanList ? accounts_.wanList : std::string();
    request.direct = accounts_.direct;
}

std::optional<ScriptRequest> Presenter::ReadCheckedRequest() {
    ScriptRequest request = ReadRequest();
    // An empty list name would join none, which the ticked box does not say.
    if (request.version != RouterOsVersion::V3 && accounts_.joinWanList &&
        accounts_.wanList.empty()) {
        Refuse({InputField::WanList, InputProblem::EmptyName, {}, {}});
        return std::nullopt;
    }
    return request;
}

void Presenter::Generate() {
    ShowVersionNote();
    if (!view_.Checked(Control::Nth) && !view_.Checked(Control::Pcc)) {
        return;
    }
    std::optional<ScriptRequest> checked = ReadCheckedRequest();
    if (!checked) {
        return;
    }
    ScriptRequest& request = *checked;
    Listed listed = ListFindings(request);
    if (!listed.errors.empty()) {
        view_.ShowError(ExportClashTitle(), ExportClash(Joined(listed.errors, "\r\n")));
        return;
    }
    std::vector<std::string> warnings;
    if (view_.Checked(Control::Nth)) {
        request.mode = BalanceMode::Nth;
        if (!ShowScript(request, warnings)) {
            return;
        }
    }
    if (view_.Checked(Control::Pcc)) {
        request.mode = BalanceMode::Pcc;
        if (!ShowScript(request, warnings)) {
            return;
        }
    }
    // Lines the provider will refuse are named under the export's findings;
    // those of an earlier click go.
    listed.lines.insert(listed.lines.end(), warnings.begin(), warnings.end());
    view_.SetText(Control::Findings, Joined(listed.lines, "\n"));
}

void Presenter::Clear() {
    view_.SetText(Control::Output, " ");
    ShowVersionNote();
}

void Presenter::ShowVersionNote() {
    view_.SetText(Control::VersionNote, VersionNote(VersionAt(view_.Selection(Control::Version))));
}

void Presenter::Copy() {
    const std::string copied = view_.Text(Control::Output);
    view_.CopyToClipboard(copied);
    // Said in the note, not a box: copying is how most visits end.
    view_.SetText(Control::VersionNote, CopiedNote(copied));
}

void Presenter::About() {
    view_.ShowInformation(AboutTitle(), AboutText());
    view_.OpenWebPage(HomePage());
}

void Presenter::EditAccounts() {
    const std::string count = view_.Text(Control::LineCount);
    const std::optional<int> lines = ParseLineCount(count);
    if (!lines) {
        Refuse({InputField::Adslnum, InputProblem::NotALineCount, count, {}});
        return;
    }
    const auto shown = static_cast<std::size_t>(*lines);
    if (accounts_.rows.size() < shown) {
        accounts_.rows.resize(shown);
    }
    Accounts edited = accounts_;
    edited.rows.resize(shown);
    const std::string prefix = view_.Text(Control::PppoePrefix);
    const std::string wanPrefix = view_.Text(Control::WanPrefix);
    for (std::size_t i = 0; i < shown; ++i) {
        edited.rows[i].line = prefix + std::to_string(i + 1);
        if (edited.rows[i].wan.empty()) {
            edited.rows[i].wan = DefaultWan(wanPrefix, i);
        }
    }
    if (!view_.EditAccounts(edited)) {
        return;
    }
    // A default name left as it was (or cleared) follows 外网接口名 again.
    for (std::size_t i = 0; i < shown; ++i) {
        if (edited.rows[i].wan == DefaultWan(wanPrefix, i)) {
            edited.rows[i].wan.clear();
        }
    }
    std::copy(edited.rows.begin(), edited.rows.end(), accounts_.rows.begin());
    accounts_.joinWanList = edited.joinWanList;
    accounts_.wanList = edited.wanList;
    accounts_.direct = edited.direct;
}

void Presenter::Undo() {
    const std::optional<ScriptRequest> request = ReadCheckedRequest();
    if (!request) {
        return;
    }
    const ScriptResult result = GenerateUndoScript(*request);
    if (result.error) {
        Refuse(*result.error);
        return;
    }
    view_.SetText(Control::Output, result.text);
}

void Presenter::VersionChosen() {
    const RouterOsVersion version = VersionAt(view_.Selection(Control::Version));
    const bool v3 = version == RouterOsVersion::V3;
    view_.SetText(Control::VersionNote, VersionNote(version));
    // The gateway range means something to the 3.x script alone.
    for (const Control control :
         {Control::GatewayRange, Control::GatewayRangeLabel, Control::GatewaySuffix}) {
        view_.SetEnabled(control, v3);
    }
    // 3.x has one login for every line and no undo script.
    for (const Control control : {Control::Accounts, Control::Undo}) {
        view_.SetEnabled(control, !v3);
    }
}

void Presenter::ChooseExport() {
    const std::vector<FileType> types = {{ExportFilesText(), "*.rsc *.txt"}, {AllFilesText(), "*"}};
    if (const std::optional<std::string> path = view_.ChooseFile(ExportTitle(), types)) {
        ReadExport(*path);
    }
}

void Presenter::ReadExport(const std::string& path) {
    const std::string name = tolvane::text::Quoted(files::BaseName(path));
    router::ExportResult read = router::ReadExportFile(path);
    if (!read.config) {
        view_.ShowError(ExportTitle(), ExportRefused(name, read.refusal));
        return;
    }

    // What the last file filled in goes back to the window's defaults, so that
    // this file replaces it; what the user typed stays and is not filled.
    const std::optional<int> lines = ParseLineCount(view_.Text(Control::LineCount));
    const auto count = static_cast<std::size_t>(lines.value_or(0));
    std::vector<AccountRow>& rows = accounts_.rows;
    if (rows.size() < count) {
        rows.resize(count);
    }
    router::ExplicitFields given;
    const int version = view_.Selection(Control::Version);
    given.version = version != 0 && version != filled_.version;
    if (!filled_.lan.empty() && view_.Text(Control::Lan) == filled_.lan) {
        view_.SetText(Control::Lan, defaults::kLanip);
    }
    given.lan = view_.Text(Control::Lan) != defaults::kLanip;
    if (!filled_.wanList.empty() && accounts_.wanList == filled_.wanList) {
        accounts_.wanList = Accounts{}.wanList;
    }
    given.wanList = !accounts_.joinWanList || accounts_.wanList != Accounts{}.wanList;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AccountRow& row = rows[i];
        if (!row.wan.empty() && row.wan == At(filled_.wans, i)) {
            row.wan.clear();
        }
        if (row.user == At(filled_.users, i)) {
            row.user = kPlaceholderPppoeLogin;
            if (row.password.empty()) {
                row.password = kPlaceholderPppoeLogin;
            }
        }
        given.wanInterfaces = given.wanInterfaces || (i < count && !row.wan.empty());
        given.pppoeUsers = given.pppoeUsers || (i < count && row.user != kPlaceholderPppoeLogin);
    }
    filled_ = {};

    ScriptRequest request = ReadRequest();
    if (request.version == RouterOsVersion::V3) {
        AddAccounts(request); // the export may choose 6.x or 7.x
    }
    const router::FillResult fill = router::FillRequest(*read.config, request, given);
    for (const router::FillChoice& choice : fill.choices) {
        if (!choice.applied) {
            continue;
        }
        const auto line = static_cast<std::size_t>(choice.line > 0 ? choice.line - 1 : 0);
        switch (choice.field) {
        case router::FillField::Version:
            filled_.version = VersionIndex(fill.request.version);
            view_.SetSelection(Control::Version, filled_.version);
            VersionChosen();
            break;
        case router::FillField::Lan:
            filled_.lan = choice.value;
            view_.SetText(Control::Lan, choice.value);
            break;
        case router::FillField::WanInterface:
            filled_.wans.resize(std::max(filled_.wans.size(), line + 1));
            filled_.wans[line] = choice.value;
            rows[line].wan = choice.value;
            break;
        case router::FillField::PppoeUser:
            filled_.users.resize(std::max(filled_.users.size(), line + 1));
            filled_.users[line] = choice.value;
            // The export's password is never read: the user types it.
            if (rows[line].user != choice.value) {
                rows[line].user = choice.value;
                rows[line].password.clear();
            }
            break;
        case router::FillField::WanList:
            filled_.wanList = choice.value;
            accounts_.wanList = choice.value;
            break;
        case router::FillField::KeepUplink:
        case router::FillField::DistanceBase:
        case router::FillField::Uplink:
            break; // tolvane-script's alone for now: the window's request has none of them
        }
    }

    router_ = std::move(read.config);
    readLines_ = {ExportRead(
        name, router_->version.empty() ? std::string() : tolvane::text::Quoted(router_->version))};
    if (read.truncated) {
        readLines_.push_back(ExportTruncated());
    }
    for (const router::FillChoice& choice : fill.choices) {
        if (choice.field != router::FillField::KeepUplink &&
            choice.field != router::FillField::DistanceBase) {
            readLines_.push_back(DescribeFillChoice(choice));
        }
    }
    // The list shows two lines at a time; the output area shows them whole
    // until a script takes its place.
    view_.SetText(Control::Output, Joined(ListFindings(ReadRequest()).lines, "\r\n"));
}

Presenter::Listed Presenter::ListFindings(const ScriptRequest& request) {
    if (!router_) {
        return {};
    }
    Listed listed{readLines_, {}};
    for (const router::Finding& finding : router::CheckRequest(*router_, request)) {
        // The input's own refusal says that, naming the field.
        if (finding.code == router::FindingCode::InvalidRequest) {
            continue;
        }
        listed.lines.push_back(DescribeFinding(finding));
        if (finding.severity == router::Severity::Error) {
            listed.errors.push_back(listed.lines.back());
        }
    }
    view_.SetText(Control::Findings, Joined(listed.lines, "\n"));
    return listed;
}

} // namespace tolvane::form
