/*
 * Paces captures to a requested rate and reports how well it was kept. A rate above zero sets the
 * period between capture starts. The calling order is waitForNextCapture before each capture, then
 * recordCapture with its start and duration. waitForNextCapture blocks until due_, and
 * recordCapture moves due_ on, counts overruns and keeps the first and last starts for
 * achievedRate and summary.
 */
#include "replay/CapturePacing.h"

#include "console/StopRequest.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace folderfeed {

namespace {

// A stop request is seen within this while a slow rate waits.
constexpr std::chrono::milliseconds longestSleep(50);

std::string formatted(const char* format, double value) {
    char text[64];
    // snprintf cuts its output at 63 characters and always ends it with a nul.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

CapturePacing::CapturePacing(double rate) : rate_(rate) {
    if (rate_ > 0) {
        // Rate 4 gives a period of 0.25 s.
        period_ =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
    }
}

void CapturePacing::waitForNextCapture(const StopRequest& stop) {
    if (!active()) {
        return;
    }
    const Clock::time_point now = Clock::now();
    // The first call returns at once and makes now the first due time.
    if (!started_) {
        due_ = now;
        started_ = true;
        return;
    }
    // Sleeps in slices of at most longestSleep and returns early once a stop is requested.
    while (!stop.requested()) {
        const Clock::time_point at = Clock::now();
        if (at >= due_) {
            break;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(
            due_ - at, std::chrono::duration_cast<Clock::duration>(longestSleep)));
    }
}

bool CapturePacing::recordCapture(Clock::time_point start, double milliseconds) {
    if (!active()) {
        return false;
    }
    // The first capture's start anchors achievedRate.
    if (captures_ == 0) {
        firstStart_ = start;
    }
    lastStart_ = start;
    ++captures_;
    // The next capture is due a period after this one was; one that ran
    // over starts when it ends.
    due_ = std::max(due_ + period_, Clock::now());
    // Rate 4 makes a capture that takes more than 250 ms an overrun.
    const bool overran = milliseconds > 1000.0 / rate_;
    if (overran) {
        ++overruns_;
        slowest_ = std::max(slowest_, milliseconds);
    }
    return overran;
}

std::string CapturePacing::overrunNote() const {
    return " (over the " + formatted("%.1f", 1000.0 / rate_) + " ms period of --rate " +
           formatted("%g", rate_) + ")";
}

double CapturePacing::achievedRate() const {
    const double seconds = std::chrono::duration<double>(lastStart_ - firstStart_).count();
    // Five captures whose starts span 1 s give 4 intervals, so 4 captures/s; fewer than 2 captures
    // or a zero span give 0.
    return captures_ >= 2 && seconds > 0 ? (captures_ - 1) / seconds : 0.0;
}

std::string CapturePacing::summary() const {
    std::string text = "paced at " + formatted("%g", rate_) + " captures/s";
    if (captures_ >= 2) {
        text += ": achieved " + formatted("%.2f", achievedRate()) + " captures/s";
    }
    if (overruns_ == 0) {
        return text + "; every capture kept the rate";
    }
    // One capture is written in the singular, any other count in the plural.
    return text + "; " + std::to_string(overruns_) + " of " + std::to_string(captures_) +
           (captures_ == 1 ? " capture" : " captures") + " could not keep it, taking longer than " +
           "the " + formatted("%.1f", 1000.0 / rate_) + " ms period (the slowest " +
           formatted("%.1f", slowest_) + " ms)";
}

} // namespace folderfeed
