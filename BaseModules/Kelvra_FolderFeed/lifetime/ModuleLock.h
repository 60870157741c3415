#pragma once

#include "base/CancellationOff.h"

#include <atomic>
#include <mutex>

namespace folderfeed {

// The module-wide state is one for all module objects of the loaded library,
// and the host's contract allows one call at a time. A host with two camera
// objects on two threads breaks it at once (one object's setParam clears the
// flag that the other's run waits for); so every host-facing operation of
// every module object holds one lock, and such calls come one after the
// other instead of hanging or racing. Recursive, so that a host's message
// handler that calls the module from within a log line cannot deadlock it.
// No thread is cancelled while it holds the lock.
//
// At process exit (or when the library is unloaded) the module is closed
// (CloseAtExit.cpp): every later operation does nothing.
class ModuleCall {
public:
    ModuleCall();

    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

    // False once the module is closed: the operation must not touch the
    // module-wide state.
    bool moduleOpen() const;

private:
    const CancellationOff cancellationOff_;
    const std::lock_guard<std::recursive_mutex> lock_;
};

// For closing the module. Never destroyed: a host thread may still call in
// while the process exits.
std::recursive_mutex& moduleLock();
std::atomic<bool>& moduleClosed();

// In the child of a fork, the lock may be held by a thread of the parent
// that does not exist here: then the child gets a fresh one. Held by the
// thread that forked, it stays as it is.
void resetModuleLockInChild() noexcept;

} // namespace folderfeed
