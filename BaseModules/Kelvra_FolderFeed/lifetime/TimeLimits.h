#pragma once

#include <chrono>

namespace folderfeed {

// How long the module waits for what may never come: a capture whose file
// read does not return (a network share whose server stopped answering), or
// a host thread that is stuck inside a call (blocked writing a log line)
// when the process exits. A camera that stops answering gives its host a
// timeout; so does this module.

// A capture not loaded by then is abandoned: run() returns with nothing
// pending for it, and the round goes on with the next folder. The longest
// healthy captures measured on a 2-core machine, six 151-megapixel files
// (8-bit BMPs, 906 MB, or 16-bit TIFFs, 1.8 GB) read with their pages
// dropped from the cache and decoded, took 4 to 6 s beside other builds,
// 11 to 13 s beside a sanitizer build, and more than 20 s at the worst
// contention seen (docs/hardening.md). A minute leaves three times that.
constexpr std::chrono::seconds captureDeadline{60};

// At process exit (or unload) the module waits this long for a capture in
// progress or for a call that holds the module, and then lets the exit go
// on: what those may still touch is left in place, never destroyed.
constexpr std::chrono::seconds exitGracePeriod{5};

// Abandoned captures whose threads are still stuck. While this many are,
// run() hands over nothing at once instead of starting yet another thread
// that would most likely get stuck on the same share (each one holds the
// memory of what it has read so far).
constexpr int maxStuckCaptures = 2;

} // namespace folderfeed
