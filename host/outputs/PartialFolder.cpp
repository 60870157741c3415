/*
 * Manages a folder written under a temporary name and renamed to its final one when complete.
 * partialNameFor gives both names and refuseExistingContent checks the final one. create makes the
 * temporary folder, underFinalName hides the temporary name in messages, and moveInto renames the
 * folder and marks it kept so the destructor leaves it alone.
 */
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

void PartialFolder::create(const fs::path& finalPath, const std::string& what) {
    std::error_code error;
    fs::create_directories(path_, error);
    if (error) {
        // A bare final name has no parent, so the message names the working folder as ".".
        const fs::path parent =
            finalPath.parent_path().empty() ? fs::path(".") : finalPath.parent_path();
        throw CommandError(ExitStatus::OutputFailed, "cannot write " + what + " at " +
                                                         finalPath.string() +
                                                         ": cannot make a folder in " +
                                                         parent.string() + ": " + error.message());
    }
}

std::string PartialFolder::underFinalName(const std::string& text,
                                          const fs::path& finalPath) const {
    const std::string temporary = path_.string();
    std::string shown = text;
    // The search resumes past the inserted final path, so a final path that contains the temporary
    // text is not replaced again.
    for (std::size_t at = shown.find(temporary); at != std::string::npos;
         at = shown.find(temporary, at + finalPath.string().size())) {
        shown.replace(at, temporary.size(), finalPath.string());
    }
    return shown;
}

void PartialFolder::moveInto(const fs::path& finalPath, const std::string& what) {
    std::error_code error;
    // Only a file or an empty folder can be removed here; this error is ignored because the rename
    // below reuses error, clearing it on success and setting its own on failure.
    fs::remove(finalPath, error); // an empty folder the user made beforehand
    fs::rename(path_, finalPath, error);
    if (error) {
        throw CommandError(ExitStatus::OutputFailed, "cannot move " + what + " into place at " +
                                                         finalPath.string() + ": " +
                                                         error.message());
    }
    // Set only after the rename succeeds, so a failed move still leaves the temporary folder to
    // the destructor.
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
    // lexically_normal keeps a trailing slash as an empty file name, so "rec/" falls back to its
    // parent "rec"; both forms give the same final path.
    const fs::path finalPath = target.has_filename() ? target : target.parent_path();
    // Example: rec in process 1234 gives rec.partial-1234 beside rec; the name has no count, so
    // there is one per process and final name.
    return {finalPath, finalPath.parent_path() / (finalPath.filename().string() + ".partial-" +
                                                  std::to_string(getpid()))};
}

} // namespace folderfeed
