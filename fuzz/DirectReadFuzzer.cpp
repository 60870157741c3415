// The bytes of one image file, read the way a capture reads them, against
// cv::imdecode of the same bytes. Whenever a file is read straight into its
// image (DirectLayout.h), that image must be the decoder's: the same type,
// size and bytes. Files that go through the decoder are its own business.

#include "FuzzSupport.h"

#include "decoding/ImageDecoding.h"

#include "support/TempTree.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TempTree> tree;
std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceModuleOutput();
    tree = std::make_unique<TempTree>();
    path = tree->path("image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tree->writeFile("image", std::string(reinterpret_cast<const char*>(data), size));
    FileBytes buffer;
    CaptureDecoding capture(buffer);
    const DecodedImage decoded = capture.decode(path);
    if (!decoded.direct) {
        return 0;
    }
    cv::Mat encoded(1, static_cast<int>(size), CV_8UC1, const_cast<std::uint8_t*>(data));
    const cv::Mat expected = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    const cv::Mat& image = decoded.image;
    if (expected.empty()) {
        fuzzFailure("read straight into an image, but the decoder gives none");
    }
    if (image.size() != expected.size() || image.type() != expected.type()) {
        fuzzFailure("read straight into an image of another size or type than the decoder's");
    }
    if (std::memcmp(image.data, expected.data, expected.total() * expected.elemSize()) != 0) {
        fuzzFailure("read straight into an image whose pixels differ from the decoder's");
    }
    return 0;
}
