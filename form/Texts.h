#pragma once

// The window's texts that are not in the control table. UTF-8.

#include <string>

namespace tolvane::form {

std::string WindowCaption();
std::string AboutTitle();
// Six lines joined by CR LF, the last without one.
std::string AboutText();
std::string HomePage();
// The line accounts dialog's title, and the field named in its errors.
std::string AccountsTitle();
// The buttons that close a dialog keeping or dropping what was typed.
std::string OkText();
std::string CancelText();

} // namespace tolvane::form
