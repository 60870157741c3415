#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace folderfeed {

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

} // namespace folderfeed
