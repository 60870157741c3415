#pragma once

#include "decoding/ImageFileProblem.h"
#include "lifetime/CaptureDrain.h"

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

// Where one image of a capture came from, for the host's provenance
// (CaptureProvenance.h).
struct ImageSource {
    std::string path;
    // For "camera1", the kind pass that took it (imageKindKeys); else -1.
    int kind = -1;
    // Why the image is empty; None for an image with pixels.
    ImageFileProblem problem = ImageFileProblem::None;
    // The file's last modification as it was read, in nanoseconds since 1970
    // UTC; none where it could not be opened.
    std::optional<std::int64_t> modified;
};

// One capture, from the host's request to its images. The host's thread makes
// it with what the capture needs of the module-wide state, and reads the
// results only once finished is set; until then the worker writes them, and
// touches nothing else of the module. A capture whose host stopped waiting
// (it did not finish in time) is let go of: its images are never handed over.
struct CaptureJob {
    CaptureJob(std::string camera, std::optional<std::string> folderToLoad, CaptureTicket ticket)
        : cameraName(std::move(camera)), folder(std::move(folderToLoad)),
          inProgress(std::move(ticket)) {}

    const std::string cameraName;
    // None: there is no folder to take, and nothing is loaded.
    const std::optional<std::string> folder;
    std::vector<cv::Mat> images;
    // One for each image, in the same order.
    std::vector<ImageSource> sources;
    // What ended the loading early (an exception's text); empty if nothing did.
    std::string failure;
    std::atomic<bool> finished{false};
    // The capture counts as in progress until the last owner lets go of it.
    const CaptureTicket inProgress;
};

// Loads the capture: lists its folder, selects the camera's paths and
// decodes them, on whichever thread calls it. Nothing escapes it: what ends
// the loading early is kept in job.failure, and the capture finishes all the
// same with the images loaded until then.
void loadCapture(CaptureJob& job) noexcept;

// Gives back the memory that captures keep from one to the next; only when
// no capture runs and none can start (the module is closed).
void releaseCaptureMemory();

} // namespace folderfeed
