/*
 * Decides which paths of a capture folder a camera name loads, and in what order.
 * listCaptureFolder turns the name into a CameraMode and lists the folder by suffix;
 * selectFilesToLoad keeps the paths that contain the name and orders them; selectPathsToLoad then
 * drops the kinds. Only "camera1" is ordered by image kind, while the other cameras keep listing
 * order with kind -1. An unknown name lists nothing and selects nothing.
 */
#include "CaptureSelection.h"

#include "listFilesByPattern.h"

#include <algorithm>
#include <utility>

namespace folderfeed {

// A key's index here is the kind that SelectedFile carries, so reordering this table changes both
// the hand-over order and the kinds that are reported.
const std::array<const char*, 6> imageKindKeys = {
    "SprfSpecularReflectionImage",
    "SprfDiffuseReflectionImage",
    "SprfShapeImage1",
    "SprfShapeImage2",
    "SprfGlossRatioImage",
    "SprfNormalImage",
};

namespace {

bool contains(const std::string& path, const std::string& part) {
    return path.find(part) != std::string::npos;
}

void appendPathsContaining(const std::vector<std::string>& paths, const std::string& part,
                           std::vector<std::string>& selected) {
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(selected),
                 [&part](const std::string& path) { return contains(path, part); });
}

// The outer loop runs one pass per kind, up to the pass count. A name that matches several keys is
// pushed once per matching pass. With three names, only passes 0 to 2 run, so a "SprfNormalImage"
// file is never taken.
std::vector<SelectedFile> orderByImageKind(const std::vector<std::string>& names) {
    std::vector<SelectedFile> ordered;
    for (std::size_t kind = 0; kind < imageKindPasses(names.size()); ++kind) {
        for (const std::string& name : names) {
            if (contains(name, imageKindKeys[kind])) {
                ordered.push_back(SelectedFile{name, static_cast<int>(kind)});
            }
        }
    }
    return ordered;
}

std::vector<SelectedFile> withoutKinds(std::vector<std::string> paths) {
    std::vector<SelectedFile> files;
    files.reserve(paths.size());
    for (std::string& path : paths) {
        files.push_back(SelectedFile{std::move(path), -1});
    }
    return files;
}

} // namespace

std::vector<std::string> pathsContaining(const std::vector<std::string>& paths,
                                         const std::string& text) {
    std::vector<std::string> found;
    appendPathsContaining(paths, text, found);
    return found;
}

// Capped at the six keys. For example, 10 paths give 6 passes and 2 paths give 2.
std::size_t imageKindPasses(std::size_t selectedPaths) {
    return std::min(selectedPaths, imageKindKeys.size());
}

const std::array<const char*, 4> cameraNames = {"camera1", "camera2", "camera3P", "camera3N"};

CameraMode cameraModeFor(const std::string& cameraName) {
    for (std::size_t mode = 0; mode < cameraNames.size(); ++mode) {
        if (cameraName == cameraNames[mode]) {
            return static_cast<CameraMode>(mode);
        }
    }
    return CameraMode::Unknown;
}

CaptureListing listCaptureFolder(const std::string& folder, const std::string& cameraName) {
    CaptureListing listing;
    const CameraMode mode = cameraModeFor(cameraName);
    if (mode == CameraMode::Unknown) {
        return listing;
    }
    // lists[1] is read only for Camera2, the only mode that asks for two suffixes.
    std::vector<std::vector<std::string>> lists =
        mode == CameraMode::Camera2 ? listFilesBySuffixes(folder, {"bmp", "tiff"}, cameraName)
                                    : listFilesBySuffixes(folder, {"bmp"}, cameraName);
    listing.bmp = std::move(lists[0]);
    if (mode == CameraMode::Camera2) {
        listing.tiff = std::move(lists[1]);
    }
    return listing;
}

std::vector<SelectedFile> selectFilesToLoad(const std::string& cameraName,
                                            const CaptureListing& listing) {
    std::vector<std::string> selected;
    // Camera1 returns here with its kinds. The other modes fall through to withoutKinds with kind
    // -1, and Unknown yields an empty list.
    switch (cameraModeFor(cameraName)) {
    case CameraMode::Camera1:
        return orderByImageKind(pathsContaining(listing.bmp, cameraName));
    case CameraMode::Camera2:
        appendPathsContaining(listing.bmp, cameraName, selected);
        appendPathsContaining(listing.tiff, cameraName, selected);
        break;
    case CameraMode::Camera3P:
    case CameraMode::Camera3N:
        appendPathsContaining(listing.bmp, cameraName, selected);
        break;
    case CameraMode::Unknown:
        break;
    }
    return withoutKinds(std::move(selected));
}

std::vector<std::string> selectPathsToLoad(const std::string& cameraName,
                                           const CaptureListing& listing) {
    std::vector<std::string> paths;
    // Built on selectFilesToLoad, so both functions always select the same paths in the same
    // order.
    for (SelectedFile& file : selectFilesToLoad(cameraName, listing)) {
        paths.push_back(std::move(file.path));
    }
    return paths;
}

} // namespace folderfeed
