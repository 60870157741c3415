/*
 * Runs the built folderfeed program end to end on recordings written into a fresh TempTree per
 * test, then checks its exit status, output, saved images and contact sheet. Replay tests compare
 * each saved PNG pixel for pixel with the source file expected at that hand-over position. The
 * sheet test samples pixels in cells placed by SheetLayout. Inspect tests plant faults and look
 * for each warning, and log tests check which module lines reach standard error under each flag.
 */
#include "program/Folderfeed.h"
#include "sheets/ContactSheet.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

using Captures = std::vector<std::vector<std::string>>;

// Pads number with leading zeros to width digits and never cuts it: 7 with width 4 gives 0007, and
// 12345 stays 12345. The saved folders and files are named this way.
std::string twoDigits(std::size_t number, int width) {
    std::string text = std::to_string(number);
    return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0,
                       '0') +
           text;
}

// One camera's run. camera is the --camera value, and expected lists each capture's source files
// in hand-over order, which is also the order of the saved image_NN.png files.
struct CameraCase {
    std::string camera;
    // Source files, relative to the recording, of captures 0, 1 and 2 (the
    // third wraps round to the first folder).
    Captures expected;
};

class ReplayCamera : public testing::TestWithParam<CameraCase> {};

TEST_P(ReplayCamera, handsOverEachCapturesImagesInOrderAndSavesThemUnchanged) {
    const CameraCase& param = GetParam();
    TempTree tree;
    writeRecording(tree);
    const std::string saved = tree.path("saved");

    // Three captures over two folders wrap round to folder a for capture 2, which is why each
    // expected list repeats the first capture.
    const ProgramResult result = runFolderfeed(
        {"replay", tree.path("rec"), "--camera", param.camera, "--captures", "3", "--save", saved});
    ASSERT_EQ(result.status, 0) << result.err;

    for (std::size_t capture = 0; capture < param.expected.size(); ++capture) {
        const std::vector<std::string>& sources = param.expected[capture];
        // The folder in the printed line is the first character of the first source path, a or b,
        // as writeRecording names its folders; "image" matches both "image" and "images".
        EXPECT_NE(result.out.find("capture " + std::to_string(capture) + " (" +
                                  sources.front().substr(0, 1) +
                                  "): " + std::to_string(sources.size()) + " image"),
                  std::string::npos)
            << result.out;
        const fs::path folder = fs::path(saved) / ("capture_" + twoDigits(capture, 4));
        std::size_t filesSaved = 0;
        // Counts every entry, so an extra file in the capture folder fails the test just as a
        // missing one does.
        for (const auto& entry : fs::directory_iterator(folder)) {
            (void)entry;
            ++filesSaved;
        }
        EXPECT_EQ(filesSaved, sources.size()) << folder;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const cv::Mat original =
                cv::imread(tree.path("rec/" + sources[i]), cv::IMREAD_UNCHANGED);
            const fs::path savedPath = folder / ("image_" + twoDigits(i, 2) + ".png");
            const cv::Mat copy = cv::imread(savedPath.string(), cv::IMREAD_UNCHANGED);
            ASSERT_FALSE(copy.empty()) << savedPath;
            // Equal type and a largest difference of zero show the copy is unchanged; the 16-bit
            // tiff must come back with its 16-bit type.
            EXPECT_EQ(copy.type(), original.type()) << savedPath;
            ASSERT_EQ(copy.size(), original.size()) << savedPath;
            EXPECT_EQ(cv::norm(copy, original, cv::NORM_INF), 0.0)
                << savedPath << " should equal " << sources[i];
        }
    }
    EXPECT_NE(result.out.find("3 captures"), std::string::npos) << result.out;
}

// Folder a holds all six kinds and hands them over in kind order, not name order. Folder b holds
// four, so only the first two kinds come through.
const Captures camera1Expected = {
    {"a/shot_camera1_SprfSpecularReflectionImage.bmp",
     "a/shot_camera1_SprfDiffuseReflectionImage.bmp", "a/shot_camera1_SprfShapeImage1.bmp",
     "a/shot_camera1_SprfShapeImage2.bmp", "a/shot_camera1_SprfGlossRatioImage.bmp",
     "a/shot_camera1_SprfNormalImage.bmp"},
    {"b/shot_camera1_SprfSpecularReflectionImage.bmp",
     "b/shot_camera1_SprfDiffuseReflectionImage.bmp"},
};

INSTANTIATE_TEST_SUITE_P(
    Cameras, ReplayCamera,
    testing::Values(
        CameraCase{"camera1", {camera1Expected[0], camera1Expected[1], camera1Expected[0]}},
        CameraCase{"camera2",
                   {{"a/camera2_b.bmp", "a/camera2_a.tiff"},
                    {"b/camera2_b.bmp", "b/camera2_a.tiff"},
                    {"a/camera2_b.bmp", "a/camera2_a.tiff"}}},
        CameraCase{"camera3P",
                   {{"a/camera3P_0.bmp", "a/camera3P_1.bmp"},
                    {"b/camera3P_0.bmp"},
                    {"a/camera3P_0.bmp", "a/camera3P_1.bmp"}}},
        CameraCase{"camera3N", {{"a/camera3N_0.bmp"}, {"b/camera3N_0.bmp"}, {"a/camera3N_0.bmp"}}}),
    [](const testing::TestParamInfo<CameraCase>& info) { return info.param.camera; });

// The pixel at offset inCell inside the cell at the given sheet row and column, placed by the
// program's own layout constants.
cv::Vec3b pixelAt(const cv::Mat& sheet, int row, int column, cv::Point inCell) {
    return sheet.at<cv::Vec3b>(SheetLayout::cellOrigin(row, column) + inCell);
}

// Turns a colour constant into the 8-bit BGR triple read from the sheet; each channel is cast, so
// a fractional value is truncated.
cv::Vec3b bgr(const cv::Scalar& color) {
    return cv::Vec3b(static_cast<uchar>(color[0]), static_cast<uchar>(color[1]),
                     static_cast<uchar>(color[2]));
}

TEST(ContactSheet, showsOneRowPerCaptureWithMarkedCellsForUnreadableAndEmptyCaptures) {
    TempTree tree;
    // Capture a has two good images, and b one unreadable image and one good one. Folder c holds
    // only a png, and row 2 expects c's capture to have no images.
    writeIdentityBmp(tree, "rec/a/camera3P_0.bmp", 50);
    writeIdentityBmp(tree, "rec/a/camera3P_1.bmp", 200);
    tree.writeFile("rec/b/camera3P_0.bmp", "not an image");
    writeIdentityBmp(tree, "rec/b/camera3P_1.bmp", 90);
    tree.writeFile("rec/c/camera3P_0.png", "not listed");
    const std::string sheetPath = tree.path("sheet.png");

    const ProgramResult result =
        runFolderfeed({"replay", tree.path("rec"), "--camera", "camera3P", "--sheet", sheetPath});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("capture 1 (b): 2 images"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("unreadable"), std::string::npos) << result.out;

    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty());
    // Two cells across, the most images any capture has, and three rows, one per capture folder
    // including c.
    EXPECT_EQ(sheet.size(), cv::Size(SheetLayout::sheetWidth(2), SheetLayout::sheetHeight(3)));

    // The middle of the image area, and a point of a marked cell away from
    // its cross and its label.
    const cv::Point middle(SheetLayout::cellWidth / 2,
                           SheetLayout::labelHeight + SheetLayout::thumbnailHeight / 2);
    // Twelve pixels below the label and away from the centre, so the cross drawn over an
    // unreadable cell does not cover the sampled point.
    const cv::Point offCross(SheetLayout::cellWidth / 2, SheetLayout::labelHeight + 12);
    EXPECT_EQ(pixelAt(sheet, 0, 0, middle), cv::Vec3b(50, 50, 50));
    EXPECT_EQ(pixelAt(sheet, 0, 1, middle), cv::Vec3b(200, 200, 200));
    EXPECT_EQ(pixelAt(sheet, 1, 0, offCross), bgr(sheet_colors::unreadableCell));
    EXPECT_EQ(pixelAt(sheet, 1, 1, middle), cv::Vec3b(90, 90, 90));
    EXPECT_EQ(pixelAt(sheet, 2, 0, middle), bgr(sheet_colors::noImagesCell));
    // Capture c's row has only its one marked cell, so its second cell stays background.
    EXPECT_EQ(pixelAt(sheet, 2, 1, middle), bgr(sheet_colors::background));
}

TEST(Inspect, listsHandOverOrderAndPassesACleanRecording) {
    TempTree tree;
    writeRecording(tree);
    const ProgramResult result =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera2"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The tiff sorts before the bmp by name, yet the bmp must be image 0 and the tiff image 1.
    const std::size_t bmp = result.out.find("image 0: " + tree.path("rec/a/camera2_b.bmp"));
    const std::size_t tiff = result.out.find("image 1: " + tree.path("rec/a/camera2_a.tiff"));
    EXPECT_NE(bmp, std::string::npos) << result.out;
    EXPECT_NE(tiff, std::string::npos) << result.out;
    EXPECT_NE(result.out.find("0 warnings"), std::string::npos) << result.out;
}

struct PlantedFault {
    std::string camera;
    std::string warning;
};

// Each planted fault must be named, with the path it concerns where it has one.
TEST(Inspect, namesEveryPlantedFaultAndExitsWithStatusOne) {
    // With four camera1 kinds in folder a, only the first four kinds are read. That leaves the
    // gloss ratio image skipped and the two shape kinds missing.
    TempTree tree;
    for (const char* kind : {"SprfSpecularReflectionImage", "SprfDiffuseReflectionImage",
                             "SprfGlossRatioImage", "SprfNormalImage"}) {
        writeIdentityBmp(tree, std::string("rec/a/camera1_") + kind + ".bmp", 1);
    }
    // The capital C keeps this file from counting as camera1, so SprfShapeImage1 is still missing
    // and the letter-case warning names it.
    writeIdentityBmp(tree, "rec/a/Camera1_SprfShapeImage1.bmp", 1);
    writeIdentityBmp(tree, "rec/a/camera2_x.bmp", 1);
    writeIdentityTiff16(tree, "rec/a/camera2_depth.tif", 1000);
    tree.writeFile("rec/a/camera1_SprfShapeImage2.png", "png");
    tree.makeFolder("rec/b/camera1_SprfSpecularReflectionImage.bmp");
    // Capture folder c holds nothing at all.
    tree.makeFolder("rec/c");

    const std::vector<PlantedFault> faults = {
        {"camera1", "missing image kinds: SprfShapeImage1, SprfShapeImage2"},
        {"camera1", "SprfGlossRatioImage is skipped: with 4 camera1 files only the first 4 kinds "
                    "are read: " +
                        tree.path("rec/a/camera1_SprfGlossRatioImage.bmp")},
        {"camera1",
         "letter case differs from 'camera1': " + tree.path("rec/a/Camera1_SprfShapeImage1.bmp")},
        {"camera1",
         "reads only names ending in 'bmp': " + tree.path("rec/a/camera1_SprfShapeImage2.png")},
        {"camera1", "selected path is a folder, handed over as an empty image: " +
                        tree.path("rec/b/camera1_SprfSpecularReflectionImage.bmp")},
        {"camera1", "nothing for camera1 here"},
        {"camera2", "('.tif' is not 'tiff'): " + tree.path("rec/a/camera2_depth.tif")},
    };
    // Both cameras run over the same tree. Each must exit with status 1, and each warning is
    // looked up in the output of the camera it concerns.
    std::map<std::string, ProgramResult> results;
    for (const char* camera : {"camera1", "camera2"}) {
        results[camera] = runFolderfeed({"inspect", tree.path("rec"), "--camera", camera});
        EXPECT_EQ(results[camera].status, 1) << camera << "\n" << results[camera].out;
    }
    for (const PlantedFault& fault : faults) {
        EXPECT_NE(results[fault.camera].out.find(fault.warning), std::string::npos)
            << fault.camera << " should warn: " << fault.warning << "\n"
            << results[fault.camera].out;
    }
}

TEST(Inspect, warnsAboutARecordingWithoutCaptureFolders) {
    TempTree tree;
    // The image lies directly under rec, so no capture folder holds it.
    tree.writeFile("rec/camera1_SprfNormalImage.bmp");
    const ProgramResult result =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("no capture folders under '" + tree.path("rec") + "'"),
              std::string::npos)
        << result.out;
}

// flag is the one extra argument, or empty for none.
struct LogDetailCase {
    std::string name;
    std::string flag;
    // Texts that standard error must hold, and must not hold.
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class ModuleLogLines : public testing::TestWithParam<LogDetailCase> {};

// The module's log lines reach standard error through the program's Qt
// message handler, its two lines per capture only with --verbose; standard
// output keeps only the program's own lines.
TEST_P(ModuleLogLines, goToStandardErrorInTheChosenDetail) {
    const LogDetailCase& param = GetParam();
    TempTree tree;
    writeRecording(tree);
    std::vector<std::string> arguments = {"replay",   tree.path("rec"), "--camera",
                                          "camera3N", "--captures",     "1"};
    // The plain case adds no flag, so the run uses the default log detail.
    if (!param.flag.empty()) {
        arguments.push_back(param.flag);
    }
    const ProgramResult result = runFolderfeed(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& text : param.present) {
        EXPECT_NE(result.err.find(text), std::string::npos) << text << "\n" << result.err;
    }
    for (const std::string& text : param.absent) {
        EXPECT_EQ(result.err.find(text), std::string::npos) << text << "\n" << result.err;
    }
    // Whatever the flag, "run start" must not appear on standard output.
    EXPECT_EQ(result.out.find("run start"), std::string::npos) << result.out;
}

// Plain and quiet both keep every module line off standard error. Only verbose shows them, each
// with module:, its level, and its source file and function.
INSTANTIATE_TEST_SUITE_P(
    Details, ModuleLogLines,
    testing::Values(LogDetailCase{"plain", "", {}, {"module:", "run end"}},
                    LogDetailCase{"verbose",
                                  "--verbose",
                                  {"module: [INFO]  Kelvra_FolderFeed create success!  (debug, ",
                                   "module: [INFO]  174  run end  (debug, ",
                                   "Kelvra_FolderFeed.cpp:", "Kelvra_FolderFeed::run()"},
                                  {}},
                    LogDetailCase{"quiet", "--quiet", {}, {"module:", "run end"}}),
    [](const testing::TestParamInfo<LogDetailCase>& info) { return info.param.name; });

} // namespace
