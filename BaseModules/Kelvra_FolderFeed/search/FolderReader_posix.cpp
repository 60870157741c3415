/*
 * Reads one folder with opendir and readdir, the DIR stream owned by Handle and closed when it
 * goes. A failed open leaves handle_ empty, so next() reports the end at once and leadsToFolder()
 * answers no. Each entry's kind is the d_type that readdir gives; only links and unknown types
 * cost a status query.
 */
#include "FolderReader.h"

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace folderfeed {

namespace fs = std::filesystem;

struct FolderReader::Handle {
    Handle() = default;
    ~Handle() {
        if (folder != nullptr) {
            ::closedir(folder);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    DIR* folder = nullptr;
};

namespace {

// DT_UNKNOWN is kept apart from the other types because file systems that give no type report it,
// and leadsToFolder() must then query.
FolderReader::Kind kindOf(unsigned char type) {
    switch (type) {
    case DT_REG:
        return FolderReader::Kind::File;
    case DT_DIR:
        return FolderReader::Kind::Folder;
    case DT_LNK:
        return FolderReader::Kind::Link;
    case DT_UNKNOWN:
        return FolderReader::Kind::Unknown;
    default:
        return FolderReader::Kind::Other;
    }
}

} // namespace

FolderReader::FolderReader(const fs::path& folder) {
    // The owner first: once the folder is open, nothing may fail before it
    // is owned.
    auto handle = std::make_unique<Handle>();
    handle->folder = ::opendir(folder.c_str());
    if (handle->folder == nullptr) {
        // handle goes out of scope here holding a null stream, which its destructor leaves alone.
        openError_ = std::error_code(errno, std::generic_category());
        return;
    }
    handle_ = std::move(handle);
}

FolderReader::~FolderReader() = default;
FolderReader::FolderReader(FolderReader&&) noexcept = default;
FolderReader& FolderReader::operator=(FolderReader&&) noexcept = default;

bool FolderReader::next(Entry& entry) {
    if (!handle_) {
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared first, tells
        // the two apart.
        errno = 0;
        const dirent* found = ::readdir(handle_->folder);
        if (found == nullptr) {
            if (errno != 0) {
                readError_ = std::error_code(errno, std::generic_category());
            }
            return false;
        }
        const std::string_view name(found->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        entry.name.assign(name);
        entry.kind = kindOf(found->d_type);
        return true;
    }
}

bool FolderReader::leadsToFolder(const Entry& entry) const {
    // Files and other types (fifos, sockets, devices) need no query; only links and unknown types
    // fall through to fstatat.
    switch (entry.kind) {
    case Kind::Folder:
        return true;
    case Kind::Link:
    case Kind::Unknown:
        break;
    default:
        return false;
    }
    // fstatat relative to the stream's descriptor needs no joined path, and flag 0 follows links;
    // a broken link or a failed query counts as not a folder.
    struct stat info;
    return handle_ && ::fstatat(dirfd(handle_->folder), entry.name.c_str(), &info, 0) == 0 &&
           S_ISDIR(info.st_mode);
}

} // namespace folderfeed
