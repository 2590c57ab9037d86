#pragma once

// GDI objects that delete themselves.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tolvane::win32 {

struct GdiDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};

// Owns one bitmap, brush or font; get() hands it to calls that only use it.
template <class Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter>;

using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;

} // namespace tolvane::win32
