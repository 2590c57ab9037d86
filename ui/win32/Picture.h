#pragma once

#include "win32/Gdi.h"

#include <windows.h>

namespace tolvane::win32 {

// The picture in the RCDATA resource `id` (any format WIC reads), decoded and
// scaled by dpi/96 into a 32-bit top-down DIB section. Empty when it cannot
// be read; the window then shows its plain colour.
Bitmap LoadPicture(int id, int dpi);

} // namespace tolvane::win32
