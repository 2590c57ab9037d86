#pragma once

// Reads the text RouterOS 6.x and 7.x print for /export (and /export terse,
// /export verbose): bytes in, a RouterConfig or one line saying why not out.

#include "router/RouterConfig.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::router {

// Larger files are refused before anything is read: a real export is far
// smaller, and the reader's memory grows with the file.
inline constexpr std::size_t kMaxExportBytes = std::size_t{64} << 20;

struct ExportResult {
    std::optional<RouterConfig> config; // empty when refused
    std::string refusal;                // one English line when refused
    bool truncated = false;             // the file ends inside a command; that command was left out
    bool utf16 = false;                 // the file was UTF-16 and was read as such
};

ExportResult ReadExport(std::string_view bytes);

// Reads the file at `path`: one that is larger than kMaxExportBytes is
// refused before any of it is read, one that cannot be opened or read is
// refused with the system's reason. The refusal does not name the file; the
// caller does.
ExportResult ReadExportFile(const std::filesystem::path& path);

// The value of one RouterOS string literal's body, escapes resolved: \" \\ \n
// \r \t \a \b \f \v \$ \? \_ and \XX bytes. Unknown escapes keep the
// character after the backslash.
std::string DecodeRouterOsEscapes(std::string_view body);

} // namespace tolvane::router
