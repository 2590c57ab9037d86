#pragma once

#include <windows.h>

#include <string>

namespace tolvane::win32 {

// A modal box like MessageBox's information box whose text can be selected
// and copied, with OK and, when `copy` names one, a second button of that
// name beside it. True when the user closed it with `copy`; Escape closes it
// as OK does.
bool ShowDetailsBox(HWND owner, const std::string& title, const std::string& text,
                    const std::string& copy);

} // namespace tolvane::win32
