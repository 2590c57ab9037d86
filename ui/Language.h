#pragma once

#include "form/Language.h"

namespace tolvane::ui {

// The system's language for both the window and Qt's own texts: TOLVANE_LANG
// if set, else the locale (on Windows, the user's UI language).
form::Language SystemLanguage();

// Sets the window's language and loads Qt's translations for it (OK,
// Cancel, the file dialog). Call once the application object exists.
void UseLanguage(form::Language language);

} // namespace tolvane::ui
