#include "win32/Fonts.h"

#include <cmath>
#include <initializer_list>

namespace tolvane::win32 {

HFONT SongFont(const wchar_t* family, double points, bool bold, int dpi) {
    // The GB2312 character set makes the system pick a font with the Chinese
    // glyphs; the default GUI font would draw them as boxes. Not smoothed: the
    // Song fonts' hairline strokes come out grey when smoothed (as wine does
    // with AR PL UMing), where Windows draws SimSun from its crisp bitmaps.
    const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family);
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

namespace {

int CALLBACK NoteFound(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metrics*/, DWORD /*type*/,
                       LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

bool Installed(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

HFONT FixedPitchFont(double points, int dpi) {
    // Consolas sets 0 and O, 1 and l most clearly apart; Courier New is on
    // every Windows, and wine maps it to a fixed-pitch font it has.
    const wchar_t* face = L"";
    for (const wchar_t* candidate : {L"Consolas", L"Courier New", L"Lucida Console"}) {
        if (Installed(candidate)) {
            face = candidate;
            break;
        }
    }
    const int height = -static_cast<int>(std::lround(points * dpi / 72.0));
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FIXED_PITCH | FF_MODERN, face);
}

} // namespace tolvane::win32
