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

// Reading a router's export: the file dialog's title and file types, the box
// that says why a file was not read, the first line of the findings list,
// and the box that refuses a script over an error in the findings.
std::string ExportTitle();
std::string ExportFilesText();
std::string AllFilesText();
std::string ExportRefused(const std::string& file, const std::string& why);
std::string ExportRead(const std::string& file, const std::string& version);
std::string ExportTruncated();
std::string ExportClashTitle();
// `errors`: the findings' lines, joined by CR LF.
std::string ExportClash(const std::string& errors);

} // namespace tolvane::form
