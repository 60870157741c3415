/*
 * Writes a temporary camera2 recording and checks captures against it. The constructor makes one
 * folder per number, each with an 8-bit BMP and a 16-bit TIFF filled with values taken from that
 * number. parameterString points the module at the recording's root, and checkCapture works out
 * from a capture's number which folder it should have come from.
 */
#include "module/soak/SoakRecording.h"

#include <opencv2/imgcodecs.hpp>

#include <stdexcept>

namespace {

const cv::Size imageSize(640, 480);

} // namespace

SoakRecording::SoakRecording(int folders) : folders_(folders) {
    for (int folder = 1; folder <= folders; ++folder) {
        const std::string name = "rec/f" + std::to_string(folder) + "/camera2_";
        tree_.writeFile(name + "a.bmp"); // makes the folder
        // Either failed write throws, so no test runs on a partial recording.
        if (!cv::imwrite(tree_.path(name + "a.bmp"),
                         cv::Mat(imageSize, CV_8UC1, cv::Scalar(folder))) ||
            !cv::imwrite(tree_.path(name + "b.tiff"),
                         cv::Mat(imageSize, CV_16UC1, cv::Scalar(1000 + folder)))) {
            throw std::runtime_error("cannot write the soak recording");
        }
    }
}

std::string SoakRecording::parameterString() const {
    return "camera2,soak,1," + tree_.path("rec");
}

std::string SoakRecording::checkCapture(long captureNumber,
                                        const std::vector<cv::Mat>& images) const {
    // Captures go round the folders in turn: with 3 folders, capture 0 is f1, capture 4 is f2 and
    // capture 5 is f3.
    const int folder = static_cast<int>(captureNumber % folders_) + 1;
    if (images.size() != 2) {
        return "expected 2 images, got " + std::to_string(images.size());
    }
    const struct {
        const cv::Mat& image;
        int depth;
        int value;
    } expected[] = {{images[0], CV_8U, folder}, {images[1], CV_16U, 1000 + folder}};
    for (const auto& e : expected) {
        // The images are uniform, so their mean is the fill value: f2's TIFF must average 1002.
        if (e.image.size() != imageSize || e.image.depth() != e.depth ||
            static_cast<int>(cv::mean(e.image)[0]) != e.value) {
            return "wrong image from folder f" + std::to_string(folder);
        }
    }
    return {};
}
