#include "ImageFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

namespace {

// One read moves at most this much: ReadFile's count is a DWORD.
constexpr std::size_t maxReadChunk = std::size_t(1) << 30;

bool isRegular(unsigned short mode) {
    return (mode & _S_IFMT) == _S_IFREG;
}

// The runtime keeps times in seconds only: a change within the same second
// shows in the size at most.
FileVersion versionOf(const struct _stat64& info) {
    return {static_cast<std::uint64_t>(std::max<__int64>(info.st_size, 0)),
            static_cast<std::int64_t>(info.st_mtime), static_cast<std::int64_t>(info.st_ctime)};
}

ImageFile::Opened failureOf(int error) {
    return error == ENOENT ? ImageFile::Opened::NotRegularFile : ImageFile::Opened::Failed;
}

} // namespace

ImageFile::~ImageFile() {
    if (descriptor_ >= 0) {
        _close(descriptor_);
    }
}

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
    descriptor_ = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor_ < 0) {
        return failureOf(errno);
    }
    struct _stat64 info;
    if (_fstat64(descriptor_, &info) != 0) {
        return Opened::Failed;
    }
    if (!isRegular(info.st_mode)) {
        return Opened::NotRegularFile;
    }
    opened_ = versionOf(info);
    return Opened::Yes;
}

// Reads at an offset through the descriptor's handle, as pread does: Windows
// takes the offset with the read itself.
bool ImageFile::readAt(std::uint64_t offset, unsigned char* place, std::size_t count) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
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

// Windows has no scattered read: pieces that follow each other both in the
// file and in memory are read as one, the rest one by one.
bool ImageFile::readPieces(std::vector<FilePiece> pieces) {
    std::size_t first = 0;
    while (first < pieces.size()) {
        FilePiece run = pieces[first];
        std::size_t next = first + 1;
        while (next < pieces.size() && pieces[next].offset == run.offset + run.count &&
               pieces[next].place == run.place + run.count) {
            run.count += pieces[next].count;
            ++next;
        }
        if (!readAt(run.offset, run.place, run.count)) {
            return false;
        }
        first = next;
    }
    return true;
}

long long ImageFile::readNext(unsigned char* place, std::size_t count) {
    return _read(descriptor_, place, static_cast<unsigned int>(std::min(count, maxReadChunk)));
}

bool ImageFile::unchanged() const {
    struct _stat64 now;
    return _fstat64(descriptor_, &now) == 0 && versionOf(now) == opened_;
}
