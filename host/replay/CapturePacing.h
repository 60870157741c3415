#pragma once

#include <chrono>
#include <string>

namespace folderfeed {

class StopRequest;

// --rate: captures started at a camera's frame rate. Capture k is due one
// period after capture k-1 was due; a capture that takes longer than the
// period could not keep the rate, and the next one starts as soon as it
// ends, from where the schedule then is, as a camera that drops no frame
// would (no burst to catch up).
class CapturePacing {
public:
    using Clock = std::chrono::steady_clock;

    // rate in captures per second; 0 paces nothing.
    explicit CapturePacing(double rate);

    bool active() const { return rate_ > 0; }
    // Waits until the next capture is due, or until a stop is requested.
    void waitForNextCapture(const StopRequest& stop);
    // Notes a capture that began at start and took milliseconds; true when it
    // took longer than the period.
    bool recordCapture(Clock::time_point start, double milliseconds);
    // " (over the 100.0 ms period of --rate 10)"
    std::string overrunNote() const;
    // "paced at 10 captures/s: achieved 9.98 captures/s; ..." from the
    // starts of the captures taken.
    std::string summary() const;
    // The rate achieved: captures per second from the first capture's start
    // to the last one's; 0 before two captures.
    double achievedRate() const;

private:
    double rate_;
    Clock::duration period_{};
    Clock::time_point due_{};
    bool started_ = false;
    int captures_ = 0;
    int overruns_ = 0;
    double slowest_ = 0;
    Clock::time_point firstStart_{};
    Clock::time_point lastStart_{};
};

} // namespace folderfeed
