#include "console/StopRequest.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace folderfeed {

namespace {

// The only state a signal handler may touch. The handler runs on whichever
// thread the signal lands on, the module's worker included, while the
// program's threads read it: lock-free atomics are safe for both.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs a lock-free flag");

// The temporary files for a second signal to remove: a path is written
// while its flag is clear, and read by the handler only while it is set.
char temporaryPath[4096];
std::atomic<int> temporaryPathSet{0};
char pagesFolder[4096];
std::atomic<int> pagesFolderSet{0};
std::atomic<int> pagesCount{0};

// FOLDER/page-NNN.png into name, with nothing but async-signal-safe steps.
void pageName(char* name, std::size_t room, const char* folder, int page) {
    char digits[16];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + page % 10);
        page /= 10;
    } while (page > 0 || length < 3);
    std::size_t at = 0;
    const auto put = [&](char c) {
        if (at + 1 < room) {
            name[at++] = c;
        }
    };
    for (const char* c = folder; *c != '\0'; ++c) {
        put(*c);
    }
    for (const char* c = "/page-"; *c != '\0'; ++c) {
        put(*c);
    }
    while (length > 0) {
        put(digits[--length]);
    }
    for (const char* c = ".png"; *c != '\0'; ++c) {
        put(*c);
    }
    name[at] = '\0';
}

void removeFile(const char* path) {
#if defined(_WIN32)
    std::remove(path);
#else
    unlink(path); // async-signal-safe, unlike std::remove
#endif
}

extern "C" void requestStop(int signalNumber) {
    int expected = 0;
    if (stopSignal.compare_exchange_strong(expected, signalNumber)) {
        // The Windows runtime resets a handler to the default before it
        // calls it; the second signal must find this one again.
        std::signal(signalNumber, requestStop);
        return;
    }
    // A second signal ends the program on the spot, as if it had no handler.
    if (temporaryPathSet.load() != 0) {
        removeFile(temporaryPath);
    }
    if (pagesFolderSet.load() != 0) {
        const int pages = pagesCount.load();
        char name[sizeof pagesFolder + 32];
        for (int page = 1; page <= pages; ++page) {
            pageName(name, sizeof name, pagesFolder, page);
            removeFile(name);
        }
#if defined(_WIN32)
        _rmdir(pagesFolder);
#else
        rmdir(pagesFolder);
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
    return stopSignal.load() != 0;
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

void StopRequest::removePagesOnSecondSignal(const std::string& folder, int count) {
    pagesFolderSet = 0;
    if (folder.empty() || folder.size() >= sizeof pagesFolder) {
        return;
    }
    std::memcpy(pagesFolder, folder.c_str(), folder.size() + 1);
    pagesCount = count > 0 ? count : 0;
    pagesFolderSet = 1;
}

ExitStatus StopRequest::exitStatus() const {
    return stopSignal == SIGTERM ? ExitStatus::Terminated : ExitStatus::Interrupted;
}

} // namespace folderfeed
