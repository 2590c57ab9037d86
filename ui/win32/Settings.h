#pragma once

#include "form/Memory.h"

namespace tolvane::win32 {

// The window's memory in the registry, under
// HKEY_CURRENT_USER\Software\Tolvane\Tolvane, where QSettings keeps it for
// organization and application "Tolvane".
class RegistryMemory : public form::Memory {
public:
    std::optional<std::string> Read(const std::string& key) const override;
    void Write(const std::string& key, const std::string& value) override;
};

} // namespace tolvane::win32
