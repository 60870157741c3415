#pragma once

#include <string>
#include <vector>

namespace folderfeed {

// Throws CommandError (BadRecording) with a message that says what is wrong
// with a recording's root and what to do: empty text, missing, not a folder.
void checkRecordingRoot(const std::string& root);

// The capture folders of a recording, in the order the module takes them,
// found with the module's own walk. Throws CommandError (BadRecording) as
// checkRecordingRoot does, or with the walk's message, which names the path,
// when the root cannot be walked.
std::vector<std::string> captureFoldersOf(const std::string& root);

// 'text', as messages quote a path that the user gave: an empty one shows.
std::string quoted(const std::string& text);

// The one message for a root without capture folders, which names the
// layout rule that users miss: the root itself is never a capture.
std::string noCaptureFoldersMessage(const std::string& root);

// folder without the root text in front of it (and the separator after it),
// as the walk built it; folder itself when it does not begin with root.
std::string folderBelowRoot(const std::string& folder, const std::string& root);

} // namespace folderfeed
