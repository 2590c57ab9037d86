#include "win32/Fonts.h"

#include <cmath>

namespace tolvane::win32 {

HFONT SongFont(const wchar_t* family, double points, bool bold, int dpi) {
    // The GB2312 character set makes the system pick a font with the Chinese
    // glyphs; the default GUI font would draw them as boxes.
    const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, family);
}

HFONT SystemFont(double points, bool bold, int dpi) {
    // The message font is the one Windows sets its own dialogs in.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW face = metrics.lfMessageFont;
    if (points > 0) {
        face.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    } else {
        // Given at the system's DPI; scaled to the window's.
        HDC screen = GetDC(nullptr);
        face.lfHeight = MulDiv(face.lfHeight, dpi, GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
    }
    face.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return CreateFontIndirectW(&face);
}

} // namespace tolvane::win32
