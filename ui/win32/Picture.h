#pragma once

#include <windows.h>

#include <future>

namespace tolvane::win32 {

// The picture in the RCDATA resource `id` (any format WIC reads), decoded and
// scaled by dpi/96 into a 32-bit top-down DIB section. nullptr when it cannot
// be read; the window then shows its plain colour. Safe on any thread.
HBITMAP LoadPicture(int id, int dpi);

// Decodes a picture on a worker thread, so that COM and WIC start while the
// window and its controls are made.
class PictureLoader {
public:
    PictureLoader(int id, int dpi);
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;
    ~PictureLoader();

    // The picture at `dpi`, owned by the caller: the one decoded ahead when
    // it was for this DPI, else decoded now.
    HBITMAP Take(int dpi);

private:
    int id_;
    int dpi_;
    std::future<HBITMAP> ahead_;
};

} // namespace tolvane::win32
