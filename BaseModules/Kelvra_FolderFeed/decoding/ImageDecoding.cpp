#include "ImageDecoding.h"

#include "BmpRunLength.h"
#include "DirectRead.h"
#include "FileHeaderBytes.h"
#include "ImageFile.h"
#include "ImageHeader.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstring>
#include <thread>

namespace folderfeed {

namespace {

DecodedImage refused(ImageFileProblem problem) {
    return {cv::Mat(), problem, false, std::nullopt};
}

ImageFileProblem problemOf(FileReadResult result) {
    switch (result) {
    case FileReadResult::Read:
        return ImageFileProblem::None;
    case FileReadResult::NotRegularFile:
        return ImageFileProblem::NotRegularFile;
    case FileReadResult::TooLarge:
        return ImageFileProblem::TooLargeToDecode;
    case FileReadResult::StartRefused:
        return ImageFileProblem::NotBmpOrTiff;
    case FileReadResult::Failed:
        break;
    }
    return ImageFileProblem::ReadFailed;
}

// Files that report no size are read whole; one that does not start as BMP
// or TIFF (/proc/self/pagemap reads as gigabytes) is not read beyond its
// first bytes.
bool startsAsBmpOrTiff(const FileBytes& start) {
    return estimateDecodeMemory(start.data(), std::min<std::size_t>(start.size(), 16)).format !=
           ImageFormat::Other;
}

// Two reads of a file come to the same: both the same image, byte for byte,
// or both none for the same reason.
bool sameOutcome(const DecodedImage& a, const DecodedImage& b) {
    if (a.problem != b.problem || a.image.empty() != b.image.empty()) {
        return false;
    }
    if (a.image.empty()) {
        return true;
    }
    if (a.image.size() != b.image.size() || a.image.type() != b.image.type()) {
        return false;
    }
    const std::size_t rowBytes = a.image.cols * a.image.elemSize();
    for (int row = 0; row < a.image.rows; ++row) {
        if (std::memcmp(a.image.ptr(row), b.image.ptr(row), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// A file whose last change lies within settleTime of its read may be in the
// middle of a write: the writer's time is set as the write starts, before its
// bytes land, so the check of size and times after the read passes while
// the image holds rows of two versions. Such a file is read again once its
// last change is settleTime old, and the two reads must come to the same;
// where they do not (the file changed), once more, and the last two must.
// Otherwise the image is empty. The files of one capture wait together, so
// a capture waits at most twice settleTime however many of its files are
// new; a file left alone for settleTime costs nothing more, and a recording
// written while it is replayed waits at most settleTime per capture for its
// newest files, which then come whole.
void CaptureDecoding::decodeAll(const std::vector<std::string>& paths,
                                std::vector<DecodedImage>& decoded) {
    struct Unsettled {
        std::size_t index;
        const std::string* path;
        Loaded loaded;
        std::uint64_t memoryCounted;
    };
    std::vector<Unsettled> unsettled;
    for (const std::string& path : paths) {
        const std::uint64_t heldBefore = memory_.heldBeyondRatio();
        Loaded loaded = loadOrRefuse(path);
        if (loaded.settleLeft.count() == 0) {
            decoded.push_back(std::move(loaded.decoded));
            continue;
        }
        // Empty until two reads agree, whatever ends the capture meanwhile.
        decoded.push_back(refused(ImageFileProblem::ChangedWhileRead));
        decoded.back().modified = loaded.decoded.modified;
        unsettled.push_back(
            {decoded.size() - 1, &path, std::move(loaded), memory_.heldBeyondRatio() - heldBefore});
    }
    for (int read = 2; read <= 3 && !unsettled.empty(); ++read) {
        std::chrono::nanoseconds wait{0};
        for (const Unsettled& file : unsettled) {
            wait = std::max(wait, file.loaded.settleLeft);
        }
        std::this_thread::sleep_for(wait);
        std::vector<Unsettled> stillUnsettled;
        for (Unsettled& file : unsettled) {
            // The same file, counted once against the capture's memory.
            memory_.release(file.memoryCounted);
            const std::uint64_t heldBefore = memory_.heldBeyondRatio();
            Loaded again = loadOrRefuse(*file.path);
            file.memoryCounted = memory_.heldBeyondRatio() - heldBefore;
            if (sameOutcome(file.loaded.decoded, again.decoded)) {
                decoded[file.index] = std::move(again.decoded);
            } else {
                file.loaded = std::move(again);
                stillUnsettled.push_back(std::move(file));
            }
        }
        unsettled.swap(stillUnsettled);
    }
}

DecodedImage CaptureDecoding::decode(const std::string& path) {
    std::vector<DecodedImage> decoded;
    decodeAll({path}, decoded);
    return decoded.front();
}

// The decoder throws for some damaged headers, and any step may run out of
// memory: all of it counts as a file that cannot be decoded.
CaptureDecoding::Loaded CaptureDecoding::loadOrRefuse(const std::string& path) noexcept {
    try {
        return load(path, true);
    } catch (...) {
        return {refused(ImageFileProblem::DecoderFailed), {}};
    }
}

ImageFileProblem CaptureDecoding::check(const std::string& path) noexcept {
    try {
        return load(path, false).decoded.problem;
    } catch (...) {
        return ImageFileProblem::ReadFailed;
    }
}

void CaptureDecoding::endCapture() noexcept {
    if (buffer_.capacity() > 2 * largestBufferUse_ + (std::size_t(1) << 20) ||
        largestBufferUse_ == 0) {
        FileBytes().swap(buffer_);
    }
}

CaptureDecoding::Loaded CaptureDecoding::load(const std::string& path, bool decodeIt) {
    ImageFile file;
    switch (file.open(path)) {
    case ImageFile::Opened::Yes:
        break;
    case ImageFile::Opened::NotRegularFile:
        return {refused(ImageFileProblem::NotRegularFile), {}};
    case ImageFile::Opened::Failed:
        return {refused(ImageFileProblem::ReadFailed), {}};
    }
    DecodedImage decoded = loadOpen(file, decodeIt);
    decoded.modified = file.modifiedSinceEpoch();
    return {std::move(decoded), file.settleLeft(settle_)};
}

DecodedImage CaptureDecoding::loadOpen(ImageFile& file, bool decodeIt) {
    if (file.size() == 0) {
        // Empty, or a kernel file that reports no size: only reading it
        // whole tells what it holds.
        return loadThroughDecoder(file, 0, decodeIt);
    }
    FileHeaderBytes header(file);
    const ImageHeader read = readImageHeader(header);
    const DecodeMemory& memory = read.memory;
    const std::optional<DirectLayout>& layout = read.directLayout;
    if (header.readFailed()) {
        return refused(ImageFileProblem::ReadFailed);
    }
    if (headerProblem(memory) != ImageFileProblem::None) {
        return refused(headerProblem(memory));
    }
    if (!layout) {
        if (memory.runLength) {
            return loadRunLength(file, memory, decodeIt);
        }
        return loadThroughDecoder(file, memory.referencedEnd, decodeIt);
    }
    if (!memory_.admit(memory)) {
        return refused(ImageFileProblem::TooLargeToDecode);
    }
    if (!decodeIt) {
        return {cv::Mat(), ImageFileProblem::None, true, std::nullopt};
    }
    cv::Mat image = readDirect(*layout, file);
    if (image.empty()) {
        return refused(ImageFileProblem::ReadFailed);
    }
    return {image, ImageFileProblem::None, true, std::nullopt};
}

// The decoder gets the file's first end bytes: everything that the header
// references, nothing past it. A hole after a small image is never read.
DecodedImage CaptureDecoding::loadThroughDecoder(ImageFile& file, std::uint64_t end,
                                                 bool decodeIt) {
    const FileReadResult read = readFileStart(file, end, buffer_, startsAsBmpOrTiff);
    largestBufferUse_ = std::max(largestBufferUse_, buffer_.size());
    if (read != FileReadResult::Read) {
        return refused(problemOf(read));
    }
    return decodeBuffer(decodeIt);
}

// A run-length BMP is read up to where the decoder stops in its stream
// (BmpRunLength.h): the header and the stream's first 64 KiB, then twice as
// far each time, until the walk through the stream ends or the file does. A
// stream that ends early is never read past by more than its own length.
DecodedImage CaptureDecoding::loadRunLength(ImageFile& file, const DecodeMemory& header,
                                            bool decodeIt) {
    const DecodeMemory::RunLengthStream& stream = *header.runLength;
    constexpr std::uint64_t firstStreamBytes = 64 << 10;
    std::uint64_t end =
        std::min(file.size(), std::max(header.referencedEnd, stream.offset + firstStreamBytes));
    FileReadResult read = readFileStart(file, end, buffer_);
    while (read == FileReadResult::Read && end < file.size() && stream.offset < buffer_.size()) {
        const RunLengthWalk walk = walkRunLength(buffer_.data() + stream.offset,
                                                 buffer_.size() - stream.offset, stream.image);
        if (walk.outcome != RunLengthWalk::Outcome::RunsOut) {
            buffer_.resize(std::max<std::size_t>(header.referencedEnd, stream.offset + walk.bytes));
            break;
        }
        end = std::min(file.size(), 2 * end);
        read = readFileRest(file, end, buffer_);
    }
    largestBufferUse_ = std::max(largestBufferUse_, buffer_.size());
    if (read != FileReadResult::Read) {
        return refused(problemOf(read));
    }
    return decodeBuffer(decodeIt);
}

DecodedImage CaptureDecoding::decodeBuffer(bool decodeIt) {
    // The bytes in memory are what is decoded, so they are what is checked.
    const DecodeMemory memory = estimateDecodeMemory(buffer_.data(), buffer_.size());
    if (headerProblem(memory) != ImageFileProblem::None) {
        return refused(headerProblem(memory));
    }
    if (!memory_.admit(memory)) {
        return refused(ImageFileProblem::TooLargeToDecode);
    }
    if (!decodeIt) {
        return {cv::Mat(), ImageFileProblem::None, false, std::nullopt};
    }
    // A header over the bytes, not a copy of them.
    const cv::Mat encoded(1, static_cast<int>(buffer_.size()), CV_8UC1, buffer_.data());
    cv::Mat image = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    if (image.empty()) {
        return refused(ImageFileProblem::DecoderFailed);
    }
    return {image, ImageFileProblem::None, false, std::nullopt};
}

void prepareDecoders() noexcept {
    try {
        for (const char* extension : {".bmp", ".tiff"}) {
            std::vector<uchar> encoded;
            cv::imencode(extension, cv::Mat(2, 2, CV_8UC1, cv::Scalar(0)), encoded);
            cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
        }
    } catch (...) {
        // A decoder that cannot even do this makes empty images later.
    }
}

} // namespace folderfeed
