// The bytes of one image file, read the way a capture reads them, against
// cv::imdecode of all of the same bytes. Whenever a file is read straight into
// its image (DirectLayout.h), that image must be the decoder's: the same
// type, size and bytes. A file that goes through the decoder is given only
// the part of it that the decoder reads, and that must decode as the whole
// file does, to the same image or to none. Only files that the capture
// refuses before decoding (too large to decode safely, rows missing from the
// file, ...) are left out, as the decoder would take the memory that the
// capture refuses.

#include "FuzzSupport.h"

#include "decoding/ImageDecoding.h"

#include "support/TempTree.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace folderfeed;

namespace {

std::unique_ptr<TempTree> tree;
std::string path;

cv::Mat decodedWhole(const std::uint8_t* data, std::size_t size) {
    try {
        const cv::Mat encoded(1, static_cast<int>(size), CV_8UC1, const_cast<std::uint8_t*>(data));
        return cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        // Some headers make the decoder throw rather than give no image.
        return cv::Mat();
    }
}

bool sameImage(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() &&
           (a.empty() || std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tree = std::make_unique<TempTree>();
    path = tree->path("image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tree->writeFile("image", std::string(reinterpret_cast<const char*>(data), size));
    FileBytes buffer;
    // Nobody else writes the file: it need not be left alone for a moment.
    CaptureDecoding capture(buffer, std::chrono::nanoseconds(0));
    const DecodedImage decoded = capture.decode(path);
    if (decoded.problem != ImageFileProblem::None &&
        decoded.problem != ImageFileProblem::DecoderFailed) {
        return 0;
    }
    const cv::Mat expected = decodedWhole(data, size);
    // Some damaged headers make the decoder hand over pixels it never wrote
    // (a colour model of three samples with one declared): such an image
    // differs from one decoding of the same bytes to the next, and says
    // nothing about what the capture read.
    if (!sameImage(expected, decodedWhole(data, size))) {
        return 0;
    }
    const cv::Mat& image = decoded.image;
    const char* way = decoded.direct ? "read straight into an image" : "decoded from memory";
    if (expected.empty() != image.empty()) {
        fuzzFailure(std::string(way) + (image.empty()
                                            ? ": no image, but the whole file gives one"
                                            : ": an image, but the whole file gives none"));
    }
    if (expected.empty()) {
        return 0;
    }
    if (image.size() != expected.size() || image.type() != expected.type()) {
        fuzzFailure(std::string(way) + ", of another size or type than the whole file's");
    }
    if (std::memcmp(image.data, expected.data, expected.total() * expected.elemSize()) != 0) {
        fuzzFailure(std::string(way) + ", with pixels that differ from the whole file's");
    }
    return 0;
}
