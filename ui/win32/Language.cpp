#include "ui/win32/Language.h"

#include <windows.h>

#include <cstdlib>

namespace tolvane::win32 {

form::Language WindowsLanguage() {
    const char* chosen = std::getenv("TOLVANE_LANG");
    if (const auto language = form::LanguageOfOverride(chosen != nullptr ? chosen : "")) {
        return *language;
    }
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? form::Language::Chinese
                                                                     : form::Language::English;
}

} // namespace tolvane::win32
