#include "win32/Files.h"

#include <commdlg.h>

namespace tolvane::win32 {

std::optional<std::wstring> ChooseFileToOpen(HWND owner, const std::wstring& title,
                                             const std::vector<FileFilter>& filters,
                                             const std::wstring& folder) {
    // "name (patterns)\0patterns;…\0" for each filter, then one more \0.
    std::wstring filter;
    for (const FileFilter& f : filters) {
        std::wstring patterns = f.patterns;
        for (wchar_t& c : patterns) {
            c = c == L' ' ? L';' : c;
        }
        filter += f.name + L" (" + f.patterns + L")" + L'\0' + patterns + L'\0';
    }
    filter += L'\0';
    // Room for the longest path Windows takes with the \\?\ prefix.
    std::wstring path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags =
        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) {
        return std::nullopt;
    }
    path.resize(path.find(L'\0'));
    return path;
}

std::vector<std::wstring> TakeDroppedFiles(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(std::move(path));
    }
    DragFinish(drop);
    return paths;
}

} // namespace tolvane::win32
