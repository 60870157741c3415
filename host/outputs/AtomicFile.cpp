/*
 * Writes output files so that the target path appears only with its full contents. An AtomicFile
 * makes an empty temporary file beside the target when constructed; commit writes the bytes there
 * and renames it over the target. discard, also run by the destructor, removes a temporary that
 * was never committed. While the temporary exists its path is registered with StopRequest, and the
 * registration is replaced by an empty path once the temporary is gone. The free functions provide
 * the temporary naming, raw writing and cross-platform replace that this relies on.
 */
#include "outputs/AtomicFile.h"

#include "console/ExitStatus.h"
#include "console/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include "base/WindowsHeaders.h"

#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace folderfeed {

namespace {

// Shared by every call of temporaryBeside in the process, so two temporaries for the same target
// still get different names.
std::atomic<int> temporaryCount{0};

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

// The bytes to path; the errno of the first step that failed, or 0.
int writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
              const char* mode) {
    // Cleared first so that a value left by an earlier call is not reported as this failure.
    errno = 0;
    std::FILE* file = std::fopen(path.string().c_str(), mode);
    if (file == nullptr) {
        // EIO stands in when the call failed without setting errno, so a failure never returns 0.
        return errno != 0 ? errno : EIO;
    }
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    // A close failure is reported only when the write went through, so the first failure wins; the
    // close still runs either way.
    if (std::fclose(file) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    return error;
}

} // namespace

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    // Example: target out/sheet.png in process 1234 with the count at 0 gives
    // out/.sheet.png.partial-1234-0; the next call uses 1.
    return target.parent_path() /
           ("." + target.filename().string() + ".partial-" + std::to_string(getpid()) + "-" +
            std::to_string(temporaryCount.fetch_add(1)));
}

std::filesystem::path temporaryFolderBeside(const std::filesystem::path& target) {
    return temporaryBeside(target);
}

int writeWholeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    return writeFile(path, bytes, "wb");
}

// Renames from over to: the target is replaced whole, on Windows too, where
// a plain rename refuses an existing target.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
#if defined(_WIN32)
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
    if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
    }
#else
    std::filesystem::rename(from, to, error);
#endif
}

AtomicFile::AtomicFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporaryBeside(target_)) {
    // An empty write made now both creates the temporary and proves the folder writable before any
    // work is done.
    const int error = writeFile(temporary_, {}, "wb");
    if (error != 0) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot write " + target_.string() + ": " + systemReason(error));
    }
    // Set only after the temporary exists, so discard never removes a file this object did not
    // make.
    pending_ = true;
    StopRequest::removeOnSecondSignal(temporary_.string());
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::commit(const std::vector<unsigned char>& bytes) {
    // Mode wb truncates the empty probe file and writes the bytes in its place.
    const int error = writeFile(temporary_, bytes, "wb");
    if (error != 0) {
        // The temporary is removed before throwing, so a failed commit leaves neither the
        // temporary nor a partial target behind.
        discard();
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot write " + target_.string() + ": " + systemReason(error));
    }
    std::error_code renameError;
    replaceFile(temporary_, target_, renameError);
    if (renameError) {
        discard();
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot write " + target_.string() + ": " + renameError.message());
    }
    // After the rename the temporary name is gone and the target must stay, so discard is
    // disarmed.
    pending_ = false;
    StopRequest::removeOnSecondSignal(std::string());
}

void AtomicFile::discard() noexcept {
    // pending_ is cleared first, so a second discard, such as the destructor's after a failed
    // commit, does nothing.
    if (pending_) {
        pending_ = false;
        StopRequest::removeOnSecondSignal(std::string());
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

} // namespace folderfeed
