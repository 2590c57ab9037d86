#include "router/ExportReader.h"

#include "files/InputFile.h"

#include "router/ExportText.h"
#include "router/MenuReader.h"
#include "text/Shown.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::router {
namespace {

using exporttext::Trim;

constexpr std::string_view kHowToExport =
    "; on the router run /export file=router and read router.rsc";

// "1.5 MiB": tenths of a MiB, rounded, without printf's floating point,
// whose formatting code is a twentieth of the Windows window's download.
std::string Size(std::size_t bytes) {
    const std::uint64_t tenths = (std::uint64_t{bytes} * 10 + (1U << 19)) >> 20;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

} // namespace

ExportResult ReadExport(std::string_view bytes) {
    ExportResult result;
    const auto refuse = [&](Refusal reason, std::string why) {
        result.reason = reason;
        result.refusal = std::move(why) + std::string(kHowToExport);
        return result;
    };
    if (bytes.size() > kMaxExportBytes) {
        return refuse(Refusal::TooLarge, "the file is " + Size(bytes.size()) +
                                             ", more than an export can be (64 MiB)");
    }
    if (exporttext::IsBackup(bytes)) {
        return refuse(Refusal::Backup, "this is a binary .backup file, not an export");
    }
    std::string converted;
    std::size_t skip = 0;
    if (const exporttext::Utf16 utf16 = exporttext::DetectUtf16(bytes, skip);
        utf16 != exporttext::Utf16::No) {
        bool cut = false;
        converted =
            exporttext::Utf16ToUtf8(bytes.substr(skip), utf16 == exporttext::Utf16::BigEndian, cut);
        result.utf16 = true;
        result.truncated = cut;
        bytes = converted;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (bytes.find_first_not_of("\r\n \t") == std::string_view::npos) {
        return refuse(Refusal::Empty, "the file is empty");
    }
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        return refuse(Refusal::Binary, "this is a binary file (a zero byte at offset " +
                                           std::to_string(zero) + "), not a RouterOS export");
    }

    RouterConfig config;
    config.menus.emplace_back("/");
    MenuReader reader(config);
    exporttext::PhysicalLines lines(bytes);
    exporttext::Continuation continuation;
    std::string_view line;
    std::string_view command;
    std::uint32_t startLine = 0;
    bool lastComplete = true;
    std::vector<std::size_t> itemsPerMenu;
    while (lines.Next(line)) {
        const std::uint32_t lineNumber = lines.Number();
        if (!continuation.Open()) {
            startLine = lineNumber;
            const std::string_view trimmed = Trim(line);
            if (trimmed.starts_with('#')) {
                reader.Line(line, lineNumber);
                continue;
            }
            if (trimmed.empty() || exporttext::IsPrompt(trimmed)) {
                continue;
            }
            if (!reader.SawMenu() && trimmed != "{" && trimmed != "}") {
                if (reader.TolvaneHeader() != 0) {
                    return refuse(Refusal::TolvaneScript,
                                  "this is a script Tolvane wrote (line " +
                                      std::to_string(reader.TolvaneHeader()) +
                                      " is its header), not the router's export");
                }
                if (!trimmed.starts_with('/')) {
                    return refuse(Refusal::NotExport,
                                  "this is not a RouterOS export: line " +
                                      std::to_string(lineNumber) + ", " + text::Quoted(trimmed) +
                                      ", is neither a comment nor a menu line such as "
                                      "/ip address, and an export's first command is one");
                }
            }
        }
        if (continuation.Add(line, command) && !Trim(command).empty()) {
            const std::size_t before = config.items.size();
            lastComplete = reader.Line(command, startLine);
            if (config.items.size() != before) {
                const std::uint32_t menu = config.items.back().menu;
                itemsPerMenu.resize(std::max<std::size_t>(itemsPerMenu.size(), menu + 1));
                if (++itemsPerMenu[menu] > MaxItemsIn(config.menus[menu])) {
                    return refuse(Refusal::TooManyItems,
                                  text::ForTerminal(config.menus[menu]) + " holds more than " +
                                      std::to_string(MaxItemsIn(config.menus[menu])) +
                                      " items (line " + std::to_string(startLine) +
                                      " is one too many), more than a router's export has");
                }
            }
        }
    }
    if (continuation.Open() || !lastComplete) {
        // Cut inside a command: what came before it stands, it does not.
        result.truncated = true;
        if (!lastComplete && !config.items.empty()) {
            config.items.back().used = false;
        }
    }
    if (!reader.SawMenu()) {
        if (reader.TolvaneHeader() != 0) {
            return refuse(Refusal::TolvaneScript, "this is a script Tolvane wrote, not the "
                                                  "router's export");
        }
        return refuse(Refusal::NotExport,
                      "this is not a RouterOS export: it has no menu line such as /ip address");
    }
    reader.Finish();
    result.config = std::move(config);
    return result;
}

ExportResult ReadExportFile(const std::string& utf8Path) {
    using Problem = files::InputFile::Problem;
    files::InputFile file = files::ReadInputFile(utf8Path, kMaxExportBytes);
    ExportResult result;
    const auto refuse = [&](Refusal reason, std::string why) {
        result.reason = reason;
        result.refusal = std::move(why);
        return result;
    };
    switch (file.problem) {
    case Problem::None:
        return ReadExport(file.bytes);
    case Problem::Directory:
        return refuse(Refusal::Directory, "this is a folder, not a file; give the .rsc file in it");
    case Problem::Device:
        return refuse(Refusal::Device,
                      "this is a device, not a file; save the export to a file first");
    case Problem::TooLarge:
        return refuse(Refusal::TooLarge, "the file is " + Size(file.size) +
                                             ", more than an export can be (64 MiB)" +
                                             std::string(kHowToExport));
    case Problem::CannotOpen:
        return refuse(Refusal::CannotOpen, "the file cannot be opened: " + file.reason);
    case Problem::CannotRead:
        return refuse(Refusal::CannotRead, "the file cannot be read");
    }
    return refuse(Refusal::CannotRead, "the file cannot be read");
}

std::size_t MaxItemsIn(std::string_view menu) {
    if (menu == "/ip firewall address-list") {
        return kMaxAddressListEntries;
    }
    if (menu == "/ip route" || menu == "/ip dhcp-client" || menu.starts_with("/interface ")) {
        return kMaxRecordsPerMenu;
    }
    return kMaxItemsPerMenu;
}

std::string_view RefusalName(Refusal reason) {
    switch (reason) {
    case Refusal::None:
        return "none";
    case Refusal::TooLarge:
        return "too-large";
    case Refusal::Empty:
        return "empty";
    case Refusal::Backup:
        return "backup";
    case Refusal::Binary:
        return "binary";
    case Refusal::NotExport:
        return "not-export";
    case Refusal::TolvaneScript:
        return "tolvane-script";
    case Refusal::TooManyItems:
        return "too-many-items";
    case Refusal::Directory:
        return "directory";
    case Refusal::Device:
        return "device";
    case Refusal::CannotOpen:
        return "cannot-open";
    case Refusal::CannotRead:
        return "cannot-read";
    }
    return "none";
}

} // namespace tolvane::router
