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

// The field's name, with the line when the problem is in one line's cell:
// the column of the part at fault, the one the cursor is put in.
std::string FieldLabel(const InputError& error) {
    const AccountColumn* column = ColumnOf(error);
    if (error.line > 0 && column != nullptr && error.field != InputField::Logins &&
        error.field != InputField::Weights) {
        return Fill(Say(text::kInAccountsLine), {{"dialog", AccountsTitle()},
                                                 {"line", std::to_string(error.line)},
                                                 {"field", Say(column->heading)}});
    }
    return FieldLabel(error.field);
}

// The default name of line `index`'s WAN interface.
std::string DefaultWan(const std::string& prefix, std::size_t index) {
    return prefix + std::to_string(index + 1);
}

// A row's line as its uplink: its kind, port (the default name when none is
// typed) and gateway.
Uplink UplinkOf(const AccountRow& row, const std::string& wanPrefix, std::size_t index) {
    return {row.kind, row.wan.empty() ? DefaultWan(wanPrefix, index) : row.wan, row.gateway};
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

// The notices' field that holds what `problem` refuses, and its label.
struct NoticeField {
    Control field;
    Control label;
};
NoticeField NoticeFieldOf(InputProblem problem) {
    switch (problem) {
    case InputProblem::NoPlaceholder:
        return {Control::NoticeBody, Control::NoticeBodyLabel};
    case InputProblem::HoldPastRange:
        return {Control::NoticeHold, Control::NoticeHoldLabel};
    default:
        return {Control::Notices, Control::NoticesLabel};
    }
}

std::string DescribeNotice(const InputError& error) {
    const Phrase pattern = error.problem == InputProblem::UnknownNotice     ? text::kNoticeKind
                           : error.problem == InputProblem::NotAMailAddress ? text::kNoticeMail
                           : error.problem == InputProblem::NotAWebHook     ? text::kNoticeHook
                           : error.problem == InputProblem::NoPlaceholder   ? text::kNoticeBody
                                                                            : text::kNoticeHold;
    return Fill(Say(pattern), {{"field", TableText(NoticeFieldOf(error.problem).label)},
                               {"value", tolvane::text::Quoted(error.value)},
                               {"placeholder", std::string(kMessagePlaceholder)},
                               {"min", std::to_string(kMinNotifyHold)},
                               {"max", std::to_string(kMaxNotifyHold)}});
}

// The undo and the status script tell nothing: what the notices' fields hold
// is no concern of theirs.
void WithoutNotices(ScriptRequest& request) {
    request.notify.clear();
    request.notifyBody.clear();
    request.notifyHold = kDefaultNotifyHold;
}

// The notices' items as the window keeps them between runs: web hooks left
// out, since a hook's URL may carry its token.
std::string KeptNotices(const std::string& notices) {
    std::string kept;
    for (const std::string& item : SplitNotices(notices).items) {
        if (!item.empty() && !item.starts_with("webhook:")) {
            kept += (kept.empty() ? "" : ",") + item;
        }
    }
    return kept;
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

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string InputErrorTitle() {
    return Say(text::kInputErrorTitle);
}

std::string DescribeInputError(const InputError& error) {
    // One pass, so that braces in a typed value are never read as a name.
    const auto sayRange = [&](Phrase pattern, int min, int max) {
        return Fill(Say(pattern), {{"field", FieldLabel(error)},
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
        // Only a line without one, beside lines with one, has an empty probe.
        return say(error.value.empty() ? text::kProbeMissing : text::kNotAHost);
    case InputProblem::NotPublicHost:
        return say(text::kNotPublicHost);
    case InputProblem::ProbeIsInternal:
        return say(text::kProbeIsInternal);
    case InputProblem::SameProbe:
        return say(text::kSameProbe);
    case InputProblem::UplinkIsLine:
        return say(text::kUplinkIsLine);
    case InputProblem::UnknownKind:
        return say(text::kUnknownKind);
    case InputProblem::MissingArgument:
        return say(text::kMissingArgument);
    case InputProblem::NotAGateway:
        return say(text::kNotAGateway);
    case InputProblem::UplinksAndWans:
        return say(text::kUplinksAndWans);
    case InputProblem::TooManySessions:
        return sayRange(text::kTooManySessions, 1, kMaxSessionsPerPort);
    case InputProblem::NotASharedPort:
        return say(text::kNotASharedPort);
    case InputProblem::ProbeIsGateway:
        return say(text::kProbeIsGateway);
    case InputProblem::DistancePastRange:
        return Fill(Say(text::kDistancePastRange), {{"value", error.value}});
    case InputProblem::NoWeightedLine:
        // Every line's weight, not the lines as a whole.
        return Fill(Say(text::kNoWeightedLine),
                    {{"field", InAccounts(Say(ColumnOf(InputField::Weights)->heading))}});
    case InputProblem::UnknownLine:
    case InputProblem::NotADestination:
    case InputProblem::SourceOutsideLan:
    case InputProblem::ListTooLarge:
    case InputProblem::NotForThisMode:
        // Steering rules and the classifier the window names by their rows;
        // tolvane-script shows the generator's own message.
        return error.message;
    case InputProblem::UnknownNotice:
    case InputProblem::NotAMailAddress:
    case InputProblem::NotAWebHook:
    case InputProblem::NoPlaceholder:
    case InputProblem::HoldPastRange:
        return DescribeNotice(error);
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
    using E = Event;
    using P = Presenter;
    // clang-format off
    static constexpr CommandRow kCommands[] = {
        {C::Nth,        E::Click, &P::NthTicked},
        {C::Pcc,        E::Click, &P::PccTicked},
        {C::Generate,   E::Click, &P::Generate},
        {C::Clear,      E::Click, &P::Clear},
        {C::Copy,       E::Click, &P::Copy},
        {C::About,      E::Click, &P::About},
        {C::Version,    E::Click, &P::VersionChosen},
        {C::Accounts,   E::Click, &P::EditAccounts},
        {C::Undo,       E::Click, &P::Undo},
        {C::LineStatus, E::Click, &P::ShowStatus},
        {C::ReadExport, E::Click, &P::ChooseExport},
        {C::ForgetExport, E::Click, &P::Forget},
        {C::Findings,   E::Open,  &P::ShowFindings},
        // Enter in a field generates from the fields, as the button does.
        {C::PppoePrefix,  E::Open, &P::Generate},
        {C::LineCount,    E::Open, &P::Generate},
        {C::GatewayRange, E::Open, &P::Generate},
        {C::WanPrefix,    E::Open, &P::Generate},
        {C::Lan,          E::Open, &P::Generate},
        // Steering: a list file joins its row; another kind or classifier refreshes.
        {C::SteerFile1,   E::Click, &P::ChooseList1},
        {C::SteerFile2,   E::Click, &P::ChooseList2},
        {C::SteerFile3,   E::Click, &P::ChooseList3},
        {C::SteerKind1,   E::Click, &P::Refresh},
        {C::SteerKind2,   E::Click, &P::Refresh},
        {C::SteerKind3,   E::Click, &P::Refresh},
        {C::Classifier,   E::Click, &P::Refresh},
        {C::SteerLine1,   E::Open, &P::Generate},
        {C::SteerValues1, E::Open, &P::Generate},
        {C::SteerLine2,   E::Open, &P::Generate},
        {C::SteerValues2, E::Open, &P::Generate},
        {C::SteerLine3,   E::Open, &P::Generate},
        {C::SteerValues3, E::Open, &P::Generate},
        {C::Notices,      E::Open, &P::Generate},
        {C::NoticeHold,   E::Open, &P::Generate},
        {C::NoticeBody,   E::Open, &P::Generate},
    };
    // clang-format on
    return kCommands;
}

namespace {

// Sets `flag` for as long as it lives, unless it was set already.
class Busy {
public:
    explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    ~Busy() { flag_ = was_; }

private:
    bool& flag_;
    bool was_;
};

} // namespace

void Presenter::Handle(Control control, Event event) {
    if (event == Event::Change) {
        const ControlRow* row = FindControl(control);
        if (!busy_ && row != nullptr && row->kind == ControlKind::TextField) {
            countTyped_ = countTyped_ || control == Control::LineCount;
            const Busy busy(busy_);
            ValuesChanged();
        }
        return;
    }
    // Labels and fields take no command.
    for (const CommandRow& command : Commands()) {
        if (command.control == control && command.event == event) {
            const Busy busy(busy_);
            (this->*command.action)();
            return;
        }
    }
}

namespace {

std::string RowKey(std::size_t row, const char* what) {
    return "accounts/" + std::to_string(row + 1) + "/" + what;
}

std::string SteerKey(std::size_t row, const char* what) {
    return "steering/" + std::to_string(row + 1) + "/" + what;
}

// The drop-down lists' items by name, so that a kept choice survives a
// change of their order.
constexpr std::string_view kSteerKindNames[] = {"to", "only", "from"};

SteerKind SteerKindAt(int index) {
    return index == 1 ? SteerKind::Only : index == 2 ? SteerKind::Sources : SteerKind::Destinations;
}

Classifier ClassifierAt(int index) {
    return index > 0 && static_cast<std::size_t>(index) < kClassifiers.size()
               ? kClassifiers[static_cast<std::size_t>(index)].classifier
               : Classifier::BothAddresses;
}

} // namespace

// Where the notices' fields are kept between runs.
constexpr std::pair<Control, const char*> kNoticeKeys[] = {
    {Control::Notices, "notices"},
    {Control::NoticeHold, "noticeHold"},
    {Control::NoticeBody, "noticeBody"},
};

void Presenter::Recall(Memory& memory) {
    const Busy busy(busy_);
    memory_ = nullptr; // nothing is written back while it is read
    const auto read = [&](const std::string& key) { return memory.Read(key); };
    for (const FieldRow& field : MainWindowFields()) {
        if (const auto value = read(FindControl(field.field)->name)) {
            view_.SetText(field.field, *value);
        }
    }
    if (const auto mode = read("mode")) {
        view_.SetChecked(Control::Nth, *mode == "nth");
        view_.SetChecked(Control::Pcc, *mode == "pcc");
    }
    for (std::size_t row = 0;; ++row) {
        const auto kind = read(RowKey(row, "kind"));
        if (!kind) {
            break;
        }
        AccountRow account;
        account.kind = UplinkKindNamed(*kind).value_or(UplinkKind::Pppoe);
        account.wan = read(RowKey(row, "wan")).value_or("");
        account.gateway = read(RowKey(row, "gateway")).value_or("");
        account.user = read(RowKey(row, "user")).value_or(account.user);
        // The password is typed again each run; a placeholder login keeps its
        // placeholder password.
        account.password = account.user == kPlaceholderPppoeLogin ? account.user : "";
        const std::string weight = read(RowKey(row, "weight")).value_or("1");
        account.weight = weight.size() <= 2 && !weight.empty() &&
                                 weight.find_first_not_of("0123456789") == std::string::npos
                             ? std::min(std::stoi(weight), kMaxWeight)
                             : 1;
        account.probe = read(RowKey(row, "probe")).value_or("");
        accounts_.rows.push_back(account);
    }
    accounts_.joinWanList = read("joinWanList").value_or("1") == "1";
    accounts_.wanList = read("wanList").value_or(accounts_.wanList);
    accounts_.direct = read("direct").value_or("");
    accounts_.oneMac = read("oneMac").value_or("");
    const std::span<const SteerControls> steering = SteeringRows();
    for (std::size_t row = 0; row < steering.size(); ++row) {
        const std::string kind = read(SteerKey(row, "kind")).value_or("");
        for (std::size_t at = 0; at < std::size(kSteerKindNames); ++at) {
            if (kind == kSteerKindNames[at]) {
                view_.SetSelection(steering[row].kind, static_cast<int>(at));
            }
        }
        view_.SetText(steering[row].line, read(SteerKey(row, "line")).value_or(""));
        view_.SetText(steering[row].values, read(SteerKey(row, "values")).value_or(""));
    }
    if (const auto classifier = ClassifierNamed(read("classifier").value_or(""))) {
        view_.SetSelection(Control::Classifier, static_cast<int>(*classifier));
    }
    for (const auto& [control, key] : kNoticeKeys) {
        if (const auto value = read(key)) {
            view_.SetText(control, *value);
        }
    }
    if (const auto version = read("version")) {
        // Anything but a version's major number is the window's first.
        const std::optional<RouterOsVersion> kept =
            version->size() == 1 ? VersionOfMajor((*version)[0] - '0') : std::nullopt;
        view_.SetSelection(Control::Version, kept ? VersionIndex(*kept) : 0);
        VersionChosen();
    }
    memory_ = &memory;
    Refresh();
}

void Presenter::Remember() {
    if (memory_ == nullptr) {
        return;
    }
    Memory& memory = *memory_;
    for (const FieldRow& field : MainWindowFields()) {
        memory.Write(FindControl(field.field)->name, view_.Text(field.field));
    }
    const RouterOsVersion version = VersionAt(view_.Selection(Control::Version));
    memory.Write("version", std::to_string(MajorNumber(version)));
    memory.Write("mode", view_.Checked(Control::Pcc)   ? "pcc"
                         : view_.Checked(Control::Nth) ? "nth"
                                                       : "");
    for (std::size_t row = 0; row < accounts_.rows.size(); ++row) {
        const AccountRow& account = accounts_.rows[row];
        memory.Write(RowKey(row, "kind"), std::string(KindRow(account.kind).name));
        memory.Write(RowKey(row, "wan"), account.wan);
        memory.Write(RowKey(row, "gateway"), account.gateway);
        memory.Write(RowKey(row, "user"), account.user);
        memory.Write(RowKey(row, "weight"), std::to_string(account.weight));
        memory.Write(RowKey(row, "probe"), account.probe);
    }
    memory.Write("joinWanList", accounts_.joinWanList ? "1" : "0");
    memory.Write("wanList", accounts_.wanList);
    memory.Write("direct", accounts_.direct);
    memory.Write("oneMac", accounts_.oneMac);
    const std::span<const SteerControls> steering = SteeringRows();
    for (std::size_t row = 0; row < steering.size(); ++row) {
        const int kind = std::clamp(view_.Selection(steering[row].kind), 0, 2);
        memory.Write(SteerKey(row, "kind"),
                     std::string(kSteerKindNames[static_cast<std::size_t>(kind)]));
        memory.Write(SteerKey(row, "line"), view_.Text(steering[row].line));
        memory.Write(SteerKey(row, "values"), view_.Text(steering[row].values));
    }
    memory.Write(
        "classifier",
        std::string(ClassifierOf(ClassifierAt(view_.Selection(Control::Classifier))).name));
    for (const auto& [control, key] : kNoticeKeys) {
        const std::string value = view_.Text(control);
        memory.Write(key, control == Control::Notices ? KeptNotices(value) : value);
    }
}

std::string Presenter::Folder(const char* key) const {
    return memory_ != nullptr ? memory_->Read(key).value_or("") : std::string();
}

void Presenter::KeepFolder(const char* key, const std::string& path) {
    // Both separators: a Windows path may use either.
    const std::size_t slash = path.find_last_of("/\\");
    if (memory_ == nullptr || slash == std::string::npos) {
        return;
    }
    // A root ("/", "C:\\") keeps its separator: "C:" alone is a drive's current folder.
    const bool root = slash == 0 || path[slash - 1] == ':';
    memory_->Write(key, path.substr(0, root ? slash + 1 : slash));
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
    SteeringEnabled();
    Refresh();
}

void Presenter::Refuse(const InputError& error) {
    if (error.field == InputField::Steering) {
        const SteerProblem problem = DescribeSteerError(error);
        view_.ShowError(InputErrorTitle(), problem.message);
        view_.Focus(problem.at);
        return;
    }
    view_.ShowError(InputErrorTitle(), DescribeInputError(error));
    if (error.field == InputField::Notify) {
        view_.Focus(NoticeFieldOf(error.problem).field);
    } else if (const std::optional<Control> control = ControlOf(error.field)) {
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
    shown_ = ShownScript{result.text, false};
    outputShowsFindings_ = false;
    warnings.clear(); // both modes warn alike; the last one's stand
    for (const ScriptWarning& warning : result.warnings) {
        const Phrase phrase =
            warning.kind == ScriptWarning::Kind::PlaceholderLogin ? text::kPlaceholderLogin
            : warning.kind == ScriptWarning::Kind::EmptyPassword  ? text::kEmptyPassword
            : warning.kind == ScriptWarning::Kind::SharedMac      ? text::kSharedMac
                                                                  : text::kProbeIsResolver;
        warnings.push_back(Fill(Say(phrase), {{"line", std::to_string(warning.line)},
                                              {"login", std::string(kPlaceholderPppoeLogin)},
                                              {"probe", warning.value},
                                              {"port", warning.value}}));
    }
    return true;
}

ScriptRequest Presenter::ReadRequest() const {
    return RequestWith(accounts_);
}

ScriptRequest Presenter::RequestWith(const Accounts& accounts, std::size_t count) const {
    // The fields are read once; every script of one click uses the same values.
    ScriptRequest request;
    for (const FieldRow& field : MainWindowFields()) {
        request.params.*field.param = view_.Text(field.field);
    }
    // A count reads as the number it shows, blanks around it or not.
    request.params.adslnum = Trimmed(request.params.adslnum);
    if (count != 0) {
        request.params.adslnum = std::to_string(count);
    }
    request.quoteChar = view_.Text(Control::QuoteChar);
    request.listSep = view_.Text(Control::ListSeparator);
    request.version = VersionAt(view_.Selection(Control::Version));
    if (request.version == RouterOsVersion::V3) {
        return request;
    }
    AddAccounts(request, accounts);
    std::vector<std::size_t> rows;
    request.steering = SteeringRules(rows, nullptr);
    request.classifier = ClassifierAt(view_.Selection(Control::Classifier));
    AddNotices(request);
    if (!router_) {
        return request;
    }
    // As tolvane-script fills them in from the same export: the router's
    // own default routes stay ahead, and its uplinks that are no line are
    // kept. A note names each value filled in that still stands.
    request.distanceBase = distanceBase_;
    const auto noted = [&](const router::FillChoice& choice) {
        request.notes.push_back("from the router's export: " + router::DescribeChoice(choice));
    };
    for (const router::FillChoice& choice : applied_) {
        const auto at = static_cast<std::size_t>(choice.line > 0 ? choice.line - 1 : 0);
        bool stands = false;
        switch (choice.field) {
        case router::FillField::Version:
            stands = choice.value == std::to_string(MajorNumber(request.version));
            break;
        case router::FillField::Lan:
            stands = request.params.lanip == choice.value;
            break;
        case router::FillField::WanList:
            stands = request.wanList == choice.value;
            break;
        case router::FillField::WanInterface:
            stands = at < request.wanInterfaces.size() && request.wanInterfaces[at] == choice.value;
            break;
        case router::FillField::PppoeUser:
            stands = at < request.logins.size() && request.logins[at].user == choice.value;
            break;
        case router::FillField::DistanceBase:
            stands = true;
            break;
        case router::FillField::Uplink:
            stands = at < request.uplinks.size() && at < filled_.uplinks.size() &&
                     filled_.uplinks[at] && request.uplinks[at] == *filled_.uplinks[at];
            break;
        case router::FillField::KeepUplink:
            break; // below, for the lines as they are now
        }
        if (stands) {
            noted(choice);
        }
    }
    const std::optional<int> lines = ParseLineCount(request.params.adslnum);
    if (lines && !request.uplinks.empty()) {
        std::vector<router::FillChoice> kept;
        router::KeepOtherUplinks(*router_, request, kept);
        for (const router::FillChoice& choice : kept) {
            noted(choice);
        }
        return request;
    }
    std::vector<std::string> lineNames;
    for (int n = 0; lines && n < *lines; ++n) {
        const auto at = static_cast<std::size_t>(n);
        lineNames.push_back(at < request.wanInterfaces.size() && !request.wanInterfaces[at].empty()
                                ? request.wanInterfaces[at]
                                : request.params.adslface + std::to_string(n + 1));
        lineNames.push_back(request.params.adslname + std::to_string(n + 1));
    }
    for (const router::Uplink& uplink : uplinks_) {
        if (!lines ||
            std::find(lineNames.begin(), lineNames.end(), uplink.name) != lineNames.end()) {
            continue;
        }
        request.keepUplinks.push_back(uplink.name);
        noted({router::FillField::KeepUplink, 0, uplink.name,
               uplink.dhcp ? router::FillReason::DhcpUplink : router::FillReason::RouteUplink,
               uplink.via});
    }
    return request;
}

void Presenter::AddAccounts(ScriptRequest& request, const Accounts& accounts) const {
    const std::optional<int> lines = ParseLineCount(request.params.adslnum);
    if (!lines) {
        return;
    }
    // Lines whose accounts were never edited keep the placeholder login.
    std::vector<AccountRow> rows = accounts.rows;
    rows.resize(static_cast<std::size_t>(*lines));
    bool ownWans = false;
    bool probes = false;
    // Lines that are all new PPPoE clients keep the short form, so that their
    // scripts stay as they were; the export's uplinks are always given whole.
    bool kinds = !filled_.uplinks.empty();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AccountRow& row = rows[i];
        request.logins.push_back({row.user, row.password});
        request.weights.push_back(row.weight);
        ownWans = ownWans || !row.wan.empty();
        probes = probes || !row.probe.empty();
        kinds = kinds || row.kind != UplinkKind::Pppoe;
    }
    for (std::size_t i = 0; kinds && i < rows.size(); ++i) {
        request.uplinks.push_back(UplinkOf(rows[i], request.params.adslface, i));
    }
    ownWans = ownWans && !kinds;
    // Default names and no probes are left to the generator, as the command
    // line leaves them when the options are not given.
    for (std::size_t i = 0; ownWans && i < rows.size(); ++i) {
        request.wanInterfaces.push_back(rows[i].wan.empty() ? DefaultWan(request.params.adslface, i)
                                                            : rows[i].wan);
    }
    for (std::size_t i = 0; probes && i < rows.size(); ++i) {
        request.probes.push_back(rows[i].probe);
    }
    request.wanList = accounts.joinWanList ? accounts.wanList : std::string();
    request.direct = accounts.direct;
    request.oneMacPorts = PortList(accounts.oneMac);
}

std::optional<ScriptRequest> Presenter::ReadCheckedRequest(bool steering) {
    ScriptRequest request = ReadRequest();
    // An empty list name would join none, which the ticked box does not say.
    if (request.version != RouterOsVersion::V3 && accounts_.joinWanList &&
        accounts_.wanList.empty()) {
        Refuse({InputField::WanList, InputProblem::EmptyName, {}, {}});
        return std::nullopt;
    }
    if (steering && request.version != RouterOsVersion::V3) {
        std::vector<std::size_t> rows;
        std::optional<SteerProblem> problem;
        SteeringRules(rows, &problem);
        if (!problem) {
            problem = NoticeProblem();
        }
        if (problem) {
            view_.ShowError(InputErrorTitle(), problem->message);
            view_.Focus(problem->at);
            return std::nullopt;
        }
    } else {
        WithoutNotices(request);
    }
    return request;
}

void Presenter::Generate() {
    ShowVersionNote();
    if (!view_.Checked(Control::Nth) && !view_.Checked(Control::Pcc)) {
        // The output stays as it was; the note says what is missing.
        view_.SetText(Control::VersionNote,
                      Fill(Say(text::kTickAMode), {{"nth", TableText(Control::NthLabel)},
                                                   {"pcc", TableText(Control::PccLabel)}}));
        note_ = Note::TickAMode;
        return;
    }
    std::optional<ScriptRequest> checked = ReadCheckedRequest(true);
    if (!checked) {
        return;
    }
    ScriptRequest& request = *checked;
    std::vector<std::string> errors;
    for (const Item& item : Findings(request)) {
        if (item.error) {
            errors.push_back(item.details);
        }
    }
    if (!errors.empty()) {
        Refresh();
        view_.ShowError(ExportClashTitle(), ExportClash(Joined(errors, "\r\n")));
        return;
    }
    std::vector<std::string> warnings;
    const Classifier classifier = request.classifier;
    for (const auto& [box, mode] :
         {std::pair{Control::Nth, BalanceMode::Nth}, std::pair{Control::Pcc, BalanceMode::Pcc}}) {
        if (view_.Checked(box)) {
            request.mode = mode;
            // Nth counts connections: the classifier is PCC's alone.
            request.classifier = mode == BalanceMode::Pcc ? classifier : Classifier::BothAddresses;
            if (!ShowScript(request, warnings)) {
                Refresh();
                return;
            }
        }
    }
    // Lines the provider will refuse are named under the export's findings;
    // those of an earlier click go.
    warnings_ = std::move(warnings);
    Refresh();
}

void Presenter::Clear() {
    view_.SetText(Control::Output, " ");
    shown_.reset();
    warnings_.clear();
    outputShowsFindings_ = false;
    Refresh();
    ShowVersionNote();
}

void Presenter::Forget() {
    ForgetExport();
    if (outputShowsFindings_) {
        view_.SetText(Control::Output, " "); // the findings it showed are gone
        outputShowsFindings_ = false;
    }
    view_.SetEnabled(Control::ForgetExport, false);
    // Greyed, the button cannot keep the focus: it goes to the read button beside it.
    view_.Focus(Control::ReadExport);
    Refresh();
}

void Presenter::ShowVersionNote() {
    view_.SetText(Control::VersionNote, VersionNote(VersionAt(view_.Selection(Control::Version))));
    note_ = Note::Version;
}

void Presenter::Copy() {
    if (ScriptIsStale()) {
        view_.ShowWarning(
            Say(text::kCopyTitle),
            Fill(Say(text::kCopyStale), {{"generate", TableText(Control::Generate)}}));
        return;
    }
    const std::string copied = view_.Text(Control::Output);
    view_.CopyToClipboard(copied);
    // Said in the note, not a box: copying is how most visits end.
    view_.SetText(Control::VersionNote, CopiedNote(copied));
    note_ = Note::Copied;
    copied_ = copied;
}

void Presenter::About() {
    view_.ShowInformation(AboutTitle(), AboutText());
    view_.OpenWebPage(HomePage());
}

void Presenter::EditAccounts() {
    const std::string count = Trimmed(view_.Text(Control::LineCount));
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
    edited.version = VersionAt(view_.Selection(Control::Version));
    edited.linePrefix = prefix;
    edited.ports.clear();
    if (router_) {
        // The ports a line can dial or lease on: Ethernet-like interfaces.
        for (const router::Interface& port : router_->interfaces) {
            if (port.kind == "ethernet" || port.kind == "vlan" || port.kind == "bonding" ||
                port.kind == "macvlan" || !port.defaultName.empty()) {
                edited.ports.push_back(port.name);
            }
        }
    }
    SessionMacs(edited);
    const AccountsCheck check = [this](const Accounts& values) { return CheckAccounts(values); };
    if (!view_.EditAccounts(edited, check)) {
        return;
    }
    edited = AsKept(std::move(edited));
    // Sessions added in the dialog are lines more.
    if (edited.rows.size() > shown) {
        accounts_.rows.resize(std::max(accounts_.rows.size(), edited.rows.size()));
        view_.SetText(Control::LineCount, std::to_string(edited.rows.size()));
    }
    std::copy(edited.rows.begin(), edited.rows.end(), accounts_.rows.begin());
    accounts_.joinWanList = edited.joinWanList;
    accounts_.wanList = edited.wanList;
    accounts_.direct = edited.direct;
    accounts_.oneMac = edited.oneMac;
    Refresh();
}

Accounts Presenter::AsKept(Accounts edited) const {
    // A default name left as it was (or cleared) follows 外网接口名 again.
    const std::string wanPrefix = view_.Text(Control::WanPrefix);
    for (std::size_t i = 0; i < edited.rows.size(); ++i) {
        if (edited.rows[i].wan == DefaultWan(wanPrefix, i)) {
            edited.rows[i].wan.clear();
        }
    }
    return edited;
}

std::optional<AccountsFault> Presenter::CheckAccounts(const Accounts& edited) const {
    const std::span<const AccountColumn> columns = AccountColumns();
    const auto columnOf = [&](InputField field) {
        const AccountColumn* column = ColumnOf(field);
        return column != nullptr ? static_cast<std::size_t>(column - columns.data())
                                 : columns.size();
    };
    if (edited.joinWanList && edited.wanList.empty()) {
        return AccountsFault{
            AccountsFault::Where::WanList, 0, 0,
            DescribeInputError({InputField::WanList, InputProblem::EmptyName, {}, {}})};
    }
    // The dialog's values in the request the main window's make now.
    Accounts accounts = accounts_;
    const Accounts kept = AsKept(edited);
    // Sessions added in the dialog are lines more.
    const std::optional<int> count = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    const bool added = count && kept.rows.size() > static_cast<std::size_t>(*count);
    accounts.rows.resize(std::max(accounts.rows.size(), kept.rows.size()));
    std::copy(kept.rows.begin(), kept.rows.end(), accounts.rows.begin());
    accounts.joinWanList = kept.joinWanList;
    accounts.wanList = kept.wanList;
    accounts.direct = kept.direct;
    accounts.oneMac = kept.oneMac;
    ScriptRequest request = RequestWith(accounts, added ? kept.rows.size() : 0);
    if (request.version == RouterOsVersion::V3) {
        return std::nullopt;
    }
    // A main window's field at fault is the main window's to name: checked
    // with its default value instead, so that the dialog's own are reached.
    const ScriptParams defaults = DefaultScriptParams();
    for (std::size_t tries = 0; tries <= MainWindowFields().size(); ++tries) {
        const std::optional<InputError> error = DescribeScript(request).error;
        if (!error) {
            return std::nullopt;
        }
        // A name shared with a line's default one: the line where it was
        // typed is the one to change.
        if (error->problem == InputProblem::SameInterface ||
            error->problem == InputProblem::NameIsInterface) {
            for (std::size_t row = 0; row < kept.rows.size(); ++row) {
                if (!kept.rows[row].wan.empty() && kept.rows[row].wan == error->value) {
                    InputError inRow = *error;
                    inRow.field = InputField::WanInterfaces;
                    inRow.line = static_cast<int>(row) + 1;
                    return AccountsFault{AccountsFault::Where::Cell, row,
                                         columnOf(InputField::WanInterfaces),
                                         DescribeInputError(inRow)};
                }
            }
        }
        if (const FieldRow* field = FieldOf(error->field)) {
            if (request.params.*field->param == defaults.*field->param) {
                return std::nullopt;
            }
            request.params.*field->param = defaults.*field->param;
            continue;
        }
        switch (error->field) {
        case InputField::WanList:
            return AccountsFault{AccountsFault::Where::WanList, 0, 0, DescribeInputError(*error)};
        case InputField::Direct:
            return AccountsFault{AccountsFault::Where::Direct, 0, 0, DescribeInputError(*error)};
        default:
            break;
        }
        if (error->problem == InputProblem::NotASharedPort) {
            return AccountsFault{AccountsFault::Where::OneMac, 0, 0, DescribeInputError(*error)};
        }
        const AccountColumn* cell = ColumnOf(*error);
        const std::size_t column =
            cell != nullptr ? static_cast<std::size_t>(cell - columns.data()) : columns.size();
        if (error->problem == InputProblem::NoWeightedLine && !edited.rows.empty()) {
            return AccountsFault{AccountsFault::Where::Cell, 0, columnOf(InputField::Weights),
                                 DescribeInputError(*error)};
        }
        if (error->line < 1 || column >= columns.size() ||
            static_cast<std::size_t>(error->line) > edited.rows.size()) {
            return std::nullopt;
        }
        // Named after the cell the cursor goes to.
        return AccountsFault{AccountsFault::Where::Cell, static_cast<std::size_t>(error->line - 1),
                             column, DescribeInputError(*error)};
    }
    return std::nullopt;
}

void Presenter::Undo() {
    std::optional<ScriptRequest> request = ReadCheckedRequest(false);
    if (!request) {
        return;
    }
    // As tolvane-script's --undo: every steered item goes by its tag.
    request->steering.clear();
    request->classifier = Classifier::BothAddresses;
    const ScriptResult result = GenerateUndoScript(*request);
    if (result.error) {
        Refuse(*result.error);
        return;
    }
    view_.SetText(Control::Output, result.text);
    shown_ = ShownScript{result.text, true};
    outputShowsFindings_ = false;
    warnings_.clear();
    Refresh();
}

void Presenter::ShowStatus() {
    const std::optional<ScriptRequest> request = ReadCheckedRequest(false);
    if (!request) {
        return;
    }
    const ScriptResult result = GenerateStatusScript(*request);
    if (result.error) {
        Refuse(*result.error);
        return;
    }
    view_.SetText(Control::Output, result.text);
    shown_ = ShownScript{result.text, false, true};
    outputShowsFindings_ = false;
    warnings_.clear();
    Refresh();
}

void Presenter::VersionChosen() {
    const RouterOsVersion version = VersionAt(view_.Selection(Control::Version));
    const bool v3 = version == RouterOsVersion::V3;
    ShowVersionNote();
    // The gateway range means something to the 3.x script alone.
    for (const Control control :
         {Control::GatewayRange, Control::GatewayRangeLabel, Control::GatewaySuffix}) {
        view_.SetEnabled(control, v3);
    }
    // 3.x has one login for every line and no undo or status script.
    for (const Control control : {Control::Accounts, Control::Undo, Control::LineStatus}) {
        view_.SetEnabled(control, !v3);
    }
    SteeringEnabled();
    Refresh();
}

void Presenter::ValuesChanged() {
    // Another line count is filled again from the export, as reading it would.
    const std::optional<int> lines = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    if (router_ && lines && lines != fillCount_) {
        filled_.lines.clear(); // the count is the admin's now
        FillFromExport(false);
    }
    Refresh();
}

void Presenter::ShowFindings() {
    std::vector<std::string> whole;
    if (ScriptIsStale()) {
        whole.push_back(Say(text::kStaleLine));
    }
    std::vector<std::string> commands;
    for (const Item& item : Findings(ReadRequest())) {
        whole.push_back(item.details);
        if (!item.command.empty() &&
            std::find(commands.begin(), commands.end(), item.command) == commands.end()) {
            commands.push_back(item.command);
        }
    }
    if (!ScriptIsStale()) {
        whole.insert(whole.end(), warnings_.begin(), warnings_.end());
    }
    view_.ShowDetails(Say(text::kFindingsTitle),
                      whole.empty() ? Say(text::kNoFindings) : Joined(whole, "\r\n\r\n"),
                      Joined(commands, "\r\n"));
}

void Presenter::ChooseList1() {
    ChooseList(0);
}

void Presenter::ChooseList2() {
    ChooseList(1);
}

void Presenter::ChooseList3() {
    ChooseList(2);
}

void Presenter::ChooseList(std::size_t row) {
    const SteerControls& controls = SteeringRows()[row];
    const std::vector<FileType> types = {{Say(text::kSteerListFiles), "*.txt *.lst *.rsc"},
                                         {AllFilesText(), "*"}};
    const std::optional<std::string> path =
        view_.ChooseFile(Say(text::kSteerListTitle), types, Folder("listFolder"));
    if (!path) {
        return;
    }
    KeepFolder("listFolder", *path);
    if (path->find(',') != std::string::npos) {
        view_.ShowError(InputErrorTitle(), Fill(Say(text::kSteerCommaPath),
                                                {{"value", tolvane::text::Quoted(*path)}}));
        return;
    }
    const std::string values = Trimmed(view_.Text(controls.values));
    view_.SetText(controls.values, values + (values.empty() ? "@" : ",@") + *path);
    view_.Focus(controls.line);
    Refresh();
}

void Presenter::SteeringEnabled() {
    const bool v3 = VersionAt(view_.Selection(Control::Version)) == RouterOsVersion::V3;
    for (const SteerControls& row : SteeringRows()) {
        for (const Control control : {row.kind, row.line, row.values, row.file}) {
            view_.SetEnabled(control, !v3);
        }
    }
    const bool classifier = !v3 && !view_.Checked(Control::Nth);
    view_.SetEnabled(Control::Classifier, classifier);
    for (const Control control : {Control::Notices, Control::NoticeHold, Control::NoticeBody}) {
        view_.SetEnabled(control, !v3);
    }
}

void Presenter::AddNotices(ScriptRequest& request) const {
    NoticeList notices = SplitNotices(view_.Text(Control::Notices));
    if (notices.items.size() == 1 && notices.items.front().empty()) {
        return; // none asked for: the body and the hold-down mean nothing
    }
    request.notify = std::move(notices.items);
    request.notifyBody = view_.Text(Control::NoticeBody);
    request.notifyHold =
        ParseNotifyHold(Trimmed(view_.Text(Control::NoticeHold))).value_or(kDefaultNotifyHold);
}

std::optional<Presenter::SteerProblem> Presenter::NoticeProblem() const {
    const NoticeList notices = SplitNotices(view_.Text(Control::Notices));
    if (notices.items.size() == 1 && notices.items.front().empty()) {
        return std::nullopt;
    }
    if (notices.emptyItem != 0) {
        return SteerProblem{Control::Notices, Fill(Say(text::kSteerEmptyItem),
                                                   {{"field", TableText(Control::NoticesLabel)}})};
    }
    const std::string hold = Trimmed(view_.Text(Control::NoticeHold));
    if (!ParseNotifyHold(hold)) {
        return SteerProblem{
            Control::NoticeHold,
            DescribeNotice({InputField::Notify, InputProblem::HoldPastRange, hold, {}})};
    }
    return std::nullopt;
}

std::vector<SteerRule> Presenter::SteeringRules(std::vector<std::size_t>& rows,
                                                std::optional<SteerProblem>* problem) const {
    const std::span<const SteerControls> steering = SteeringRows();
    std::vector<SteerRule> rules;
    rows.clear();
    const std::optional<int> lines = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    const std::string maxLine = std::to_string(lines.value_or(kMaxLines));
    // One pass, so that braces in a typed value are never read as a name.
    const auto fault = [&](Control at, Phrase pattern, std::size_t row, const std::string& value,
                           const std::string& reason) {
        if (problem == nullptr || *problem) {
            return;
        }
        *problem = SteerProblem{
            at, Fill(Say(pattern),
                     {{"field", Fill(Say(text::kSteerRow), {{"row", std::to_string(row + 1)}})},
                      {"value", value},
                      {"max", maxLine},
                      {"reason", reason}})};
    };
    for (std::size_t row = 0; row < steering.size(); ++row) {
        const SteerControls& controls = steering[row];
        const std::string line = Trimmed(view_.Text(controls.line));
        const std::string values = Trimmed(view_.Text(controls.values));
        if (values.empty()) {
            if (!line.empty()) {
                fault(controls.values, text::kSteerNoValues, row, {}, {});
            }
            continue;
        }
        const SteerKind kind = SteerKindAt(view_.Selection(controls.kind));
        if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
            fault(controls.line, text::kSteerLine, row, tolvane::text::Quoted(line), {});
            continue;
        }
        std::string parsed;
        std::optional<SteerRule> rule = ParseSteerRule(kind, line + ":" + values, parsed);
        if (!rule) {
            const bool number = parsed.find("line number") != std::string::npos;
            fault(number ? controls.line : controls.values,
                  number ? text::kSteerLine : text::kSteerEmptyItem, row,
                  tolvane::text::Quoted(line), {});
            continue;
        }
        bool read = true;
        for (SteerItem& item : rule->items) {
            if (!item.list) {
                continue;
            }
            constexpr std::size_t kLimit = std::size_t{64} << 20; // as tolvane-script's
            files::InputFile file = files::ReadInputFile(item.text, kLimit);
            const std::string name = tolvane::text::Quoted(item.text);
            switch (file.problem) {
            case files::InputFile::Problem::None:
                item.listText = std::move(file.bytes);
                continue;
            case files::InputFile::Problem::TooLarge:
                fault(controls.values, text::kSteerListTooLarge, row, name, {});
                break;
            case files::InputFile::Problem::Directory:
            case files::InputFile::Problem::Device:
            case files::InputFile::Problem::CannotOpen:
            case files::InputFile::Problem::CannotRead: {
                const std::string reason =
                    file.problem == files::InputFile::Problem::Directory ? Say(text::kSteerIsFolder)
                    : file.problem == files::InputFile::Problem::Device  ? Say(text::kSteerIsDevice)
                    : file.problem == files::InputFile::Problem::CannotRead
                        ? Say(text::kSteerReadFailed)
                        : tolvane::text::ForTerminal(file.reason);
                fault(controls.values, text::kSteerUnreadable, row, name, reason);
                break;
            }
            }
            read = false; // the generator would name an empty list: the file is at fault
        }
        if (read || problem == nullptr) {
            rows.push_back(row);
            rules.push_back(std::move(*rule));
        }
    }
    return rules;
}

Presenter::SteerProblem Presenter::DescribeSteerError(const InputError& error) const {
    std::vector<std::size_t> rows;
    SteeringRules(rows, nullptr);
    const std::size_t at = error.rule >= 1 && static_cast<std::size_t>(error.rule) <= rows.size()
                               ? rows[static_cast<std::size_t>(error.rule - 1)]
                               : 0;
    const SteerControls& controls = SteeringRows()[at];
    const std::string field = Fill(Say(text::kSteerRow), {{"row", std::to_string(at + 1)}});
    const std::string value = tolvane::text::Quoted(error.value);
    const std::optional<int> lines = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    const auto say = [&](Phrase pattern) {
        return Fill(Say(pattern), {{"field", field},
                                   {"value", value},
                                   {"max", std::to_string(lines.value_or(kMaxLines))},
                                   {"lan", TableText(Control::LanLabel)}});
    };
    const bool sources = SteerKindAt(view_.Selection(controls.kind)) == SteerKind::Sources;
    switch (error.problem) {
    case InputProblem::UnknownLine:
        return {controls.line, say(text::kSteerLine)};
    case InputProblem::NotADestination:
        return {controls.values, say(sources ? text::kSteerNotSource : text::kSteerNotDestination)};
    case InputProblem::NotForThisVersion:
        return {controls.values, say(text::kSteerHostName)};
    case InputProblem::SourceOutsideLan:
        return {controls.values, say(text::kSteerOutsideLan)};
    case InputProblem::NoPrefix:
        return {controls.values, say(text::kSteerListEmpty)};
    case InputProblem::ListTooLarge:
        return {controls.values,
                Fill(Say(text::kSteerTooLarge),
                     {{"value", error.value}, {"max", std::to_string(kMaxSteerPrefixes)}})};
    case InputProblem::HostBitsSet:
        return {controls.values, say(text::kHostBitsSet)};
    case InputProblem::ControlCharacter:
        return {controls.values, say(text::kControlCharacter)};
    default:
        return {controls.values, error.message};
    }
}

bool Presenter::ScriptIsStale() const {
    if (!shown_) {
        return false;
    }
    ScriptRequest request = ReadRequest();
    if (request.version != RouterOsVersion::V3 && accounts_.joinWanList &&
        accounts_.wanList.empty()) {
        return true; // refused now
    }
    if (shown_->undo || shown_->status) {
        WithoutNotices(request);
    }
    if (shown_->undo) {
        request.steering.clear();
        request.classifier = Classifier::BothAddresses;
        const ScriptResult undo = GenerateUndoScript(request);
        return undo.error || undo.text != shown_->text;
    }
    if (shown_->status) {
        const ScriptResult status = GenerateStatusScript(request);
        return status.error || status.text != shown_->text;
    }
    // Generate writes the Pcc script last.
    if (view_.Checked(Control::Pcc)) {
        request.mode = BalanceMode::Pcc;
    } else if (view_.Checked(Control::Nth)) {
        request.mode = BalanceMode::Nth;
        request.classifier = Classifier::BothAddresses;
    } else {
        return true;
    }
    const ScriptResult script = GenerateScript(request);
    return script.error || script.text != shown_->text;
}

void Presenter::Refresh() {
    Remember();
    const bool stale = ScriptIsStale();
    // A note on what was copied or what to tick holds only until it no longer does.
    if ((note_ == Note::Copied && (stale || view_.Text(Control::Output) != copied_)) ||
        (note_ == Note::TickAMode &&
         (view_.Checked(Control::Nth) || view_.Checked(Control::Pcc)))) {
        ShowVersionNote();
    }
    view_.SetEnabled(Control::Output, !stale);
    std::vector<std::string> lines;
    if (stale) {
        lines.push_back(Say(text::kStaleLine));
    }
    const std::vector<Item> items = Findings(ReadRequest());
    std::vector<std::string> details;
    for (const Item& item : items) {
        lines.push_back(item.line);
        details.push_back(item.details);
    }
    if (!stale) {
        lines.insert(lines.end(), warnings_.begin(), warnings_.end());
    }
    view_.SetText(Control::Findings, Joined(lines, "\n"));
    // The list shows two lines at a time; the output area shows them whole
    // until a script takes its place.
    if (outputShowsFindings_) {
        view_.SetText(Control::Output, Joined(details, "\r\n"));
    }
}

void Presenter::ChooseExport() {
    const std::vector<FileType> types = {{ExportFilesText(), "*.rsc *.txt"}, {AllFilesText(), "*"}};
    if (const std::optional<std::string> path =
            view_.ChooseFile(ExportTitle(), types, Folder("exportFolder"))) {
        ReadExport(*path);
    }
}

void Presenter::Unfill(router::ExplicitFields& given) {
    if (!filled_.lines.empty() && Trimmed(view_.Text(Control::LineCount)) == filled_.lines) {
        view_.SetText(Control::LineCount, defaults::kAdslnum);
    }
    const std::optional<int> lines = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    const auto count = static_cast<std::size_t>(lines.value_or(0));
    std::vector<AccountRow>& rows = accounts_.rows;
    if (rows.size() < count) {
        rows.resize(count);
    }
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
    const std::string wanPrefix = view_.Text(Control::WanPrefix);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AccountRow& row = rows[i];
        if (i < filled_.uplinks.size() && filled_.uplinks[i] &&
            UplinkOf(row, wanPrefix, i) == *filled_.uplinks[i]) {
            row.kind = UplinkKind::Pppoe;
            row.wan.clear();
            row.gateway.clear();
        }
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
        given.uplinks = given.uplinks || (i < count && row.kind != UplinkKind::Pppoe);
    }
    filled_ = {};
}

void Presenter::ForgetExport() {
    if (!router_) {
        return;
    }
    // The version the export chose goes back to the one the window starts with.
    if (filled_.version != 0 && view_.Selection(Control::Version) == filled_.version) {
        view_.SetSelection(Control::Version, 0);
        VersionChosen();
    }
    router::ExplicitFields given;
    Unfill(given);
    router_.reset();
    uplinks_.clear();
    distanceBase_ = 1;
    applied_.clear();
    readLines_.clear();
    fillChoices_.clear();
    fillCount_.reset();
}

void Presenter::ReadExport(const std::string& path) {
    const Busy busy(busy_);
    const std::string name = tolvane::text::Quoted(files::BaseName(path));
    router::ExportResult read = router::ReadExportFile(path);
    if (!read.config) {
        view_.ShowError(ExportTitle(), ExportRefused(name, read.reason));
        return;
    }
    router_ = std::move(read.config);
    KeepFolder("exportFolder", path);
    readLines_ = {
        {ExportRead(name, router_->version.empty() ? std::string()
                                                   : tolvane::text::Quoted(router_->version)),
         {}}};
    if (read.truncated) {
        readLines_.push_back({ExportTruncated(), {}});
    }
    FillFromExport(true);
    shown_.reset();
    warnings_.clear();
    outputShowsFindings_ = true;
    view_.SetEnabled(Control::ForgetExport, true);
    Refresh();
}

void Presenter::FillFromExport(bool lineCount) {
    // What the last fill put in goes back to the window's defaults, so that
    // this one replaces it; what the user typed stays and is not filled.
    router::ExplicitFields given;
    Unfill(given);
    std::vector<AccountRow>& rows = accounts_.rows;

    // The request is the window's own, with nothing of the export.
    std::optional<router::RouterConfig> config = std::move(router_);
    router_.reset();
    // The router's own uplinks are the lines, unless the admin typed a count.
    if (lineCount && !countTyped_ &&
        Trimmed(view_.Text(Control::LineCount)) == defaults::kAdslnum) {
        const std::vector<router::RouterUplink> own = router::RouterUplinks(*config);
        const auto offered = std::count_if(
            own.begin(), own.end(), [](const router::RouterUplink& u) { return u.Offered(); });
        if (offered >= kMinLines) {
            filled_.lines = std::to_string(std::min<long>(offered, kMaxLines));
            view_.SetText(Control::LineCount, filled_.lines);
        }
    }
    fillCount_ = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    const auto count = static_cast<std::size_t>(fillCount_.value_or(0));
    if (rows.size() < count) {
        rows.resize(count);
    }
    ScriptRequest request = ReadRequest();
    if (request.version == RouterOsVersion::V3) {
        AddAccounts(request, accounts_); // the export may choose 6.x or 7.x
    }
    // As tolvane-script reads it: the router's own uplinks are the first lines.
    const router::FillResult fill =
        router::FillRequest(*config, request, given, {true, std::nullopt});
    applied_.clear();
    for (const router::FillChoice& choice : fill.choices) {
        if (!choice.applied) {
            continue;
        }
        applied_.push_back(choice);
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
        case router::FillField::Uplink: {
            // The fill gives every line's uplink, this one's among them.
            const Uplink& uplink = fill.request.uplinks.at(line);
            filled_.uplinks.resize(std::max(filled_.uplinks.size(), line + 1));
            filled_.uplinks[line] = uplink;
            rows[line].kind = uplink.kind;
            rows[line].wan = uplink.port;
            rows[line].gateway = uplink.gateway;
            break;
        }
        case router::FillField::KeepUplink:
        case router::FillField::DistanceBase:
            break; // kept with the export, for the lines as they are when a script is made
        }
    }
    distanceBase_ = fill.request.distanceBase;
    uplinks_ = router::OwnUplinks(*config);
    router_ = std::move(config);
    fillChoices_.clear();
    for (const router::FillChoice& choice : fill.choices) {
        if (choice.field != router::FillField::KeepUplink &&
            choice.field != router::FillField::DistanceBase) {
            fillChoices_.push_back(choice);
        }
    }
}

bool Presenter::LinesGiven() const {
    // Every counted line has its port or its kind: advice on filling them is done.
    const std::optional<int> lines = ParseLineCount(Trimmed(view_.Text(Control::LineCount)));
    if (!lines) {
        return false;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(*lines); ++i) {
        if (i >= accounts_.rows.size() ||
            (accounts_.rows[i].wan.empty() && accounts_.rows[i].kind == UplinkKind::Pppoe)) {
            return false;
        }
    }
    return true;
}

std::vector<Presenter::Item> Presenter::Findings(const ScriptRequest& request) const {
    if (!router_) {
        return {};
    }
    std::vector<Item> items;
    for (const auto& [line, details] : readLines_) {
        items.push_back({line, details.empty() ? line : details, false, {}});
    }
    const bool linesGiven = LinesGiven();
    for (const router::FillChoice& choice : fillChoices_) {
        if (choice.reason == router::FillReason::TooFewWanCandidates && linesGiven) {
            continue; // the lines it asked for are there now
        }
        items.push_back({DescribeFillChoice(choice), FillChoiceDetails(choice), false, {}});
    }
    FindingContext context;
    context.lan = request.params.lanip;
    context.routerLan = router::LanNetworks(*router_);
    // Lines whose WAN interface the user never gave, while 外网接口名 is the
    // window's own.
    const std::optional<int> lines = ParseLineCount(request.params.adslnum);
    for (std::size_t i = 0; lines && request.params.adslface == defaults::kAdslface &&
                            i < static_cast<std::size_t>(*lines);
         ++i) {
        if (i >= accounts_.rows.size() || accounts_.rows[i].wan.empty()) {
            context.placeholders.push_back(DefaultWan(request.params.adslface, i));
        }
    }
    for (const router::Finding& finding : router::CheckRequest(*router_, request)) {
        // The input's own refusal says that, naming the field.
        if (finding.code == router::FindingCode::InvalidRequest) {
            continue;
        }
        items.push_back({FindingLine(finding, context), FindingDetails(finding, context),
                         finding.severity == router::Severity::Error,
                         FindingCommand(finding, context)});
    }
    return items;
}

} // namespace tolvane::form
