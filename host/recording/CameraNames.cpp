/*
 * Maps a camera name given by the user onto the module's camera names, and builds the messages for
 * a name that matches none of them or that no folder has files for. moduleCameraNames copies
 * cameraNames once, and meantCamera, cameraNameList and the messages all read that copy.
 * meantCamera tries a loose match, ignoring letter case and blanks, before it falls back to
 * closestMatch. didYouMeanCamera and unknownCameraMessage turn its result into message text.
 * anyFolderHasFilesFor lists folders with the same listing and selection calls that CaptureSources
 * uses to find a capture's files.
 */
#include "recording/CameraNames.h"

#include "CaptureSelection.h"
#include "console/ClosestMatch.h"

#include <algorithm>
#include <cctype>

namespace folderfeed {

namespace {

// Lower case, blanks around it gone: how a misspelt name usually differs.
std::string looseForm(const std::string& name) {
    // Only spaces and tabs are trimmed: "  Camera2\t" becomes "camera2".
    const std::size_t first = name.find_first_not_of(" \t");
    const std::size_t last = name.find_last_not_of(" \t");
    // An empty or all-blank name makes first npos, so the loose form is empty text; otherwise last
    // >= first and the length is at least 1.
    std::string loose =
        first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    // The lambda takes unsigned char, so std::tolower never gets a negative char value.
    std::transform(loose.begin(), loose.end(), loose.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return loose;
}

} // namespace

const std::vector<std::string>& moduleCameraNames() {
    // A function-local static, built on the first call and shared by every later one.
    static const std::vector<std::string> names(cameraNames.begin(), cameraNames.end());
    return names;
}

std::optional<std::string> meantCamera(const std::string& name) {
    // A loose match wins before closestMatch is asked, so "Camera2 " gives "camera2" whatever the
    // spelling distance says.
    for (const std::string& camera : moduleCameraNames()) {
        if (looseForm(camera) == looseForm(name)) {
            return camera;
        }
    }
    return closestMatch(name, moduleCameraNames());
}

std::string didYouMeanCamera(const std::string& name) {
    const std::optional<std::string> meant = meantCamera(name);
    // No hint when the meant name is the given name itself.
    return meant && *meant != name ? " (did you mean '" + *meant + "'?)" : std::string();
}

std::string cameraNameList() {
    std::string list;
    for (const std::string& camera : moduleCameraNames()) {
        // The separator goes only between names, so the list never begins or ends with ", ".
        list += (list.empty() ? "" : ", ") + camera;
    }
    return list;
}

std::optional<std::string> unknownCameraMessage(const std::string& name) {
    // Any name that cameraModeFor knows gets no message.
    if (cameraModeFor(name) != CameraMode::Unknown) {
        return std::nullopt;
    }
    return "camera '" + name + "' is none of the module's cameras, " + cameraNameList() +
           " (the whole name counts, letter case and blanks included)" + didYouMeanCamera(name) +
           ": the module reads no image for it, so every capture hands over none";
}

bool anyFolderHasFilesFor(const std::string& camera, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        // any_of stops at the first folder whose selection is not empty.
        return !selectPathsToLoad(camera, listCaptureFolder(folder, camera)).empty();
    });
}

std::string noFilesForCameraMessage(const std::string& camera) {
    return "no capture folder has a file for " + camera +
           ": every capture hands over no images; check the camera name against the "
           "recording's file names";
}

} // namespace folderfeed
