/*
 * Runs the folderfeed program as a child process against recordings written into temporary trees,
 * and checks a replay that drives several cameras at once. Each recording is made of BMP images
 * whose single pixel value encodes the folder, the camera and the image. The tests run "replay"
 * with --camera or --param options, then recompute the expected values from that same numbering.
 * They compare those values with the "capture " lines and per-camera summaries on standard output,
 * the manifest.csv rows, the saved PNGs and the contact-sheet cells. Parameterised suites cover
 * camera combinations, ends by --captures or SIGINT, refused arguments and recordings, and a share
 * whose reads stop answering.
 */
#include "program/CsvFile.h"
#include "program/Folderfeed.h"
#include "sheets/ContactSheet.h"
#include "support/StuckFileSystem.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace folderfeed;

namespace fs = std::filesystem;

// A station: several cameras replayed by one folderfeed run, each from a
// private instance of the module, capture k of every camera before capture
// k+1. What each camera handed over is checked by the pixels it saved, so
// that two cameras sharing one state could not pass for two.

namespace {

// The station's two cameras on one recording, and the files each takes from
// a capture folder, in hand-over order.
const std::vector<std::string> stationCameras = {"camera3P", "camera3N"};
// camera3N's two files give it two manifest rows and two sheet columns per capture, so one capture
// of the station yields three rows in all.
const std::map<std::string, std::vector<std::string>> cameraFiles = {
    {"camera3P", {"camera3P_0.bmp"}},
    {"camera3N", {"camera3N_0.bmp", "camera3N_1.bmp"}},
};

// Capture folders named by folders, each with one camera3P image and two
// camera3N images: folder f's images are base + 10 * (f + 1), then + 1 and
// + 2 for camera3N's, so a pixel tells the recording, the folder, the
// camera and the image apart.
void writeStationRecording(const TempTree& tree, const std::string& root,
                           const std::vector<std::string>& folders, int base = 0) {
    for (std::size_t f = 0; f < folders.size(); ++f) {
        // For example, the recording "short" written with base 100 gives its second folder (f = 1)
        // the values 120, 121 and 122, which is why a capture from q saves 120.
        const int identity = base + 10 * static_cast<int>(f + 1);
        writeIdentityBmp(tree, root + "/" + folders[f] + "/camera3P_0.bmp", identity);
        writeIdentityBmp(tree, root + "/" + folders[f] + "/camera3N_0.bmp", identity + 1);
        writeIdentityBmp(tree, root + "/" + folders[f] + "/camera3N_1.bmp", identity + 2);
    }
}

const std::vector<std::string> recFolders = {"a", "b", "c"};

// The identity of image i of a camera's capture taken from folder f of "rec".
int recIdentity(const std::string& camera, std::size_t folder, std::size_t image) {
    // Mirrors writeStationRecording with base 0: camera3N, folder 2, image 1 gives 30 + 1 + 1 =
    // 32, and camera3P, folder 1 gives 20.
    return 10 * static_cast<int>(folder + 1) +
           (camera == "camera3N" ? 1 + static_cast<int>(image) : 0);
}

// Zero-pads to the four digits of the capture_NNNN folder names, so 7 becomes "0007"; the tests
// only pass numbers of up to four digits.
std::string fourDigits(int number) {
    std::string text = std::to_string(number);
    return std::string(4 - text.size(), '0') + text;
}

std::string imageCount(std::size_t images) {
    // Singular only for exactly one: 1 gives "1 image", while 0 and 2 give "0 images" and "2
    // images", as the capture lines word it.
    return std::to_string(images) + (images == 1 ? " image" : " images");
}

cv::Vec3b cellMiddle(const cv::Mat& sheet, int band, int column) {
    // Samples the horizontal middle of the cell and the vertical middle of its thumbnail, below
    // the label, so the label text cannot colour the pixel. Bands are sheet rows and columns are
    // images, and at<Vec3b> needs an 8-bit three-channel Mat, hence IMREAD_COLOR in the callers.
    return sheet.at<cv::Vec3b>(
        SheetLayout::cellOrigin(band, column) +
        cv::Point(SheetLayout::cellWidth / 2,
                  SheetLayout::labelHeight + SheetLayout::thumbnailHeight / 2));
}

// Four captures over three folders: the folder is capture % 3, so capture 3 reads folder a again,
// and each camera still gets one line per capture.
TEST(StationReplay, takesEachCaptureOfEveryCameraInStepAndRecordsItByCamera) {
    TempTree tree;
    writeStationRecording(tree, "rec", recFolders);
    const std::string saved = tree.path("saved");
    const std::string sheetPath = tree.path("sheet.png");
    const int captures = 4; // the fourth goes round to the first folder

    const ProgramResult result = runFolderfeed(
        {"replay", tree.path("rec"), "--camera", "camera3P", "--camera", "camera3N", "--captures",
         std::to_string(captures), "--save", saved, "--sheet", sheetPath});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::vector<std::string> lines = linesStartingWith(result.out, "capture ");
    // One line per camera per capture, in --camera order: 4 × 2 = 8.
    ASSERT_EQ(lines.size(), captures * stationCameras.size()) << result.out;
    const std::vector<std::map<std::string, std::string>> rows =
        readCsvFile(saved + "/manifest.csv");
    // One row per image: 4 captures × (1 + 2) images = 12.
    ASSERT_EQ(rows.size(), 3u * captures);
    const cv::Mat sheet = cv::imread(sheetPath, cv::IMREAD_COLOR);
    // Two columns, for camera3N's two images, and one band per camera per capture: 8 bands.
    ASSERT_EQ(sheet.size(),
              cv::Size(SheetLayout::sheetWidth(2), SheetLayout::sheetHeight(captures * 2)));

    // line advances once per camera and row once per image, so the manifest must list rows by
    // capture, then by camera in station order, then by image.
    std::size_t line = 0;
    std::size_t row = 0;
    for (int capture = 0; capture < captures; ++capture) {
        const std::size_t folder = static_cast<std::size_t>(capture) % recFolders.size();
        for (std::size_t c = 0; c < stationCameras.size(); ++c, ++line) {
            const std::string& camera = stationCameras[c];
            const std::vector<std::string>& files = cameraFiles.at(camera);
            // For example "capture 3 camera3P (a): 1 image, ". rfind(prefix, 0) == 0 checks only
            // the beginning, leaving the rest of the line free.
            const std::string expectedLine = "capture " + std::to_string(capture) + " " + camera +
                                             " (" + recFolders[folder] +
                                             "): " + imageCount(files.size()) + ", ";
            EXPECT_EQ(lines[line].rfind(expectedLine, 0), 0u)
                << lines[line] << "\nshould begin " << expectedLine;
            // Each capture takes two consecutive bands, camera3P's first: capture 1 of camera3N is
            // band 3.
            const int band = 2 * capture + static_cast<int>(c);
            for (std::size_t i = 0; i < files.size(); ++i, ++row) {
                SCOPED_TRACE("capture " + std::to_string(capture) + " " + camera + " image " +
                             std::to_string(i));
                const std::map<std::string, std::string>& fields = rows[row];
                // For example, image 1 of camera3N in capture 2 is saved as
                // "camera3N/capture_0002/image_01.png"; "image_0" plus the index holds for indexes
                // below 10.
                const std::string savedFile = camera + "/capture_" + fourDigits(capture) +
                                              "/image_0" + std::to_string(i) + ".png";
                EXPECT_EQ(fields.at("capture"), std::to_string(capture));
                EXPECT_EQ(fields.at("camera"), camera);
                EXPECT_EQ(fields.at("capture_folder"), tree.path("rec/" + recFolders[folder]));
                EXPECT_EQ(fields.at("image"), std::to_string(i));
                EXPECT_EQ(fields.at("source_path"),
                          tree.path("rec/" + recFolders[folder] + "/" + files[i]));
                EXPECT_EQ(fields.at("status"), "ok");
                EXPECT_EQ(fields.at("saved_file"), savedFile);
                // The same identity must come back both from the saved PNG and from the thumbnail.
                // Every identity here stays below 256, so the uchar cast keeps its value as a gray
                // level.
                const int identity = recIdentity(camera, folder, i);
                EXPECT_EQ(identityOf(cv::imread(saved + "/" + savedFile, cv::IMREAD_UNCHANGED)),
                          identity);
                const auto gray = static_cast<uchar>(identity);
                EXPECT_EQ(cellMiddle(sheet, band, static_cast<int>(i)),
                          cv::Vec3b(gray, gray, gray));
            }
        }
    }
    // The leading newline pins each summary to the start of a line: camera3P has 4 images and
    // camera3N has 4 × 2 = 8.
    EXPECT_NE(result.out.find("\ncamera3P: 4 captures, 4 images, "), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\ncamera3N: 4 captures, 8 images, "), std::string::npos)
        << result.out;
}

struct StationCase {
    std::string name;
    // Writes extra files into the tree after both recordings exist, so a case can overwrite one of
    // their images.
    std::function<void(const TempTree&)> plant;
    // ROOT: "rec"; SHORT: "short", a recording of two folders, p and q,
    // whose identities are those of "rec" plus 100.
    std::vector<std::string> arguments;
    // The exit status the run must end with; each case's expectations below are checked only once
    // it matches.
    int status;
    // The beginnings of the capture lines, in order.
    std::vector<std::string> lines;
    // Texts on standard output, standard error or in the manifest.
    std::vector<std::string> texts;
    // Saved files below --save, and the identity of each.
    std::map<std::string, int> saved;
};

class StationCameras : public testing::TestWithParam<StationCase> {};

// Every case gets both recordings. Its arguments follow "replay", and it always ends with --save
// into the tree, so the manifest and saved files sit at known paths.
TEST_P(StationCameras, eachReplaysItsOwnCameraAndSaysWhatItHandedOver) {
    const StationCase& param = GetParam();
    TempTree tree;
    writeStationRecording(tree, "rec", recFolders);
    // Base 100 over folders p and q gives 110–112 and 120–122.
    writeStationRecording(tree, "short", {"p", "q"}, 100);
    param.plant(tree);
    // The same placeholders are filled into the arguments and the expected texts, so "ROOT/b" in a
    // text becomes the full folder path.
    const Placeholders placeholders = {{"ROOT", tree.path("rec")}, {"SHORT", tree.path("short")}};
    std::vector<std::string> arguments = {"replay"};
    for (const std::string& argument : substituted(param.arguments, placeholders)) {
        arguments.push_back(argument);
    }
    arguments.insert(arguments.end(), {"--save", tree.path("saved")});

    const ProgramResult result = runFolderfeed(arguments);
    ASSERT_EQ(result.status, param.status) << result.out << result.err;
    const std::vector<std::string> lines = linesStartingWith(result.out, "capture ");
    ASSERT_EQ(lines.size(), param.lines.size()) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(param.lines[i], 0), 0u)
            << lines[i] << "\nshould begin " << param.lines[i];
    }
    // The manifest is read whole as raw bytes, so an expected text can be a complete CSV row
    // ending in "\n". If no manifest was written, the stream reads nothing and the text is empty.
    std::ifstream manifestFile(tree.path("saved/manifest.csv"), std::ios::binary);
    const std::string manifest((std::istreambuf_iterator<char>(manifestFile)),
                               std::istreambuf_iterator<char>());
    for (const std::string& text : param.texts) {
        const std::string expected = substituted(text, placeholders);
        // Each text may appear in any of the three, since a case only states what is said, not on
        // which stream.
        EXPECT_NE((result.out + result.err + manifest).find(expected), std::string::npos)
            << "missing: " << expected << "\n"
            << result.out << result.err << manifest;
    }
    for (const auto& [file, identity] : param.saved) {
        EXPECT_EQ(identityOf(cv::imread(tree.path("saved/" + file), cv::IMREAD_UNCHANGED)),
                  identity)
            << file;
    }
}

void nothingToPlant(const TempTree&) {}

// In sameCameraFromTwoRecordings, a camera named twice becomes camera3P-1 and camera3P-2. The
// second recording has only two folders, so its capture 2 wraps round to p and saves 110 again. In
// startAndRate, --start 4 over three folders lands on b because 4 % 3 = 1, and capture 5's second
// camera3N image is 30 + 2 = 32. cameraWithoutFilesBesideOneWithThem expects status 1 only because
// of --strict.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationCameras,
    testing::Values(
        // Loaded twice into one process, one library would be one camera:
        // the second configuration's walk would be appended to the first's
        // folder list, and the two would take turns through it.
        StationCase{"sameCameraFromTwoRecordings",
                    nothingToPlant,
                    {"--param", "camera3P,left,1,ROOT", "--param", "camera3P,right,1,SHORT"},
                    0,
                    {"capture 0 camera3P-1 (a): 1 image, ", "capture 0 camera3P-2 (p): 1 image, ",
                     "capture 1 camera3P-1 (b): 1 image, ", "capture 1 camera3P-2 (q): 1 image, ",
                     "capture 2 camera3P-1 (c): 1 image, ", "capture 2 camera3P-2 (p): 1 image, "},
                    {"folderfeed: warning: the cameras' recordings have different numbers of "
                     "capture folders (camera3P-1 3, camera3P-2 2): each camera goes round again "
                     "after its own last one",
                     "\ncamera3P-1: 3 captures, 3 images, ", "\ncamera3P-2: 3 captures, 3 images, ",
                     "\n2,camera3P-2,SHORT/p,0,SHORT/p/camera3P_0.bmp,4,3,1,8U,ok,"
                     "camera3P-2/capture_0002/image_00.png\n"},
                    {{"camera3P-1/capture_0000/image_00.png", 10},
                     {"camera3P-2/capture_0000/image_00.png", 110},
                     {"camera3P-1/capture_0001/image_00.png", 20},
                     {"camera3P-2/capture_0001/image_00.png", 120},
                     {"camera3P-1/capture_0002/image_00.png", 30},
                     {"camera3P-2/capture_0002/image_00.png", 110}}},
        StationCase{"sameCameraTwiceFromOneRecording",
                    nothingToPlant,
                    {"ROOT", "--camera", "camera3N", "--camera", "camera3N", "--captures", "2"},
                    0,
                    {"capture 0 camera3N-1 (a): 2 images, ", "capture 0 camera3N-2 (a): 2 images, ",
                     "capture 1 camera3N-1 (b): 2 images, ",
                     "capture 1 camera3N-2 (b): 2 images, "},
                    {},
                    {{"camera3N-1/capture_0000/image_01.png", 12},
                     {"camera3N-2/capture_0000/image_01.png", 12},
                     {"camera3N-1/capture_0001/image_00.png", 21},
                     {"camera3N-2/capture_0001/image_00.png", 21}}},
        StationCase{
            "cameraWithoutFilesBesideOneWithThem",
            nothingToPlant,
            {"ROOT", "--camera", "camera2", "--camera", "camera3P", "--captures", "2", "--strict"},
            1,
            {"capture 0 camera2 (a): 0 images, ", "capture 0 camera3P (a): 1 image, ",
             "capture 1 camera2 (b): 0 images, ", "capture 1 camera3P (b): 1 image, "},
            {"folderfeed: warning: camera2: no capture folder has a file for camera2: "
             "every capture hands over no images",
             "\ncamera2: 2 captures, 0 images, 2 captures without images, ",
             "\ncamera3P: 2 captures, 2 images, ",
             "folderfeed: --strict: 2 captures handed over an unreadable image or none "
             "(camera2 2); exit status 1",
             "1,camera2,ROOT/b,,,,,,,no images,\n"},
            {{"camera3P/capture_0001/image_00.png", 20}}},
        StationCase{"quietShowsOnlyTheCameraWithAnUnreadableImage",
                    [](const TempTree& tree) { tree.writeFile("rec/b/camera3N_0.bmp", "text"); },
                    {"ROOT", "--camera", "camera3P", "--camera", "camera3N", "--quiet"},
                    0,
                    {"capture 1 camera3N (b): 2 images, "},
                    {"\n  image 0: empty, not BMP or TIFF content: ROOT/b/camera3N_0.bmp\n",
                     "\ncamera3P: 3 captures, 3 images, ",
                     "\ncamera3N: 3 captures, 6 images, 1 unreadable, "},
                    {{"camera3P/capture_0001/image_00.png", 20},
                     {"camera3N/capture_0001/image_01.png", 22}}},
        StationCase{"startAndRate",
                    nothingToPlant,
                    {"ROOT", "--camera", "camera3P", "--camera", "camera3N", "--start", "4",
                     "--captures", "2", "--rate", "50"},
                    0,
                    {"capture 4 camera3P (b): 1 image, ", "capture 4 camera3N (b): 2 images, ",
                     "capture 5 camera3P (c): 1 image, ", "capture 5 camera3N (c): 2 images, "},
                    {"camera3P: starting at capture 4: the module has no seek, so 1 capture was "
                     "taken and dropped to get there (captures repeat every 3)",
                     "camera3N: starting at capture 4: the module has no seek, so 1 capture was "
                     "taken and dropped",
                     "\npaced at 50 captures/s: achieved "},
                    {{"camera3P/capture_0004/image_00.png", 20},
                     {"camera3N/capture_0005/image_01.png", 32}}}),
    [](const testing::TestParamInfo<StationCase>& info) { return info.param.name; });

struct StationEnd {
    std::string name;
    int signalNumber; // 0: none, the replay ends by itself
    // A string, because it is passed straight as the --captures argument and compared with the
    // printed total.
    std::string captures;
    int status;
};

class StationStop : public testing::TestWithParam<StationEnd> {};

// Whether it ends after --captures or by Ctrl-C, a station ends after a whole
// capture of every camera: the lines, the summaries, the manifest and the
// sheet all hold the same captures of each.
TEST_P(StationStop, endsAfterACaptureOfEveryCamera) {
    const StationEnd& param = GetParam();
    TempTree tree;
    writeStationRecording(tree, "rec", recFolders);
    const std::string saved = tree.path("saved");
    const std::string sheetPath = tree.path("sheet.png");
    // Started without waiting, so a signal can reach it mid-run.
    RunningProgram replay(FOLDERFEED_PROGRAM_PATH,
                          {"replay", tree.path("rec"), "--camera", "camera3P", "--camera",
                           "camera3N", "--captures", param.captures, "--save", saved, "--sheet",
                           sheetPath, "--sheet-rows", "10000"});
    if (param.signalNumber != 0) {
        // Waits for camera3N's capture 5 line before interrupting. The SIGINT case asks for
        // 100000000 captures, so that run cannot end by itself first.
        ASSERT_TRUE(replay.waitForOutput("capture 5 camera3N (")) << "the replay did not get going";
        replay.sendSignal(param.signalNumber);
    }
    const ProgramResult result = replay.finish();
    ASSERT_EQ(result.status, param.status) << result.out << result.err;

    const std::vector<std::string> lines = linesStartingWith(result.out, "capture ");
    // An odd count would mean a capture that one camera took and the other did not.
    ASSERT_EQ(lines.size() % 2, 0u) << "a capture of one camera without the other's\n"
                                    << result.out;
    const int captures = static_cast<int>(lines.size() / 2);
    ASSERT_GE(captures, 5);
    if (param.signalNumber == 0) {
        EXPECT_EQ(std::to_string(captures), param.captures);
    } else {
        // The interrupted run must report how many whole captures of each camera it kept, out of
        // the number asked for.
        EXPECT_NE(result.err.find("interrupted by SIGINT: stopped after " +
                                  std::to_string(captures) + " of " + param.captures +
                                  " captures of each camera"),
                  std::string::npos)
            << result.err;
    }
    for (int capture = 0; capture < captures; ++capture) {
        for (std::size_t c = 0; c < stationCameras.size(); ++c) {
            const std::string& line = lines[2 * static_cast<std::size_t>(capture) + c];
            EXPECT_EQ(line.rfind(
                          "capture " + std::to_string(capture) + " " + stationCameras[c] + " (", 0),
                      0u)
                << line;
        }
    }
    for (const std::string& camera : stationCameras) {
        EXPECT_NE(result.out.find("\n" + camera + ": " + std::to_string(captures) + " captures, "),
                  std::string::npos)
            << result.out;
    }
    const std::vector<std::map<std::string, std::string>> rows =
        readCsvFile(saved + "/manifest.csv");
    // Three rows per capture, and the last row is camera3N's, so the manifest also stops after a
    // whole capture of the station.
    ASSERT_EQ(rows.size(), 3u * static_cast<std::size_t>(captures));
    EXPECT_EQ(rows.back().at("capture"), std::to_string(captures - 1));
    EXPECT_EQ(rows.back().at("camera"), "camera3N");
    // Twelve captures of two one-line bands each fill a page of 25 lines.
    const int pages = (captures + 11) / 12;
    const std::string lastPage = lastSheetPage(sheetPath, pages);
    const cv::Mat sheet = cv::imread(lastPage, cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty()) << "no contact sheet " << lastPage << "\n" << result.err;
    // The last page holds 2 bands for each capture left after the full pages: 7 captures give 14
    // bands, and 13 give 2.
    EXPECT_EQ(sheet.rows, SheetLayout::sheetHeight(2 * (captures - 12 * (pages - 1))));
}

INSTANTIATE_TEST_SUITE_P(Ends, StationStop,
                         testing::Values(StationEnd{"captures", 0, "7", 0},
                                         StationEnd{"SIGINT", SIGINT, "100000000", 130}),
                         [](const testing::TestParamInfo<StationEnd>& info) {
                             return info.param.name;
                         });

// A page ends before a capture of the station that would not fit whole.
TEST(StationSheet, keepsEachCaptureOfTheStationOnOnePage) {
    TempTree tree;
    writeStationRecording(tree, "rec", recFolders);
    const ProgramResult result = runFolderfeed(
        {"replay", tree.path("rec"), "--camera", "camera3P", "--camera", "camera3N", "--captures",
         "13", "--sheet-rows", "1000", "--sheet", tree.path("run.png")});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("contact sheet: 2 pages, " + tree.path("run-001.png") + " to " +
                              tree.path("run-002.png") + ", up to 12 captures a page"),
              std::string::npos)
        << result.err;
    const cv::Mat first = cv::imread(tree.path("run-001.png"), cv::IMREAD_COLOR);
    const cv::Mat second = cv::imread(tree.path("run-002.png"), cv::IMREAD_COLOR);
    // 12 captures × 2 bands = 24 on the first page, and the 13th capture's 2 bands on the second.
    ASSERT_EQ(first.size(), cv::Size(SheetLayout::sheetWidth(2), SheetLayout::sheetHeight(24)));
    ASSERT_EQ(second.size(), cv::Size(SheetLayout::sheetWidth(2), SheetLayout::sheetHeight(2)));
    // Capture 12 takes folder a: camera3P's image, then camera3N's two.
    EXPECT_EQ(cellMiddle(second, 0, 0), cv::Vec3b(10, 10, 10));
    EXPECT_EQ(cellMiddle(second, 1, 0), cv::Vec3b(11, 11, 11));
    EXPECT_EQ(cellMiddle(second, 1, 1), cv::Vec3b(12, 12, 12));
}

struct StationError {
    std::string name;
    std::vector<std::string> arguments; // REC: a recording; TREE: the temp folder
    int status;
    std::string message;
};

class StationErrors : public testing::TestWithParam<StationError> {};

// Every case must fail before any capture is printed, and its message must name what was refused.
TEST_P(StationErrors, stopBeforeTheFirstCaptureAndNameTheCamera) {
    const StationError& param = GetParam();
    TempTree tree;
    writeStationRecording(tree, "rec", recFolders);
    // "empty" holds only a non-image file, which the camera3N case expects to be reported as
    // having no capture folders; "missing" is never created.
    tree.writeFile("empty/notes.txt");
    // TREE is the tree's root as text, so "TREE/empty" and "TREE/missing" name folders inside it.
    const Placeholders placeholders = {{"REC", tree.path("rec")}, {"TREE", tree.rootText()}};
    std::vector<std::string> arguments = {"replay"};
    for (const std::string& argument : substituted(param.arguments, placeholders)) {
        arguments.push_back(argument);
    }
    const ProgramResult result = runFolderfeed(arguments);
    // EXPECT rather than ASSERT, so the message and the no-capture checks still run when the
    // status differs.
    EXPECT_EQ(result.status, param.status) << result.out << result.err;
    EXPECT_NE(result.err.find(substituted(param.message, placeholders)), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("capture 0 "), std::string::npos) << result.out;
}

// As these cases expect: misused arguments end with status 2, a parameter or recording the run
// cannot use ends with 4, and a module library that cannot be loaded ends with 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationErrors,
    testing::Values(
        StationError{
            "paramsBesideCameras",
            {"--camera", "camera3P", "--camera", "camera3N", "--param", "camera3P,x,1,REC"},
            2,
            "folderfeed replay: --param gives a camera's whole parameter string, its "
            "camera name and root included, so it replaces --camera: give one --param "
            "per camera and no --camera, or ROOT and one --camera per camera (here 2 "
            "--camera and 1 --param); see folderfeed replay --help"},
        StationError{
            "paramsBesideRoot",
            {"REC", "--param", "camera3P,x,1,REC", "--param", "camera3N,x,1,REC"},
            2,
            "'REC' was taken as ROOT, the recording's folder, but --param gives the folder "
            "too"},
        StationError{"secondParamRejected",
                     {"--param", "camera3P,x,1,REC", "--param", "camera3N,x,one,REC"},
                     4,
                     "folderfeed: camera3N: parameter string 'camera3N,x,one,REC': its third "
                     "field, the number, is 'one', not a number"},
        StationError{"secondRecordingWithoutCaptureFolders",
                     {"--param", "camera3P,x,1,REC", "--param", "camera3N,x,1,TREE/empty"},
                     4,
                     "folderfeed: camera3N: no capture folders under 'TREE/empty'"},
        StationError{"secondRecordingMissing",
                     {"--param", "camera3P,x,1,REC", "--param", "camera3N,x,1,TREE/missing"},
                     4,
                     "folderfeed: the recording folder 'TREE/missing' does not exist"},
        StationError{"saveInsideTheSecondRecording",
                     {"--param", "camera3P,x,1,TREE/empty", "--param", "camera3N,x,1,REC", "--save",
                      "REC/a/saved"},
                     2,
                     "folderfeed: --save REC/a/saved is inside the recording REC"},
        StationError{
            "missingModule",
            {"REC", "--camera", "camera3P", "--camera", "camera3N", "--module", "TREE/none.so"},
            3,
            "cannot load module library TREE/none.so: no such file"}),
    [](const testing::TestParamInfo<StationError>& info) { return info.param.name; });

// A station with one camera on a share that stops answering: its capture is
// abandoned at the module's deadline and handed over nothing. That was told
// as a recording that changed under the replay; the line now says what
// happened, the deadline and the folder, and the other camera goes on.
TEST(StationReplay, cameraOnAShareThatStopsAnsweringIsToldAsAbandonedNotAsAChangedRecording) {
    TempTree tree;
    StuckFileSystem share;
    // Mounts a file system whose reads never return over shared/a. A non-empty result is the
    // reason it could not be mounted, and the test is then skipped.
    const std::string problem = share.mount(tree.root() / "shared/a");
    if (!problem.empty()) {
        GTEST_SKIP() << "no file system whose reads never return: " << problem;
    }
    // Folder b of the share answers, so camera2's capture 1 still hands over its one image.
    writeIdentityBmp(tree, "shared/b/camera2.bmp", 2);
    // camera3P reads a separate recording, with folders x and y, so it is unaffected by the stuck
    // share.
    writeStationRecording(tree, "rec", {"x", "y"});
    const ProgramResult result =
        runProgram(FOLDERFEED_PROGRAM_PATH,
                   {"replay", "--param", "camera2,,1," + tree.path("shared"), "--param",
                    "camera3P,,1," + tree.path("rec"), "--captures", "2"},
                   110);
    // Released before any assertion, so a failing ASSERT's early return cannot leave the mount
    // stuck.
    share.release();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // Capture 0 of camera2 falls on the stuck folder a. It must be reported as abandoned at the
    // module's deadline, not as a changed recording, while both cameras go on to their other
    // captures.
    EXPECT_EQ(result.out.find("did the recording change"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  the capture was abandoned: the module did not load " +
                              tree.path("shared/a") + " within its deadline of 60 s"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("capture 1 camera2 (b): 1 image"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("capture 0 camera3P (x): 1 image"), std::string::npos) << result.out;
}

} // namespace
