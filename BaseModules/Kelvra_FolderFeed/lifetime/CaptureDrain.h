#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace folderfeed {

class CaptureTicket;

// Counts the captures in progress, so that the module is closed at process
// exit only when none is left loading on a worker thread, or once the exit's
// grace period has passed. Once closed it refuses every capture that would
// start afterwards.
class CaptureDrain {
public:
    using Clock = std::chrono::steady_clock;

    // A ticket that counts one capture until it is destroyed; an empty one
    // once the drain is closed (the capture must not start).
    CaptureTicket beginCapture();

    // Sets a capture's finished flag and wakes whoever waits for it.
    void finish(std::atomic<bool>& finished);

    // Returns true once finished is set, false when giveUpAt came first. The
    // host's thread sleeps meanwhile and is woken as soon as a capture ends.
    bool waitUntilFinished(const std::atomic<bool>& finished, Clock::time_point giveUpAt);

    // Refuses new captures, then waits until none is in progress or giveUpAt
    // has come: true when none is left.
    bool close(Clock::time_point giveUpAt);

    // How many captures are in progress (on a worker, or abandoned there).
    int capturesInProgress();

    // In the child of a fork: the captures in progress are the parent's, and
    // their threads do not exist here; another thread of the parent may even
    // have held the drain's lock. Starts afresh, closed if the parent was.
    void resetInChild() noexcept;

private:
    friend class CaptureTicket;
    void endCapture(unsigned generation) noexcept;

    std::mutex mutex_;
    std::condition_variable changed_;
    int inProgress_ = 0;
    bool closed_ = false;
    // Tickets of the parent's captures that end in a forked child (a thread
    // that forked while holding one) are not counted against the child's.
    unsigned generation_ = 0;
};

// One capture in progress, counted by the drain while the ticket lives.
class CaptureTicket {
public:
    CaptureTicket() = default;
    ~CaptureTicket();
    CaptureTicket(CaptureTicket&& other) noexcept;
    CaptureTicket& operator=(CaptureTicket&&) = delete;
    CaptureTicket(const CaptureTicket&) = delete;
    CaptureTicket& operator=(const CaptureTicket&) = delete;

    explicit operator bool() const { return drain_ != nullptr; }

private:
    friend class CaptureDrain;
    CaptureTicket(CaptureDrain* drain, unsigned generation)
        : drain_(drain), generation_(generation) {}
    CaptureDrain* drain_ = nullptr;
    unsigned generation_ = 0;
};

// The library's one drain; never destroyed.
CaptureDrain& captureDrain();

} // namespace folderfeed
