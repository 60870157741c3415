/*
 * Writes a synthetic recording of capture folders and describes which files each camera should
 * hand over for a folder, so captured images can be checked by their content. Every pixel of an
 * image holds an identity computed from its folder and slot, so a mix-up shows as a wrong value.
 * camera1Image, camera2Bmp and camera2Tiff are the single source of paths, types and identities:
 * writeRecording writes what they describe, and expectedCapture returns the same records for
 * checkImages to compare against.
 */
#include "Recording.h"

#include "CaptureSelection.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

using namespace folderfeed;

namespace {

constexpr int camera2BmpSlot = 6;
constexpr int camera2TiffSlot = 7;
constexpr int slotsPerFolder = 8;
// Above 255, so a 16-bit image that came back as 8 bits shows.
constexpr int tiffIdentityBase = 1000;

std::string folderName(int folderIndex) {
    char name[32];
    // Three digits with zero padding, e.g. capture_007; from 1000 on the name simply grows wider.
    std::snprintf(name, sizeof name, "capture_%03d", folderIndex);
    return name;
}

std::string folderPath(const std::string& root, int folderIndex) {
    return root + "/" + folderName(folderIndex);
}

ExpectedImage camera1Image(const std::string& root, int folderIndex, int kind) {
    // Identity is folder * 8 + kind + 1, so folder 1, kind 0 gives 9.
    return {folderPath(root, folderIndex) + "/camera1_" + imageKindKeys[kind] + ".bmp", CV_8UC1,
            folderIndex * slotsPerFolder + kind + 1};
}

ExpectedImage camera2Bmp(const std::string& root, int folderIndex) {
    // Folder 2's BMP gets 2 * 8 + 6 + 1 = 23.
    return {folderPath(root, folderIndex) + "/camera2_frame.bmp", CV_8UC3,
            folderIndex * slotsPerFolder + camera2BmpSlot + 1};
}

ExpectedImage camera2Tiff(const std::string& root, int folderIndex) {
    // Folder 2's TIFF gets 1000 + 16 + 7 = 1023, out of range for any 8-bit identity.
    return {folderPath(root, folderIndex) + "/camera2_frame.tiff", CV_16UC1,
            tiffIdentityBase + folderIndex * slotsPerFolder + camera2TiffSlot};
}

void writeImage(const ExpectedImage& image, const RecordingShape& shape) {
    // Scalar::all puts the identity in every channel, so the colour BMP carries it in all three.
    const cv::Mat pixels(shape.height, shape.width, image.type, cv::Scalar::all(image.identity));
    // Uncompressed TIFF, as cameras record it; the default would be LZW.
    const std::vector<int> options = {cv::IMWRITE_TIFF_COMPRESSION, 1};
    // The no-compression option is passed only for the 16-bit TIFF; BMPs get OpenCV's defaults.
    if (!cv::imwrite(image.path, pixels, image.type == CV_16UC1 ? options : std::vector<int>())) {
        throw std::runtime_error("cannot write " + image.path);
    }
}

} // namespace

void writeRecording(const std::string& root, const RecordingShape& shape) {
    // 8-bit identities reach at most folders * 8 - 1, so 31 folders (largest 247) pass and 32
    // throw.
    if (shape.folders * slotsPerFolder >= 255) {
        throw std::invalid_argument("too many capture folders for 8-bit identities");
    }
    for (int folderIndex = 0; folderIndex < shape.folders; ++folderIndex) {
        std::filesystem::create_directories(folderPath(root, folderIndex));
        for (int kind = 0; kind < static_cast<int>(imageKindKeys.size()); ++kind) {
            writeImage(camera1Image(root, folderIndex, kind), shape);
        }
        writeImage(camera2Bmp(root, folderIndex), shape);
        writeImage(camera2Tiff(root, folderIndex), shape);
    }
}

std::vector<ExpectedImage> expectedCapture(const std::string& root, const std::string& camera,
                                           int folderIndex) {
    std::vector<ExpectedImage> images;
    // The order pushed here is the hand-over order that checkImages compares index by index:
    // camera1 kinds in imageKindKeys order, and for camera2 the BMP before the TIFF.
    if (camera == "camera1") {
        for (int kind = 0; kind < static_cast<int>(imageKindKeys.size()); ++kind) {
            images.push_back(camera1Image(root, folderIndex, kind));
        }
    } else if (camera == "camera2") {
        images.push_back(camera2Bmp(root, folderIndex));
        images.push_back(camera2Tiff(root, folderIndex));
    } else {
        throw std::invalid_argument("the recording has no images of camera " + camera);
    }
    return images;
}

std::uint64_t fileBytes(const std::vector<ExpectedImage>& images) {
    std::uint64_t total = 0;
    for (const ExpectedImage& image : images) {
        // std::filesystem::file_size throws if a listed file does not exist.
        total += std::filesystem::file_size(image.path);
    }
    return total;
}

void checkImages(const std::vector<cv::Mat>& images, const std::vector<ExpectedImage>& expected,
                 const RecordingShape& shape, const std::string& who) {
    if (images.size() != expected.size()) {
        throw std::runtime_error(who + " handed over " + std::to_string(images.size()) +
                                 " images instead of " + std::to_string(expected.size()));
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const cv::Mat& image = images[i];
        const ExpectedImage& want = expected[i];
        const bool shapeRight =
            image.rows == shape.height && image.cols == shape.width && image.type() == want.type;
        // Reads a 16-bit or an 8-bit element depending on depth; for the colour BMP this reads
        // single bytes, which all hold the identity.
        const auto corner = [&image](int row, int col) {
            return image.depth() == CV_16U ? int(image.at<std::uint16_t>(row, col))
                                           : int(image.at<std::uint8_t>(row, col));
        };
        // Short-circuit evaluation means the pixels are read only once size and type match, so a
        // smaller image is never indexed out of range.
        if (!shapeRight || corner(0, 0) != want.identity ||
            corner(image.rows - 1, image.cols - 1) != want.identity) {
            throw std::runtime_error(who + ": image " + std::to_string(i) + " is not the one of " +
                                     want.path);
        }
    }
}
