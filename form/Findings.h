#pragma once

// What reading a router's export found, in the window's language: the
// findings of router::CheckRequest and the values filled in from the export.
// Each finding keeps its English code in brackets, so that it can be searched
// for and matches what tolvane-script prints. In English they are the
// router library's own lines.

#include "router/Checks.h"
#include "router/Fill.h"

#include <string>
#include <vector>

namespace tolvane::form {

// "警告[mangle-first]：…", one line, whole.
std::string DescribeFinding(const router::Finding& finding);

// What the window knows besides a finding, so that its fix names values.
struct FindingContext {
    std::string lan;                    // the LAN field as it is
    std::vector<std::string> routerLan; // the networks of the router's LAN
    // The lines' WAN interfaces the user never typed: 外网接口名 as the
    // window starts and the line's number (WAN-1, …).
    std::vector<std::string> placeholders;
};

// The findings list's line: severity, code and what it is about, short.
std::string FindingLine(const router::Finding& finding, const FindingContext& context);

// The whole text and, on a line of its own, what to do: the command to run
// on the router, or the field to change and the value to give.
std::string FindingDetails(const router::Finding& finding, const FindingContext& context);

// The router command FindingDetails tells the admin to run, as it is to be
// pasted; empty when the fix is no command.
std::string FindingCommand(const router::Finding& finding, const FindingContext& context);

// One line saying what was filled in from the export and why, or why not.
std::string DescribeFillChoice(const router::FillChoice& choice);

// DescribeFillChoice, with what to do when a value could not be filled in.
std::string FillChoiceDetails(const router::FillChoice& choice);

} // namespace tolvane::form
