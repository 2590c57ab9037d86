// win-probe: what the window tests ask of the Windows side, run in the same
// wine prefix as the program under test. Wine turns CR LF into LF on the way
// to the X clipboard, so only a reader in the prefix sees the exact text.
//   win-probe clipboard    the clipboard's CF_UNICODETEXT as UTF-8 bytes
//   win-probe put TEXT     puts TEXT on the clipboard
//   win-probe size TITLE W H  sizes the window titled TITLE to a client area
//                          of W × H pixels, as dragging its frame would
//   win-probe window TITLE the visible top-level window titled TITLE: its
//                          client area on the screen, its frame, the work
//                          area, then per child "child CLASS X Y W H STATE
//                          TEXT", in client pixels; STATE is "-" or a comma-
//                          separated list of "checked" for a ticked box,
//                          "dropped" for a drop-down list that is open,
//                          "focus" for the control with the keyboard focus and
//                          "vscroll" while a vertical scroll bar shows; a list
//                          box's TEXT is its items, one a line; CR and LF in
//                          TEXT are \r and \n; last "modal 1" while the window
//                          is disabled under a modal box, else "modal 0"
// Exits 2 when there is no such text or window.

#include "win32/Text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Write(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Another process may hold the clipboard for a moment (wine's clipboard
// manager does, to pass it to X): up to 5 s of tries.
bool OpenClipboardSoon() {
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (OpenClipboard(nullptr)) {
            return true;
        }
        Sleep(20);
    }
    return false;
}

int PrintClipboard() {
    if (!OpenClipboardSoon()) {
        return 1;
    }
    int rc = 2;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            Write(tolvane::win32::Narrow(text));
            GlobalUnlock(data);
            rc = 0;
        }
    }
    CloseClipboard();
    return rc;
}

int PutClipboard(const wchar_t* text) {
    const SIZE_T bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr || !OpenClipboardSoon()) {
        return 1;
    }
    std::memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    EmptyClipboard();
    const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return put ? 0 : 1;
}

struct Search {
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t title[512];
    const int length = GetWindowTextW(window, title, 512);
    if (IsWindowVisible(window) && length >= 0 && std::wcscmp(title, search->title) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM param) {
    const auto parent = reinterpret_cast<HWND>(param);
    wchar_t className[128];
    GetClassNameW(child, className, 128);
    // WM_GETTEXT itself: GetWindowText does not ask another process's
    // controls, so it would miss what was typed into a field.
    DWORD_PTR length = 0;
    SendMessageTimeoutW(child, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(child, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(static_cast<std::size_t>(copied));
    if (std::wcscmp(className, L"ListBox") == 0) {
        // A list box has no text of its own: its items, one a line.
        DWORD_PTR count = 0;
        SendMessageTimeoutW(child, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        text.clear();
        for (WPARAM i = 0; i < count; ++i) {
            DWORD_PTR itemLength = 0;
            SendMessageTimeoutW(child, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 5000, &itemLength);
            std::wstring item(static_cast<std::size_t>(itemLength) + 1, L'\0');
            SendMessageTimeoutW(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()),
                                SMTO_ABORTIFHUNG, 5000, &copied);
            item.resize(static_cast<std::size_t>(copied));
            text += (i == 0 ? L"" : L"\n") + item;
        }
    }
    std::string state;
    const auto add = [&state](const char* word) {
        state += (state.empty() ? "" : ",") + std::string(word);
    };
    DWORD_PTR check = 0;
    if (std::wcscmp(className, L"Button") == 0 &&
        SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &check) != 0 &&
        check == BST_CHECKED) {
        add("checked");
    }
    DWORD_PTR dropped = 0;
    if (std::wcscmp(className, L"ComboBox") == 0 &&
        SendMessageTimeoutW(child, CB_GETDROPPEDSTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &dropped) !=
            0 &&
        dropped != 0) {
        add("dropped");
    }
    // The focus of the window's thread, which another process cannot ask
    // for with GetFocus.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(child, nullptr), &thread) &&
        thread.hwndFocus == child) {
        add("focus");
    }
    if ((GetWindowLongW(child, GWL_STYLE) & WS_VSCROLL) != 0) {
        add("vscroll");
    }
    std::string shown;
    for (const char c : tolvane::win32::Narrow(text)) {
        shown += c == '\r'   ? std::string("\\r")
                 : c == '\n' ? std::string("\\n")
                             : std::string(1, c);
    }
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    std::printf("child %s %ld %ld %ld %ld %s %s\n", tolvane::win32::Narrow(className).c_str(),
                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                state.empty() ? "-" : state.c_str(), shown.c_str());
    return TRUE;
}

int PrintWindow(const wchar_t* title) {
    Search search{title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return 2;
    }
    RECT client;
    GetClientRect(search.found, &client);
    POINT origin{0, 0};
    ClientToScreen(search.found, &origin);
    RECT frame;
    GetWindowRect(search.found, &frame);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::printf("frame %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom);
    std::printf("work %ld %ld %ld %ld\n", work.left, work.top, work.right, work.bottom);
    EnumChildWindows(search.found, PrintChild, reinterpret_cast<LPARAM>(search.found));
    std::printf("modal %d\n", IsWindowEnabled(search.found) ? 0 : 1);
    return 0;
}

int SizeWindow(const wchar_t* title, int width, int height) {
    Search search{title, nullptr};
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return 2;
    }
    RECT client;
    GetClientRect(search.found, &client);
    RECT frame;
    GetWindowRect(search.found, &frame);
    SetWindowPos(search.found, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                 frame.bottom - frame.top + height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY); // the bytes as they are, CR LF included
    if (argc == 2 && std::wcscmp(argv[1], L"clipboard") == 0) {
        return PrintClipboard();
    }
    if (argc == 3 && std::wcscmp(argv[1], L"put") == 0) {
        return PutClipboard(argv[2]);
    }
    if (argc == 3 && std::wcscmp(argv[1], L"window") == 0) {
        return PrintWindow(argv[2]);
    }
    if (argc == 5 && std::wcscmp(argv[1], L"size") == 0) {
        return SizeWindow(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
    }
    std::fputs("usage: win-probe clipboard | put TEXT | window TITLE | size TITLE W H\n", stderr);
    return 64;
}
