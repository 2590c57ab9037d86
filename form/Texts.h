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
// The line accounts dialog's column headings, one per text.
std::string AccountsLineHeading();
std::string AccountsWanHeading();
std::string AccountsUserHeading();
std::string AccountsPasswordHeading();
std::string AccountsWeightHeading();
std::string AccountsProbeHeading();
// The dialog's settings for every line: the box that unmasks the passwords,
// the box that puts the lines in the WAN interface list (the field beside it
// holds the list's name), and the destinations that are never balanced.
std::string ShowPasswordsText();
std::string WanListText();
std::string DirectText();
// The buttons that close a dialog keeping or dropping what was typed.
std::string OkText();
std::string CancelText();

} // namespace tolvane::form
