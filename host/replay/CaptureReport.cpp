/*
 * Turns decoded captures into console text. describeImage and depthName name one image, and
 * captureLine builds a capture's line from its images, time and timing note. ReplayTotals gathers
 * counts over repeated add calls until summary formats them. Both summary overloads share the
 * counts prefix, which ends in an open parenthesis that each overload closes with its own rate.
 */
#include "replay/CaptureReport.h"

#include <cstdio>

namespace folderfeed {

const char* depthName(int depth) {
    switch (depth) {
    case CV_8U:
        return "8U";
    case CV_8S:
        return "8S";
    case CV_16U:
        return "16U";
    case CV_16S:
        return "16S";
    case CV_32S:
        return "32S";
    case CV_32F:
        return "32F";
    case CV_64F:
        return "64F";
    // depth() gives one of eight values, and the only one not listed above is CV_16F, so the
    // default names it.
    default:
        return "16F";
    }
}

namespace {

std::string formatted(const char* format, double value) {
    // 64 bytes holds any of the short numbers formatted here; snprintf truncates rather than
    // overruns.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string counted(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

} // namespace

std::string describeImage(const cv::Mat& image) {
    if (image.empty()) {
        return "unreadable";
    }
    return std::to_string(image.cols) + "x" + std::to_string(image.rows) + " " +
           std::to_string(image.channels()) + "ch " + depthName(image.depth());
}

std::string captureLine(int captureNumber, const std::string& camera, const std::string& folder,
                        const std::vector<cv::Mat>& images, double milliseconds,
                        const std::string& timeNote) {
    // An empty camera drops both the label and its space: capture 12, no camera, folder
    // line2/part_00017, 2 images and 5.6 ms give "capture 12 (line2/part_00017): 2 images, 5.6
    // ms".
    std::string line = "capture " + std::to_string(captureNumber) +
                       (camera.empty() ? std::string() : " " + camera) + " (" + folder +
                       "): " + counted(images.size(), "image", "images") + ", " +
                       formatted("%.1f", milliseconds) + " ms" + timeNote;
    for (std::size_t i = 0; i < images.size(); ++i) {
        line += (i == 0 ? ": " : ", ") + describeImage(images[i]);
    }
    return line;
}

void ReplayTotals::add(const std::vector<cv::Mat>& images) {
    ++captures_;
    // A capture with no images at all is counted apart from unreadable images, which are empty
    // Mats inside the vector.
    capturesWithoutImages_ += images.empty() ? 1 : 0;
    images_ += images.size();
    for (const cv::Mat& image : images) {
        // Counts decoded pixel bytes, so a 640x480 1ch 8U image adds 307200 and an empty one adds
        // 0.
        bytes_ += image.total() * image.elemSize();
        unreadable_ += image.empty() ? 1 : 0;
    }
}

std::string ReplayTotals::summary(double seconds) const {
    // 4 captures in 0.21 s give 19.0; a zero time gives 0.0 instead of dividing by zero.
    return counts(seconds) + formatted("%.1f", seconds > 0 ? captures_ / seconds : 0.0) +
           " captures/s)";
}

std::string ReplayTotals::summary(double seconds, double pacedRate) const {
    return counts(seconds) + formatted("%.2f", pacedRate) + " captures/s)";
}

std::string ReplayTotals::counts(double seconds) const {
    std::string text = counted(static_cast<std::size_t>(captures_), "capture", "captures") + ", " +
                       counted(images_, "image", "images") + ", ";
    if (unreadable_ > 0) {
        text += std::to_string(unreadable_) + " unreadable, ";
    }
    if (capturesWithoutImages_ > 0) {
        text += counted(static_cast<std::size_t>(capturesWithoutImages_), "capture", "captures") +
                " without images, ";
    }
    // Decimal megabytes: 18400000 bytes print as 18.4 MB.
    return text + formatted("%.1f", static_cast<double>(bytes_) / 1e6) + " MB decoded in " +
           formatted("%.2f", seconds) + " s (";
}

} // namespace folderfeed
