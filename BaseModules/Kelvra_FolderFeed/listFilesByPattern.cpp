#include "listFilesByPattern.h"

#include "search/DirectorySearch.h"
#include "search/FileIdentity.h"
#include "search/PathText.h"
#include "search/WalkBound.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

// The module's own code; the names the design fixes stay outside it.
using namespace folderfeed;

namespace {

#if defined(_WIN32)
constexpr char pathSeparator = '\\';
#else
constexpr char pathSeparator = '/';
#endif

// The listing reports nothing, so a text that names no file has no identity.
std::optional<FileIdentity> identityOf(const std::string& path) {
    try {
        return fileIdentity(pathFromText(path));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// One matching folder of the listing, open on the listing's stack. The stack
// holds the whole descent, so a deep chain of matching folders costs heap,
// not the worker thread's stack.
struct OpenSearch {
    std::string folder;
    std::optional<FileIdentity> identity;
    DirectorySearch search;
};

bool containsSeparator(const std::string& text) {
    return text.find('/') != std::string::npos || text.find('\\') != std::string::npos;
}

// Entries whose paths cannot contain pathPart are left out of the folder's
// search before they are copied or sorted: where the folder's own path does
// not contain it, and it cannot span the separator, the name must.
std::string namePartFor(const std::string& folder, const std::string& pathPart) {
    return folder.find(pathPart) != std::string::npos || containsSeparator(pathPart) ? std::string()
                                                                                     : pathPart;
}

// The listing of folder for one suffix, depth first, from first: the
// search of folder itself. Only paths that contain pathPart are appended.
// Links may lead to one folder from many places, and each way is entered; a
// link back to a folder on the descent path is listed but not entered. What
// multiplies paths (links that share folders) is bounded as the folder walk
// bounds it (WalkBound): past the bound, a folder reached again is listed
// but not entered, as the listing reports nothing.
void appendListing(std::string folder, DirectorySearch first, const std::string& suffix,
                   const std::string& pathPart, std::vector<std::string>& list) {
    WalkBound bound;
    std::vector<OpenSearch> stack;
    const std::optional<FileIdentity> folderIdentity = identityOf(folder);
    bound.enterRoot(folderIdentity);
    bound.read(WalkBound::Reach::First, first.size());
    stack.push_back(OpenSearch{std::move(folder), folderIdentity, std::move(first)});
    DirectoryEntry entry;
    while (!stack.empty()) {
        OpenSearch& current = stack.back();
        if (!current.search.next(entry)) {
            bound.leave(current.identity);
            stack.pop_back();
            continue;
        }
        if (entry.isFolder && (entry.name == "." || entry.name == "..")) {
            continue;
        }
        std::string p;
        p.reserve(current.folder.size() + 1 + entry.name.size());
        p += current.folder;
        p += pathSeparator;
        p += entry.name;
        const bool wanted = pathPart.empty() || p.find(pathPart) != std::string::npos;
        if (!entry.isFolder) {
            if (wanted) {
                list.push_back(std::move(p));
            }
            continue;
        }
        if (wanted) {
            list.push_back(p);
        }
        const std::optional<FileIdentity> identity = identityOf(p);
        const WalkBound::Reach reach = bound.reach(identity, p.size());
        if (reach == WalkBound::Reach::OnDescentPath) {
            continue;
        }
        if (reach == WalkBound::Reach::Again && bound.exceeded()) {
            bound.leave(identity);
            continue;
        }
        DirectorySearch search =
            std::move(DirectorySearch::forSuffixes(p, {suffix}, namePartFor(p, pathPart))[0]);
        bound.read(reach, search.size());
        // current is no longer valid once the stack grows.
        stack.push_back(OpenSearch{std::move(p), identity, std::move(search)});
    }
}

// A zero byte would cut the folder short: search nothing rather than a
// different folder.
bool holdsZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

} // namespace

void listFilesByPattern(std::string folder, std::vector<std::string>& list, std::string suffix) {
    if (holdsZeroByte(folder) || holdsZeroByte(suffix)) {
        return;
    }
    DirectorySearch first(folder, suffix);
    appendListing(std::move(folder), std::move(first), suffix, std::string(), list);
}

std::vector<std::vector<std::string>>
folderfeed::listFilesBySuffixes(const std::string& folder, const std::vector<std::string>& suffixes,
                                const std::string& pathPart) {
    std::vector<std::vector<std::string>> lists(suffixes.size());
    if (holdsZeroByte(folder) || holdsZeroByte(pathPart) ||
        std::any_of(suffixes.begin(), suffixes.end(), holdsZeroByte)) {
        return lists;
    }
    std::vector<DirectorySearch> firsts =
        DirectorySearch::forSuffixes(folder, suffixes, namePartFor(folder, pathPart));
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        appendListing(folder, std::move(firsts[i]), suffixes[i], pathPart, lists[i]);
    }
    return lists;
}
