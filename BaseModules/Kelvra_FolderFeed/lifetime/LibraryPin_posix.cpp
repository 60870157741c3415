#include "LibraryPin.h"

#include <dlfcn.h>

namespace folderfeed {

void keepLibraryLoaded() noexcept {
    static bool kept = false;
    if (kept) {
        return;
    }
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&keepLibraryLoaded), &self) != 0 &&
        self.dli_fname != nullptr) {
        // A reference of the library's own that is never given back; the
        // library is already loaded, so nothing is loaded or run here.
        kept = dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }
}

} // namespace folderfeed
