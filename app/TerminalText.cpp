#include "app/TerminalText.h"

#include "script/Utf8.h"

namespace tolvane {

std::string ShowEscaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    utf8::AppendShown(shown, text);
    return shown;
}

} // namespace tolvane
