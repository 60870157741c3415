#include "ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "base/WindowsHeaders.h"

namespace folderfeed {

namespace {

// One read moves at most this much: ReadFile's count is a DWORD.
constexpr std::size_t maxReadChunk = std::size_t(1) << 30;

bool isRegular(unsigned short mode) {
    return (mode & _S_IFMT) == _S_IFREG;
}

HANDLE handleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// The runtime's status keeps times in seconds only; the handle's own
// information has them in 100-ns units, as the system clock reads them.
bool versionOf(int descriptor, FileVersion& version) {
    const HANDLE handle = handleOf(descriptor);
    FILE_BASIC_INFO basic;
    LARGE_INTEGER size;
    if (handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileSizeEx(handle, &size)) {
        return false;
    }
    version = {static_cast<std::uint64_t>(std::max<LONGLONG>(size.QuadPart, 0)),
               static_cast<std::int64_t>(basic.LastWriteTime.QuadPart),
               static_cast<std::int64_t>(basic.ChangeTime.QuadPart)};
    return true;
}

ImageFile::Opened failureOf(int error) {
    return error == ENOENT ? ImageFile::Opened::NotRegularFile : ImageFile::Opened::Failed;
}

} // namespace

// The narrow runtime functions take the path in the code page of the ANSI
// file functions, as the folder walk and the listing write it.
ImageFile::Opened ImageFile::open(const std::string& path) {
    // Device names ("NUL", "COM1") open devices, not files: only what names
    // a regular file is opened, and the descriptor is checked again below.
    struct _stat64 byName;
    if (_stat64(path.c_str(), &byName) != 0) {
        return failureOf(errno);
    }
    if (!isRegular(byName.st_mode)) {
        return Opened::NotRegularFile;
    }
    descriptor_ = FileDescriptor(_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    if (!descriptor_.valid()) {
        return failureOf(errno);
    }
    struct _stat64 info;
    if (_fstat64(descriptor_.get(), &info) != 0) {
        return Opened::Failed;
    }
    if (!isRegular(info.st_mode)) {
        return Opened::NotRegularFile;
    }
    if (!versionOf(descriptor_.get(), opened_)) {
        return Opened::Failed;
    }
    return Opened::Yes;
}

// Reads at an offset through the descriptor's handle, as pread does: Windows
// takes the offset with the read itself.
bool ImageFile::readAt(std::uint64_t offset, unsigned char* place, std::size_t count) {
    const HANDLE handle = handleOf(descriptor_.get());
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    while (count > 0) {
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        const auto chunk = static_cast<DWORD>(std::min(count, maxReadChunk));
        if (!ReadFile(handle, place, chunk, &got, &position) || got == 0) {
            return false;
        }
        place += got;
        offset += got;
        count -= got;
    }
    return true;
}

namespace {

// Pieces that follow each other in the file: [first, end).
using PieceRun = std::pair<std::size_t, std::size_t>;

bool placesFollow(const std::vector<FilePiece>& pieces, PieceRun run) {
    for (std::size_t i = run.first + 1; i < run.second; ++i) {
        if (pieces[i].place != pieces[i - 1].place + pieces[i - 1].count) {
            return false;
        }
    }
    return true;
}

// Rows of one size stored last first: a bottom-up BMP without padding.
bool placesReversed(const std::vector<FilePiece>& pieces, PieceRun run) {
    for (std::size_t i = run.first + 1; i < run.second; ++i) {
        if (pieces[i].count != pieces[run.first].count ||
            pieces[i].place + pieces[i].count != pieces[i - 1].place) {
            return false;
        }
    }
    return true;
}

void reverseRows(unsigned char* first, std::size_t rows, std::size_t rowBytes) {
    std::vector<unsigned char> spare(rowBytes);
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = first + top * rowBytes;
        unsigned char* b = first + bottom * rowBytes;
        std::memcpy(spare.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, spare.data(), rowBytes);
    }
}

} // namespace

// Windows has no scattered read, and each read through the handle costs far
// more than copying what it read: under Wine, reading a 2448 x 2048 grey
// bottom-up BMP row by row took 218 to 339 ms, reading its rows at once and
// swapping them in place 8 to 19 ms (bench/windows/RowReads.cpp). So pieces
// that follow each other in the file are read with one read: into place
// where they follow each other in memory too, or stand in reverse order
// (and are then swapped in place), and through a passing buffer otherwise
// (rows with padding).
bool ImageFile::readPieces(std::vector<FilePiece> pieces) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const FilePiece& a, const FilePiece& b) { return a.offset < b.offset; });
    std::vector<unsigned char> passing;
    std::size_t first = 0;
    while (first < pieces.size()) {
        std::size_t end = first + 1;
        std::size_t total = pieces[first].count;
        while (end < pieces.size() &&
               pieces[end].offset == pieces[end - 1].offset + pieces[end - 1].count &&
               total + pieces[end].count <= maxReadChunk) {
            total += pieces[end].count;
            ++end;
        }
        const PieceRun run{first, end};
        const std::uint64_t offset = pieces[first].offset;
        if (placesFollow(pieces, run)) {
            if (!readAt(offset, pieces[first].place, total)) {
                return false;
            }
        } else if (placesReversed(pieces, run)) {
            if (!readAt(offset, pieces[end - 1].place, total)) {
                return false;
            }
            reverseRows(pieces[end - 1].place, end - first, pieces[first].count);
        } else {
            passing.resize(total);
            if (!readAt(offset, passing.data(), total)) {
                return false;
            }
            for (std::size_t i = first; i < end; ++i) {
                std::memcpy(pieces[i].place, passing.data() + (pieces[i].offset - offset),
                            pieces[i].count);
            }
        }
        first = end;
    }
    return true;
}

long long ImageFile::readNext(unsigned char* place, std::size_t count) {
    return _read(descriptor_.get(), place,
                 static_cast<unsigned int>(std::min(count, maxReadChunk)));
}

bool ImageFile::unchanged() const {
    FileVersion now;
    return versionOf(descriptor_.get(), now) && now == opened_;
}

std::chrono::nanoseconds ImageFile::settleLeft(std::chrono::nanoseconds settle) const {
    FileVersion now;
    if (!versionOf(descriptor_.get(), now) || now != opened_) {
        return settle;
    }
    FILETIME clock;
    GetSystemTimePreciseAsFileTime(&clock);
    const std::int64_t clockNow = static_cast<std::int64_t>(
        (std::uint64_t(clock.dwHighDateTime) << 32) | clock.dwLowDateTime);
    const std::int64_t age = clockNow - std::max(opened_.modified, opened_.changed);
    if (age < 0) {
        return settle;
    }
    const std::chrono::nanoseconds aged(age * 100);
    return aged >= settle ? std::chrono::nanoseconds(0) : settle - aged;
}

std::int64_t ImageFile::modifiedSinceEpoch() const {
    // FILETIME counts 100 ns from 1601-01-01; 1970 began 11644473600 s later.
    constexpr std::int64_t from1601To1970 = 116444736000000000;
    return (opened_.modified - from1601To1970) * 100;
}

} // namespace folderfeed
