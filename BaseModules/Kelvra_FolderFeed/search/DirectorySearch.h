#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folderfeed {

struct DirectoryEntry {
    std::string name;
    bool isFolder = false;
};

// A search for the entries of one folder whose names end in a suffix, as the
// Windows runtime's _findfirst/_findnext search does it with the pattern
// "*suffix": letter case ignored, "." and ".." reported as folders, the folder
// flag following links. Only the long name counts: a name whose 8.3 short
// name ends in the suffix but whose long name does not is left out. It
// yields one entry at a time; the platform's own search is closed before the
// first one.
//
// A folder that is missing, is no folder or cannot be read yields nothing.
class DirectorySearch {
public:
    DirectorySearch(const std::string& folder, const std::string& suffix);
    ~DirectorySearch();

    // One search per suffix, from a single pass over the folder: what each
    // search of its own would yield, less the entries that are not folders
    // and whose names do not contain fileNamePart (empty: none left out).
    // A capture folder of a hundred thousand images of which two are
    // selected is read once and sorts two names.
    static std::vector<DirectorySearch> forSuffixes(const std::string& folder,
                                                    const std::vector<std::string>& suffixes,
                                                    const std::string& fileNamePart);

    DirectorySearch(DirectorySearch&& other) noexcept;
    DirectorySearch& operator=(DirectorySearch&& other) noexcept;
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Fills entry with the next match; false when none is left.
    bool next(DirectoryEntry& entry);

    // How many matches the search yields in all.
    std::size_t size() const { return matches_.size(); }

private:
    explicit DirectorySearch(std::vector<DirectoryEntry> matches);

    // The whole folder is read, filtered and sorted when the search starts,
    // on every platform: entries come in name order even where the file
    // system does not sort (FAT, exFAT, network drives, Linux), and no folder
    // stays open while the caller descends (a deep tree would otherwise run
    // out of handles).
    std::vector<DirectoryEntry> matches_;
    std::size_t position_ = 0;
};

// The platform's part: the entries of folder whose names end in one of
// suffixes, into matches[i] for suffixes[i], in the order that the platform
// yields them; entries that are not folders only when their names contain
// fileNamePart. Nothing for a folder that cannot be read.
void enumerateFolder(const std::string& folder, const std::vector<std::string>& suffixes,
                     const std::string& fileNamePart,
                     std::vector<std::vector<DirectoryEntry>>& matches);

} // namespace folderfeed
