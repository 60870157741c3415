#pragma once

namespace folderfeed {

// Keeps the library loaded until the process ends, whatever the host unloads:
// for a worker thread that is stuck in a capture, which would otherwise run
// on in code that unloading took away. Called from the host's thread.
void keepLibraryLoaded() noexcept;

} // namespace folderfeed
