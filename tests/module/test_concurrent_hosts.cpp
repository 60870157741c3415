// Hosts that break the one-call-at-a-time contract, as a host author's first
// two-camera station does, and hosts that have run out of file descriptors.
// Calls from several threads come one after the other: no hang, no data race
// (the ThreadSanitizer build runs these too), no image lost or made up. A
// station that wants two cameras with two configurations loads two copies of
// the library.

#include "support/ModuleHost.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Ids = std::vector<int>;

void configureModule(Base& module, const std::string& param) {
    module.setParam(nullptr, QByteArray::fromStdString(param));
    ASSERT_TRUE(module.applyParam(nullptr));
}

// count captures through module; every image handed over is appended to ids.
void captureMany(Base& module, int count, Ids& ids) {
    for (int i = 0; i < count; ++i) {
        module.run();
        std::vector<cv::Mat> images;
        module.getResult(images, nullptr);
        for (const cv::Mat& image : images) {
            ids.push_back(identityOf(image));
        }
    }
}

class ConcurrentHost : public HostTest {
protected:
    // Three capture folders of one camera2 image each: identities 1, 2, 3.
    void writeRecording(const std::string& root, int firstIdentity) {
        for (int folder = 0; folder < 3; ++folder) {
            writeIdentityBmp(tree, root + "/f" + std::to_string(folder) + "/camera2.bmp",
                             firstIdentity + folder);
        }
    }
    TempTree tree;
};

// Both objects share the one state of the library, so one object's capture
// may be collected by the other's getResult; but every capture is loaded
// once and handed over once, whichever thread asks.
TEST_F(ConcurrentHost, twoObjectsOnTwoThreadsCaptureOneThousandTimesEach) {
    writeRecording("rec", 1);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const ModulePtr second = library.createModule();
    Ids first;
    Ids other;
    std::thread thread([&] { captureMany(*second, 1000, other); });
    captureMany(*module, 1000, first);
    thread.join();
    Ids all = first;
    all.insert(all.end(), other.begin(), other.end());
    ASSERT_EQ(all.size(), 2000u);
    for (int identity : {1, 2, 3}) {
        const auto seen = std::count(all.begin(), all.end(), identity);
        EXPECT_GE(seen, 666) << identity;
        EXPECT_LE(seen, 667) << identity;
    }
}

// Configuring one object used to clear the flag that another object's
// capture was waiting for, and that capture never ended.
TEST_F(ConcurrentHost, configuringOneObjectWhileAnotherCapturesNeverHangsIt) {
    writeRecording("rec", 1);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const ModulePtr second = library.createModule();
    std::thread configurer([&] {
        for (int i = 0; i < 200; ++i) {
            configureModule(*second, "camera2,,1," + tree.path("rec"));
        }
    });
    Ids ids;
    captureMany(*module, 1000, ids);
    configurer.join();
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), -1), 0);
}

// Two copies of the library under two file names: two module-wide states,
// two configurations, two threads that do not wait for each other's lock.
TEST_F(ConcurrentHost, stationWithTwoLibraryCopiesKeepsTwoConfigurations) {
    writeRecording("left", 1);
    writeRecording("right", 11);
    const fs::path copy = tree.root() / "copy" / "libKelvra_FolderFeed_right.so";
    fs::create_directories(copy.parent_path());
    fs::copy_file(FOLDERFEED_MODULE_PATH, copy);
    const ModuleLibrary rightLibrary(copy.string());
    const ModulePtr right = rightLibrary.createModule();
    ASSERT_TRUE(configure("camera2,,1," + tree.path("left")));
    configureModule(*right, "camera2,,1," + tree.path("right"));
    Ids leftIds;
    Ids rightIds;
    std::thread thread([&] { captureMany(*right, 1000, rightIds); });
    captureMany(*module, 1000, leftIds);
    thread.join();
    ASSERT_EQ(leftIds.size(), 1000u);
    ASSERT_EQ(rightIds.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(leftIds[i], 1 + static_cast<int>(i % 3)) << i;
        ASSERT_EQ(rightIds[i], 11 + static_cast<int>(i % 3)) << i;
    }
}

// A host thread cancelled (pthread_cancel) while it is inside run(): the
// cancellation used to act at the capture's wait or at a log line, leaving
// the capture running and its flag set, and from then on every run()
// returned before its own capture, one behind, now and then mixing two
// folders. Now it acts as run() returns, once its capture is loaded and
// pending, as it would at a cancellation point there; the captures that
// follow come in step.
// The cancellation request is made from the host's message handler as run()
// logs its start, so that it is pending inside run() every time, not only
// when a cancellation from outside happens to land there.
std::atomic<bool> cancelAtNextRunStart{false};
QtMessageHandler handlerBeforeCancelling = nullptr;

void cancelThisThreadAtRunStart(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    if (message.contains("run start") && cancelAtNextRunStart.exchange(false)) {
        pthread_cancel(pthread_self());
    }
    if (handlerBeforeCancelling != nullptr) {
        handlerBeforeCancelling(type, context, message);
    }
}

struct Capturer {
    Base* module;
    // Whether the loop has a cancellation point of its own.
    bool testsForCancellation = true;
    std::atomic<int> captures{0};
    std::atomic<int> lastId{0};
    std::atomic<int> wrongCaptures{0};
    std::atomic<bool> ended{false};
};

// Captures until cancelled; the cancellation is requested inside the 21st
// run().
void* captureUntilCancelled(void* argument) {
    auto* capturer = static_cast<Capturer*>(argument);
    struct Ended {
        Capturer* capturer;
        ~Ended() { capturer->ended = true; }
    } ended{capturer};
    for (;;) {
        Ids ids;
        captureMany(*capturer->module, 1, ids);
        if (ids.size() != 1) {
            ++capturer->wrongCaptures;
        } else {
            capturer->lastId = ids.front();
        }
        if (++capturer->captures == 20) {
            cancelAtNextRunStart = true;
        }
        if (capturer->testsForCancellation) {
            pthread_testcancel();
        }
    }
}

class CancelledHostThread : public ConcurrentHost, public testing::WithParamInterface<bool> {};

// With or without a cancellation point in the host's own loop, the thread
// ends at the return of the run() in which it was cancelled: a loop of
// nothing but module calls used to run on for ever, and its join hung.
TEST_P(CancelledHostThread, endsAtTheReturnOfRunAndTheCapturesStayInStep) {
    writeRecording("rec", 1);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    Capturer capturer{module.get()};
    capturer.testsForCancellation = GetParam();
    handlerBeforeCancelling = qInstallMessageHandler(cancelThisThreadAtRunStart);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, captureUntilCancelled, &capturer), 0);
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!capturer.ended && std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(capturer.ended) << "the cancelled thread still runs after 30 s, "
                                << capturer.captures.load() << " captures";
    void* result = nullptr;
    pthread_join(thread, &result);
    qInstallMessageHandler(handlerBeforeCancelling);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_EQ(capturer.wrongCaptures.load(), 0);
    EXPECT_EQ(capturer.captures.load(), 20);
    // The cancelled run() loaded its capture: the images wait for the next
    // getResult, then the round goes on.
    std::vector<cv::Mat> leftOver;
    ASSERT_TRUE(module->getResult(leftOver, nullptr)) << "the cancelled run's capture is lost";
    ASSERT_EQ(leftOver.size(), 1u);
    const int cancelledId = identityOf(leftOver.front());
    EXPECT_EQ(cancelledId, capturer.lastId.load() % 3 + 1);
    Ids next;
    captureMany(*module, 6, next);
    Ids expected;
    for (int i = 0; i < 6; ++i) {
        expected.push_back((cancelledId + i) % 3 + 1);
    }
    EXPECT_EQ(next, expected);
}

INSTANTIATE_TEST_SUITE_P(Loops, CancelledHostThread, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "withCancellationPoint"
                                               : "withoutCancellationPoint";
                         });

// The highest descriptor in use, after every lower one has been taken, so
// that a limit just above it leaves exactly the free descriptors wanted.
int fillDescriptorsUpToTheHighest(std::vector<int>& fillers) {
    int highest = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    const int listing = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd != listing) {
            highest = std::max(highest, fd);
        }
    }
    ::closedir(fds);
    for (int fd = 0; fd < highest; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            fillers.push_back(::dup(0));
        }
    }
    return highest;
}

class ExhaustedProcess : public ConcurrentHost, public testing::WithParamInterface<int> {};

// Starting a Qt thread makes an event dispatcher for it, and Qt's own needs
// descriptors: with none left, the host used to abort inside Qt.
TEST_P(ExhaustedProcess, captureCompletesWithFewOrNoFreeDescriptors) {
    writeIdentityBmp(tree, "rec/cap/camera2.bmp", 5);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    ASSERT_EQ(identitiesOf(capture()), Ids{5});
    std::vector<int> fillers;
    const int highest = fillDescriptorsUpToTheHighest(fillers);
    struct rlimit original;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    struct rlimit exhausted = original;
    exhausted.rlim_cur = static_cast<rlim_t>(highest + 1 + GetParam());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    const std::vector<cv::Mat> images = capture();
    ::setrlimit(RLIMIT_NOFILE, &original);
    for (int fd : fillers) {
        ::close(fd);
    }
    // Nothing may be listable without a descriptor; whatever comes is whole.
    const Ids ids = identitiesOf(images);
    EXPECT_TRUE(ids.empty() || ids == Ids{5} || ids == Ids{-1}) << ids.size();
    EXPECT_EQ(identitiesOf(capture()), Ids{5}) << "the next capture, with descriptors again";
}

INSTANTIATE_TEST_SUITE_P(FreeDescriptors, ExhaustedProcess, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Free";
                         });

} // namespace
