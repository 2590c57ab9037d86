// Prints every control of the window's table, one a line, for the tests that
// click controls by name: NAME KIND LEFT TOP WIDTH HEIGHT, in pixels from the
// client area's top-left corner at the dots per inch given (96 unless said).
// A label's size is the table's; the window sizes it to its text.

#include "form/ControlTable.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char* KindName(tolvane::form::ControlKind kind) {
    using K = tolvane::form::ControlKind;
    switch (kind) {
    case K::Label:
        return "Label";
    case K::TextField:
        return "TextField";
    case K::CheckBox:
        return "CheckBox";
    case K::Button:
        return "Button";
    case K::OutputArea:
        return "OutputArea";
    case K::DropDownList:
        return "DropDownList";
    case K::ListBox:
        return "ListBox";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // LF line ends, as on Linux
#endif
    const int dpi = argc > 1 ? std::atoi(argv[1]) : 96;
    if (dpi <= 0) {
        std::fprintf(stderr, "usage: control-layout [DPI]\n");
        return 2;
    }
    using tolvane::form::TwipsToPixels;
    for (const tolvane::form::ControlRow& row : tolvane::form::MainWindowControls()) {
        std::printf("%s %s %d %d %d %d\n", row.name, KindName(row.kind),
                    TwipsToPixels(row.left, dpi), TwipsToPixels(row.top, dpi),
                    TwipsToPixels(row.width, dpi), TwipsToPixels(row.height, dpi));
    }
    return 0;
}
