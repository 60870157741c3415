#include "FileIdentity.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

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

} // namespace folderfeed
