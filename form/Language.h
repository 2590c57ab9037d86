#pragma once

// The language the windows speak. The scripts are the same in every language.

#include <optional>
#include <string_view>

namespace tolvane::form {

enum class Language { Chinese, English };

// One text in each language the windows speak, UTF-8.
struct Phrase {
    const char* zh;
    const char* en;
};

// A text that reads the same in every language: a name, a number, a value.
constexpr Phrase Same(const char* text) {
    return {text, text};
}

// The windows' language; Chinese until SetLanguage says otherwise.
Language CurrentLanguage();
void SetLanguage(Language language);

// `phrase` in the windows' language.
const char* Say(Phrase phrase);

// TOLVANE_LANG's value: "zh" or "en" (and their locale forms, "zh_CN",
// "en_GB"...); nothing for an empty or unknown value.
std::optional<Language> LanguageOfOverride(std::string_view value);

// A POSIX locale name's language: Chinese for zh* and for no language at all
// (empty, C, POSIX, C.UTF-8), so that a bare system keeps the original
// window; English for any other.
Language LanguageOfLocale(std::string_view locale);

// The language for this process from the environment: TOLVANE_LANG, else the
// locale that messages follow (LC_ALL, LC_MESSAGES, LANG, the first set).
Language LanguageFromEnvironment();

} // namespace tolvane::form
