#include "app/OutputFile.h"

#include "app/OutputFilePath.h"
#include "text/Shown.h"
#include "win32/Text.h"

#include <algorithm>

#include <windows.h>

namespace tolvane {

using output_file::FolderOf;
using output_file::FolderShown;
using output_file::JoinPath;
using output_file::TemporaryName;
using win32::Widen;

namespace {

std::string Failed(const std::string& step, const std::string& path, DWORD error) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    if (reason.empty()) {
        reason = "error " + std::to_string(error);
    }
    return "cannot " + step + " " + text::ForTerminal(path) + ": " + reason;
}

} // namespace

// Windows keeps the simple path: a new file beside the target, flushed and
// moved over it.
std::string WriteOutputFile(const std::string& path, std::string_view bytes) {
    const std::string folder = FolderOf(path, "/\\");
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = JoinPath(folder, TemporaryName());
        file = CreateFileW(Widen(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return Failed("create a temporary file in", FolderShown(folder), GetLastError());
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return Failed("create a temporary file in", FolderShown(folder), ERROR_FILE_EXISTS);
    }
    const auto discard = [&](const char* step, DWORD error) {
        CloseHandle(file);
        DeleteFileW(Widen(temporary).c_str());
        return Failed(step, FolderShown(folder), error);
    };
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return discard("write a temporary file in", GetLastError());
        }
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file)) {
        return discard("flush a temporary file in", GetLastError());
    }
    CloseHandle(file);
    if (!MoveFileExW(Widen(temporary).c_str(), Widen(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(Widen(temporary).c_str());
        return Failed("replace", path, error);
    }
    return {};
}

} // namespace tolvane
