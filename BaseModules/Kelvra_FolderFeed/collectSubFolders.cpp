#include "collectSubFolders.h"

#include "search/FileIdentity.h"
#include "search/NameOrder.h"
#include "search/PathText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#if !defined(_WIN32)
#include <dirent.h>
#endif

namespace fs = std::filesystem;

namespace {

using NativeView = std::basic_string_view<fs::path::value_type>;

// One entry of a folder, as the enumeration gave it. Only its name is kept:
// most entries of a recording are image files that the walk passes over, and
// copying every entry's full path was a quarter of the walk's cost.
struct FolderEntry {
    fs::path::string_type name;
    // The enumeration reported a regular file (Linux gives the type with the
    // name): following links cannot make it a folder, so it needs no status
    // query of its own.
    bool reportedAsFile = false;
};

#if defined(_WIN32)

// On Windows every entry keeps its one status query: whether the entry type
// of the enumeration is kept without a further query differs between the
// standard libraries there.
std::vector<FolderEntry> readEntries(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        entries.push_back(FolderEntry{entry.path().filename().native(), false});
    }
    return entries;
}

#else

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// Read with the system's own calls: the standard library's enumeration makes
// every entry's full path, its parts parsed anew, and in a folder deep in a
// tree of long names that cost more than the rest of the walk; only the
// names are needed. The failures are the standard library's, in its words.
//
// The type comes with the name on most file systems. A link is never taken
// for a file here: what it leads to is a status query of its own, which the
// walk makes only for the entries it reaches (a folder of 200,000 links
// would otherwise cost 200,000 queries before the walk could stop in it).
std::vector<FolderEntry> readEntries(const fs::path& folder) {
    const std::unique_ptr<DIR, FolderCloser> search(::opendir(folder.c_str()));
    if (!search) {
        throw fs::filesystem_error("directory iterator cannot open directory", folder,
                                   std::error_code(errno, std::generic_category()));
    }
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(search.get());
        if (entry == nullptr) {
            if (errno != 0) {
                throw fs::filesystem_error("directory iterator cannot advance", folder,
                                           std::error_code(errno, std::generic_category()));
            }
            return entries;
        }
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") {
            entries.push_back(FolderEntry{std::string(name), entry->d_type == DT_REG});
        }
    }
}

#endif

std::vector<FolderEntry> entriesInNameOrder(const fs::path& folder) {
    std::vector<FolderEntry> entries = readEntries(folder);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        // Bytes that are equal are equal folded too, so the names compare as
        // their rests behind the start that they share byte for byte; the
        // names of a recording share long starts ("camera1_image000...").
        const NativeView left(a.name);
        const NativeView right(b.name);
        const std::size_t shared = static_cast<std::size_t>(
            std::mismatch(left.begin(), left.end(), right.begin(), right.end()).first -
            left.begin());
        return entryNameLess(left.substr(shared), right.substr(shared));
    });
    return entries;
}

// A regular file is no folder, so it is skipped without a status query, as
// long as skipping it cannot hide a failure that the query would report:
// a folder that may be listed but not searched fails every query (the first
// entry's shows it), and so does a path that is too long for the system.
bool needsStatusQuery(const fs::path& folder, const FolderEntry& entry, bool firstOfFolder) {
#if defined(PATH_MAX)
    // At most one separator goes between the folder and the name.
    const bool tooLong = folder.native().size() + 1 + entry.name.size() >= PATH_MAX;
#else
    static_cast<void>(folder);
    const bool tooLong = false;
#endif
    return firstOfFolder || !entry.reportedAsFile || tooLong;
}

// One folder of the walk, open on the walk's stack: its entries, read and
// sorted when it was entered, and the next one to look at. The stack holds
// the whole descent path, so a deep tree costs heap, not the calling
// thread's stack.
struct OpenFolder {
    fs::path path;
    std::optional<FileIdentity> identity;
    std::vector<FolderEntry> entries;
    std::size_t next = 0;
};

OpenFolder openFolder(fs::path path, const std::optional<FileIdentity>& identity) {
    std::vector<FolderEntry> entries = entriesInNameOrder(path);
    return OpenFolder{std::move(path), identity, std::move(entries), 0};
}

[[noreturn]] void throwTooManyLinks(const fs::path& path) {
    throw fs::filesystem_error("directory_iterator::directory_iterator", path,
                               std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

} // namespace

void collectSubFolders(const std::string& folder, std::vector<std::string>& list) {
    const fs::path root = pathFromText(folder);
    // The operating system reads a path only up to a zero byte: without this
    // check a text with one inside would silently walk a different folder.
    if (folder.find('\0') != std::string::npos) {
        throw fs::filesystem_error("directory_iterator::directory_iterator", root,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    WalkBound bound;
    std::vector<OpenFolder> stack;
    const std::optional<FileIdentity> rootIdentity = fileIdentity(root);
    bound.enterRoot(rootIdentity);
    stack.push_back(openFolder(root, rootIdentity));
    bound.read(WalkBound::Reach::First, stack.back().entries.size());
    while (!stack.empty()) {
        OpenFolder& current = stack.back();
        if (current.next == current.entries.size()) {
            bound.leave(current.identity);
            stack.pop_back();
            continue;
        }
        const std::size_t index = current.next++;
        const FolderEntry& entry = current.entries[index];
        if (!needsStatusQuery(current.path, entry, index == 0)) {
            continue;
        }
        fs::path entryPath = current.path / entry.name;
        const FileStatus status = queryStatus(entryPath);
        if (status.type != fs::file_type::directory) {
            continue;
        }
        list.push_back(textOfPath(entryPath));
        const WalkBound::Reach reach = bound.reach(status.identity, list.back().size());
        if (bound.exceeded()) {
            throwTooManyLinks(entryPath);
        }
        if (reach == WalkBound::Reach::OnDescentPath) {
            continue;
        }
        // current is no longer valid once the stack grows.
        stack.push_back(openFolder(std::move(entryPath), status.identity));
        bound.read(reach, stack.back().entries.size());
        if (bound.exceeded()) {
            throwTooManyLinks(stack.back().path);
        }
    }
}
