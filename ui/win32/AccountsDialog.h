#pragma once

#include "form/Presenter.h"

#include <windows.h>

namespace tolvane::win32 {

// The line accounts dialog, modal over `owner`: one row per line with its
// interface (read-only), WAN interface, user name, password (masked unless
// 显示密码 is ticked), weight (1 to 16) and probe host; below the rows the WAN
// interface list (a box and the list's name) and the destinations never
// balanced. True, with `accounts` as edited, when OK was pressed and `check`
// found nothing wrong; on a fault the dialog says what it is above the
// buttons, focuses its cell and stays open. On Cancel, Esc or close
// `accounts` stays as it was.
bool EditAccounts(HWND owner, form::Accounts& accounts, const form::AccountsCheck& check = {});

} // namespace tolvane::win32
