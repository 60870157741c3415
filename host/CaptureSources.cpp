/*
 * Maps capture numbers onto the capture folders found under the root at construction and gives
 * each capture's folder, its form below the root, and the camera's image paths to load. Also gives
 * the reason that a file arrived as an empty image.
 */
#include "CaptureSources.h"

#include "RecordingWalk.h"
#include "decoding/ImageFileCheck.h"
#include "search/CaptureSelection.h"

#include <utility>

CaptureSources::CaptureSources(std::string root, std::string camera)
    : root_(std::move(root)), camera_(std::move(camera)), folders_(captureFoldersOf(root_)) {}

const std::string& CaptureSources::folderOf(int captureNumber) const {
    // Capture numbers wrap around the folder list: with 3 folders, capture 4 uses folder 1.
    return folders_[static_cast<std::size_t>(captureNumber) % folders_.size()];
}

std::string CaptureSources::shortFolderOf(int captureNumber) const {
    return folderBelowRoot(folderOf(captureNumber), root_);
}

std::vector<std::string> CaptureSources::pathsOf(int captureNumber) const {
    return selectPathsToLoad(camera_, listCaptureFolder(folderOf(captureNumber), camera_));
}

std::string emptyImageReason(const std::string& path) {
    // A file that passes the check but still came back empty is put down to the decoder.
    const ImageFileProblem problem = checkImageFile(path);
    return describeProblem(problem == ImageFileProblem::None ? ImageFileProblem::DecoderFailed
                                                             : problem);
}
