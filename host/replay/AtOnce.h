#pragma once

#include <cstddef>
#include <functional>

namespace folderfeed {

// Calls work(0) to work(count - 1) at once, each on a thread of its own (the
// first on the calling thread), and returns when all have returned: how a
// station triggers all its cameras together. An exception thrown by any of
// them is thrown here, once all have ended. Work that gets no thread (a
// process limit) is done on the calling thread.
void runAtOnce(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace folderfeed
