/*
 * Builds a synthetic recording in a partial folder and moves it under its final name only after
 * every capture's images are written. For each capture, it draws the images listed by
 * imagesOfOneCapture with drawImage and writes them with writeImageFile into the folder named by
 * captureFolderName. Before each image it checks a StopRequest, so a signal ends the run with a
 * CommandError. Write errors are rethrown with their message turned to name the final folder.
 * Progress lines start only once writing has taken more than a second.
 */
#include "sample/SampleRecording.h"

#include "CaptureSelection.h"
#include "console/Console.h"
#include "console/ExitStatus.h"
#include "console/StopRequest.h"
#include "outputs/ImageSaving.h"
#include "outputs/PartialFolder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

// One file of a capture: the camera and kind that make up its name, the stripe count, the pixel
// type that drawImage returns, and the extension.
struct SampleImage {
    std::string camera;
    std::string kind;
    int kindNumber; // sets the stripe pattern
    int type;       // CV_8UC1, CV_8UC3 or CV_16UC1
    std::string extension;
};

// The "camera1" entries follow imageKindKeys, one per key, with kindNumber equal to the key's
// index. The others are fixed. The two "camera3N" phases use 2 and 3, so their stripes differ from
// those of "camera3P". The list is rebuilt for every capture.
std::vector<SampleImage> imagesOfOneCapture() {
    std::vector<SampleImage> images;
    for (std::size_t kind = 0; kind < imageKindKeys.size(); ++kind) {
        images.push_back({"camera1", imageKindKeys[kind], static_cast<int>(kind), CV_8UC1, ".bmp"});
    }
    images.push_back({"camera2", "color", 0, CV_8UC3, ".bmp"});
    images.push_back({"camera2", "depth16", 1, CV_16UC1, ".tiff"});
    images.push_back({"camera3P", "phase0", 0, CV_8UC1, ".bmp"});
    images.push_back({"camera3P", "phase1", 1, CV_8UC1, ".bmp"});
    images.push_back({"camera3N", "phase0", 2, CV_8UC1, ".bmp"});
    images.push_back({"camera3N", "phase1", 3, CV_8UC1, ".bmp"});
    return images;
}

// Any camera not named here, "camera1" included, gets the last tint.
cv::Scalar tintOf(const std::string& camera) {
    if (camera == "camera2") {
        return cv::Scalar(200, 140, 60);
    }
    if (camera == "camera3P") {
        return cv::Scalar(60, 90, 200);
    }
    if (camera == "camera3N") {
        return cv::Scalar(80, 190, 90);
    }
    return cv::Scalar(160, 160, 160);
}

// The black pass is 4 pixels thicker and goes first, so the white text on top keeps an outline
// over both light and dark stripes. For example, scale 1.5 gives thickness 3 and an outline pass
// of 7.
void drawOutlinedText(cv::Mat& canvas, const std::string& text, cv::Point origin, double scale) {
    const int thickness = std::max(1, static_cast<int>(scale * 2));
    cv::putText(canvas, text, origin, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(0, 0, 0),
                thickness + 4, cv::LINE_AA);
    cv::putText(canvas, text, origin, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255, 255, 255),
                thickness, cv::LINE_AA);
}

// Stripes whose count tells the kind, one dot per capture along the bottom,
// and the identity in words.
cv::Mat drawImage(const SampleImage& sample, int capture, cv::Size size) {
    cv::Mat canvas(size, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Scalar tint = tintOf(sample.camera);
    // The width is cut into 2*(kindNumber+1) slices, and every even slice is filled. At kindNumber
    // 2 and width 640 this gives six slices, filled at 0..106, 213..320 and 426..533.
    const int stripes = 2 * (sample.kindNumber + 1);
    for (int i = 0; i < stripes; i += 2) {
        const int left = size.width * i / stripes;
        const int right = size.width * (i + 1) / stripes;
        cv::rectangle(canvas, cv::Rect(left, 0, right - left, size.height), tint * 0.45,
                      cv::FILLED);
    }
    // The radius is at least 3, and 20 at height 480. Dots are spaced three radii apart, capture+1
    // of them, so capture 0 shows one dot.
    const int radius = std::max(3, size.height / 24);
    for (int i = 0; i <= capture && i < 20; ++i) {
        cv::circle(canvas, cv::Point(radius * 2 + i * radius * 3, size.height - radius * 2), radius,
                   tint, cv::FILLED, cv::LINE_AA);
    }
    // Text grows with the width relative to 640. At width 640, lineHeight is 48 and the three
    // baselines are at y 72, 120 and 168.
    const double scale = size.width / 640.0;
    const int lineHeight = static_cast<int>(48 * scale);
    drawOutlinedText(canvas, "capture " + std::to_string(capture),
                     cv::Point(lineHeight / 2, lineHeight * 3 / 2), 1.5 * scale);
    drawOutlinedText(canvas, sample.camera, cv::Point(lineHeight / 2, lineHeight * 5 / 2),
                     1.2 * scale);
    drawOutlinedText(canvas, sample.kind, cv::Point(lineHeight / 2, lineHeight * 7 / 2),
                     0.9 * scale);

    // Everything is drawn in colour first; the 8-bit grey and the 16-bit images derive from that
    // drawing.
    if (sample.type == CV_8UC3) {
        return canvas;
    }
    cv::Mat gray;
    cv::cvtColor(canvas, gray, cv::COLOR_BGR2GRAY);
    if (sample.type == CV_8UC1) {
        return gray;
    }
    // A depth image: a smooth ramp over the whole 16-bit range under the
    // drawing, so it only looks right when all 16 bits arrive.
    cv::Mat depth(size, CV_16UC1);
    // The ramp runs from 0 at the left edge to 40000 at the right. max(1, width-1) keeps a
    // one-pixel-wide image from dividing by zero.
    for (int y = 0; y < size.height; ++y) {
        auto* row = depth.ptr<std::uint16_t>(y);
        for (int x = 0; x < size.width; ++x) {
            row[x] = static_cast<std::uint16_t>(40000.0 * x / std::max(1, size.width - 1));
        }
    }
    cv::Mat drawing;
    // Scaling by 100 makes white 25500. The per-pixel max then lets the drawing show wherever it
    // is brighter than the ramp.
    gray.convertTo(drawing, CV_16UC1, 100.0);
    return cv::max(depth, drawing);
}

} // namespace

void writeSampleRecording(const SampleOptions& options) {
    const PartialName names = partialNameFor(options.folder);
    const fs::path& finalPath = names.finalPath;
    // Checked before anything is created, so a refused folder leaves nothing new behind.
    refuseExistingContent(finalPath);

    // Ctrl-C removes the half-written recording instead of leaving it behind.
    const StopRequest stop;
    PartialFolder partial(names.partialPath);
    partial.create(finalPath, "the sample recording");
    const auto begun = std::chrono::steady_clock::now();
    for (int capture = 0; capture < options.captures; ++capture) {
        // Fast runs print nothing. Once a second has passed, every capture reports.
        if (std::chrono::steady_clock::now() - begun > std::chrono::seconds(1)) {
            showProgress("writing the sample recording: capture " + std::to_string(capture + 1) +
                         " of " + std::to_string(options.captures));
        }
        const fs::path folder = partial.path() / captureFolderName(capture);
        for (const SampleImage& sample : imagesOfOneCapture()) {
            // Checked before every image, so a stop is noticed within one file write.
            if (stop.requested()) {
                throw CommandError(stop.exitStatus(), std::string("interrupted by ") +
                                                          stop.signalName() + ": " +
                                                          finalPath.string() + " not written");
            }
            try {
                writeImageFile(folder / (sample.camera + "_" + sample.kind + sample.extension),
                               drawImage(sample, capture, options.imageSize));
            } catch (const CommandError& error) {
                throw CommandError(error.status(), partial.underFinalName(error.what(), finalPath));
            }
        }
    }
    // The progress line is cleared before the move, so later output starts on a clean line.
    clearProgress();
    partial.moveInto(finalPath, "the sample recording");
}

} // namespace folderfeed
