#pragma once

#include <windows.h>

namespace tolvane::win32 {

// The Song font `family` at `points` and `dpi`, with the Chinese glyphs.
HFONT SongFont(const wchar_t* family, double points, bool bold, int dpi);
// The system's UI font at `points` (0: its own size) and `dpi`.
HFONT SystemFont(double points, bool bold, int dpi);
// A fixed-pitch font at `points` and `dpi` for the script: Consolas, Courier
// New or Lucida Console, whichever is installed first, else the one the font
// mapper picks for a fixed pitch.
HFONT FixedPitchFont(double points, int dpi);

} // namespace tolvane::win32
