/*
 * Gives a file's identity (volume or device plus file index or inode) and type for each platform.
 * It also keeps WalkBound's bookkeeping, which maps each identity to whether it is on the current
 * descent path. enterRoot and reach mark an identity, leave clears it, and exceeded compares what
 * repeated visits cost with an allowance plus a multiple of what first visits cost.
 */
#include "FileIdentity.h"

#include <memory>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

#if defined(_WIN32)

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

} // namespace

// Opening with no access rights is enough to read the file index; a path that cannot be opened or
// queried has no identity.
std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    // Backup semantics let CreateFile open folders, not only files.
    HANDLE raw =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::unique_ptr<void, HandleCloser> handle(raw);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        return std::nullopt;
    }
    // The 64-bit index is the high half shifted 32 bits over the low half: high 1 and low 5 give
    // 4294967301.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FileStatus queryStatus(const fs::path& path) {
    FileStatus status;
    std::error_code error;
    status.type = fs::status(path, error).type();
    // With an error code, status gives none only for errors other than a missing path, so only
    // those throw.
    if (status.type == fs::file_type::none) {
        throw fs::filesystem_error("status", path, error);
    }
    // Only folders get an identity here, at the cost of one more open each.
    if (status.type == fs::file_type::directory) {
        status.identity = fileIdentity(path);
    }
    return status;
}

#else

namespace {

// stat follows links, so no link type appears; any mode not listed maps to unknown.
fs::file_type typeOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return fs::file_type::directory;
    }
    if (S_ISREG(mode)) {
        return fs::file_type::regular;
    }
    if (S_ISCHR(mode)) {
        return fs::file_type::character;
    }
    if (S_ISBLK(mode)) {
        return fs::file_type::block;
    }
    if (S_ISFIFO(mode)) {
        return fs::file_type::fifo;
    }
    if (S_ISSOCK(mode)) {
        return fs::file_type::socket;
    }
    return fs::file_type::unknown;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

FileStatus queryStatus(const fs::path& path) {
    // One stat() gives both the type and the identity; std::filesystem would
    // need a second query for the identity.
    struct stat info;
    FileStatus status;
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        // A link whose target is missing names nothing; one that leads round
        // a circle of links (x -> x) fails the query, as any other failure.
        if (error == ENOENT || error == ENOTDIR) {
            status.type = fs::file_type::not_found;
            return status;
        }
        throw fs::filesystem_error("status", path, std::error_code(error, std::generic_category()));
    }
    status.type = typeOf(info.st_mode);
    status.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                   static_cast<std::uint64_t>(info.st_ino)};
    return status;
}

#endif

void WalkBound::enterRoot(const std::optional<FileIdentity>& identity) {
    if (identity) {
        onDescentPath_[*identity] = true;
    }
}

WalkBound::Reach WalkBound::reach(const std::optional<FileIdentity>& identity,
                                  std::size_t textBytes) {
    // A folder without an identity cannot be matched to an earlier visit, so it counts as a first
    // visit every time.
    if (!identity) {
        first_.folders += 1;
        first_.text += textBytes;
        return Reach::First;
    }
    // A new identity is added as on the path. An identity that is already stored is judged by its
    // flag: true means it is on the descent path, and false means it was left earlier and is now
    // reached again. Costs go to again_ even for on-path links, which are not entered.
    const auto [visit, firstTime] = onDescentPath_.try_emplace(*identity, true);
    Spent& spent = firstTime ? first_ : again_;
    spent.folders += 1;
    spent.text += textBytes;
    if (firstTime) {
        return Reach::First;
    }
    if (visit->second) {
        return Reach::OnDescentPath;
    }
    visit->second = true;
    return Reach::Again;
}

void WalkBound::read(Reach reach, std::size_t entries) {
    (reach == Reach::First ? first_ : again_).entries += entries;
}

// The identity stays in the map with its flag cleared, so a later reach reports Again rather than
// First.
void WalkBound::leave(const std::optional<FileIdentity>& identity) {
    if (identity) {
        onDescentPath_[*identity] = false;
    }
}

// A bound is exceeded when any one of the three repeat costs (folders, entries or path text)
// passes its allowance plus repeatFactor times the matching first-visit cost.
bool WalkBound::exceeded() const {
    return again_.folders > repeatFolderAllowance + repeatFactor * first_.folders ||
           again_.entries > repeatEntryAllowance + repeatFactor * first_.entries ||
           again_.text > repeatTextAllowance + repeatFactor * first_.text;
}
