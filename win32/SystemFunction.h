#pragma once

// System functions newer than the oldest Windows we start on, looked up when
// first asked for, so that the program still starts without them.

#include <windows.h>

namespace tolvane::win32 {

// `name` from the system library `module`, loaded if need be; nullptr when
// this Windows lacks either. Fn is the function's pointer type.
template <class Fn> Fn SystemFunction(const wchar_t* module, const char* name) {
    HMODULE library = GetModuleHandleW(module);
    if (library == nullptr) {
        library = LoadLibraryW(module);
    }
    return library == nullptr
               ? nullptr
               : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

} // namespace tolvane::win32
