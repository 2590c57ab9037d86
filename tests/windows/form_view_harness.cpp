// form-view-harness: the FormView contract run on the Windows window, each
// case on a window of its own as it opens. Prints what differs from the
// table and a closing count; exits 1 when anything differs.

#include "tests/support/FormViewContract.h"
#include "ui/win32/Form1.h"
#include "ui/win32/Language.h"

#include <cstdio>

int main() {
    // The texts expected are those of the window's language.
    tolvane::form::SetLanguage(tolvane::win32::WindowsLanguage());
    int passed = 0;
    int failed = 0;
    for (const tolvane::testing::FormViewCase& c : tolvane::testing::FormViewCases()) {
        tolvane::win32::Form1 form;
        if (!form.Create(SW_HIDE)) {
            std::printf("FAIL: %s: no window\n", c.kind);
            ++failed;
            continue;
        }
        const auto wrong = tolvane::testing::CheckFormViewCase(form, c);
        for (const std::string& line : wrong) {
            std::printf("FAIL: %s\n", line.c_str());
        }
        ++(wrong.empty() ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
