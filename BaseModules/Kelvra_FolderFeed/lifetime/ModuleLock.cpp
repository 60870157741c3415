/*
 * Keeps the module-wide recursive lock and closed flag as statics that are never destroyed. In a
 * fork child, a lock that it cannot take is rebuilt.
 */
#include "ModuleLock.h"

#include "base/NeverDestroyed.h"

#include <new>

namespace folderfeed {

std::recursive_mutex& moduleLock() {
    static NeverDestroyed<std::recursive_mutex> lock;
    return lock.get();
}

std::atomic<bool>& moduleClosed() {
    static NeverDestroyed<std::atomic<bool>> closed(false);
    return closed.get();
}

void resetModuleLockInChild() noexcept {
    std::recursive_mutex& lock = moduleLock();
    // try_lock succeeds when the lock is free or already held by this thread, since the lock is
    // recursive; only a lock held by another thread is rebuilt in place.
    if (lock.try_lock()) {
        lock.unlock();
        return;
    }
    ::new (static_cast<void*>(&lock)) std::recursive_mutex();
}

ModuleCall::ModuleCall() : lock_(moduleLock()) {}

bool ModuleCall::moduleOpen() const {
    return !moduleClosed().load();
}

} // namespace folderfeed
