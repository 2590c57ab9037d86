#pragma once

// Fixtures read byte for byte: the expected scripts in tests/script/fixtures,
// and any other file a test names by path.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane::testing {

// The bytes of the file at `path`; throws when it cannot be read, so that a
// missing file fails the test instead of comparing with nothing.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read fixture " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The expected script `name`.
inline std::string ReadFixture(std::string_view name) {
    return ReadFile(std::string(TOLVANE_FIXTURES_DIR) + "/" + std::string(name));
}

} // namespace tolvane::testing
