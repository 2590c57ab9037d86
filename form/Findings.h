#pragma once

// What reading a router's export found, in the window's language: the
// findings of router::CheckRequest and the values filled in from the export.
// Each finding keeps its English code in brackets, so that it can be searched
// for and matches what tolvane-script prints. In English they are the
// router library's own lines.

#include "router/Checks.h"
#include "router/Fill.h"

#include <string>

namespace tolvane::form {

// "警告[mangle-first]：…", one line.
std::string DescribeFinding(const router::Finding& finding);

// One line saying what was filled in from the export and why, or why not.
std::string DescribeFillChoice(const router::FillChoice& choice);

} // namespace tolvane::form
