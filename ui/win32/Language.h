#pragma once

#include "form/Language.h"

namespace tolvane::win32 {

// TOLVANE_LANG if set, else the user's UI language: Chinese for any Chinese,
// English for every other. Under wine that is the language of LANG.
form::Language WindowsLanguage();

} // namespace tolvane::win32
