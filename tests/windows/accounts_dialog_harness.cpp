// Opens the line accounts dialog over a window of its own and prints what it
// gave back, for the wine test.
// Usage: accounts_dialog_harness COUNT [LINE_PREFIX]
// Row i (from 1) starts as line LINE_PREFIX<i>, WAN interface wan<i>, user
// user<i>, password pw<i>, weight (i - 1) % 16 + 1 and no probe; the WAN list
// WAN, ticked, and no direct destinations. Prints UTF-8 lines ending in LF:
// "ok" or "cancel"; "owner O,A" with the owner window's state while the dialog
// was open (O) and after (A), each "enabled", "disabled" or "unseen"; each row
// as the cells the user can change, in the order of the column table, between
// tabs ("kind<TAB>wan<TAB>gateway<TAB>user<TAB>password<TAB>weight<TAB>probe",
// the kind as the drop-down names it); then
// "list on|off NAME" and "direct TEXT".

#include "form/Accounts.h"
#include "ui/win32/AccountsDialog.h"
#include "win32/Text.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND owner = nullptr;
const char* ownerWhileOpen = "unseen";

// Runs inside the dialog's own message loop.
void CALLBACK LookAtOwner(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowW(nullptr, L"线路账号");
    if (dialog != nullptr && IsWindowVisible(dialog) && GetWindow(dialog, GW_OWNER) == owner) {
        ownerWhileOpen = IsWindowEnabled(owner) ? "enabled" : "disabled";
        KillTimer(nullptr, timer);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: accounts_dialog_harness COUNT [LINE_PREFIX]\n", stderr);
        return 2;
    }
    const int count = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    const std::string prefix = argc > 2 ? tolvane::win32::Narrow(argv[2]) : "pppoe-out";
    tolvane::form::Accounts accounts;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        tolvane::form::AccountRow& row = accounts.rows.emplace_back();
        row.line = prefix + n;
        row.wan = "wan" + n;
        row.user = "user" + n;
        row.password = "pw" + n;
        row.weight = (i - 1) % 16 + 1;
    }

    // As the window's manifest declares, so the system DPI reaches the dialog.
    SetProcessDPIAware();

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"AccountsHarness";
    RegisterClassW(&windowClass);
    owner = CreateWindowExW(0, windowClass.lpszClassName, L"accounts harness", WS_OVERLAPPEDWINDOW,
                            0, 0, 640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(owner, SW_SHOW);
    SetTimer(nullptr, 0, 100, LookAtOwner);

    const bool accepted = tolvane::win32::EditAccounts(owner, accounts);

    std::string out = accepted ? "ok\n" : "cancel\n";
    out += std::string("owner ") + ownerWhileOpen + "," +
           (IsWindowEnabled(owner) ? "enabled" : "disabled") + "\n";
    for (const auto& row : accounts.rows) {
        const char* separator = "";
        for (const tolvane::form::AccountColumn& column : tolvane::form::AccountColumns()) {
            if (column.kind != tolvane::form::ColumnKind::Shown) {
                out += separator;
                out += column.text != nullptr ? row.*column.text
                       : column.number != nullptr
                           ? std::to_string(row.*column.number)
                           : tolvane::form::Say(
                                 tolvane::form::LineKinds()[static_cast<std::size_t>(
                                                                tolvane::form::LineKindIndex(
                                                                    row.*column.choice))]
                                     .name);
                separator = "\t";
            }
        }
        out += "\n";
    }
    out += std::string("list ") + (accounts.joinWanList ? "on " : "off ") + accounts.wanList + "\n";
    out += "direct " + accounts.direct + "\n";
    DestroyWindow(owner);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
