#pragma once

#include <opencv2/core/mat.hpp>

#include <optional>

namespace folderfeed {

// The values of an image that display as black and white.
struct DisplayRange {
    double black = 0;
    double white = 0;
};

// An 8-bit, three-channel copy of an image for showing on screen, and the
// range it was scaled from.
struct DisplayedImage {
    cv::Mat image;
    // Set for images of any depth but 8 bits: they are stretched so that
    // the 0.5th percentile of their values is black and the 99.5th white, a
    // few extreme pixels (a saturated one in a depth map, a dead one at 0)
    // aside; values beyond clip. One range for all channels keeps colours
    // in proportion. A flat image is mid-grey.
    std::optional<DisplayRange> range;
};

// Empty stays empty.
DisplayedImage displayImage(const cv::Mat& image);

// The percentiles (0 to 100) of all the values of an image, of any depth,
// NaN left out; nullopt when it holds no number.
std::optional<DisplayRange> percentileRange(const cv::Mat& image, double low, double high);

} // namespace folderfeed
