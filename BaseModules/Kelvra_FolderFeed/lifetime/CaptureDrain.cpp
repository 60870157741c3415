#include "CaptureDrain.h"

#include "base/NeverDestroyed.h"

#include <new>
#include <utility>

namespace folderfeed {

CaptureTicket CaptureDrain::beginCapture() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        return CaptureTicket();
    }
    ++inProgress_;
    return CaptureTicket(this, generation_);
}

void CaptureDrain::endCapture(unsigned generation) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) {
        return;
    }
    --inProgress_;
    changed_.notify_all();
}

void CaptureDrain::finish(std::atomic<bool>& finished) {
    // Set under the lock, so that a waiter cannot test the flag, miss it and
    // then sleep through the notification.
    const std::lock_guard<std::mutex> lock(mutex_);
    finished.store(true, std::memory_order_release);
    changed_.notify_all();
}

bool CaptureDrain::waitUntilFinished(const std::atomic<bool>& finished,
                                     Clock::time_point giveUpAt) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_until(lock, giveUpAt,
                               [&] { return finished.load(std::memory_order_acquire); });
}

bool CaptureDrain::close(Clock::time_point giveUpAt) {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    return changed_.wait_until(lock, giveUpAt, [this] { return inProgress_ == 0; });
}

int CaptureDrain::capturesInProgress() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return inProgress_;
}

void CaptureDrain::resetInChild() noexcept {
    const bool closed = closed_;
    // The old lock and condition may be held or waited on by threads that
    // do not exist in this process: they are left as they are, not destroyed.
    ::new (static_cast<void*>(&mutex_)) std::mutex();
    ::new (static_cast<void*>(&changed_)) std::condition_variable();
    inProgress_ = 0;
    closed_ = closed;
    ++generation_;
}

CaptureTicket::~CaptureTicket() {
    if (drain_ != nullptr) {
        drain_->endCapture(generation_);
    }
}

CaptureTicket::CaptureTicket(CaptureTicket&& other) noexcept
    : drain_(std::exchange(other.drain_, nullptr)), generation_(other.generation_) {}

CaptureDrain& captureDrain() {
    static NeverDestroyed<CaptureDrain> drain;
    return drain.get();
}

} // namespace folderfeed
