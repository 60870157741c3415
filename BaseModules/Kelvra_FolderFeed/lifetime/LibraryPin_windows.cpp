/*
 * Pins the DLL that holds this function so it stays loaded until the process ends.
 */
#include "LibraryPin.h"

#include "base/WindowsHeaders.h"

namespace folderfeed {

void keepLibraryLoaded() noexcept {
    static bool kept = false;
    // Only a successful pin ends later calls early; a failed one is tried again on the next call.
    if (kept) {
        return;
    }
    HMODULE self = nullptr;
    kept =
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&keepLibraryLoaded), &self) != 0;
}

} // namespace folderfeed
