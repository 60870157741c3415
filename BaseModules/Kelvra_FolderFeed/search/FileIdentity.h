#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>

// What makes two paths the same file: the walkers use it to never descend
// into a folder that is already on their own descent path (a link back to an
// ancestor would otherwise make them walk the same folders again and again),
// and to bound how often they enter any one folder.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.file == b.file;
    }
};

// The type of a path, following links, and the identity of what it names.
struct FileStatus {
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::optional<FileIdentity> identity;
};

// One status query that follows links. A path that does not exist (or a link
// whose target is missing) gives file_type::not_found; any other failure, a
// link that leads round a circle of links (x -> x) among them, throws
// std::filesystem::filesystem_error for the operation "status".
FileStatus queryStatus(const std::filesystem::path& path);

// The identity of what path names, following links; empty when it cannot be
// queried.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept {
        return std::hash<std::uint64_t>()(identity.file * 0x9E3779B97F4A7C15ull ^ identity.device);
    }
};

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
