/*
 * Opens and reads one image file on POSIX through a single descriptor. open checks the path and
 * then the descriptor for a regular file, and records size and times. readAt, readPieces and
 * readNext read only through that descriptor, and unchanged and settleLeft compare a fresh fstat
 * with the recorded version. Every read retries on EINTR and fails on any other error or an early
 * end. Large reads are cut to maxReadChunk, and runs of adjacent pieces go through preadv in
 * batches of at most IOV_MAX.
 */
#include "ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#if !defined(O_CLOEXEC)
// Where the flag does not exist it is dropped, and the descriptor then stays open in programs the
// process starts.
#define O_CLOEXEC 0
#endif
#if !defined(IOV_MAX)
// A batch size for preadv where the system declares no limit.
#define IOV_MAX 1024
#endif

namespace folderfeed {

namespace {

// One read moves at most this much: Linux caps a single read near 2 GiB.
constexpr std::size_t maxReadChunk = std::size_t(1) << 30;

std::int64_t nanoseconds(const struct timespec& time) {
    // Seconds and nanoseconds folded into one count: 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileVersion versionOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

// A missing path, a path whose parts are not folders, or a path that loops through links names no
// regular file. Any other error is a read failure.
ImageFile::Opened failureOf(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP ? ImageFile::Opened::NotRegularFile
                                                                 : ImageFile::Opened::Failed;
}

// Reads the whole run of iovecs at offset; false at the file's end or on an
// error (EAGAIN included: a read that would block makes the file unreadable).
bool readVector(int descriptor, std::uint64_t offset, struct iovec* vectors, std::size_t count) {
    while (count > 0) {
        const int batch = static_cast<int>(std::min<std::size_t>(count, IOV_MAX));
        const ssize_t got = ::preadv(descriptor, vectors, batch, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the file ended before the run was filled.
        if (got <= 0) {
            return false;
        }
        offset += static_cast<std::uint64_t>(got);
        // iovecs filled whole are skipped, and a partly filled one is advanced: with lengths 10
        // and 20 and 15 bytes read, the first is dropped and the second starts 5 bytes in with 15
        // left.
        auto left = static_cast<std::size_t>(got);
        while (count > 0 && left >= vectors->iov_len) {
            left -= vectors->iov_len;
            ++vectors;
            --count;
        }
        if (left > 0) {
            vectors->iov_base = static_cast<unsigned char*>(vectors->iov_base) + left;
            vectors->iov_len -= left;
        }
    }
    return true;
}

} // namespace

ImageFile::Opened ImageFile::open(const std::string& path) {
    // Only a regular file is opened at all. The descriptor is checked again
    // below, as the path may name something else by then.
    struct stat byName;
    if (::stat(path.c_str(), &byName) != 0) {
        return failureOf(errno);
    }
    if (!S_ISREG(byName.st_mode)) {
        return Opened::NotRegularFile;
    }
    // O_NONBLOCK keeps a FIFO that replaced the file since the stat from stalling the open.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    descriptor_ =
        FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!descriptor_.valid()) {
        return failureOf(errno);
    }
    struct stat info;
    if (::fstat(descriptor_.get(), &info) != 0) {
        return Opened::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        return Opened::NotRegularFile;
    }
    // The version that unchanged and settleLeft compare against.
    opened_ = versionOf(info);
    return Opened::Yes;
}

bool ImageFile::readAt(std::uint64_t offset, unsigned char* place, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::pread(descriptor_.get(), place, std::min(count, maxReadChunk),
                                    static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        place += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool ImageFile::readPieces(std::vector<FilePiece> pieces) {
    // Pieces at the same offset keep their given order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const FilePiece& a, const FilePiece& b) { return a.offset < b.offset; });
    std::vector<struct iovec> vectors;
    std::size_t first = 0;
    while (first < pieces.size()) {
        // A run of pieces that follow each other in the file.
        std::size_t end = first;
        std::uint64_t runEnd = pieces[first].offset;
        std::size_t runBytes = 0;
        vectors.clear();
        // A run grows while the next piece starts where the run ends and the run stays within one
        // read's cap.
        while (end < pieces.size() && pieces[end].offset == runEnd &&
               runBytes + pieces[end].count <= maxReadChunk) {
            vectors.push_back({pieces[end].place, pieces[end].count});
            runEnd += pieces[end].count;
            runBytes += pieces[end].count;
            ++end;
        }
        if (end == first) { // a single piece larger than one read
            if (!readAt(pieces[first].offset, pieces[first].place, pieces[first].count)) {
                return false;
            }
            ++first;
            continue;
        }
        // readVector changes the iovecs it reads into, so they are rebuilt for each run.
        if (vectors.size() == 1
                ? !readAt(pieces[first].offset, pieces[first].place, pieces[first].count)
                : !readVector(descriptor_.get(), pieces[first].offset, vectors.data(),
                              vectors.size())) {
            return false;
        }
        first = end;
    }
    return true;
}

long long ImageFile::readNext(unsigned char* place, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(descriptor_.get(), place, std::min(count, maxReadChunk));
        // Unlike the other reads, a short or failed read goes back to the caller as a count rather
        // than false.
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool ImageFile::unchanged() const {
    struct stat now;
    return ::fstat(descriptor_.get(), &now) == 0 && versionOf(now) == opened_;
}

std::chrono::nanoseconds ImageFile::settleLeft(std::chrono::nanoseconds settle) const {
    struct stat info;
    struct timespec clock;
    // Any change since open, or a status or clock that cannot be read, leaves the full settle
    // time.
    if (::fstat(descriptor_.get(), &info) != 0 || versionOf(info) != opened_ ||
        ::clock_gettime(CLOCK_REALTIME, &clock) != 0) {
        return settle;
    }
    // With modified at 10.00 s, changed at 10.03 s, the clock at 10.05 s and a settle of 100 ms,
    // the age is 20 ms and 80 ms are left.
    const std::int64_t lastChange = std::max(opened_.modified, opened_.changed);
    const std::int64_t age = nanoseconds(clock) - lastChange;
    if (age < 0) {
        return settle;
    }
    return age >= settle.count() ? std::chrono::nanoseconds(0)
                                 : settle - std::chrono::nanoseconds(age);
}

std::int64_t ImageFile::modifiedSinceEpoch() const {
    // On POSIX the recorded time already counts nanoseconds since 1970, so it needs no conversion.
    return opened_.modified;
}

} // namespace folderfeed
