#pragma once

#include "ParameterString.h"
#include "console/Console.h"
#include "loading/ModuleLibrary.h"
#include "recording/CaptureSources.h"
#include "replay/CaptureReport.h"
#include "replay/ModuleAccount.h"

#include <opencv2/core/mat.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

// One capture of one camera, as the program reports and records it.
struct CaptureRecord {
    int number = 0;
    std::vector<cv::Mat> images;
    double milliseconds = 0;
    std::string timeNote;
    // What the module told of the capture; none from a module that tells
    // nothing, whose captures the program finds again itself.
    std::optional<ModuleAccount> account;
    // The capture folder.
    std::string folder;
    // The files behind the images, one per image; empty when the module told
    // nothing and the folder no longer lists as many files as it handed over
    // images.
    std::vector<std::string> sources;
    // camera1's kind of each image (imageKindKeys), -1 for the others; empty
    // where the files are not known.
    std::vector<int> kinds;
    // Why each empty image is empty, by index; empty text for the others.
    std::vector<std::string> emptyReasons;
    bool sourcesChanged = false;
    // Why the capture handed over nothing although its folder lists files:
    // abandoned or skipped by the module (LostCapture.h); empty otherwise.
    std::string lost;

    bool hasEmptyImage() const;
    // What --strict fails on.
    bool isIncomplete() const { return images.empty() || hasEmptyImage(); }
};

// One camera's replay: its module object, configured, and where its images
// come from. Its captures are taken one after another, on any one thread at
// a time; cameras of different libraries may capture at once.
class CameraReplay {
public:
    // Configures a module object of library with param and walks the
    // recording. label names the camera of a station on its lines and
    // notes; empty for a replay of one camera. Throws CommandError for a
    // rejected parameter string or a recording without capture folders.
    CameraReplay(const ModuleLibrary& library, const std::string& param, std::string label);

    const std::string& label() const { return label_; }
    int folderCount() const { return static_cast<int>(sources_->folderCount()); }
    const CaptureSources& sources() const { return *sources_; }

    // Takes one capture and drops its images: how a host gets past the
    // captures before the one it wants.
    void skip();
    CaptureRecord take(int number);

    // Finds the files behind the capture's images (as the module told them;
    // from a module that tells nothing, always for a manifest, else only to
    // name why an image is empty), prints its lines as verbosity asks and
    // counts it in the totals.
    void report(CaptureRecord& record, bool traceAlways, Verbosity verbosity);

    const ReplayTotals& totals() const { return totals_; }
    int incompleteCaptures() const { return incomplete_; }

    // A note about this camera, prefixed with its label in a station.
    std::string note(const std::string& text) const;

private:
    // The record's folder, files, kinds and reasons as the module told them,
    // or else as the program finds them again.
    void explain(CaptureRecord& record, bool traceAlways) const;

    // Released through destory before its library goes.
    ModulePtr module_;
    std::string label_;
    ParameterString fields_;
    std::unique_ptr<CaptureSources> sources_;
    ReplayTotals totals_;
    int incomplete_ = 0;
};

} // namespace folderfeed
