#include "decoding/ImageFileCheck.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Files as other programs write them (ImageMagick, libtiff's tools,
// tifffile): whole, none is taken for truncated, whatever its layout; cut
// short, each that OpenCV cannot read gets a reason other than "the
// decoder failed", from the module's own check or from the pixel data that
// its header declares.
TEST(PixelDataCheck, judgesOutsideWritersFilesWholeAndCut) {
    TempTree tree;
    const std::string folder = tree.path("outside");
    const std::string command =
        std::string("bash '") + FOLDERFEED_SMALL_IMAGES_SCRIPT + "' '" + folder + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::optional<PixelDataShortfall> whole = missingPixelData(path);
        EXPECT_FALSE(whole.has_value()) << describeShortfall(*whole);

        const std::string bytes = contentsOf(path);
        const std::string cutPath = tree.path("cut");
        tree.writeFile("cut", bytes.substr(0, bytes.size() * 6 / 10));
        if (!cv::imread(cutPath, cv::IMREAD_UNCHANGED).empty()) {
            continue; // the second page of two, cut: the first is whole
        }
        EXPECT_TRUE(checkImageFile(cutPath) != ImageFileProblem::None ||
                    missingPixelData(cutPath).has_value())
            << "cut to 60%, it would be 'the decoder failed'";
    }
    EXPECT_GE(files, 14u);
}

// The numbers the message gives, for BMPs of a known layout. Rows are
// padded to four bytes; the last row may lack its padding.
TEST(PixelDataCheck, namesTheDeclaredAndTheActualSize) {
    struct Case {
        std::string name;
        cv::Mat image;
        // Bytes cut off the end, and the end of the pixel data as declared,
        // counted back from the whole file's end.
        std::size_t cut;
        std::size_t declaredBeforeEnd; // npos: no shortfall
    };
    const Case cases[] = {
        // 5 pixels of 8 bits: rows of 8 bytes, the last one needs 5.
        {"grey", cv::Mat(3, 5, CV_8UC1, cv::Scalar(9)), 3, std::string::npos},
        {"grey", cv::Mat(3, 5, CV_8UC1, cv::Scalar(9)), 4, 3},
        // 4 pixels of 24 bits: rows of 12 bytes, no padding at all.
        {"colour", cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3)), 1, 0},
    };
    TempTree tree;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name + " cut by " + std::to_string(row.cut));
        std::vector<unsigned char> encoded;
        ASSERT_TRUE(cv::imencode(".bmp", row.image, encoded));
        const std::string bytes(encoded.begin(), encoded.end());
        tree.writeFile("cut.bmp", bytes.substr(0, bytes.size() - row.cut));
        const std::optional<PixelDataShortfall> shortfall = missingPixelData(tree.path("cut.bmp"));
        if (row.declaredBeforeEnd == std::string::npos) {
            EXPECT_FALSE(shortfall.has_value());
            continue;
        }
        ASSERT_TRUE(shortfall.has_value());
        EXPECT_EQ(describeShortfall(*shortfall),
                  "truncated pixel data: the header declares " +
                      std::to_string(bytes.size() - row.declaredBeforeEnd) +
                      " bytes, the file has " + std::to_string(bytes.size() - row.cut));
    }
}

} // namespace
