#pragma once

// The expected scripts in tests/script/fixtures, byte for byte.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane::testing {

// The bytes of fixture `name`; throws when it cannot be read, so that a
// missing file fails the test instead of comparing with nothing.
inline std::string ReadFixture(std::string_view name) {
    const std::string path = std::string(TOLVANE_FIXTURES_DIR) + "/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read fixture " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tolvane::testing
