// Every image a capture hands over must be the one that cv::imread gives for
// the same file: type, size and every byte. Files of the layouts that cameras
// write go straight from the file into the image (DirectLayout.h), all others
// through the decoder; each row of the table says which way its file must
// take, so that both ways stay covered and neither takes a file it should
// not.

#include "decoding/ImageDecoding.h"

#include "support/ImageLayouts.h"
#include "support/TempTree.h"
#include "support/outside/OutsideImages.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace folderfeed;

namespace {

enum class Way { Direct, Decoder, Empty };

const char* nameOf(Way way) {
    switch (way) {
    case Way::Direct:
        return "direct";
    case Way::Decoder:
        return "decoder";
    case Way::Empty:
        return "empty";
    }
    return "?";
}

Way wayOf(const DecodedImage& decoded) {
    if (decoded.image.empty()) {
        return Way::Empty;
    }
    return decoded.direct ? Way::Direct : Way::Decoder;
}

// The module's image equals imread's, an empty one included.
void expectSameAsImread(const std::string& path, const cv::Mat& image) {
    const cv::Mat expected = cv::imread(path, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(image.empty(), expected.empty());
    if (expected.empty()) {
        return;
    }
    ASSERT_EQ(image.size(), expected.size());
    ASSERT_EQ(image.type(), expected.type());
    const std::size_t bytes = expected.total() * expected.elemSize();
    ASSERT_TRUE(image.isContinuous() && expected.isContinuous());
    EXPECT_EQ(std::memcmp(image.data, expected.data, bytes), 0) << "pixels differ";
}

DecodedImage decodeAsACaptureDoes(const std::string& path) {
    FileBytes buffer;
    // Nobody else writes the test's files: they need not be left alone for
    // a moment before they are read.
    CaptureDecoding capture(buffer, std::chrono::nanoseconds(0));
    return capture.decode(path);
}

struct LayoutCase {
    std::string name;
    std::string suffix;
    std::function<std::string()> bytes;
    Way way;
};

class ImageLayout : public testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); }
    TempTree tree;
};

TEST_P(ImageLayout, comesAsImreadReadsItTheWayItShould) {
    const LayoutCase& row = GetParam();
    const std::string path = tree.writeFile("file." + row.suffix, row.bytes()).string();
    const DecodedImage decoded = decodeAsACaptureDoes(path);
    std::printf("%s: %s\n", row.name.c_str(), nameOf(wayOf(decoded)));
    EXPECT_EQ(nameOf(wayOf(decoded)), std::string(nameOf(row.way)));
    expectSameAsImread(path, decoded.image);
}

BmpLayout bmp(int width, int height, int bits) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bits = bits;
    return layout;
}

TiffLayoutShape tiff(int width, int height, int bits, int samples) {
    TiffLayoutShape layout;
    layout.width = width;
    layout.height = height;
    layout.bits = bits;
    layout.samples = samples;
    layout.photometric = samples == 1 ? 1 : 2;
    return layout;
}

std::vector<LayoutCase> layoutCases() {
    std::vector<LayoutCase> cases;
    const auto addBmp = [&](const std::string& name, const BmpLayout& layout, Way way) {
        cases.push_back({name, "bmp", [layout] { return bmpFile(layout); }, way});
    };
    const auto addTiff = [&](const std::string& name, const TiffLayoutShape& layout, Way way) {
        cases.push_back({name, "tiff", [layout] { return tiffFile(layout); }, way});
    };
    // Every padding of a row, bottom-up and top-down, and widths of cameras.
    for (int width : {1, 2, 3, 4, 5, 6, 7, 1277, 2448, 2592}) {
        const std::string w = std::to_string(width);
        addBmp("bmp24Width" + w, bmp(width, 5, 24), Way::Direct);
        addBmp("bmpGrey8Width" + w, bmp(width, 5, 8), Way::Direct);
        BmpLayout topDown = bmp(width, 4, 24);
        topDown.topDown = true;
        addBmp("bmp24TopDownWidth" + w, topDown, Way::Direct);
        topDown.bits = 8;
        addBmp("bmpGrey8TopDownWidth" + w, topDown, Way::Direct);
        addTiff("tiffGrey8Width" + w, tiff(width, 5, 8, 1), Way::Direct);
        addTiff("tiffGrey16Width" + w, tiff(width, 5, 16, 1), Way::Direct);
        addTiff("tiffRgb8Width" + w, tiff(width, 3, 8, 3), Way::Direct);
    }
    BmpLayout layout = bmp(6, 5, 8);
    layout.palette = BmpLayout::Palette::GreyReversed;
    addBmp("bmpGrey8PaletteNotIdentity", layout, Way::Decoder);
    layout.palette = BmpLayout::Palette::Colour;
    addBmp("bmp8ColourPalette", layout, Way::Decoder);
    layout = bmp(6, 5, 8);
    layout.paletteEntries = 16;
    addBmp("bmp8Palette16EntriesOfGrey", layout, Way::Decoder);
    addBmp("bmp4Palette16Entries", bmp(7, 5, 4), Way::Decoder);
    addBmp("bmp32", bmp(5, 4, 32), Way::Decoder);
    layout = bmp(5, 4, 24);
    layout.gapBeforePixels = 13;
    layout.trailingBytes = 100;
    addBmp("bmp24GapBeforePixelsAndTrailingBytes", layout, Way::Direct);
    layout = bmp(5, 4, 8);
    layout.headerSize = 124;
    addBmp("bmpGrey8V5Header", layout, Way::Direct);
    layout = bmp(5, 4, 24);
    layout.lastRowPaddingMissing = true;
    addBmp("bmp24LastRowPaddingMissing", layout, Way::Empty);

    TiffLayoutShape shape = tiff(33, 7, 16, 1);
    shape.bigEndian = true;
    addTiff("tiffGrey16BigEndian", shape, Way::Direct);
    shape = tiff(33, 7, 16, 3);
    addTiff("tiffRgb16", shape, Way::Direct);
    shape.bigEndian = true;
    addTiff("tiffRgb16BigEndian", shape, Way::Direct);
    shape = tiff(33, 7, 8, 3);
    shape.bigEndian = true;
    shape.bigTiff = true;
    addTiff("bigTiffRgb8BigEndian", shape, Way::Direct);
    shape = tiff(33, 7, 16, 1);
    shape.bigTiff = true;
    addTiff("bigTiffGrey16", shape, Way::Direct);
    shape = tiff(33, 7, 16, 1);
    shape.rowsPerStrip = 3;
    addTiff("tiffRowsPerStripNotDividingHeight", shape, Way::Direct);
    shape.stripsReversed = true;
    addTiff("tiffStripsOutOfOrder", shape, Way::Direct);
    shape = tiff(33, 7, 8, 3);
    shape.rowsPerStrip = 2;
    shape.gapBeforePixels = 11;
    shape.trailingBytes = 50;
    addTiff("tiffGapBeforePixelsAndTrailingBytes", shape, Way::Direct);
    shape = tiff(33, 7, 16, 1);
    shape.directoryFirst = true;
    shape.sampleFormat = 1;
    addTiff("tiffDirectoryFirstUnsignedSamples", shape, Way::Direct);
    shape = tiff(33, 7, 16, 1);
    shape.pages = 2;
    addTiff("tiffTwoPages", shape, Way::Direct);
    addTiff("tiffRgba8", tiff(33, 7, 8, 4), Way::Decoder);
    shape = tiff(33, 7, 32, 1);
    shape.sampleFormat = 3;
    addTiff("tiffFloat", shape, Way::Decoder);
    shape = tiff(64, 64, 8, 1);
    shape.tileSize = 32;
    addTiff("tiffTiles", shape, Way::Decoder);
    shape = tiff(33, 7, 8, 3);
    shape.planesApart = true;
    addTiff("tiffPlanesApart", shape, Way::Decoder);
    shape = tiff(33, 7, 16, 1);
    shape.orientation = 4;
    addTiff("tiffBottomLeftOrientation", shape, Way::Decoder);
    shape = tiff(33, 7, 8, 1);
    shape.photometric = 0;
    addTiff("tiffMinIsWhite", shape, Way::Decoder);
    // A strip that ends before its rows: reading the file, the decoder gives
    // no image; reading it from memory, it took the bytes behind the strip.
    shape = tiff(33, 7, 16, 1);
    shape.rowsPerStrip = 3;
    shape.lastStripShortBy = 10;
    addTiff("tiffGrey16ShortLastStrip", shape, Way::Empty);
    shape.stripsReversed = true;
    addTiff("tiffGrey16ShortLastStripStoredFirst", shape, Way::Empty);

    // Run-length BMPs, and streams that begin with deltas that move nowhere:
    // the decoder reads on through them, so the read may not stop at what
    // the image's pixels could take.
    for (int bits : {8, 4}) {
        const std::string b = std::to_string(bits);
        layout = bmp(6, 5, bits);
        layout.runLength = true;
        addBmp("bmpRunLength" + b, layout, Way::Decoder);
        layout.noOpDeltasFirst = 60;
        addBmp("bmpRunLength" + b + "SixtyNoOpDeltasFirst", layout, Way::Decoder);
        layout = bmp(300, 7, bits);
        layout.runLength = true;
        layout.palette = BmpLayout::Palette::Colour;
        layout.noOpDeltasFirst = 2000;
        addBmp("bmpRunLength" + b + "WideColourTwoThousandNoOpDeltasFirst", layout, Way::Decoder);
    }
    // Compressed TIFFs, and single strips whose byte count is 0 and that lie
    // after the directory: the decoder's library takes such a strip to run to
    // the end of the file.
    for (int compression : {8, 32773}) {
        const std::string c = compression == 8 ? "Deflate" : "PackBits";
        for (int bits : {8, 16}) {
            const std::string b = std::to_string(bits);
            shape = tiff(33, 7, bits, 1);
            shape.compression = compression;
            addTiff("tiff" + c + b, shape, Way::Decoder);
            shape.rowsPerStrip = 3;
            addTiff("tiff" + c + b + "ThreeStrips", shape, Way::Decoder);
            shape.rowsPerStrip = 0;
            shape.directoryFirst = true;
            shape.byteCountsZero = true;
            addTiff("tiff" + c + b + "SingleStripCountZeroAfterTheDirectory", shape, Way::Decoder);
            shape.directoryFirst = false;
            addTiff("tiff" + c + b + "SingleStripCountZeroBeforeTheDirectory", shape, Way::Decoder);
            shape.directoryFirst = true;
            shape.trailingBytes = 3000;
            addTiff("tiff" + c + b + "SingleStripCountZeroAndTrailingBytes", shape, Way::Decoder);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageLayout, testing::ValuesIn(layoutCases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return info.param.name;
                         });

// An 8-bit strip short of its rows: reading the file, the decoder repeats
// rows of the strip before in place of the missing ones; the capture gives
// no image rather than rows that are not in the file.
TEST(ShortStrip, of8BitsGivesNoImageOnEitherWay) {
    TempTree tree;
    TiffLayoutShape shape = tiff(33, 7, 8, 1);
    shape.rowsPerStrip = 3;
    shape.lastStripShortBy = 10;
    const std::string path = tree.writeFile("short.tiff", tiffFile(shape)).string();
    EXPECT_TRUE(decodeAsACaptureDoes(path).image.empty());
}

// OpenCV's own writer, in every type it writes: the layouts cameras' software
// gets from it.
TEST(OpenCvWriter, everyTypeComesAsImreadReadsIt) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    TempTree tree;
    int directCount = 0;
    for (const char* extension : {".bmp", ".tiff"}) {
        for (int type : {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_32FC1}) {
            cv::Mat image(61, 77, type);
            cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(255));
            const std::string path = tree.path("written_" + std::to_string(type) + extension);
            if (!cv::imwrite(path, image, {cv::IMWRITE_TIFF_COMPRESSION, 1})) {
                continue; // a type the format does not take
            }
            const DecodedImage decoded = decodeAsACaptureDoes(path);
            std::printf("%s type %d: %s\n", extension, type, nameOf(wayOf(decoded)));
            directCount += decoded.direct ? 1 : 0;
            expectSameAsImread(path, decoded.image);
        }
    }
    EXPECT_GT(directCount, 0);
}

// Files of programs other than OpenCV (outside/write_images.sh).
TEST(OutsideWriter, everyFileComesAsImreadReadsIt) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    TempTree tree;
    int ways[3] = {0, 0, 0};
    for (const std::filesystem::path& file : writeOutsideImages(tree.root() / "written")) {
        const DecodedImage decoded = decodeAsACaptureDoes(file.string());
        std::printf("%s: %s\n", file.filename().c_str(), nameOf(wayOf(decoded)));
        ++ways[static_cast<int>(wayOf(decoded))];
        expectSameAsImread(file.string(), decoded.image);
    }
    EXPECT_GT(ways[static_cast<int>(Way::Direct)], 0);
    EXPECT_GT(ways[static_cast<int>(Way::Decoder)], 0);
    EXPECT_EQ(ways[static_cast<int>(Way::Empty)], 0);
}

} // namespace
