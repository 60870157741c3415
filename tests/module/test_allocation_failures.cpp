// One refused allocation at every step of a capture: the n-th allocation of
// the process fails, for every n that one capture makes, on whichever thread
// makes it. run() may pass the std::bad_alloc on (the host's interface lets
// exceptions through), but the module stays whole: no capture is left counted
// as in progress (the process could never exit), no lock is left held, the
// capture flag is clear, and the next capture loads the folder that it
// should. A capture that failed on the worker is reported on the host's
// thread, where the host's message handler may call the module.
//
// This program replaces the global allocation functions, so the module is
// linked in (folderfeed_module) rather than loaded, with its internals at hand.

#include "CaptureProvenance.h"
#include "Kelvra_FolderFeed.h"
#include "ModuleState.h"
#include "lifetime/CaptureDrain.h"
#include "lifetime/ModuleLock.h"

#include "support/TempTree.h"
#include "support/TestImages.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>

using namespace folderfeed;

// OpenCV's decoder loses the image it was making when an allocation inside it
// fails (2 blocks of 90 bytes in a two-image capture); so does cv::Mat::create
// when its pixels are allocated and the block that would own them is not
// (the image that a file read straight into the rows is made with). The
// module never gets hold of either, so LeakSanitizer is told to pass over
// what the decoder and the direct read allocated, in this test only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:cv::imdecode\nleak:readDirect\n";
}
// The stacks of allocations are taken the slow way, so that they reach
// through OpenCV (built without frame pointers) to the decoder's call.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

std::atomic<long> allocations{0};
// 0: no allocation fails; otherwise the allocation whose number this is.
std::atomic<long> failingAllocation{0};

void* allocate(std::size_t size) {
    if (++allocations == failingAllocation.load()) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using Ids = std::vector<int>;

// Three capture folders of a bmp and a tiff each: f1 holds 1 and 101, ...
const std::vector<Ids> folderIds = {{1, 101}, {2, 102}, {3, 103}};

// What the host's message handler saw of the warnings. It allocates nothing
// with operator new, so that the failing allocation is always the module's.
struct Warnings {
    std::atomic<int> count{0};
    std::atomic<int> offTheHostThread{0};
    std::atomic<int> handedOverInHandler{0};
    char first[512] = {};
    std::thread::id hostThread;
    Kelvra_FolderFeed* callBack = nullptr;
};
Warnings warnings;

void handleMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtWarningMsg) {
        return;
    }
    if (warnings.count++ == 0) {
        const QByteArray text = message.toUtf8();
        std::snprintf(warnings.first, sizeof warnings.first, "%s", text.constData());
    }
    if (std::this_thread::get_id() != warnings.hostThread) {
        ++warnings.offTheHostThread;
    }
    if (warnings.callBack != nullptr) {
        // As a host's handler does on a camera warning: collect what the
        // camera has. The list has room, so this allocates nothing.
        static std::vector<cv::Mat> collected = [] {
            std::vector<cv::Mat> list;
            list.reserve(64);
            return list;
        }();
        collected.clear();
        try {
            if (warnings.callBack->getResult(collected, nullptr)) {
                ++warnings.handedOverInHandler;
            }
        } catch (...) {
        }
    }
}

class AllocationFailure : public testing::Test {
protected:
    AllocationFailure() {
        for (int folder = 0; folder < 3; ++folder) {
            const std::string name = "rec/f" + std::to_string(folder + 1);
            writeIdentityBmp(tree, name + "/camera2_a.bmp", folderIds[folder][0]);
            writeIdentityTiff16(tree, name + "/camera2_b.tiff", folderIds[folder][1]);
        }
        warnings.hostThread = std::this_thread::get_id();
        qInstallMessageHandler(handleMessage);
        module.setParam(nullptr, QByteArray::fromStdString("camera2,,1," + tree.path("rec")));
        EXPECT_TRUE(module.applyParam(nullptr));
    }
    ~AllocationFailure() override { qInstallMessageHandler(nullptr); }

    // One capture with nothing failing; also warms up what the first
    // capture sets up once.
    Ids healthyCapture() {
        EXPECT_TRUE(module.run());
        std::vector<cv::Mat> images;
        module.getResult(images, nullptr);
        return identitiesOf(images);
    }

    long allocationsOfOneCapture() {
        healthyCapture();
        allocations = 0;
        healthyCapture();
        return allocations.load();
    }

    // One capture whose n-th allocation fails; whether run() threw, and the
    // images then pending.
    std::pair<bool, Ids> captureWhoseAllocationFails(long n) {
        allocations = 0;
        failingAllocation = n;
        bool threw = false;
        try {
            module.run();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        failingAllocation = 0;
        std::vector<cv::Mat> images;
        module.getResult(images, nullptr);
        return {threw, identitiesOf(images)};
    }

    // Runs one capture whose n-th allocation fails, and checks that the
    // module is whole afterwards. Returns false once a check failed.
    bool captureFailingAt(long n) {
        const int folderBefore = folderIndex % 3;
        const auto [threw, ids] = captureWhoseAllocationFails(n);

        // The worker lets go of the capture just after the host's thread has
        // taken its images.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (captureDrain().capturesInProgress() != 0 &&
               std::chrono::steady_clock::now() < giveUpAt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(captureDrain().capturesInProgress(), 0) << "allocation " << n;
        EXPECT_FALSE(captureDone.load()) << "allocation " << n;
        const bool lockFree = std::async(std::launch::async, [] {
                                  if (!moduleLock().try_lock()) {
                                      return false;
                                  }
                                  moduleLock().unlock();
                                  return true;
                              }).get();
        EXPECT_TRUE(lockFree) << "allocation " << n;

        // The capture's images and the move to the next folder go together:
        // a capture that returned moved on, with its images whole, empty or
        // missing; one that threw may have done so (its log line failed) or
        // taken nothing and stayed.
        const int folderAfter = folderIndex % 3;
        const bool movedOn = folderAfter == (folderBefore + 1) % 3;
        EXPECT_TRUE(movedOn || (threw && folderAfter == folderBefore))
            << "allocation " << n << ": folder " << folderBefore << " then " << folderAfter;
        // What the host is told agrees with what it got, or is not told at
        // all: never a list of another length, nor a failure without words.
        const QVariant paths = module.property(provenance::imagePaths);
        if (!threw && paths.isValid()) {
            EXPECT_EQ(static_cast<std::size_t>(paths.toStringList().size()), ids.size())
                << "allocation " << n;
            if (module.property(provenance::captureOutcome).toString() ==
                provenance::outcome::failed) {
                EXPECT_FALSE(module.property(provenance::captureDetail).toString().isEmpty())
                    << "allocation " << n;
            }
        }
        if (movedOn) {
            EXPECT_LE(ids.size(), 2u) << "allocation " << n;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                EXPECT_TRUE(ids[i] == folderIds[folderBefore][i] || ids[i] == -1)
                    << "allocation " << n << ": image " << i << " is " << ids[i];
            }
        } else {
            EXPECT_TRUE(ids.empty()) << "allocation " << n;
        }
        const int expectedFolder = folderAfter;
        EXPECT_EQ(healthyCapture(), folderIds[expectedFolder]) << "allocation " << n;
        return !HasFailure();
    }

    TempTree tree;
    Kelvra_FolderFeed module;
};

TEST_F(AllocationFailure, everyAllocationOfOneCaptureFailingInTurnLeavesTheModuleWhole) {
    const long count = allocationsOfOneCapture();
    ASSERT_GT(count, 10);
    for (long n = 1; n <= count && captureFailingAt(n); ++n) {
    }
    // Some failures are caught on the worker and reported by the host's thread.
    EXPECT_GT(warnings.count.load(), 0);
    EXPECT_EQ(warnings.offTheHostThread.load(), 0) << warnings.first;
}

// The host's handler calls getResult when the camera warns. The worker used
// to log its warning itself, while the host's thread held the module in
// run(): the handler, on the worker, then waited for the host's thread, which
// waited for the worker.
TEST_F(AllocationFailure, hostHandlerThatCallsTheModuleOnAWarningIsAnsweredAtOnce) {
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int tenth = 0; tenth < 600 && !finished.load(); ++tenth) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!finished.load()) {
            std::fprintf(stderr,
                         "deadlock: captures did not end within a minute; first "
                         "warning: %s\n",
                         warnings.first);
            std::_Exit(1);
        }
    });
    const long count = allocationsOfOneCapture();
    warnings.callBack = &module;
    for (long n = 1; n <= count; ++n) {
        captureWhoseAllocationFails(n);
    }
    warnings.callBack = nullptr;
    finished = true;
    watchdog.join();
    ASSERT_GT(warnings.count.load(), 0);
    EXPECT_EQ(warnings.offTheHostThread.load(), 0) << warnings.first;
    EXPECT_EQ(std::string(warnings.first).rfind("[WARN]  " + tree.path("rec/f"), 0), 0u)
        << warnings.first;
    EXPECT_NE(std::string(warnings.first).find(" std::bad_alloc"), std::string::npos)
        << warnings.first;
}

} // namespace
