#pragma once

// Reads the text RouterOS 6.x and 7.x print for /export (and /export terse,
// /export verbose): bytes in, a RouterConfig or one line saying why not out.

#include "router/RouterConfig.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::router {

// Larger files are refused before anything is read: a real export is far
// smaller, and the reader's memory grows with the file.
inline constexpr std::size_t kMaxExportBytes = std::size_t{64} << 20;

// More items than this in one menu are refused where the next one starts:
// each item read costs memory whatever it holds, so a file of tiny items
// ("add" alone, "{" lines) would take many times its size. Real exports hold
// far fewer, but for address lists, whose entries are only counted.
inline constexpr std::size_t kMaxItemsPerMenu = 250'000;
inline constexpr std::size_t kMaxAddressListEntries = 4'000'000;
// Routes, DHCP clients and interface menus (list members, VLANs, ports…):
// each item becomes a record of names, and a check may give a finding for
// each, so it costs 10 to 40 times its line; a router has a few thousand.
inline constexpr std::size_t kMaxRecordsPerMenu = 50'000;

// kMaxAddressListEntries for /ip firewall address-list, kMaxRecordsPerMenu
// for /ip route, /ip dhcp-client and every /interface menu, else
// kMaxItemsPerMenu.
std::size_t MaxItemsIn(std::string_view menu);

// Why a file is no export, for a window to say in its own language.
enum class Refusal {
    None,
    TooLarge,      // over kMaxExportBytes
    Empty,         // nothing but blanks
    Backup,        // a binary .backup file
    Binary,        // other binary data: a NUL byte
    NotExport,     // text, but not what /export prints: no menu line, or text before it
    TolvaneScript, // a script Tolvane wrote, not the router's export
    TooManyItems,  // over MaxItemsIn(menu) items in one menu
    Directory,     // the path names a folder
    Device,        // the path names a device
    CannotOpen,    // the system refused to open it
    CannotRead,    // the system failed while reading it
};

struct ExportResult {
    std::optional<RouterConfig> config; // empty when refused
    Refusal reason = Refusal::None;
    std::string refusal;    // one English line saying why, when refused
    bool truncated = false; // the file ends inside a command; that command was left out
    bool utf16 = false;     // the file was UTF-16 and was read as such
};

// Lines end in LF, CR LF or a lone CR. A terminal prompt line
// ("[admin@MikroTik] > /export") and "{ }" around the export are read past,
// as /import reads past the braces.
ExportResult ReadExport(std::string_view bytes);

// Reads the file at `utf8Path`: one that is larger than kMaxExportBytes is
// refused before any of it is read, one that cannot be opened or read is
// refused with the system's reason. The refusal does not name the file; the
// caller does.
ExportResult ReadExportFile(const std::string& utf8Path);

// "not-export", "tolvane-script", …: stable, for scripts and tests.
std::string_view RefusalName(Refusal reason);

} // namespace tolvane::router
