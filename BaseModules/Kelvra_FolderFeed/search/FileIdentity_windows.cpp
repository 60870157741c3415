/*
 * Identities on Windows come from opening a handle to the path and asking for its file
 * information: the volume serial number and the 64-bit file index. queryStatus takes the type from
 * std::filesystem::status and fetches an identity only for folders, so every other type is
 * reported without one.
 */
#include "FileIdentity.h"

#include "base/WindowsHeaders.h"

#include <memory>
#include <system_error>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

// Lets std::unique_ptr close the handle on every return once CreateFileW has opened it.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

} // namespace

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
    // Backup semantics let CreateFile open folders, not only files.
    HANDLE raw =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::unique_ptr<void, HandleCloser> handle(raw);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        return std::nullopt;
    }
    // The index's two 32-bit halves make one 64-bit number, the high half in the upper bits.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FileStatus queryStatus(const fs::path& path) {
    FileStatus status;
    std::error_code error;
    status.type = fs::status(path, error).type();
    // status() with an error code reports a missing path as not_found and gives none only when the
    // query itself failed, which is then thrown as the header describes.
    if (status.type == fs::file_type::none) {
        throw fs::filesystem_error("status", path, error);
    }
    if (status.type == fs::file_type::directory) {
        status.identity = fileIdentity(path);
    }
    return status;
}

} // namespace folderfeed
