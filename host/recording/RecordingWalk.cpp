/*
 * Checks a recording's root and lists its capture folders with collectSubFolders, turning each
 * failure into a CommandError with BadRecording status and a message that says what to do.
 * captureFoldersOf runs checkRecordingRoot first, so an empty, missing or non-folder root gets its
 * own message before any walk. The other functions build message text and strip the root from a
 * folder path for labels.
 */
#include "recording/RecordingWalk.h"

#include "collectSubFolders.h"
#include "console/ExitStatus.h"

#include <filesystem>
#include <system_error>

namespace folderfeed {

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

void checkRecordingRoot(const std::string& root) {
    if (root.empty()) {
        throw CommandError(ExitStatus::BadRecording,
                           "the recording's root is empty text (''): give the path of the "
                           "recording's folder");
    }
    // The error_code overload keeps status from throwing; a not_found type is acted on even when
    // error is set.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(root, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw CommandError(ExitStatus::BadRecording,
                           "the recording folder " + quoted(root) +
                               " does not exist: check the path, or write a sample recording "
                               "with folderfeed sample");
    }
    // When status failed for another reason, error is set and the check lets the root pass,
    // leaving it to whatever walks the root next.
    if (!error && !std::filesystem::is_directory(status)) {
        throw CommandError(ExitStatus::BadRecording,
                           "the recording's root " + quoted(root) +
                               " is not a folder: give the folder that holds the capture "
                               "folders");
    }
}

std::vector<std::string> captureFoldersOf(const std::string& root) {
    // The root is checked before walking, so its message names the exact problem rather than a
    // generic walk failure.
    checkRecordingRoot(root);
    std::vector<std::string> folders;
    try {
        collectSubFolders(root, folders);
    } catch (const std::system_error& error) {
        throw CommandError(ExitStatus::BadRecording,
                           std::string("cannot walk the recording: ") + error.what());
    }
    return folders;
}

std::string noCaptureFoldersMessage(const std::string& root) {
    return "no capture folders under " + quoted(root) +
           ": the root folder itself is never a capture, every folder beneath it is one; "
           "put the images in a sub-folder";
}

std::string folderBelowRoot(const std::string& folder, const std::string& root) {
    // An empty root, or a folder that does not begin with the root text, comes back unchanged.
    if (root.empty() || folder.compare(0, root.size(), root) != 0) {
        return folder;
    }
    std::size_t start = root.size();
    // The walk adds one separator unless the root text already ends in one.
    while (start < folder.size() && (folder[start] == '/' || folder[start] == '\\')) {
        ++start;
    }
    return folder.substr(start);
}

} // namespace folderfeed
