#include "DirectorySearch.h"

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool isFolderAt(int folderFd, const char* name) {
    struct stat info;
    return fstatat(folderFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// The folder flag follows links. Where the enumeration already gives the
// entry's own type and it is no link, that type is the answer, and a folder
// of ten thousand images needs no status query per image. A link, or a file
// system that gives no type, needs one.
bool isFolderEntry(int folderFd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return true;
    case DT_LNK:
    case DT_UNKNOWN:
        return isFolderAt(folderFd, entry.d_name);
    default:
        return false;
    }
}

} // namespace

void enumerateFolder(const std::string& folder, const std::vector<std::string>& suffixes,
                     const std::string& fileNamePart,
                     std::vector<std::vector<DirectoryEntry>>& matches) {
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return;
    }
    const int folderFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        // Most entries of a large folder are left out: nothing is copied or
        // queried before the name is known to match.
        const std::string_view name = entry->d_name;
        std::size_t which = 0;
        while (which < suffixes.size() && !nameEndsWith(name, suffixes[which])) {
            ++which;
        }
        if (which == suffixes.size()) {
            continue;
        }
        const bool isDotEntry = name == "." || name == "..";
        const bool namePasses = fileNamePart.empty() || name.find(fileNamePart) != name.npos;
        if (!namePasses && !isDotEntry && entry->d_type == DT_REG) {
            continue;
        }
        const bool isFolder = isDotEntry || isFolderEntry(folderFd, *entry);
        if (namePasses || isFolder) {
            matches[which].push_back(DirectoryEntry{std::string(name), isFolder});
        }
    }
}
