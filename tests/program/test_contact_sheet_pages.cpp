#include "program/Folderfeed.h"
#include "sheets/ContactSheet.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace folderfeed;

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
        runFolderfeed({"replay", tree.path("rec"), "--camera", "camera3N", "--captures",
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

struct PagingCase {
    std::string name;
    // camera3N's images in each capture folder, in replay order.
    std::vector<int> images;
    // Each capture also shows camera3P's one image, as a station's second
    // camera.
    bool station = false;
    std::vector<int> pageHeights;
};

class ContactSheetPaging : public testing::TestWithParam<PagingCase> {};

// Captures of several lines of cells, alone and in a station, fill a page up
// to the height a viewer opens and no further: a page exactly at the limit
// is kept whole, and the capture that would take it past goes to the next.
// Counting one line per capture made pages of 4,204 pixels.
TEST_P(ContactSheetPaging, fillsPagesToTheLimitAndNeverPastIt) {
    const PagingCase& param = GetParam();
    TempTree tree;
    int image = 0;
    for (std::size_t capture = 0; capture < param.images.size(); ++capture) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "c%03d", static_cast<int>(capture));
        for (int i = 0; i < param.images[capture]; ++i) {
            writeIdentityBmp(
                tree, std::string("rec/") + folder + "/camera3N_" + std::to_string(i) + ".bmp",
                ++image % 250);
        }
        writeIdentityBmp(tree, std::string("rec/") + folder + "/camera3P.bmp", 1);
    }
    std::vector<std::string> arguments = {"replay", tree.path("rec"), "--camera", "camera3N"};
    if (param.station) {
        arguments.insert(arguments.end(), {"--camera", "camera3P"});
    }
    arguments.insert(arguments.end(),
                     {"--sheet-rows", "1000", "--sheet", tree.path("sheets/run.png")});
    const ProgramResult result = runFolderfeed(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> pages = filesIn(tree.path("sheets"));
    ASSERT_EQ(pages.size(), param.pageHeights.size()) << result.err;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const cv::Mat sheet = cv::imread(tree.path("sheets/" + pages[page]), cv::IMREAD_COLOR);
        EXPECT_EQ(sheet.rows, param.pageHeights[page]) << pages[page];
        EXPECT_LE(sheet.rows, SheetLayout::maxPageHeight) << pages[page];
    }
}

// Heights: the gap above the first capture, then for each capture of L lines
// its band and lines, and the gap below it.
int pageOf(const std::vector<int>& lines) {
    int height = SheetLayout::gap;
    for (int l : lines) {
        height += SheetLayout::captureHeight(l) + SheetLayout::gap;
    }
    return height;
}

std::vector<int> repeated(int count, int value) {
    return std::vector<int>(static_cast<std::size_t>(count), value);
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactSheetPaging,
    testing::Values(
        // 24 captures of one line and one of two: exactly 4096 pixels, one page.
        PagingCase{"pageExactlyAtTheLimit",
                   joined(repeated(24, 1), {9}),
                   false,
                   {pageOf(joined(repeated(24, 1), {2}))}},
        // One line more: the last capture would take the page past the
        // limit, and starts the next.
        PagingCase{"oneLineMoreStartsTheNextPage",
                   joined({9, 9}, repeated(23, 1)),
                   false,
                   {pageOf(joined({2, 2}, repeated(22, 1))), pageOf({1})}},
        // Nine images make two lines: thirteen captures to a page, not 25.
        PagingCase{"capturesOfNineImages",
                   repeated(15, 9),
                   false,
                   {pageOf(repeated(13, 2)), pageOf(repeated(2, 2))}},
        // A station's capture is a band per camera, kept on one page.
        PagingCase{"stationOfTwoLinesAndOne",
                   repeated(10, 9),
                   true,
                   {pageOf(joined(repeated(8, 2), repeated(8, 1))),
                    pageOf(joined(repeated(2, 2), repeated(2, 1)))}}),
    [](const testing::TestParamInfo<PagingCase>& info) { return info.param.name; });

// The bytes of a file, to tell whether a run replaced it.
std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replays of different lengths to one sheet name, one after the other. A
// shorter sheet over a longer one left the longer one's last pages beside
// its own, to be taken for one sheet; each replay now leaves exactly its own
// pages, and the earlier ones stay whole until the new sheet is complete.
TEST(ContactSheetPages, eachReplayLeavesExactlyItsOwnPages) {
    TempTree tree;
    writeIdentityBmp(tree, "rec/a/camera3N_0.bmp", 77);
    const auto replay = [&](int captures) {
        const ProgramResult result =
            runFolderfeed({"replay", tree.path("rec"), "--camera", "camera3N", "--captures",
                           std::to_string(captures), "--sheet-rows", "1000", "--sheet",
                           tree.path("sheets/run.png")});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
    };
    replay(100); // four pages
    ASSERT_EQ(
        filesIn(tree.path("sheets")),
        (std::vector<std::string>{"run-001.png", "run-002.png", "run-003.png", "run-004.png"}));
    replay(30); // two pages: 25 and 5 captures
    ASSERT_EQ(filesIn(tree.path("sheets")),
              (std::vector<std::string>{"run-001.png", "run-002.png"}));
    EXPECT_EQ(cv::imread(tree.path("sheets/run-002.png")).rows, SheetLayout::sheetHeight(5));
    replay(10); // one page
    EXPECT_EQ(filesIn(tree.path("sheets")), std::vector<std::string>{"run.png"});
    replay(60); // three pages again
    EXPECT_EQ(filesIn(tree.path("sheets")),
              (std::vector<std::string>{"run-001.png", "run-002.png", "run-003.png"}));
}

// While a replay runs, the earlier sheet of its name stays as it was, every
// page of it, even once the new sheet's first pages are full.
TEST(ContactSheetPages, earlierSheetStaysWholeUntilTheNewOneIsComplete) {
    TempTree tree;
    writeIdentityBmp(tree, "rec/a/camera3N_0.bmp", 77);
    writeIdentityBmp(tree, "rec/b/camera3N_0.bmp", 88);
    const std::string sheet = tree.path("sheets/run.png");
    ASSERT_EQ(runFolderfeed({"replay", tree.path("rec"), "--camera", "camera3N", "--captures", "60",
                             "--sheet-rows", "1000", "--sheet", sheet})
                  .status,
              0);
    const std::vector<std::string> earlier = filesIn(tree.path("sheets"));
    std::map<std::string, std::string> earlierBytes;
    for (const std::string& name : earlier) {
        earlierBytes[name] = bytesOf(tree.path("sheets/" + name));
    }
    RunningProgram replay(FOLDERFEED_PROGRAM_PATH,
                          {"replay", tree.path("rec"), "--camera", "camera3N", "--start", "1",
                           "--captures", "40", "--rate", "20", "--sheet-rows", "1000", "--sheet",
                           sheet});
    // The first page, of 25 captures, is full by capture 26.
    ASSERT_TRUE(replay.waitForOutput("capture 30 ", 30)) << "the replay did not get going";
    EXPECT_EQ(filesIn(tree.path("sheets")).size(), earlier.size() + 1) << "its hidden folder";
    for (const std::string& name : earlier) {
        EXPECT_EQ(bytesOf(tree.path("sheets/" + name)), earlierBytes[name])
            << name << " changed before the new sheet was complete";
    }
    const ProgramResult result = replay.finish();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filesIn(tree.path("sheets")),
              (std::vector<std::string>{"run-001.png", "run-002.png"}));
    EXPECT_NE(bytesOf(tree.path("sheets/run-001.png")), earlierBytes["run-001.png"]);
}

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
        runFolderfeed({"replay", tree.path("rec"), "--camera", "camera3P", "--sheet", sheetPath});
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
        runFolderfeed({"replay", tree.path("rec"), "--camera", "camera2", "--sheet", sheetPath});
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
        runFolderfeed({"replay", tree.path("rec"), "--camera", "camera3N", "--sheet", sheetPath});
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
        runFolderfeed({"replay", tree.path("rec"), "--camera", "camera1", "--sheet", sheetPath});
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
