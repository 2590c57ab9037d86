#pragma once

// Files the user hands the program: chosen in the system's open dialog or
// dropped on a window.

#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

namespace tolvane::win32 {

struct FileFilter {
    std::wstring name;
    std::wstring patterns; // separated by blanks: L"*.rsc *.txt"
};

// The modal open dialog owned by `owner`, opening in `folder` (empty: where
// the system chooses); the chosen existing file, or nothing when the user
// cancelled.
std::optional<std::wstring> ChooseFileToOpen(HWND owner, const std::wstring& title,
                                             const std::vector<FileFilter>& filters,
                                             const std::wstring& folder);

// The paths a WM_DROPFILES message carries; the drop is released.
std::vector<std::wstring> TakeDroppedFiles(HDROP drop);

} // namespace tolvane::win32
