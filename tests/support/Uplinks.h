#pragma once

// Uplinks written as tolvane-script's --uplinks takes them, for a request
// built in a test, and back to that text for comparing.

#include "script/RouterOsScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane::testing {

// Each KIND:ARG read as ReadUplinks reads it; text it refuses fails the test.
inline std::vector<Uplink> UplinksOf(const std::vector<std::string>& texts) {
    ScriptRequest request;
    request.version = RouterOsVersion::V7;
    if (const auto error = ReadUplinks(texts, request)) {
        ADD_FAILURE() << "not uplinks: " << error->message;
    }
    return request.uplinks;
}

// Each uplink as KIND:ARG.
inline std::vector<std::string> UplinkTexts(const std::vector<Uplink>& uplinks) {
    std::vector<std::string> texts;
    for (const Uplink& uplink : uplinks) {
        texts.push_back(FormatUplink(uplink));
    }
    return texts;
}

} // namespace tolvane::testing
