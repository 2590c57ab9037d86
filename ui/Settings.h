#pragma once

#include "form/Memory.h"

#include <QSettings>

namespace tolvane::ui {

// The window's memory in QSettings under organization and application
// "Tolvane": ~/.config/Tolvane/Tolvane.conf, or $XDG_CONFIG_HOME's.
class SettingsMemory : public form::Memory {
public:
    SettingsMemory();
    std::optional<std::string> Read(const std::string& key) const override;
    void Write(const std::string& key, const std::string& value) override;

private:
    QSettings settings_;
};

} // namespace tolvane::ui
