#include "ContactSheet.h"
#include "Folderfeed.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct PagesCase {
    int captures;
    // The captures on each page; one page is the file asked for.
    std::vector<int> pages;
};

class ContactSheetPages : public testing::TestWithParam<PagesCase> {};

// A long run is split into numbered pages that a viewer opens, each as high
// as its captures need and no higher than the layout allows.
TEST_P(ContactSheetPages, splitALongRunIntoPagesOfReadableSize) {
    const PagesCase& param = GetParam();
    TempTree tree;
    writeIdentityBmp(tree, "rec/a/camera3N_0.bmp", 77);
    const ProgramResult result =
        folderfeed({"replay", tree.path("rec"), "--camera", "camera3N", "--captures",
                    std::to_string(param.captures), "--sheet-rows", "1000", "--sheet",
                    tree.path("sheets/run.png")});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    std::vector<std::string> expected;
    if (param.pages.size() == 1) {
        expected.push_back("run.png");
    }
    for (std::size_t page = 0; param.pages.size() > 1 && page < param.pages.size(); ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "run-%03d.png", static_cast<int>(page + 1));
        expected.push_back(name);
    }
    ASSERT_EQ(filesIn(tree.path("sheets")), expected) << result.err;
    for (std::size_t page = 0; page < expected.size(); ++page) {
        const cv::Mat sheet = cv::imread(tree.path("sheets/" + expected[page]), cv::IMREAD_COLOR);
        ASSERT_FALSE(sheet.empty()) << expected[page];
        EXPECT_EQ(sheet.size(),
                  cv::Size(SheetLayout::sheetWidth(1), SheetLayout::sheetHeight(param.pages[page])))
            << expected[page];
        EXPECT_LE(sheet.rows, SheetLayout::maxPageHeight);
    }
    if (param.pages.size() > 1) {
        EXPECT_NE(result.err.find("contact sheet: " + std::to_string(param.pages.size()) +
                                  " pages, " + tree.path("sheets/run-001.png") + " to "),
                  std::string::npos)
            << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactSheetPages,
                         testing::Values(PagesCase{25, {25}}, PagesCase{26, {25, 1}},
                                         PagesCase{60, {25, 25, 10}}),
                         [](const testing::TestParamInfo<PagesCase>& info) {
                             return std::to_string(info.param.captures) + "captures";
                         });

cv::Vec3b pixelAt(const cv::Mat& sheet, cv::Point origin) {
    return sheet.at<cv::Vec3b>(
        origin + cv::Point(SheetLayout::cellWidth / 2,
                           SheetLayout::labelHeight + SheetLayout::thumbnailHeight / 2));
}

// A capture of 20 images wraps into lines of eight cells, in hand-over
// order, instead of making the sheet 20 cells wide.
TEST(ContactSheetWrap, keepsTheSheetWithinEightCellsAcross) {
    TempTree tree;
    for (int i = 0; i < 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rec/a/camera3P_%02d.bmp", i);
        writeIdentityBmp(tree, name, 10 + i);
    }
    const std::string sheetPath = tree.path("sheet.png");
    const ProgramResult result =
        folderfeed({"replay", tree.path("rec"), "--camera", "camera3P", "--sheet", sheetPath});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_COLOR);
    ASSERT_EQ(sheet.size(), cv::Size(SheetLayout::sheetWidth(8),
                                     2 * SheetLayout::gap + SheetLayout::captureHeight(3)));
    for (int i = 0; i < 20; ++i) {
        const cv::Point origin(SheetLayout::gap +
                                   (i % 8) * (SheetLayout::cellWidth + SheetLayout::gap),
                               SheetLayout::gap + SheetLayout::rowLabelHeight +
                                   (i / 8) * (SheetLayout::cellHeight + SheetLayout::gap));
        EXPECT_EQ(pixelAt(sheet, origin), cv::Vec3b(10 + i, 10 + i, 10 + i)) << "image " << i;
    }
}

// A 16-bit depth map of 1000 to 2000 with one saturated pixel: scaled by
// its percentiles, its middle is mid-grey; scaled by its extremes, it would
// be nearly black.
TEST(ContactSheetScaling, leavesASaturatedPixelOutOfTheRange) {
    TempTree tree;
    cv::Mat depth(120, 160, CV_16UC1);
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x) {
            depth.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(1000 + 1000 * x / 159);
        }
    }
    depth.at<std::uint16_t>(0, 0) = 65535;
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(cv::imencode(".tiff", depth, bytes));
    tree.writeFile("rec/a/camera2_depth.tiff", std::string(bytes.begin(), bytes.end()));
    const std::string sheetPath = tree.path("sheet.png");
    const ProgramResult result =
        folderfeed({"replay", tree.path("rec"), "--camera", "camera2", "--sheet", sheetPath});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty());
    const cv::Vec3b middle = pixelAt(sheet, SheetLayout::cellOrigin(0, 0));
    EXPECT_GT(middle[0], 100) << "the saturated pixel set the range";
    EXPECT_LT(middle[0], 156);
}

// The same bytes in the band of two captures whose folder names differ
// only where one has a character the font lacks and the other "??": the
// escaped name must tell them apart.
TEST(ContactSheetLabels, tellFolderNamesApartThatTheFontCannotDraw) {
    TempTree tree;
    writeIdentityBmp(tree,
                     "rec/Pr\xc3\xbc"
                     "fung/camera3N_0.bmp",
                     50);
    writeIdentityBmp(tree, "rec/Pr??fung/camera3N_0.bmp", 50);
    const std::string sheetPath = tree.path("sheet.png");
    const ProgramResult result =
        folderfeed({"replay", tree.path("rec"), "--camera", "camera3N", "--sheet", sheetPath});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty());
    const cv::Rect band0(SheetLayout::rowLabelOrigin(0),
                         cv::Size(sheet.cols - 2 * SheetLayout::gap, SheetLayout::rowLabelHeight));
    const cv::Rect band1(SheetLayout::rowLabelOrigin(1), band0.size());
    EXPECT_GT(cv::norm(sheet(band0), sheet(band1), cv::NORM_L1), 0.0)
        << "both folder names come out alike";
}

// A camera1 cell names its image kind: with four camera1 files the module
// hands over Specular and Diffuse only, and the cells say so; the program's
// sheet equals one drawn here with those kinds, and differs from one drawn
// with bare indexes.
TEST(ContactSheetLabels, nameTheImageKindOfCamera1Cells) {
    TempTree tree;
    const char* const kinds[] = {"SprfSpecularReflectionImage", "SprfDiffuseReflectionImage",
                                 "SprfGlossRatioImage", "SprfNormalImage"};
    for (int i = 0; i < 4; ++i) {
        writeIdentityBmp(tree, std::string("rec/a/camera1_") + kinds[i] + ".bmp", 40 * (i + 1));
    }
    const std::string sheetPath = tree.path("sheet.png");
    const ProgramResult result =
        folderfeed({"replay", tree.path("rec"), "--camera", "camera1", "--sheet", sheetPath});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_COLOR);

    const auto drawn = [&tree, &kinds](int firstKind, int secondKind) {
        std::vector<SheetImage> images;
        for (int i = 0; i < 2; ++i) {
            images.push_back(
                SheetImage{cv::imread(tree.path(std::string("rec/a/camera1_") + kinds[i] + ".bmp"),
                                      cv::IMREAD_UNCHANGED),
                           i == 0 ? firstKind : secondKind});
        }
        ContactSheet page;
        page.addCapture(0, "a", images);
        return page.render();
    };
    const cv::Mat labelled = drawn(0, 1);
    ASSERT_EQ(sheet.size(), labelled.size());
    EXPECT_EQ(cv::norm(sheet, labelled, cv::NORM_INF), 0.0) << "not labelled Specular, Diffuse";
    EXPECT_GT(cv::norm(sheet, drawn(-1, -1), cv::NORM_INF), 0.0);
}

// Ctrl-C stops the replay, the last page is being written, and a second
// Ctrl-C ends the program: no file, whole or cut short, under the requested
// name, and no temporary file left behind.
TEST(ContactSheetWrite, leavesNoPartOfTheSheetAfterASecondCtrlC) {
    TempTree tree;
    // 24 captures of eight images: a page of 24 x 8 cells, which takes a
    // while to encode.
    for (int i = 0; i < 8; ++i) {
        cv::Mat noise(240, 320, CV_8UC3);
        cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(cv::imencode(".bmp", noise, bytes));
        tree.writeFile("rec/a/camera3P_" + std::to_string(i) + ".bmp",
                       std::string(bytes.begin(), bytes.end()));
    }
    const std::string sheetPath = tree.path("sheets/sheet.png");
    RunningProgram replay(FOLDERFEED_PROGRAM_PATH,
                          {"replay", tree.path("rec"), "--camera", "camera3P", "--captures",
                           "100000000", "--sheet-rows", "24", "--sheet", sheetPath});
    ASSERT_TRUE(replay.waitForOutput("capture 30 ")) << "the replay did not get going";
    replay.sendSignal(SIGINT);
    ASSERT_TRUE(replay.waitForError("writing contact sheet " + sheetPath))
        << "no line while the sheet is written";
    replay.sendSignal(SIGINT);
    const ProgramResult result = replay.finish();
    ASSERT_EQ(result.status, -1) << "the second Ctrl-C did not end the program\n" << result.err;
    EXPECT_EQ(result.err.find("contact sheet: "), std::string::npos)
        << "the sheet was written before the second Ctrl-C landed; make it larger\n"
        << result.err;
    EXPECT_EQ(filesIn(tree.path("sheets")), std::vector<std::string>{}) << result.err;
}

} // namespace
