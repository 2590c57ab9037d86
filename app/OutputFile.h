#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane {

// Replaces `target` with `bytes` as a whole: the bytes go to a new file beside
// it that is renamed over it, so a failed write leaves no partial file.
// Returns an empty string on success, else a message saying what failed.
std::string ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes);

} // namespace tolvane
