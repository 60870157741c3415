#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace folderfeed {

// A file that appears under its name whole or not at all. The bytes go to a
// temporary file beside the target, made when the object is, so that a
// folder that cannot be written is found out before any work is done; commit
// renames it over the target. Until then the temporary file is removed when
// the object goes, and also by a second Ctrl-C or SIGTERM, which ends the
// program at once (StopRequest.h).
class AtomicFile {
public:
    // Throws CommandError (OutputFailed) with the system's reason when the
    // temporary file cannot be made.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& target() const { return target_; }

    // Writes bytes to the temporary file and renames it to target; throws
    // CommandError (OutputFailed) with the system's reason.
    void commit(const std::vector<unsigned char>& bytes);

private:
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool pending_ = false;
};

// A name beside target that no other writer uses, for a temporary file or
// folder: hidden, with this process's id and a count of its own.
std::filesystem::path temporaryBeside(const std::filesystem::path& target);
std::filesystem::path temporaryFolderBeside(const std::filesystem::path& target);

// The bytes to path, created or cut to nothing first; the errno of the first
// step that failed, or 0.
int writeWholeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// Renames from over to: the target is replaced whole, on Windows too, where
// a plain rename refuses an existing target.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error);

} // namespace folderfeed
