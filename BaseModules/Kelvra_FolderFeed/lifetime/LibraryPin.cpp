#include "LibraryPin.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

void keepLibraryLoaded() noexcept {
    static bool kept = false;
    if (kept) {
        return;
    }
#if defined(_WIN32)
    HMODULE self = nullptr;
    kept =
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&keepLibraryLoaded), &self) != 0;
#else
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&keepLibraryLoaded), &self) != 0 &&
        self.dli_fname != nullptr) {
        // A reference of the library's own that is never given back; the
        // library is already loaded, so nothing is loaded or run here.
        kept = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }
#endif
}
