#pragma once

// What was read from an export, as JSON for people and scripts: stable key
// order, two-space indent, no password (the reader never keeps one). The
// format is documented in the README under "Reading the router's export".

#include "router/RouterConfig.h"

#include <string>

namespace tolvane::router {

// 2: strings are in the notation messages use (ShownBody), not plain text.
inline constexpr int kSummaryFormat = 2;

// `truncated`: the reader's flag, shown so that a cut file is never taken
// for a whole one. `wanList`: the interface list wan_candidates start from.
std::string SummaryJson(const RouterConfig& config, bool truncated,
                        std::string_view wanList = "WAN");

} // namespace tolvane::router
