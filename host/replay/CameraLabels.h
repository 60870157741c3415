#pragma once

#include <string>
#include <vector>

namespace folderfeed {

// The names by which a station's replay tells its cameras apart: on every
// capture line, in the summary, on the contact sheet, in the manifest and as
// the folder of each camera's saved images. A label is the camera's name,
// with every character that a file name on Linux or Windows cannot hold, or
// that would climb out of the folder, as '_' (and a name that Windows keeps
// for a device, or one that begins or ends with a dot, within '_'). Cameras whose labels would be
// the same, letter case aside (one folder on Windows), are numbered in the
// order given: "camera2-1", "camera2-2".
std::vector<std::string> cameraLabels(const std::vector<std::string>& cameraNames);

} // namespace folderfeed
