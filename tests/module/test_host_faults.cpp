// Hosts and file systems that used to take the host process down or leave it
// waiting for ever, each run as a process of its own
// (faulty_host/main.cpp): a fork while another thread captures, an exit while
// a log line blocks, an exit handler registered after the library was loaded,
// and a file whose read never returns, served by a FUSE file system
// (stuck_fs/main.cpp).

#include "support/ProgramRun.h"

#include "lifetime/TimeLimits.h"
#include "support/StuckFileSystem.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int graceSeconds = static_cast<int>(exitGracePeriod.count());
constexpr int deadlineSeconds = static_cast<int>(captureDeadline.count());

// The programs end without unloading what they loaded, on purpose.
void withoutLeakCheck() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(),
             1);
}

ProgramResult runHost(const std::string& scenario, const std::string& root, int timeoutSeconds,
                      const std::vector<std::string>& more = {}) {
    withoutLeakCheck();
    std::vector<std::string> arguments = {scenario, FOLDERFEED_MODULE_PATH, root};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runProgram(FOLDERFEED_FAULTY_HOST_PATH, arguments, timeoutSeconds);
}

// The number in the first line of out that matches pattern's one group.
long long numberIn(const std::string& out, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex(pattern))) {
        ADD_FAILURE() << "no line matching " << pattern << " in:\n" << out;
        return -1;
    }
    return std::stoll(match[1]);
}

class HostFault : public testing::Test {
protected:
    HostFault() {
        for (int folder = 1; folder <= 3; ++folder) {
            writeIdentityBmp(tree, "rec/f" + std::to_string(folder) + "/camera2.bmp", folder);
        }
    }
    TempTree tree;
};

// A child forked while another thread held the module's lock inherited the
// lock held, by a thread that does not exist in the child, and the module's
// closer waited for it at the child's exit: every child hung.
TEST_F(HostFault, childrenForkedWhileAnotherThreadCapturesExitAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer (GCC 12) does not hold its allocator's locks across fork(): "
                    "a child forked while another thread allocates may wait for ever inside the "
                    "sanitizer's allocator at exit, module or not";
#endif
    const ProgramResult run = runHost("fork-exit", tree.path("rec"), 60);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("children hung 0, failed 0"), std::string::npos) << run.out << run.err;
}

// The host's standard error is a pipe that nobody reads, so a capture's log
// line blocks for good, inside run() and the module's lock. The exit that
// another thread then starts used to wait for that lock for ever; now it goes
// on after the grace period.
TEST_F(HostFault, exitWhileALogLineBlocksEndsAfterTheGracePeriod) {
    const auto start = Clock::now();
    const ProgramResult run = runHost("blocked-stderr", tree.path("rec"), 2 + graceSeconds + 20);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("exiting"), std::string::npos) << run.out;
    EXPECT_LE(seconds, 2 + graceSeconds + 10);
}

// The module's closer used to be made at the first call, after the host's
// exit handler, and so ran before it: the handler found the module closed,
// its pending images gone and captures doing nothing.
TEST_F(HostFault, exitHandlerRegisteredAfterLoadingStillGetsItsImages) {
    const ProgramResult run = runHost("exit-handler", tree.path("rec"), 60);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "at exit: pending true 1\nat exit: capture [2]\n") << run.err;
}

class StuckRead : public HostFault {
protected:
    void SetUp() override {
        const std::string problem = fileSystem.mount(tree.root() / "stuck/a");
        if (!problem.empty()) {
            GTEST_SKIP() << "no file system whose reads never return: " << problem;
        }
        writeIdentityBmp(tree, "stuck/b/camera2.bmp", 2);
    }
    StuckFileSystem fileSystem;
};

// Another thread exits while run() waits for a capture whose read never
// returns: the exit waits the grace period for it, not for ever.
TEST_F(StuckRead, exitWhileACaptureReadsAFileThatNeverAnswers) {
    const ProgramResult run = runHost("exit-while-stuck", tree.path("stuck"), 60);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("run returned"), std::string::npos) << run.out;
    const long long exitMilliseconds = numberIn(run.out, "exit handlers done after (\\d+) ms");
    EXPECT_LE(exitMilliseconds, (graceSeconds + 2) * 1000) << run.out;
}

// The capture whose read never returns is abandoned at the deadline: run()
// returns with nothing pending for it, and the next capture, of the next
// folder, loads on a thread of its own. The host then unloads the library,
// and the stuck read returns: the thread finishes in code that stayed
// loaded, and its images go nowhere.
TEST_F(StuckRead, captureIsAbandonedAtTheDeadlineAndTheNextOneLoads) {
    const ProgramResult run =
        runHost("unload-while-stuck", tree.path("stuck"), deadlineSeconds + graceSeconds + 30,
                {std::to_string(fileSystem.server())});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const long long firstMilliseconds = numberIn(run.out, "first \\[\\] after (\\d+) ms");
    EXPECT_GE(firstMilliseconds, deadlineSeconds * 1000);
    EXPECT_LE(firstMilliseconds, (deadlineSeconds + 5) * 1000);
    EXPECT_NE(run.out.find("log: [WARN]  " + tree.path("stuck/a") +
                           " capture abandoned: not loaded within " +
                           std::to_string(deadlineSeconds) + " s\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("second [2]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("survived\n"), std::string::npos) << run.out << run.err;
}

} // namespace
