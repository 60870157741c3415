#include "CaptureJob.h"

#include "CaptureSelection.h"
#include "base/NeverDestroyed.h"
#include "decoding/FileBytes.h"
#include "decoding/ImageDecoding.h"

#include <exception>
#include <mutex>

namespace folderfeed {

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

// The images and where each came from; reserved first, so that nothing is
// lost halfway and the two lists stay in step.
void handOver(std::vector<DecodedImage>& decoded, std::vector<SelectedFile>& files,
              CaptureJob& job) {
    job.images.reserve(job.images.size() + decoded.size());
    job.sources.reserve(job.sources.size() + decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        DecodedImage& image = decoded[i];
        // An empty image that no check explains is one the decoder gave up on.
        const ImageFileProblem problem =
            image.image.empty() && image.problem == ImageFileProblem::None
                ? ImageFileProblem::DecoderFailed
                : image.problem;
        job.sources.push_back(
            ImageSource{std::move(files[i].path), files[i].kind, problem, image.modified});
        job.images.push_back(std::move(image.image));
    }
}

void loadImages(CaptureJob& job) {
    std::vector<SelectedFile> files =
        selectFilesToLoad(job.cameraName, listCaptureFolder(*job.folder, job.cameraName));
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const SelectedFile& file : files) {
        paths.push_back(file.path);
    }
    FileBytes buffer = borrowReadBuffer();
    CaptureDecoding decoding(buffer);
    std::vector<DecodedImage> decoded;
    try {
        decoding.decodeAll(paths, decoded);
    } catch (...) {
        decoding.endCapture();
        returnReadBuffer(buffer);
        handOver(decoded, files, job);
        throw;
    }
    decoding.endCapture();
    returnReadBuffer(buffer);
    handOver(decoded, files, job);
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

} // namespace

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

void releaseCaptureMemory() {
    ReadBufferSlot& slot = readBufferSlot();
    const std::lock_guard<std::mutex> lock(slot.mutex);
    FileBytes().swap(slot.spare);
}

} // namespace folderfeed
