#include "ui/Settings.h"

namespace tolvane::ui {

SettingsMemory::SettingsMemory()
    : settings_(QStringLiteral("Tolvane"), QStringLiteral("Tolvane")) {}

std::optional<std::string> SettingsMemory::Read(const std::string& key) const {
    const QVariant value = settings_.value(QString::fromStdString(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void SettingsMemory::Write(const std::string& key, const std::string& value) {
    settings_.setValue(QString::fromStdString(key), QString::fromStdString(value));
}

} // namespace tolvane::ui
