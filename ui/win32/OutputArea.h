#pragma once

#include <windows.h>

namespace tolvane::win32 {

// The window class of the output area: read-only text that cannot be
// selected, word-wrapped, with a vertical scroll bar once it is taller than
// the area. The text is the window text; CR LF ends a line. The background
// is the brush the parent returns for WM_CTLCOLORSTATIC, as for a STATIC.
inline constexpr const wchar_t* kOutputAreaClass = L"TolvaneOutputArea";

void RegisterOutputArea(HINSTANCE instance);

} // namespace tolvane::win32
