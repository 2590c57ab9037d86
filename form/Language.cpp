#include "form/Language.h"

#include <atomic>
#include <cstdlib>

namespace tolvane::form {
namespace {

std::atomic<Language> current{Language::Chinese};

// The variable's value, or empty when it is unset.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

Language CurrentLanguage() {
    return current.load(std::memory_order_relaxed);
}

void SetLanguage(Language language) {
    current.store(language, std::memory_order_relaxed);
}

const char* Say(Phrase phrase) {
    return CurrentLanguage() == Language::English ? phrase.en : phrase.zh;
}

std::optional<Language> LanguageOfOverride(std::string_view value) {
    const std::string_view language = value.substr(0, value.find_first_of("_-.@"));
    if (language == "zh") {
        return Language::Chinese;
    }
    if (language == "en") {
        return Language::English;
    }
    return std::nullopt;
}

Language LanguageOfLocale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX" || language == "zh") {
        return Language::Chinese;
    }
    return Language::English;
}

Language LanguageFromEnvironment() {
    if (const std::optional<Language> chosen = LanguageOfOverride(Environment("TOLVANE_LANG"))) {
        return *chosen;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::string_view locale = Environment(name); !locale.empty()) {
            return LanguageOfLocale(locale);
        }
    }
    return Language::Chinese;
}

} // namespace tolvane::form
