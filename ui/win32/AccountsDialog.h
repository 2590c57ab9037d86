#pragma once

#include "form/Presenter.h"

#include <windows.h>

#include <vector>

namespace tolvane::win32 {

// The line accounts dialog, modal over `owner`: one row per line with its
// interface (read-only), user name, password (masked unless 显示密码 is
// ticked) and weight (1 to 16). True, with `rows` as edited, when OK was
// pressed; on Cancel, Esc or close `rows` stays as it was.
bool EditAccounts(HWND owner, std::vector<form::AccountRow>& rows);

} // namespace tolvane::win32
