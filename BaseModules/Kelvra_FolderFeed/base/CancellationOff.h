#pragma once

#if !defined(_WIN32)
#include <pthread.h>
#endif

#include <exception>

namespace folderfeed {

// Keeps the calling thread from being cancelled while it is inside the
// module, and acts on a cancellation that came meanwhile as the call
// returns, once the module is consistent again: as if the call's return were
// a cancellation point. A host thread cancelled in the middle of a call (at
// a wait or a log line's write) left a capture running whose completion the
// next call then took for its own; a host thread whose cancellation was
// merely put off went on for ever when its loop had no cancellation point of
// its own.
class CancellationOff {
public:
    // What happens to a cancellation that came during the call, if the
    // caller's state lets it act.
    enum class Pending {
        ActsOnReturn,
        // The call hands over something that would be lost if the thread
        // ended on the way back (create's new object): the request waits
        // for the caller's next cancellation point.
        WaitsForTheCaller,
    };

#if defined(_WIN32)
    // Windows threads are not cancelled; the guard does nothing there.
    explicit CancellationOff(Pending = Pending::ActsOnReturn) noexcept {}
    ~CancellationOff() {}
#else
    explicit CancellationOff(Pending pending = Pending::ActsOnReturn) noexcept
        : pending_(pending), exceptionsAtEntry_(std::uncaught_exceptions()) {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_);
    }
    // May end the thread: pthread_testcancel unwinds it as a cancellation
    // point would. Never while another exception is on its way out.
    ~CancellationOff() noexcept(false) {
        pthread_setcancelstate(previous_, nullptr);
        if (previous_ == PTHREAD_CANCEL_ENABLE && pending_ == Pending::ActsOnReturn &&
            std::uncaught_exceptions() == exceptionsAtEntry_) {
            pthread_testcancel();
        }
    }
#endif

    CancellationOff(const CancellationOff&) = delete;
    CancellationOff& operator=(const CancellationOff&) = delete;

#if !defined(_WIN32)
private:
    Pending pending_;
    int exceptionsAtEntry_;
    int previous_ = PTHREAD_CANCEL_ENABLE;
#endif
};

} // namespace folderfeed
