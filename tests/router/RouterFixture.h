#pragma once

// The real exports in tests/router/fixtures, byte for byte.

#include "Fixture.h"

#include <string>
#include <string_view>

namespace tolvane::router::testing {

inline std::string ReadFixture(std::string_view name) {
    return tolvane::testing::ReadFile(std::string(TOLVANE_ROUTER_FIXTURES) + "/" +
                                      std::string(name));
}

} // namespace tolvane::router::testing
