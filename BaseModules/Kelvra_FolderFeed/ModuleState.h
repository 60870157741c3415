#pragma once

// The folder camera's working state. It belongs to the loaded library, not to
// a module object: every object that create() makes shares this one set, and
// destroying an object leaves it as it was.
//
// Only the host's thread touches it, in the host-facing operations and under
// the module lock: a capture's worker works on a copy of what it needs (its
// camera name and folder) and hands its images back to the host's thread,
// which adds them to pendingImages. captureDone is cleared by setParam and at
// the end of every run, as hosts have always seen it; it publishes nothing,
// as the capture's own flag (CaptureJob::finished) carries the hand-over
// between the worker and the host's thread, so it is stored relaxed.
//
// The variables live in storage that is never destroyed, so that a call or a
// capture that is stuck when the process exits cannot find them gone; the
// module's closer releases what they hold once nothing can use them any more.

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <string>
#include <vector>

extern std::string& paramText;
extern std::string& cameraName;
extern std::string& paramField2;
extern int& paramNumber;
extern std::string& rootFolder;
extern std::vector<std::string>& subFolders;
extern int& folderIndex;
extern std::vector<cv::Mat>& pendingImages;
extern std::atomic<bool>& captureDone;

// Gives back the memory that the state holds (the strings, the folder list,
// the pending images), leaving every variable empty but usable.
void releaseModuleState() noexcept;
