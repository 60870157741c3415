#pragma once

#include <string>

// Checks of replay's outputs before the first capture, so that a replay
// that cannot write what it was asked for fails at once, not after an hour
// of captures. Each throws CommandError with a message that says what to do.

// --save DIR: a folder, new or empty, and outside the recording, since every
// folder beneath the root is a capture: the saved folders would become
// captures of the recording.
void checkSaveFolder(const std::string& folder, const std::string& recordingRoot);

// --sheet FILE.png: not a folder, and not making a folder inside the
// recording (which would become a capture).
void checkSheetPath(const std::string& path, const std::string& recordingRoot);

// The PNG encoder that --sheet and --save write with: an OpenCV built
// without it fails here, not after the last capture.
void checkPngWriter(const std::string& option);

// Whether path is folder or lies beneath it, links resolved as far as they
// exist.
bool isWithin(const std::string& path, const std::string& folder);
