#pragma once

#include "base/FileDescriptor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace folderfeed {

// What the open file's status says, as far as a change of the file shows in
// it.
struct FileVersion {
    std::uint64_t size = 0;
    // Nanoseconds since the epoch on POSIX, 100-ns units since 1601 on
    // Windows: what the system clock reads in the same units.
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    friend bool operator==(const FileVersion& a, const FileVersion& b) {
        return a.size == b.size && a.modified == b.modified && a.changed == b.changed;
    }
    friend bool operator!=(const FileVersion& a, const FileVersion& b) { return !(a == b); }
};

// count bytes of the file at offset, to be read into place.
struct FilePiece {
    std::uint64_t offset = 0;
    unsigned char* place = nullptr;
    std::size_t count = 0;
};

// One selected image file, opened once through one descriptor (a handle on
// Windows) and read only through it, so that what is checked and decoded is
// one version of the file whatever other processes do to the path meanwhile.
// It is opened non-blocking and only if it is a regular file: a named pipe,
// or a file whose reads block, must not stall the capture; opening some
// devices has effects of its own. It is never mapped: a file cut short under
// a mapping kills the process that reads it.
class ImageFile {
public:
    enum class Opened { Yes, NotRegularFile, Failed };

    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    Opened open(const std::string& path);

    // The size when it was opened; 0 also for files that report none (some
    // kernel files), which only readNext reads.
    std::uint64_t size() const { return opened_.size; }

    // Exactly count bytes at offset, or false: the file ended, or its read
    // failed or would block.
    bool readAt(std::uint64_t offset, unsigned char* place, std::size_t count);

    // Every piece, or false. Pieces that follow each other in the file are
    // read with as few calls as the system allows, wherever in memory they go.
    bool readPieces(std::vector<FilePiece> pieces);

    // The next bytes from the current position: the count read, 0 at the
    // end, negative when the read failed or would block.
    long long readNext(unsigned char* place, std::size_t count);

    // Whether the file's size and times are still what they were when it was
    // opened: one that was written to meanwhile may hold rows of two versions.
    bool unchanged() const;

    // How long from now until the file's last change is settle old: zero
    // for a file left alone that long. A write under way sets the file's
    // time as it starts, before its bytes land, so a file read within moments
    // of its last change may hold part of that write. A file changed since it
    // was opened, or whose time lies ahead of the clock (a share with a clock
    // of its own), counts as just changed.
    std::chrono::nanoseconds settleLeft(std::chrono::nanoseconds settle) const;

    // When the file was last modified, as it was opened: nanoseconds since
    // 1970-01-01 UTC, on every platform.
    std::int64_t modifiedSinceEpoch() const;

private:
    FileDescriptor descriptor_;
    FileVersion opened_;
};

} // namespace folderfeed
