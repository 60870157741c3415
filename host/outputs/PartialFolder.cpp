#include "outputs/PartialFolder.h"

#include "console/ExitStatus.h"

#include <string>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace folderfeed {

namespace fs = std::filesystem;

void PartialFolder::moveInto(const fs::path& finalPath, const std::string& what) {
    std::error_code error;
    fs::remove(finalPath, error); // an empty folder the user made beforehand
    fs::rename(path_, finalPath, error);
    if (error) {
        throw CommandError(ExitStatus::OutputFailed, "cannot move " + what + " into place at " +
                                                         finalPath.string() + ": " +
                                                         error.message());
    }
    kept_ = true;
}

void refuseExistingContent(const fs::path& folder) {
    std::error_code error;
    if (fs::exists(folder, error) &&
        !(fs::is_directory(folder, error) && fs::is_empty(folder, error))) {
        throw CommandError(ExitStatus::OutputFailed,
                           folder.string() + " already exists and is not an empty folder: "
                                             "choose a new one");
    }
}

PartialName partialNameFor(const std::string& folder) {
    const fs::path target = fs::path(folder).lexically_normal();
    const fs::path finalPath = target.has_filename() ? target : target.parent_path();
    return {finalPath, finalPath.parent_path() / (finalPath.filename().string() + ".partial-" +
                                                  std::to_string(getpid()))};
}

} // namespace folderfeed
