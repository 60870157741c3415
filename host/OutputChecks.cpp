/*
 * Checks that replay's output paths can be written before any capture runs. It also checks that
 * they would not add folders beneath the recording root. Paths are compared by their resolved
 * form, part by part, so that links and relative paths are judged by where they lead.
 */
#include "OutputChecks.h"

#include "ExitStatus.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path is made absolute first, then links are resolved as far as the path exists. If either
// step fails, the path is normalised by its text alone.
fs::path resolved(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        return fs::path(path).lexically_normal();
    }
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

// The nearest folder of path that exists: where a new path's folders begin.
fs::path existingPart(const fs::path& path) {
    std::error_code error;
    fs::path at = path;
    // Climbs parents until one exists. For example, with rec existing, rec/new/deeper gives rec.
    // The loop also stops at the root or at an empty path.
    while (!at.empty() && !fs::exists(at, error) && at != at.parent_path()) {
        at = at.parent_path();
    }
    return at;
}

} // namespace

void checkPngWriter(const std::string& option) {
    if (!cv::haveImageWriter(".png")) {
        throw CommandError(ExitStatus::OutputFailed,
                           option + " writes PNG images, and the OpenCV that this program runs "
                                    "with has no PNG encoder: build OpenCV with PNG (libpng)");
    }
}

bool isWithin(const std::string& path, const std::string& folder) {
    const fs::path inner = resolved(path);
    const fs::path outer = resolved(folder);
    auto innerPart = inner.begin();
    // Compares whole parts, not text. For example, /data/recording/x is not within /data/rec,
    // because "recording" differs from "rec".
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
        if (outerPart->empty()) {
            continue; // the trailing separator of "rec/"
        }
        if (innerPart == inner.end() || *innerPart != *outerPart) {
            return false;
        }
    }
    return true;
}

void checkSaveFolder(const std::string& folder, const std::string& recordingRoot) {
    std::error_code error;
    // A path that does not exist has status not_found, so a new folder passes the first check.
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        throw CommandError(ExitStatus::OutputFailed,
                           "--save " + folder + " is " +
                               (fs::is_regular_file(status) ? "a file" : "not a folder") +
                               ": give a folder, new or empty, for the saved images");
    }
    // The recording check comes before the emptiness check, so a folder inside the recording is
    // refused as a bad command line even when it is empty.
    if (!recordingRoot.empty() && isWithin(folder, recordingRoot)) {
        throw CommandError(ExitStatus::BadCommandLine,
                           "--save " + folder + " is inside the recording " + recordingRoot +
                               ": every folder beneath the root is a capture, so the saved "
                               "folders would become captures; choose a folder outside it");
    }
    if (fs::is_directory(status) && !fs::is_empty(folder, error)) {
        throw CommandError(ExitStatus::OutputFailed,
                           "--save folder " + folder + " is not empty: choose a new or empty one");
    }
}

void checkSheetPath(const std::string& path, const std::string& recordingRoot) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw CommandError(ExitStatus::OutputFailed,
                           "--sheet " + path + " is a folder: give a file name ending in .png");
    }
    const fs::path folder = fs::path(path).parent_path();
    // With no parent folder or no recording, the sheet can make no folder beneath the root.
    if (folder.empty() || recordingRoot.empty()) {
        return;
    }
    const fs::path existing = existingPart(folder);
    // Only a folder that the sheet would create is refused. A folder inside the recording that
    // already exists passes.
    if (existing != folder && isWithin(folder.string(), recordingRoot)) {
        throw CommandError(ExitStatus::BadCommandLine,
                           "--sheet " + path + " would make the folder " + folder.string() +
                               " inside the recording " + recordingRoot +
                               ", which would become a capture; write the sheet outside it");
    }
}
