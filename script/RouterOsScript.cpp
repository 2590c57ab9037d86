#include "RouterOsScript.h"

namespace tolvane {

std::optional<int> ParseLineCount(std::string_view text) {
    // Digits only, with no sign, blank or leading zero, which the router's
    // :for might not read the way the user means them.
    if (text.empty() || text.size() > 2 || text.front() == '0') {
        return std::nullopt;
    }
    int count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        count = count * 10 + (c - '0');
    }
    if (count < kMinLines || count > kMaxLines) {
        return std::nullopt;
    }
    return count;
}

ScriptResult GenerateScript(const ScriptRequest& request) {
    // Interim: the 3.x path only, until the 6.x/7.x renderers land.
    if (!ParseLineCount(request.params.adslnum)) {
        return {{},
                InputError{InputField::Adslnum, InputProblem::NotALineCount, request.params.adslnum,
                           "--adslnum: not a line count"}};
    }
    return {BuildScript(request.params, request.quoteChar.empty() ? "\"" : request.quoteChar,
                        request.listSep, request.mode,
                        request.logins.empty() ? PppoeLogin{} : request.logins.front()),
            std::nullopt};
}

ScriptResult GenerateUndoScript(const ScriptRequest&) {
    return {{}, InputError{InputField::Adslnum, InputProblem::NotForThisVersion, {}, "interim"}};
}

} // namespace tolvane
