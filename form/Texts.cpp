#include "form/Texts.h"

#include "tolvane/credits.h"

#include <algorithm>

namespace tolvane::form {

std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string filled;
    filled.reserve(pattern.size());
    while (!pattern.empty()) {
        const std::size_t open = pattern.find('{');
        filled.append(pattern.substr(0, open));
        if (open == std::string_view::npos) {
            break;
        }
        pattern.remove_prefix(open);
        const std::size_t close = pattern.find('}');
        const std::string_view name =
            close == std::string_view::npos ? std::string_view() : pattern.substr(1, close - 1);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& entry) { return entry.first == name; });
        if (value == values.end()) {
            filled += '{';
            pattern.remove_prefix(1);
            continue;
        }
        filled += value->second; // values are not searched for names again
        pattern.remove_prefix(close + 1);
    }
    return filled;
}

std::string WindowCaption() {
    return Fill(Say(text::kCaption), {{"author", TOLVANE_AUTHOR}});
}

std::string AboutTitle() {
    return Say(text::kAboutTitle);
}

namespace {

// The names a build that gives none shows, in the window's language; names a
// build gives are shown as given.
constexpr Phrase kNoDonors1{"捐助者一 捐助者二 捐助者三 捐助者四", "Donor1 Donor2 Donor3 Donor4"};
constexpr Phrase kNoDonors2{"捐助者五 捐助者六 捐助者七", "Donor5 Donor6 Donor7"};

std::string Donors(std::string_view given, Phrase placeholder) {
    return given == placeholder.zh ? Say(placeholder) : std::string(given);
}

} // namespace

std::string AboutText() {
    return Fill(Say(text::kAboutAuthor), {{"author", TOLVANE_AUTHOR}}) + "\r\n" +
           Say(text::kAboutThanks) + "\r\n" + Donors(TOLVANE_DONORS_1, kNoDonors1) + "\r\n" +
           Donors(TOLVANE_DONORS_2, kNoDonors2) + "\r\n" + Say(text::kAboutOrder) + "\r\n" +
           Say(text::kAboutWritten);
}

std::string HomePage() {
    return TOLVANE_HOMEPAGE;
}

std::string AccountsTitle() {
    return Say(text::kAccountsTitle);
}

std::string ShowPasswordsText() {
    return Say(text::kShowPasswords);
}

std::string WanListText() {
    return Say(text::kWanList);
}

std::string DirectText() {
    return Say(text::kDirect);
}

std::string OneMacText() {
    return Say(text::kOneMac);
}

std::string AddSessionsText() {
    return Say(text::kAddSessions);
}

std::string AddSessionsButtonText() {
    return Say(text::kAddSessionsButton);
}

std::string OkText() {
    return Say(text::kOk);
}

std::string CancelText() {
    return Say(text::kCancel);
}

std::string CopyCommandText() {
    return Say({"复制命令", "Copy command"});
}

std::string ExportTitle() {
    return Say(text::kExportTitle);
}

std::string ExportFilesText() {
    return Say(text::kExportFiles);
}

std::string AllFilesText() {
    return Say(text::kAllFiles);
}

std::string ExportRefused(const std::string& file, router::Refusal why) {
    using router::Refusal;
    Phrase reason = text::kRefusedCannotRead;
    switch (why) {
    case Refusal::TooLarge:
        reason = text::kRefusedTooLarge;
        break;
    case Refusal::Empty:
        reason = text::kRefusedEmpty;
        break;
    case Refusal::Backup:
        reason = text::kRefusedBackup;
        break;
    case Refusal::Binary:
        reason = text::kRefusedBinary;
        break;
    case Refusal::NotExport:
        reason = text::kRefusedNotExport;
        break;
    case Refusal::TolvaneScript:
        reason = text::kRefusedTolvaneScript;
        break;
    case Refusal::TooManyItems:
        reason = text::kRefusedTooManyItems;
        break;
    case Refusal::Directory:
        reason = text::kRefusedDirectory;
        break;
    case Refusal::Device:
        reason = text::kRefusedDevice;
        break;
    case Refusal::CannotOpen:
        reason = text::kRefusedCannotOpen;
        break;
    case Refusal::None:
    case Refusal::CannotRead:
        break;
    }
    return Fill(Say(text::kExportRefused),
                {{"file", file}, {"why", Fill(Say(reason), {{"how", Say(text::kHowToExport)}})}});
}

std::string ExportRead(const std::string& file, const std::string& version) {
    if (version.empty()) {
        return Fill(Say(text::kExportReadNoVersion), {{"file", file}});
    }
    return Fill(Say(text::kExportRead), {{"file", file}, {"version", version}});
}

std::string ExportTruncated() {
    return Say(text::kExportTruncated);
}

std::string ExportClashTitle() {
    return Say(text::kExportClashTitle);
}

std::string ExportClash(const std::string& errors) {
    return Fill(Say(text::kExportClash), {{"errors", errors}});
}

} // namespace tolvane::form
