#include "StuckWorkers.h"

#include "base/NeverDestroyed.h"

#include <algorithm>
#include <new>

namespace folderfeed {

void StuckWorkers::keep(QThread* worker) noexcept {
    try {
        const std::lock_guard<std::mutex> lock(mutex_);
        workers_.push_back(worker);
    } catch (...) {
        // Not deleted: its thread may still run. The thread keeps running
        // code of the library, which stays loaded (lifetime/LibraryPin.h).
    }
}

int StuckWorkers::stillStuck() {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto finished = std::partition(workers_.begin(), workers_.end(),
                                         [](QThread* worker) { return !worker->isFinished(); });
    for (auto worker = finished; worker != workers_.end(); ++worker) {
        // Finished: the thread is ending or has ended; wait() returns once it has.
        (*worker)->wait();
        delete *worker;
    }
    workers_.erase(finished, workers_.end());
    return static_cast<int>(workers_.size());
}

void StuckWorkers::forgetInChild() noexcept {
    // The vector's memory is left as well: a child of a fork may not call
    // the allocator here.
    ::new (static_cast<void*>(&mutex_)) std::mutex();
    ::new (static_cast<void*>(&workers_)) std::vector<QThread*>();
}

StuckWorkers& stuckWorkers() {
    static NeverDestroyed<StuckWorkers> workers;
    return workers.get();
}

} // namespace folderfeed
