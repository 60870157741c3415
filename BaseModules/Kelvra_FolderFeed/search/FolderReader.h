#pragma once

#include <filesystem>
#include <memory>
#include <system_error>

namespace folderfeed {

// The entries of one folder as the platform's enumeration yields them, "."
// and ".." left out, in no particular order: what both walkers read. On
// POSIX the folder walk and the pattern listing read folders through it
// alike; on Windows the walk does, and the listing keeps the runtime's own
// "*suffix" search (DirectorySearch_windows.cpp).
class FolderReader {
public:
    // What the enumeration says of an entry's type, without following links.
    enum class Kind { File, Folder, Link, Other, Unknown };

    struct Entry {
        std::filesystem::path::string_type name;
        Kind kind = Kind::Unknown;
    };

    // Opens folder; openError() tells why it could not be.
    explicit FolderReader(const std::filesystem::path& folder);
    ~FolderReader();
    FolderReader(FolderReader&&) noexcept;
    FolderReader& operator=(FolderReader&&) noexcept;
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    const std::error_code& openError() const { return openError_; }

    // The next entry; false at the end, and when the enumeration failed
    // (readError() says why).
    bool next(Entry& entry);
    const std::error_code& readError() const { return readError_; }

    // Whether entry leads to a folder, links followed: its kind where that
    // says so, else one status query relative to the open folder (links,
    // and file systems that give no type).
    bool leadsToFolder(const Entry& entry) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::error_code openError_;
    std::error_code readError_;
};

} // namespace folderfeed
