#include "ShellOpen.h"

#include <windows.h>

#include <shellapi.h>

namespace tolvane::ui {
namespace {

// ShellExecuteA takes text in the ANSI code page.
std::string ToAnsi(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(size) - 1);
    return ansi;
}

} // namespace

void ShellOpen(void* owner, const std::wstring& address) {
    const std::string operation = ToAnsi(L"open");
    const std::string file = ToAnsi(address);
    ShellExecuteA(static_cast<HWND>(owner), operation.c_str(), file.c_str(), nullptr, nullptr,
                  SW_HIDE);
}

} // namespace tolvane::ui
