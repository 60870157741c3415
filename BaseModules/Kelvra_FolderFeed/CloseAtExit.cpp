// The module's closer, made when the library loads. At process exit (or when
// the library is unloaded) it closes the module before the state that a call
// or a capture uses is released. Being made at load, it is closed after
// every exit handler that the host registers once the library is loaded, so
// those handlers still find the module answering.

#include "CaptureJob.h"
#include "ModuleState.h"
#include "decoding/ImageDecoding.h"
#include "lifetime/CaptureDrain.h"
#include "lifetime/ModuleLock.h"
#include "lifetime/StuckWorkers.h"
#include "lifetime/TimeLimits.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <mutex>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#endif

// The module's own code; the names the design fixes stay outside it.
using namespace folderfeed;

namespace {

#if !defined(_WIN32)
// Runs in the child of a fork, where only the thread that forked exists: no
// lock, capture or worker of the parent's other threads may be waited for
// here, at exit or in a later call.
void afterForkInChild() {
    resetModuleLockInChild();
    captureDrain().resetInChild();
    stuckWorkers().forgetInChild();
}
#endif

// Polled rather than waited for with a time limit: ThreadSanitizer does not
// see the timed lock of the C library that a steady clock's limit uses.
bool lockBefore(CaptureDrain::Clock::time_point giveUpAt) {
    while (!moduleLock().try_lock()) {
        if (CaptureDrain::Clock::now() >= giveUpAt) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same for Qt's logging: a host thread that is inside a call while the
// closer waits for it still logs its line, through Qt's text codec and its
// default logging category, which Qt makes on first use. Made now, before the
// closer, they are still there then. Nothing is logged here.
void prepareLogging() {
    QString text;
    QDebug(&text) << "";
    QLoggingCategory::defaultCategory();
}

class CloseAtExit {
public:
    CloseAtExit() {
        // The decoders set up their own state on first use, and what is made
        // later is destroyed earlier at exit: made now, it outlives this
        // closer, and a capture still decoding when the process exits finds
        // it in place.
        prepareDecoders();
        prepareLogging();
        // Made now rather than in a child of a fork, where making them could
        // wait for a thread of the parent.
        moduleLock();
        moduleClosed();
        captureDrain();
        stuckWorkers();
#if !defined(_WIN32)
        pthread_atfork(nullptr, nullptr, afterForkInChild);
#endif
    }

    ~CloseAtExit() {
        // Waits a bounded time for a host thread inside a call (one blocked
        // writing a log line never returns) and for the captures in progress.
        // When either does not come, the exit goes on and everything they may
        // still touch is left as it is: the state is never destroyed.
        const auto giveUpAt = CaptureDrain::Clock::now() + exitGracePeriod;
        moduleClosed().store(true);
        const bool locked = lockBefore(giveUpAt);
        const bool drained = captureDrain().close(giveUpAt);
        if (locked && drained) {
            stuckWorkers().stillStuck();
            releaseCaptureMemory();
            releaseModuleState();
        }
        if (locked) {
            moduleLock().unlock();
        }
    }

    CloseAtExit(const CloseAtExit&) = delete;
    CloseAtExit& operator=(const CloseAtExit&) = delete;
};

const CloseAtExit closeAtExit;

} // namespace
