#pragma once

#include <QThread>

#include <mutex>
#include <vector>

namespace folderfeed {

// Worker threads whose captures were abandoned because they did not finish
// in time (a read that never returns). A QThread must not be deleted while
// its thread runs, and the thread may need its object when it ends, so each
// one is kept here, and deleted once its thread has finished; one that never
// finishes is never deleted. Used from the host's thread, under the module
// lock. Never destroyed.
class StuckWorkers {
public:
    // Takes ownership; never fails (a worker that cannot be kept is left
    // alone for good rather than deleted while it runs).
    void keep(QThread* worker) noexcept;
    // Deletes the workers whose threads have finished; returns how many are
    // still stuck.
    int stillStuck();
    // In the child of a fork, the parent's threads do not exist: their
    // objects are let go of without being touched.
    void forgetInChild() noexcept;

private:
    std::mutex mutex_;
    std::vector<QThread*> workers_;
};

StuckWorkers& stuckWorkers();

} // namespace folderfeed
