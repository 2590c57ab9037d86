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

// Why a file is no export, for a window to say in its own language.
enum class Refusal {
    None,
    TooLarge,      // over kMaxExportBytes
    Empty,         // nothing but blanks
    Backup,        // a binary .backup file
    Binary,        // other binary data: a NUL byte
    NotExport,     // text, but not what /export prints: no menu line, or text before it
    TolvaneScript, // a script Tolvane wrote, not the router's export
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
