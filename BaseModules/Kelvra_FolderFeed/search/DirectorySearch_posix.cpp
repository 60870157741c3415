#include "DirectorySearch.h"

#include "FolderReader.h"
#include "NameOrder.h"

#include <string_view>

namespace folderfeed {

namespace {

// The suffix that name ends with, first in the order given; suffixes.size()
// when none.
std::size_t suffixMatched(std::string_view name, const std::vector<std::string>& suffixes) {
    std::size_t which = 0;
    while (which < suffixes.size() && !nameEndsWith(name, suffixes[which])) {
        ++which;
    }
    return which;
}

} // namespace

void enumerateFolder(const std::string& folder, const std::vector<std::string>& suffixes,
                     const std::string& fileNamePart,
                     std::vector<std::vector<DirectoryEntry>>& matches) {
    FolderReader reader(folder);
    if (reader.openError()) {
        return;
    }
    // The runtime's "*suffix" search lists "." and ".." as folders wherever
    // the pattern matches them; the reader leaves them out.
    for (const char* dotEntry : {".", ".."}) {
        const std::size_t which = suffixMatched(dotEntry, suffixes);
        if (which < suffixes.size()) {
            matches[which].push_back(DirectoryEntry{dotEntry, true});
        }
    }
    FolderReader::Entry entry;
    while (reader.next(entry)) {
        // Most entries of a large folder are left out: nothing is copied or
        // queried before the name is known to match.
        const std::string_view name = entry.name;
        const std::size_t which = suffixMatched(name, suffixes);
        if (which == suffixes.size()) {
            continue;
        }
        const bool namePasses = fileNamePart.empty() || name.find(fileNamePart) != name.npos;
        if (!namePasses && entry.kind == FolderReader::Kind::File) {
            continue;
        }
        // The folder flag follows links. Where the enumeration gives the
        // entry's own type and it is no link, that type is the answer, and a
        // folder of ten thousand images needs no status query per image.
        const bool isFolder = reader.leadsToFolder(entry);
        if (namePasses || isFolder) {
            matches[which].push_back(DirectoryEntry{std::move(entry.name), isFolder});
        }
    }
}

} // namespace folderfeed
