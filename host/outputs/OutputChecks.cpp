/*
 * Checks output paths against a recording before any capture runs. RecordingReach records the root
 * and every capture folder by file identity, so placeOf can tell whether a path, once links are
 * resolved, falls inside any of them, and which link the recording reaches it through. The check
 * functions combine that with plain file-status tests and throw CommandError: BadCommandLine for
 * an output inside the recording, OutputFailed for a path of the wrong kind or one that is not
 * empty.
 */
#include "outputs/OutputChecks.h"

#include "console/ExitStatus.h"
#include "recording/RecordingWalk.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <system_error>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

// The nearest folder of path that exists: where a new path's folders begin.
fs::path existingPart(const fs::path& path) {
    std::error_code error;
    fs::path at = path;
    // Stops at an empty path or at a path that is its own parent, the filesystem root; an exists
    // error counts as missing. Example: /data/new/a/b with only /data existing gives /data.
    while (!at.empty() && !fs::exists(at, error) && at != at.parent_path()) {
        at = at.parent_path();
    }
    return at;
}

// ", in FOLDER, which the recording reaches through the link LINK" where a
// link leads there; nothing more where the path's own text shows it.
std::string placeText(const RecordingReach::Place& place) {
    // An empty link means the path text itself shows the folder, so nothing is added.
    return place.link.empty() ? std::string()
                              : ", in " + place.folder +
                                    ", which the recording reaches through the link " + place.link;
}

} // namespace

RecordingReach::RecordingReach(const std::string& root)
    : RecordingReach(root, captureFoldersOf(root)) {}

RecordingReach::RecordingReach(const std::string& root, std::vector<std::string> folders)
    : root_(root) {
    // The root goes first so that, where the root and a capture folder are one and the same
    // folder, the root's text names it.
    folders.insert(folders.begin(), root);
    for (const std::string& folder : folders) {
        // A folder whose identity cannot be read is left out and can never be matched.
        if (const std::optional<FileIdentity> identity = fileIdentity(fs::path(folder))) {
            // The first way the walk found a folder names it.
            folders_.emplace(*identity, folder);
        }
    }
}

std::optional<RecordingReach::Place> RecordingReach::placeOf(const std::string& path) const {
    std::error_code error;
    // Taking absolute, then canonical of the nearest existing ancestor, resolves links and drops a
    // tail that does not exist yet, since that tail would lie in the ancestor.
    const fs::path absolute = fs::absolute(path, error);
    if (error) {
        return std::nullopt;
    }
    fs::path at = fs::canonical(existingPart(absolute), error);
    if (error) {
        return std::nullopt;
    }
    // Climbs from the resolved folder to the filesystem root, comparing each ancestor's identity,
    // so a path deep below a capture folder is found through that folder.
    for (;; at = at.parent_path()) {
        if (const std::optional<FileIdentity> identity = fileIdentity(at)) {
            const auto found = folders_.find(*identity);
            if (found != folders_.end()) {
                Place place{found->second, {}};
                // The first link on the way down from the root, if the
                // folder's text goes through one.
                fs::path step = root_;
                // The found folder's text relative to the root; for the root itself this is ".",
                // which the loop skips, so the root never reports a link.
                const fs::path below = fs::path(found->second).lexically_relative(fs::path(root_));
                for (const fs::path& part : below) {
                    if (part == "." || part.empty()) {
                        continue;
                    }
                    step /= part;
                    // Each step along the recording's own path is tested as a link, and the first
                    // one found is reported. Example: root rec with capture rec/c1 being a link
                    // elsewhere reports rec/c1.
                    if (fs::is_symlink(step, error)) {
                        place.link = step.string();
                        break;
                    }
                }
                return place;
            }
        }
        // The filesystem root was reached with no match, so the path is outside the recording.
        if (at == at.parent_path()) {
            return std::nullopt;
        }
    }
}

void checkPngWriter(const std::string& option) {
    // Asks OpenCV for an encoder by the .png extension, without writing anything.
    if (!cv::haveImageWriter(".png")) {
        throw CommandError(ExitStatus::OutputFailed,
                           option + " writes PNG images, and the OpenCV that this program runs "
                                    "with has no PNG encoder: build OpenCV with PNG (libpng)");
    }
}

void checkSaveFolder(const std::string& folder, const RecordingReach* recording) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // A missing or unreadable path has a status that does not exist, so it passes this test.
    if (fs::exists(status) && !fs::is_directory(status)) {
        throw CommandError(ExitStatus::OutputFailed,
                           "--save " + folder + " is " +
                               (fs::is_regular_file(status) ? "a file" : "not a folder") +
                               ": give a folder, new or empty, for the saved images");
    }
    // The recording test comes before the emptiness test, so a non-empty folder inside the
    // recording is told about the recording; a null recording skips the test.
    if (recording != nullptr) {
        if (const std::optional<RecordingReach::Place> place = recording->placeOf(folder)) {
            throw CommandError(ExitStatus::BadCommandLine,
                               "--save " + folder + " is inside the recording " +
                                   recording->root() + placeText(*place) +
                                   ": every folder beneath the root is a capture, so the saved "
                                   "folders would become captures; choose a folder outside it");
        }
    }
    // A missing folder is not a directory and passes; an is_empty error returns false, so it is
    // reported as not empty.
    if (fs::is_directory(status) && !fs::is_empty(folder, error)) {
        throw CommandError(ExitStatus::OutputFailed,
                           "--save folder " + folder + " is not empty: choose a new or empty one");
    }
}

void checkSheetPath(const std::string& path, const RecordingReach* recording) {
    std::error_code error;
    // An is_directory error counts as not a folder.
    if (fs::is_directory(path, error)) {
        throw CommandError(ExitStatus::OutputFailed,
                           "--sheet " + path + " is a folder: give a file name ending in .png");
    }
    if (recording == nullptr) {
        return;
    }
    const std::optional<RecordingReach::Place> place = recording->placeOf(path);
    if (!place) {
        return;
    }
    const fs::path folder = fs::path(path).parent_path();
    // existingPart returns folder unchanged only when folder itself exists; otherwise the sheet
    // would make a new folder inside the recording, which would become a capture.
    if (!folder.empty() && existingPart(folder) != folder) {
        throw CommandError(ExitStatus::BadCommandLine,
                           "--sheet " + path + " would make the folder " + folder.string() +
                               " inside the recording " + recording->root() + placeText(*place) +
                               ", which would become a capture; write the sheet outside it");
    }
    // Any other sheet inside the recording is refused as well, even one in an existing folder.
    throw CommandError(ExitStatus::BadCommandLine,
                       "--sheet " + path + " is inside the recording " + recording->root() +
                           placeText(*place) +
                           ": outputs stay out of the recording; write the sheet outside it");
}

void checkSelectionFolder(const std::string& folder, const RecordingReach& recording) {
    // Unlike the other two checks, this one takes the recording by reference, so the test always
    // runs.
    if (const std::optional<RecordingReach::Place> place = recording.placeOf(folder)) {
        throw CommandError(ExitStatus::BadCommandLine,
                           "OUT " + folder + " is inside the recording " + recording.root() +
                               placeText(*place) +
                               ": every folder beneath the root is a capture, so the links "
                               "would become captures; choose a folder outside it");
    }
}

} // namespace folderfeed
