#include "collectSubFolders.h"

#include "search/FileIdentity.h"
#include "search/FolderReader.h"
#include "search/NameOrder.h"
#include "search/PathText.h"
#include "search/WalkBound.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

// The module's own code; the names the design fixes stay outside it.
using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

// One entry of a folder, as the enumeration gave it. Only its name is kept:
// most entries of a recording are image files that the walk passes over, and
// copying every entry's full path was a quarter of the walk's cost.
struct FolderEntry {
    fs::path::string_type name;
    // The enumeration reported a regular file (Linux gives the type with the
    // name): following links cannot make it a folder, so it needs no status
    // query of its own. A link is never taken for a file: what it leads to
    // is a status query of its own, which the walk makes only for the
    // entries it reaches (a folder of 200,000 links would otherwise cost
    // 200,000 queries before the walk could stop in it).
    bool reportedAsFile = false;
};

// The entries of folder in name order. The failures are the standard
// library's enumeration's, in its words.
std::vector<FolderEntry> entriesInNameOrder(const fs::path& folder) {
    FolderReader reader(folder);
    if (reader.openError()) {
        throw fs::filesystem_error("directory iterator cannot open directory", folder,
                                   reader.openError());
    }
    std::vector<FolderEntry> entries;
    FolderReader::Entry entry;
    while (reader.next(entry)) {
        entries.push_back(
            FolderEntry{std::move(entry.name), entry.kind == FolderReader::Kind::File});
    }
    if (reader.readError()) {
        throw fs::filesystem_error("directory iterator cannot advance", folder, reader.readError());
    }
    sortInNameOrder(entries,
                    [](const FolderEntry& e) -> const fs::path::string_type& { return e.name; });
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
