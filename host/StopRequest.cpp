#include "StopRequest.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// The only state a signal handler may touch. The handler runs on whichever
// thread the signal lands on, the module's worker included; a
// volatile sig_atomic_t is what both the C and the Windows runtime allow.
volatile std::sig_atomic_t stopSignal = 0;

// The temporary file for a second signal to remove: the path is written
// while the flag is clear, and read by the handler only while it is set.
char temporaryPath[4096];
volatile std::sig_atomic_t temporaryPathSet = 0;

extern "C" void requestStop(int signalNumber) {
    if (stopSignal == 0) {
        stopSignal = signalNumber;
        // The Windows runtime resets a handler to the default before it
        // calls it; the second signal must find this one again.
        std::signal(signalNumber, requestStop);
        return;
    }
    // A second signal ends the program on the spot, as if it had no handler.
    if (temporaryPathSet != 0) {
#if defined(_WIN32)
        std::remove(temporaryPath);
#else
        unlink(temporaryPath); // async-signal-safe, unlike std::remove
#endif
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

using Handler = void (*)(int);
Handler previousInt = SIG_DFL;
Handler previousTerm = SIG_DFL;

} // namespace

StopRequest::StopRequest() {
    stopSignal = 0;
    previousInt = std::signal(SIGINT, requestStop);
    previousTerm = std::signal(SIGTERM, requestStop);
}

StopRequest::~StopRequest() {
    std::signal(SIGINT, previousInt == SIG_ERR ? SIG_DFL : previousInt);
    std::signal(SIGTERM, previousTerm == SIG_ERR ? SIG_DFL : previousTerm);
}

bool StopRequest::requested() const {
    return stopSignal != 0;
}

const char* StopRequest::signalName() const {
    return stopSignal == SIGTERM ? "SIGTERM" : "SIGINT";
}

void StopRequest::removeOnSecondSignal(const std::string& path) {
    temporaryPathSet = 0;
    if (path.empty() || path.size() >= sizeof temporaryPath) {
        return;
    }
    std::memcpy(temporaryPath, path.c_str(), path.size() + 1);
    temporaryPathSet = 1;
}

ExitStatus StopRequest::exitStatus() const {
    return stopSignal == SIGTERM ? ExitStatus::Terminated : ExitStatus::Interrupted;
}
