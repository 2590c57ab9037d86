#pragma once

// The real exports in tests/router/fixtures, byte for byte.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane::router::testing {

// Throws when the file cannot be read, so that a missing fixture fails the
// test instead of reading as an empty export.
inline std::string ReadFixture(std::string_view name) {
    const std::string path = std::string(TOLVANE_ROUTER_FIXTURES) + "/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read fixture " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tolvane::router::testing
