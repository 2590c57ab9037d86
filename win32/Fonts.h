#pragma once

#include <windows.h>

namespace tolvane::win32 {

// The Song font `family` at `points` and `dpi`, with the Chinese glyphs.
HFONT SongFont(const wchar_t* family, double points, bool bold, int dpi);
// The system's UI font at `points` (0: its own size) and `dpi`.
HFONT SystemFont(double points, bool bold, int dpi);

} // namespace tolvane::win32
