#pragma once

// The window's texts that are not in the control table. UTF-8.

#include <string>

namespace tolvane::form {

std::string WindowCaption();
std::string AboutTitle();
// Six lines joined by CR LF, the last without one.
std::string AboutText();
std::string HomePage();

} // namespace tolvane::form
