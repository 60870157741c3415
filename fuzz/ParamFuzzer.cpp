// The parameter string, as the host passes it, split and acted on as the
// module's applyParam and run do it: the one parser the module and the
// program share (ParameterString.h), the number's conversion, the walk of
// the root folder and a capture of the first folder found. Every outcome
// that the module gives a host is allowed: a refused string, and the
// standard library's exceptions from the number conversion and the folder
// walk. Anything else (a crash, another exception, a sanitizer report, a
// leak, fields that do not add up to the string, a folder outside the root)
// is a finding.
//
// The root folder field is confined to a small temp tree, so that the walk
// never leaves it: the tree's path is put in front of it and ".." is broken
// up. Everything else of the string reaches the parser as the fuzzer made it.

#include "FuzzSupport.h"

#include "CaptureSelection.h"
#include "ParameterString.h"
#include "collectSubFolders.h"
#include "decoding/ImageDecoding.h"

#include "support/TempTree.h"

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using namespace folderfeed;

namespace {

std::unique_ptr<TempTree> tree;

// Folders, files, non-UTF-8 names and two links back up the tree: what a
// walk meets in a recording, in a few entries.
void buildTree(const TempTree& t) {
    t.makeFolder("A/A1");
    t.makeFolder("A/A2_bmp");
    t.makeFolder("B");
    t.makeFolder("C\xff\xfe");
    t.writeFile("plain.bmp", "BM");
    cv::imwrite(t.path("A/A1/camera2_a.bmp"), cv::Mat(2, 3, CV_8UC1, cv::Scalar(1)));
    cv::imwrite(t.path("A/A1/camera2_b.tiff"), cv::Mat(2, 3, CV_16UC1, cv::Scalar(2)));
    cv::imwrite(t.path("B/camera1_SprfShapeImage1.bmp"), cv::Mat(2, 3, CV_8UC3));
    t.makeLink("A/up", "..");
    t.makeLink("B/toA", "../A");
}

// The fourth field rebased under the tree. An empty field stays empty: the
// walk of an empty root is one of the outcomes to reach.
std::string confinedParam(const std::string& text) {
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    const std::size_t third = second == std::string::npos ? second : text.find(',', second + 1);
    if (third == std::string::npos || third + 1 == text.size()) {
        return text;
    }
    std::string root = text.substr(third + 1);
    for (std::size_t i = 0; i + 1 < root.size(); ++i) {
        if (root[i] == '.' && root[i + 1] == '.') {
            root[i + 1] = '_';
        }
    }
    return text.substr(0, third + 1) + tree->rootText() + "/" + root;
}

// A string is refused exactly when it holds fewer than two commas or
// begins with one; otherwise it is split at its first three commas, the
// last field taking the rest.
void checkFields(const std::string& param, const ParameterString& fields) {
    const std::size_t first = param.find(',');
    const std::size_t second = first == std::string::npos ? first : param.find(',', first + 1);
    const std::size_t third = second == std::string::npos ? second : param.find(',', second + 1);
    const bool refused = second == std::string::npos || first == 0;
    if (refused != (fields.form == ParameterString::Form::Rejected)) {
        fuzzFailure("the string was refused, or not, against its commas");
    }
    if (refused) {
        return;
    }
    if ((third == std::string::npos) != (fields.form == ParameterString::Form::NoThirdComma) ||
        fields.camera != param.substr(0, first) || fields.camera.empty() ||
        fields.field2 != param.substr(first + 1, second - first - 1)) {
        fuzzFailure("the first two fields do not match the parameter string");
    }
    if (fields.complete() && (fields.number != param.substr(second + 1, third - second - 1) ||
                              fields.root != param.substr(third + 1))) {
        fuzzFailure("the last two fields do not match the parameter string");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tree = std::make_unique<TempTree>();
    buildTree(*tree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return -1; // longer strings add nothing but walk time
    }
    const std::string param = confinedParam(std::string(reinterpret_cast<const char*>(data), size));
    const ParameterString fields = parseParameterString(param);
    checkFields(param, fields);
    if (!fields.complete()) {
        return 0;
    }
    std::vector<std::string> folders;
    try {
        static_cast<void>(std::stoi(fields.number));
        collectSubFolders(fields.root, folders);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    } catch (const std::filesystem::filesystem_error&) {
    } catch (const std::system_error&) {
        // The path conversion's error where a name has no narrow form.
    }
    for (const std::string& folder : folders) {
        if (folder.compare(0, fields.root.size(), fields.root) != 0) {
            fuzzFailure("a collected folder lies outside the root folder text: " + folder);
        }
    }
    if (!folders.empty()) {
        // A capture with whatever camera name the string carried completes,
        // with one image for each path selected.
        const std::vector<std::string> paths =
            selectPathsToLoad(fields.camera, listCaptureFolder(folders.front(), fields.camera));
        FileBytes buffer;
        CaptureDecoding capture(buffer, std::chrono::nanoseconds(0));
        std::vector<DecodedImage> images;
        capture.decodeAll(paths, images);
        if (images.size() != paths.size()) {
            fuzzFailure("a capture handed over another number of images than paths selected");
        }
    }
    return 0;
}
