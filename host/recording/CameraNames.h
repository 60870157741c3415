#pragma once

#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

// The module's four camera names, and what the program says about a name
// that is none of them: the module compares the whole name, letter case
// and blanks included, and reads nothing for any other.
const std::vector<std::string>& moduleCameraNames();

// The camera that name was most likely meant to be: one that differs only in
// letter case or surrounding blanks, else the closest by spelling.
std::optional<std::string> meantCamera(const std::string& name);

// " (did you mean 'camera2'?)", or nothing.
std::string didYouMeanCamera(const std::string& name);

// The camera names in one list: "camera1, camera2, camera3P, camera3N".
std::string cameraNameList();

// For a name that the module does not know: says that every capture hands
// over no images, and what was meant. Nothing for one of the four.
std::optional<std::string> unknownCameraMessage(const std::string& name);

// For one of the four cameras: whether any of folders lists a file that the
// camera takes. Stops at the first that does, so a usual recording costs one
// listing.
bool anyFolderHasFilesFor(const std::string& camera, const std::vector<std::string>& folders);

// The message for a camera that no capture folder has a file for.
std::string noFilesForCameraMessage(const std::string& camera);

} // namespace folderfeed
