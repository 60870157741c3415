/*
 * Produces inspect's warnings about the recording as a whole. checkRoot gathers warnings about the
 * root folder itself. checkImageCounts compares the number of selected images across the capture
 * reports and adds a warning to each report whose count differs from the most common one.
 * checkImageCounts reads only each report's selected list and its bmp and tiff counts, and writes
 * only to the differing reports' warnings, so it must run after those reports are filled.
 */
#include "inspect/RecordingCheck.h"

#include "CaptureSelection.h"
#include "recording/RecordingWalk.h"

#include <map>

namespace folderfeed {

namespace {

// The count with its noun, singular only for exactly one: 1 gives "1 image", while 0 and 2 give "0
// images" and "2 images".
std::string images(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " image" : " images");
}

} // namespace

std::vector<InspectWarning> checkRoot(const std::string& root, const std::string& cameraName,
                                      std::size_t captureFolders) {
    std::vector<InspectWarning> warnings = namesInPath(root, cameraName, "the root folder's path");
    // The root's own listing goes through the same selection a capture folder gets, so this counts
    // the files that would be loaded if the root were a capture.
    const std::size_t inRoot =
        selectPathsToLoad(cameraName, listCaptureFolder(root, cameraName)).size();
    if (inRoot > 0) {
        const bool one = inRoot == 1;
        warnings.push_back(
            {WarningKind::FilesInRoot,
             std::to_string(inRoot) + " " + cameraName + (one ? " file lies" : " files lie") +
                 " in the root folder itself, which is never a capture: " +
                 (one ? "it is" : "they are") + " never loaded; put the images in a sub-folder"});
    }
    if (captureFolders == 0) {
        warnings.push_back({WarningKind::NoCaptureFolders,
                            noCaptureFoldersMessage(root) + "; a replay refuses this recording"});
    }
    return warnings;
}

void checkImageCounts(std::vector<CaptureFolderReport>& reports, const std::string& cameraName) {
    // Maps a selected-image count to the number of folders with that count; folders with nothing
    // selected stay out, so they never set or upset the usual count.
    std::map<std::size_t, std::size_t> foldersByCount;
    for (const CaptureFolderReport& report : reports) {
        if (!report.selected.empty()) {
            ++foldersByCount[report.selected.size()];
        }
    }
    // With one count or none, every folder that has images agrees, so there is nothing to warn
    // about.
    if (foldersByCount.size() < 2) {
        return;
    }
    // On a tie the larger count: a file gone missing is likelier than one
    // that appeared.
    std::size_t usual = 0;
    std::size_t usualFolders = 0;
    // The map runs in ascending count, and >= lets a later count take over on equal folder
    // numbers: {1: 3 folders, 2: 3 folders} ends with usual 2.
    for (const auto& [count, folders] : foldersByCount) {
        if (folders >= usualFolders) {
            usual = count;
            usualFolders = folders;
        }
    }
    std::size_t foldersWithImages = 0;
    for (const auto& entry : foldersByCount) {
        foldersWithImages += entry.second;
    }
    for (CaptureFolderReport& report : reports) {
        const std::size_t count = report.selected.size();
        // Example: counts {1: 1 folder, 2: 5 folders} give usual 2 and 6 folders with images, so
        // the one-image folder is told it hands over 1 image where most (5 of 6) hand over 2.
        if (count == 0 || count == usual) {
            continue;
        }
        const std::string split = cameraModeFor(cameraName) == CameraMode::Camera2
                                      ? " (" + std::to_string(report.selectedBmp) + " bmp, " +
                                            std::to_string(report.selectedTiff) + " tiff)"
                                      : "";
        report.warnings.push_back(
            {WarningKind::ImageCount,
             "hands over " + images(count) + split + " where most capture folders (" +
                 std::to_string(usualFolders) + " of " + std::to_string(foldersWithImages) +
                 ") hand over " + std::to_string(usual)});
    }
}

} // namespace folderfeed
