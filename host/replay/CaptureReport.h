#pragma once

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace folderfeed {

// "640x480 1ch 8U"; "unreadable" for the empty image that stands in for a
// file the module could not decode.
std::string describeImage(const cv::Mat& image);

// "8U", "16U", ...: OpenCV's name of a depth without the "CV_".
const char* depthName(int depth);

// The line printed for one capture: number, the camera of a station (none
// for a replay of one camera) and capture folder (below the root), image
// count, time and what timing adds to it, then every image in hand-over
// order: "capture 12 (line2/part_00017): 2 images, 5.6 ms: ...", "capture 12
// camera2 (line2/part_00017): ...".
std::string captureLine(int captureNumber, const std::string& camera, const std::string& folder,
                        const std::vector<cv::Mat>& images, double milliseconds,
                        const std::string& timeNote = std::string());

// What a whole replay handed over.
class ReplayTotals {
public:
    void add(const std::vector<cv::Mat>& images);
    // "4 captures, 24 images, 18.4 MB decoded in 0.21 s (19.0 captures/s)",
    // with the unreadable images and the captures without images counted
    // after the images when there are any.
    std::string summary(double seconds) const;
    // The same with the rate a paced replay achieved, told as its pacing
    // line tells it, so that the two lines say the same rate.
    std::string summary(double seconds, double pacedRate) const;
    int captures() const { return captures_; }

private:
    // The summary up to its rate: "4 captures, ... decoded in 0.21 s (".
    std::string counts(double seconds) const;

    int captures_ = 0;
    int capturesWithoutImages_ = 0;
    std::size_t images_ = 0;
    std::size_t unreadable_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace folderfeed
