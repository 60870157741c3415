#include "MyThread.h"

#include "decoding/FileBytes.h"
#include "decoding/ImageDecoding.h"
#include "lifetime/IdleEventDispatcher.h"
#include "lifetime/NeverDestroyed.h"
#include "search/CaptureSelection.h"

#include <QCoreApplication>

#include <exception>
#include <mutex>

namespace {

// The bytes of files that go through the decoder are read into one buffer
// that outlives the capture: a buffer mapped afresh for every capture costs a
// page fault per 4 KiB read, about a tenth of reading the file. The capture
// decides how much of it to keep (CaptureDecoding::endCapture). A capture
// borrows it and returns it when done; a capture that is stuck in a read
// keeps it, and the next capture reads into a new one. The slot is never
// destroyed, and never waited for: in the child of a fork its lock may be
// held by a thread that does not exist there.
struct ReadBufferSlot {
    std::mutex mutex;
    FileBytes spare;
};

std::atomic<std::int64_t> settleNanoseconds{
    std::chrono::nanoseconds(CaptureDecoding::settleTime).count()};

ReadBufferSlot& readBufferSlot() {
    static NeverDestroyed<ReadBufferSlot> slot;
    return slot.get();
}

FileBytes borrowReadBuffer() {
    ReadBufferSlot& slot = readBufferSlot();
    FileBytes buffer;
    const std::unique_lock<std::mutex> lock(slot.mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        buffer.swap(slot.spare);
    }
    return buffer;
}

void returnReadBuffer(FileBytes& buffer) noexcept {
    ReadBufferSlot& slot = readBufferSlot();
    const std::unique_lock<std::mutex> lock(slot.mutex, std::try_to_lock);
    if (lock.owns_lock() && slot.spare.capacity() == 0) {
        buffer.swap(slot.spare);
    }
}

// The images, without their reasons; reserved first, so that nothing is
// lost halfway.
void handOver(std::vector<DecodedImage>& decoded, CaptureJob& job) {
    job.images.reserve(job.images.size() + decoded.size());
    for (DecodedImage& image : decoded) {
        job.images.push_back(std::move(image.image));
    }
}

void loadImages(CaptureJob& job) {
    const auto paths =
        selectPathsToLoad(job.cameraName, listCaptureFolder(*job.folder, job.cameraName));
    FileBytes buffer = borrowReadBuffer();
    CaptureDecoding decoding(buffer, std::chrono::nanoseconds(settleNanoseconds.load()));
    std::vector<DecodedImage> decoded;
    try {
        decoding.decodeAll(paths, decoded);
    } catch (...) {
        decoding.endCapture();
        returnReadBuffer(buffer);
        handOver(decoded, job);
        throw;
    }
    decoding.endCapture();
    returnReadBuffer(buffer);
    handOver(decoded, job);
}

// The text of an exception is kept for the host's thread to log; a text that
// cannot be kept is told as what keeping it ran out of.
void recordFailure(CaptureJob& job, const char* text) noexcept {
    try {
        job.failure = text;
    } catch (...) {
        job.failure = "std::bad_alloc"; // fits the string's own room
    }
}

// One capture's body, on whichever thread runs it. Nothing escapes it: what
// ends the loading early is kept in the job, and the capture finishes all
// the same with the images loaded until then.
void loadCapture(CaptureJob& job) noexcept {
    if (!job.folder) {
        return;
    }
    try {
        loadImages(job);
    } catch (const std::exception& error) {
        recordFailure(job, error.what());
    } catch (...) {
        recordFailure(job, "unknown error");
    }
}

} // namespace

void MyThread::run() {
    // The thread's own owner of the job: an abandoned capture lives on with
    // its thread, and is gone with it.
    const std::shared_ptr<CaptureJob> job = std::move(job_);
    loadCapture(*job);
    loading_.store(false);
    captureDrain().finish(job->finished);
}

void MyThread::releaseCaptureMemory() {
    ReadBufferSlot& slot = readBufferSlot();
    const std::lock_guard<std::mutex> lock(slot.mutex);
    FileBytes().swap(slot.spare);
}

void MyThread::setSettleTime(std::chrono::nanoseconds settle) {
    settleNanoseconds.store(settle.count());
}

bool MyThread::startedInThisProcess() const {
    return startedInProcess_ == 0 || startedInProcess_ == QCoreApplication::applicationPid();
}

bool MyThread::readyForCapture() {
    if (!startedInThisProcess()) {
        return false;
    }
    if (loading_.load() && isRunning()) {
        return false;
    }
    // QThread::start does nothing while the previous capture's thread is
    // still ending, and the capture would then never load.
    wait();
    return true;
}

void MyThread::startCapture(std::shared_ptr<CaptureJob> job) {
    // Qt deletes a thread's dispatcher when the thread ends: one for each
    // start. QThread takes ownership.
    if (eventDispatcher() == nullptr) {
        setEventDispatcher(std::make_unique<IdleEventDispatcher>().release());
    }
    job_ = job;
    loading_.store(true);
    startedInProcess_ = QCoreApplication::applicationPid();
    try {
        start(QThread::InheritPriority);
    } catch (...) {
        job_.reset();
        loading_.store(false);
        throw;
    }
    if (!isRunning() && !isFinished()) {
        // The system refused a new thread (Qt has logged why). Load the
        // capture here instead, so the host still gets it.
        job_.reset();
        loadCapture(*job);
        loading_.store(false);
        captureDrain().finish(job->finished);
    }
}
