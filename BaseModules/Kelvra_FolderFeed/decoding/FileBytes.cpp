/*
 * Reads a file, or its first part, into a reusable buffer through ImageFile. A sized file gets one
 * positioned read of at most the size it reported when opened. A file reporting size zero is read
 * sequentially into a doubling buffer. readFileRest extends what readFileStart read, and both
 * check afterwards that the file is unchanged and clear the buffer whenever they return anything
 * but Read.
 */
#include "FileBytes.h"

#include "ImageFile.h"

#include <algorithm>

namespace folderfeed {

namespace {

// One read moves at most this much.
constexpr std::size_t maxReadChunk = std::size_t(1) << 30;
// Where a file reports no size, the buffer starts here and doubles.
constexpr std::size_t unsizedStartBytes = std::size_t(64) << 10;

FileReadResult readUnsized(ImageFile& file, FileBytes& bytes,
                           bool (*startAccepted)(const FileBytes& start)) {
    const auto limit = static_cast<std::size_t>(maxReadableFileBytes);
    bytes.resize(unsizedStartBytes);
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == bytes.size()) {
            // Doubles from 64 KiB (128, 256 KiB and so on), capped at the limit, so the last step
            // may be smaller.
            bytes.resize(std::min(limit, 2 * bytes.size()));
        }
        const long long count =
            file.readNext(bytes.data() + filled, std::min(bytes.size() - filled, maxReadChunk));
        // A read of zero bytes is the end of the file; a negative one is a failure.
        if (count == 0) {
            break;
        }
        if (count < 0) {
            bytes.clear();
            return FileReadResult::Failed;
        }
        filled += static_cast<std::size_t>(count);
        // This runs once, when the buffer is first full at its starting size. A file shorter than
        // 64 KiB is never shown to startAccepted.
        if (startAccepted != nullptr && filled == bytes.size() && filled == unsizedStartBytes) {
            if (!startAccepted(bytes)) {
                bytes.clear();
                return FileReadResult::StartRefused;
            }
        }
    }
    // Reaching the limit means the file may hold more, so it is refused rather than cut short,
    // even at exactly that size.
    if (filled == limit) {
        bytes.clear();
        return FileReadResult::TooLarge;
    }
    bytes.resize(filled);
    return FileReadResult::Read;
}

} // namespace

FileReadResult readFileStart(ImageFile& file, std::uint64_t end, FileBytes& bytes,
                             bool (*startAccepted)(const FileBytes& start)) {
    bytes.clear();
    FileReadResult result = FileReadResult::Read;
    // A size of zero is taken as no size reported, so an empty file takes the unsized path and
    // reads as zero bytes.
    if (file.size() == 0) {
        result = readUnsized(file, bytes, startAccepted);
    } else {
        // A file that grows while it is read is taken as it was when opened.
        const std::uint64_t wanted = std::min(end, file.size());
        if (wanted > maxReadableFileBytes) {
            return FileReadResult::TooLarge;
        }
        bytes.resize(static_cast<std::size_t>(wanted));
        if (!file.readAt(0, bytes.data(), bytes.size())) {
            result = FileReadResult::Failed;
        }
    }
    if (result == FileReadResult::Read && !file.unchanged()) {
        result = FileReadResult::Failed;
    }
    if (result != FileReadResult::Read) {
        bytes.clear();
    }
    return result;
}

FileReadResult readFileRest(ImageFile& file, std::uint64_t end, FileBytes& bytes) {
    const std::uint64_t wanted = std::min(end, file.size());
    if (wanted > maxReadableFileBytes) {
        bytes.clear();
        return FileReadResult::TooLarge;
    }
    const std::size_t from = bytes.size();
    // When bytes already reaches end, nothing is read and bytes is left as it was.
    if (wanted > from) {
        bytes.resize(static_cast<std::size_t>(wanted));
        if (!file.readAt(from, bytes.data() + from, bytes.size() - from) || !file.unchanged()) {
            bytes.clear();
            return FileReadResult::Failed;
        }
    }
    return FileReadResult::Read;
}

FileReadResult readRegularFile(const std::string& path, FileBytes& bytes) {
    bytes.clear();
    ImageFile file;
    switch (file.open(path)) {
    case ImageFile::Opened::Yes:
        // Reads the whole file, since end is its size at opening.
        return readFileStart(file, file.size(), bytes);
    case ImageFile::Opened::NotRegularFile:
        return FileReadResult::NotRegularFile;
    case ImageFile::Opened::Failed:
        break;
    }
    return FileReadResult::Failed;
}

} // namespace folderfeed
