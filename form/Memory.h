#pragma once

// Where the window keeps its choices between runs, as text under a key: the
// Qt window in QSettings, the Win32 window in the registry, the tests in a
// map. Passwords are never among them.

#include <optional>
#include <string>

namespace tolvane::form {

class Memory {
public:
    virtual ~Memory() = default;
    // The value kept under `key`; nothing when none is.
    virtual std::optional<std::string> Read(const std::string& key) const = 0;
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

} // namespace tolvane::form
