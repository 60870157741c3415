#pragma once

#include "FileIdentity.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace folderfeed {

// How far links may take the folder walk beyond the real tree. Links may lead
// to one folder from many places: a calibration folder linked into every
// capture folder, or one capture linked again and again to replay it. Each of
// those ways is walked, however many there are. But links that share folders
// multiply the paths (six levels of 32 links make 32^6 paths to the bottom
// folder), and a folder of links back up a tree of long names makes a path
// text as long as the way down for every link. So the walk tells the folders
// that it reaches the first time (the real tree, and what links lead to
// outside it) from those that it reaches again, by identity, and bounds what
// it spends on the latter by what it spends on the former. Reached again may
// be at most
// - repeatFolderAllowance folders, plus repeatFactor times the folders
//   reached the first time (each folder costs a status query and a listing);
// - repeatEntryAllowance entries read in those folders, plus repeatFactor
//   times the entries read in the others;
// - repeatTextAllowance bytes of path text, plus repeatFactor times the
//   text of the folders reached the first time (the folder list's memory).
// A link to a folder on the walk's own descent path (itself, an ancestor) is
// reached again but not entered.
class WalkBound {
public:
    static constexpr std::uint64_t repeatFolderAllowance = 10000;
    static constexpr std::uint64_t repeatEntryAllowance = 1000000;
    static constexpr std::uint64_t repeatTextAllowance = std::uint64_t(16) << 20;
    static constexpr std::uint64_t repeatFactor = 16;

    enum class Reach {
        First,        // entered, the first time
        Again,        // entered again, through another way
        OnDescentPath // on the walk's descent path: not entered
    };

    // The walk's root folder, entered before anything else.
    void enterRoot(const std::optional<FileIdentity>& identity);
    // A folder found and appended by the walk, whose path text has textBytes
    // bytes. A folder without identity (its status could not be queried) is
    // always entered as a first one: the walk cannot tell it from another.
    Reach reach(const std::optional<FileIdentity>& identity, std::size_t textBytes);
    // entries were read from a folder entered as reach() said.
    void read(Reach reach, std::size_t entries);
    void leave(const std::optional<FileIdentity>& identity);
    // The bound has been passed: the walk must end.
    bool exceeded() const;

private:
    struct Spent {
        std::uint64_t folders = 0;
        std::uint64_t entries = 0;
        std::uint64_t text = 0;
    };
    // Every folder reached so far, and whether it is on the descent path.
    std::unordered_map<FileIdentity, bool, FileIdentityHash> onDescentPath_;
    Spent first_;
    Spent again_;
};

} // namespace folderfeed
