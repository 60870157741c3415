#pragma once

#if !defined(_WIN32)
#include <pthread.h>
#endif

// Keeps the calling thread from being cancelled while it is inside the
// module, and lets a cancellation that came meanwhile act at the caller's
// next cancellation point. A host thread cancelled in the middle of a call
// (at a wait or a log line's write) left a capture running whose completion
// the next call then took for its own.
class CancellationOff {
public:
#if defined(_WIN32)
    // Windows threads are not cancelled; the guard does nothing there.
    CancellationOff() noexcept {}
    ~CancellationOff() {}
#else
    CancellationOff() noexcept {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_);
    }
    ~CancellationOff() {
        pthread_setcancelstate(previous_, nullptr);
    }
#endif

    CancellationOff(const CancellationOff&) = delete;
    CancellationOff& operator=(const CancellationOff&) = delete;

#if !defined(_WIN32)
private:
    int previous_ = PTHREAD_CANCEL_ENABLE;
#endif
};
