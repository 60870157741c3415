/*
 * Reads, filters and sorts each search's entries up front. enumerateFolder fills one entry list
 * per suffix, each list is sorted in name order, and next() then moves the entries out one at a
 * time. forSuffixes shares one enumeration among several suffixes; the single-suffix constructor
 * is the same with one list and no name filter.
 */
#include "DirectorySearch.h"

#include "NameOrder.h"

#include <algorithm>
#include <utility>

namespace folderfeed {

namespace {

void sortEntries(std::vector<DirectoryEntry>& entries) {
    sortInNameOrder(entries,
                    [](const DirectoryEntry& entry) -> const std::string& { return entry.name; });
}

} // namespace

DirectorySearch::DirectorySearch(const std::string& folder, const std::string& suffix) {
    std::vector<std::vector<DirectoryEntry>> matches(1);
    // An empty fileNamePart keeps every entry whose name matches the suffix.
    enumerateFolder(folder, {suffix}, std::string(), matches);
    matches_.swap(matches[0]);
    sortEntries(matches_);
}

DirectorySearch::DirectorySearch(std::vector<DirectoryEntry> matches)
    : matches_(std::move(matches)) {
    sortEntries(matches_);
}

std::vector<DirectorySearch> DirectorySearch::forSuffixes(const std::string& folder,
                                                          const std::vector<std::string>& suffixes,
                                                          const std::string& fileNamePart) {
    std::vector<std::vector<DirectoryEntry>> matches(suffixes.size());
    enumerateFolder(folder, suffixes, fileNamePart, matches);
    std::vector<DirectorySearch> searches;
    searches.reserve(suffixes.size());
    for (std::vector<DirectoryEntry>& entries : matches) {
        searches.push_back(DirectorySearch(std::move(entries)));
    }
    return searches;
}

DirectorySearch::~DirectorySearch() = default;
DirectorySearch::DirectorySearch(DirectorySearch&& other) noexcept = default;
DirectorySearch& DirectorySearch::operator=(DirectorySearch&& other) noexcept = default;

bool DirectorySearch::next(DirectoryEntry& entry) {
    if (position_ >= matches_.size()) {
        return false;
    }
    // Moving leaves the stored entry empty, so each match is handed out only once; size() still
    // counts it.
    entry = std::move(matches_[position_++]);
    return true;
}

} // namespace folderfeed
