// What a capture reads of a file, and what decoding may take: the header
// first, then only what it references, and only as much memory as the
// image data that the file really holds can account for. Each file here was
// once read or decoded whole.

#include "support/HostileImages.h"

#include "support/ImageLayouts.h"
#include "support/ModuleHost.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Bytes that this process read through read() and its kin so far, its
// threads included.
std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    throw std::runtime_error("no rchar in /proc/self/io");
}

// A file of size bytes whose end is a hole: no disk, but a reader that reads
// all of it moves that many bytes.
void growWithHole(const std::string& path, std::uint64_t size) {
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

constexpr std::uint64_t twoGiBLessOne = (std::uint64_t(1) << 31) - 1;

struct SmallImage {
    const char* name;
    // A 4 x 4 image and the way it takes: straight into the image, or
    // through the decoder.
    std::string (*bytes)();
    // The most that the capture may read: the header, the pixels, and the
    // listing of the folder: kilobytes. A single strip of unknown length is
    // read as far as the decoder's library cuts such a strip, a mebibyte.
    std::uint64_t mostBytesRead = 1u << 20;
};

class HoleAfterImage : public HostTest, public testing::WithParamInterface<SmallImage> {
protected:
    TempTree tree;
};

// Twenty such files made every capture read 40 GiB, and left a 2 GiB
// buffer behind.
TEST_P(HoleAfterImage, isNotReadAndTheImageIsDecoded) {
    const std::string path =
        tree.writeFile("rec/cap/camera2_small.bmp", GetParam().bytes()).string();
    const cv::Mat expected = cv::imread(path, cv::IMREAD_UNCHANGED);
    growWithHole(path, twoGiBLessOne);
    // A file changed moments ago is read twice, to tell one whose write has
    // ended from one being written: the reads counted here are of a file
    // left alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const std::uint64_t before = bytesReadSoFar();
    const std::vector<cv::Mat> images = capture();
    const std::uint64_t read = bytesReadSoFar() - before;
    ASSERT_EQ(images.size(), 1u);
    ASSERT_FALSE(images[0].empty());
    EXPECT_EQ(images[0].size(), cv::Size(4, 4));
    EXPECT_EQ(cv::norm(images[0], expected, cv::NORM_INF), 0) << "not the image imread gives";
    EXPECT_LT(read, GetParam().mostBytesRead) << "bytes read by the capture";
}

INSTANTIATE_TEST_SUITE_P(Images, HoleAfterImage,
                         testing::Values(SmallImage{"bmp24StraightIntoTheImage",
                                                    [] {
                                                        BmpLayout layout;
                                                        layout.width = 4;
                                                        layout.height = 4;
                                                        return bmpFile(layout);
                                                    }},
                                         SmallImage{"bmp32ThroughTheDecoder",
                                                    [] {
                                                        BmpLayout layout;
                                                        layout.width = 4;
                                                        layout.height = 4;
                                                        layout.bits = 32;
                                                        return bmpFile(layout);
                                                    }},
                                         SmallImage{"bmpRunLengthThroughTheDecoder",
                                                    [] {
                                                        BmpLayout layout;
                                                        layout.width = 4;
                                                        layout.height = 4;
                                                        layout.bits = 8;
                                                        layout.runLength = true;
                                                        layout.noOpDeltasFirst = 60;
                                                        return bmpFile(layout);
                                                    }},
                                         SmallImage{"tiffStripOfUnknownLength",
                                                    [] {
                                                        TiffLayoutShape layout;
                                                        layout.width = 4;
                                                        layout.height = 4;
                                                        layout.compression = 8;
                                                        layout.byteCountsZero = true;
                                                        layout.directoryFirst = true;
                                                        return tiffFile(layout);
                                                    },
                                                    (1u << 20) + (128u << 10)}),
                         [](const testing::TestParamInfo<SmallImage>& info) {
                             return info.param.name;
                         });

class HeaderFirst : public HostTest {
protected:
    TempTree tree;
};

// The kernel's page map reads as gigabytes of bytes that are no image.
TEST_F(HeaderFirst, linkToThePageMapIsRefusedAfterItsFirstBytes) {
    tree.makeLink("rec/cap/camera2_map.bmp", "/proc/self/pagemap");
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const std::uint64_t before = bytesReadSoFar();
    const std::vector<cv::Mat> images = capture();
    const std::uint64_t read = bytesReadSoFar() - before;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].empty());
    EXPECT_LT(read, 1u << 20) << "bytes read by the capture";
}

// An uncompressed TIFF whose last strip is declared shorter than its rows:
// reading the file, the decoder gives no image; decoding it from memory
// filled the missing rows with the bytes that follow the strip.
TEST_F(HeaderFirst, stripShortOfItsRowsGivesAnEmptyImage) {
    TiffLayoutShape layout;
    layout.width = 33;
    layout.height = 7;
    layout.bits = 16;
    layout.rowsPerStrip = 3;
    layout.lastStripShortBy = 10;
    tree.writeFile("rec/cap/camera2_short.tiff", tiffFile(layout));
    writeIdentityBmp(tree, "rec/cap/camera2_good.bmp", 6);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    EXPECT_EQ(identitiesOf(capture()), (std::vector<int>{6, -1}));
}

// The project's shared-strip bomb, 32768 x 16384 RGBA of 16 bits (4 GiB),
// is refused as it is at 141 KB; followed by a 17 MB hole, the file's size
// once let it through: what counts is where its image data lies, one shared
// run of 4 KiB.
TEST_F(HeaderFirst, sharedStripBombPaddedWithAHoleIsRefused) {
    TiffLayoutShape layout;
    layout.width = 32768;
    layout.height = 16384;
    layout.rowsPerStrip = 1;
    layout.bits = 16;
    layout.compression = 32773;
    layout.samples = 4;
    layout.photometric = 2;
    const std::string bomb = tiffWithSharedStrip(layout, packBitsZeros(32768 * 4 * 2));
    const std::string path = tree.writeFile("rec/cap/camera2_bomb.tiff", bomb).string();
    growWithHole(path, bomb.size() + (std::uint64_t(17) << 20));
    writeIdentityBmp(tree, "rec/cap/camera2_good.bmp", 5);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    EXPECT_EQ(identitiesOf(capture()), (std::vector<int>{5, -1}));
}

// 60 bytes each: an 8-bit run-length BMP of 16384 x 21840 pixels whose one
// palette entry is not grey, and whose data ends the bitmap at once. Each
// decodes to just under 1 GiB of colour; N of them made a capture of N GiB.
// Files decoded beyond the memory ratio share one floor per capture.
std::string runLengthBomb() {
    std::string bytes = "BM";
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    put(60, 4);
    put(0, 4);
    put(58, 4); // pixels right behind one palette entry
    put(40, 4);
    put(16384, 4);
    put(21840, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4); // run-length, 8 bits
    put(2, 4);
    put(0, 4);
    put(0, 4);
    put(1, 4); // one colour
    put(0, 4);
    put(0x00102030, 4); // not grey
    put(0x0100, 2);     // end of bitmap
    return bytes;
}

TEST_F(HeaderFirst, runLengthBombsOfOneCaptureShareOneFloor) {
    const std::string bomb = runLengthBomb();
    ASSERT_EQ(bomb.size(), 60u);
    for (const char* name :
         {"rec/cap/camera2_a.bmp", "rec/cap/camera2_b.bmp", "rec/cap/camera2_c.bmp"}) {
        tree.writeFile(name, bomb);
    }
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const std::vector<cv::Mat> images = capture();
    ASSERT_EQ(images.size(), 3u);
    std::uint64_t decoded = 0;
    for (const cv::Mat& image : images) {
        decoded += image.total() * image.elemSize();
    }
    EXPECT_FALSE(images[0].empty()) << "one bomb alone is within the floor";
    EXPECT_LE(decoded, std::uint64_t(1) << 30) << "bytes of images decoded by one capture";
}

} // namespace
