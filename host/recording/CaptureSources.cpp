/*
 * Rebuilds, outside the module, which folder and files each capture number reads. CaptureSources
 * walks the root once, at construction, and keeps the folder list. folderOf maps a capture number
 * onto that list, while pathsOf and kindsOf list the folder again each time they are called.
 * emptyImageReason and refinedReason turn an image-file check, or the module's own text, into a
 * reason. They replace the generic decoder-failed text with a pixel-data shortfall when
 * missingPixelData finds one.
 */
#include "recording/CaptureSources.h"

#include "CaptureSelection.h"
#include "decoding/ImageFileCheck.h"
#include "recording/RecordingWalk.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace folderfeed {

// folders_ is built from root_, the member already moved into, which works because root_ is
// declared before folders_.
CaptureSources::CaptureSources(std::string root, std::string camera)
    : root_(std::move(root)), camera_(std::move(camera)), folders_(captureFoldersOf(root_)) {}

const std::string& CaptureSources::folderOf(int captureNumber) const {
    // The modulo wraps round: with 3 folders, capture 7 reads folders_[1]. folders_ must not be
    // empty.
    return folders_[static_cast<std::size_t>(captureNumber) % folders_.size()];
}

std::string CaptureSources::shortFolderOf(int captureNumber) const {
    return folderBelowRoot(folderOf(captureNumber), root_);
}

std::vector<std::string> CaptureSources::pathsOf(int captureNumber) const {
    return selectPathsToLoad(camera_, listCaptureFolder(folderOf(captureNumber), camera_));
}

std::vector<int> CaptureSources::kindsOf(int captureNumber) const {
    std::vector<int> kinds;
    // Only Camera1 mode has kind passes; any other camera gets an empty list.
    if (cameraModeFor(camera_) != CameraMode::Camera1) {
        return kinds;
    }
    // The kind passes as the module makes them: pass k takes, in listing
    // order, every selected path that contains kind k's key.
    const std::vector<std::string> names =
        pathsContaining(listCaptureFolder(folderOf(captureNumber), camera_).bmp, camera_);
    // The pass count is capped at imageKindKeys.size(), so imageKindKeys[kind] stays in range.
    const std::size_t passes = std::min(imageKindPasses(names.size()), imageKindKeys.size());
    for (std::size_t kind = 0; kind < passes; ++kind) {
        for (const std::string& path : names) {
            // The result is ordered by pass first, then by listing order within a pass.
            if (path.find(imageKindKeys[kind]) != std::string::npos) {
                kinds.push_back(static_cast<int>(kind));
            }
        }
    }
    return kinds;
}

std::string emptyImageReason(const std::string& path) {
    const ImageFileProblem problem = checkImageFile(path);
    // A file that the check lets through is still reported as a decoder failure, which
    // refinedReason may narrow to a shortfall.
    return refinedReason(describeProblem(problem == ImageFileProblem::None
                                             ? ImageFileProblem::DecoderFailed
                                             : problem),
                         path);
}

std::string refinedReason(const std::string& moduleReason, const std::string& path) {
    // Only the decoder-failed text is refined; any other reason passes through unchanged.
    if (moduleReason != describeProblem(ImageFileProblem::DecoderFailed)) {
        return moduleReason;
    }
    const std::optional<PixelDataShortfall> shortfall = missingPixelData(path);
    return shortfall ? describeShortfall(*shortfall) : moduleReason;
}

} // namespace folderfeed
