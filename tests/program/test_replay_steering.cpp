#include "program/Folderfeed.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Capture folders below "rec" in walk order, each with one camera3N image
// whose identity tells the folder apart: 10, 20, 30, 40, 50. "line2" is a
// capture of its own, before the folder inside it.
const std::vector<std::string> steeringFolders = {"a", "b", "line2", "line2/part_00017", "z"};

void writeSteeringRecording(const TempTree& tree) {
    for (std::size_t i = 0; i < steeringFolders.size(); ++i) {
        writeIdentityBmp(tree, "rec/" + steeringFolders[i] + "/camera3N_0.bmp",
                         10 * static_cast<int>(i + 1));
    }
}

std::string fourDigits(int number) {
    std::string text = std::to_string(number);
    return std::string(4 - text.size(), '0') + text;
}

// The identity of the one image that a replay saved for a capture.
int savedIdentity(const std::string& saved, int capture) {
    return identityOf(cv::imread(saved + "/capture_" + fourDigits(capture) + "/image_00.png",
                                 cv::IMREAD_UNCHANGED));
}

struct StartCase {
    std::string name;
    std::vector<std::string> options;
    // The capture numbers printed, and the folder index each took.
    std::vector<int> numbers;
    std::vector<int> folders;
    std::string note; // on standard error; empty for none
};

class ReplayStart : public testing::TestWithParam<StartCase> {};

// Capture N takes the folder that the Nth capture of the module takes, and
// every line names it: what the module handed over is checked by the saved
// pixels, not by the label.
TEST_P(ReplayStart, numbersAndTakesTheCapturesAsTheModuleDoes) {
    const StartCase& param = GetParam();
    TempTree tree;
    writeSteeringRecording(tree);
    const std::string saved = tree.path("saved");
    std::vector<std::string> arguments = {"replay",   tree.path("rec"), "--camera",
                                          "camera3N", "--save",         saved};
    arguments.insert(arguments.end(), param.options.begin(), param.options.end());

    const ProgramResult result = runFolderfeed(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> lines = linesStartingWith(result.out, "capture ");
    ASSERT_EQ(lines.size(), param.numbers.size()) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int folder = param.folders[i];
        const std::string expected = "capture " + std::to_string(param.numbers[i]) + " (" +
                                     steeringFolders[static_cast<std::size_t>(folder)] +
                                     "): 1 image, ";
        EXPECT_EQ(lines[i].rfind(expected, 0), 0u) << lines[i] << "\nshould begin " << expected;
        EXPECT_EQ(savedIdentity(saved, param.numbers[i]), 10 * (folder + 1))
            << "capture " << param.numbers[i];
    }
    if (param.note.empty()) {
        EXPECT_EQ(result.err.find("starting at"), std::string::npos) << result.err;
    } else {
        EXPECT_NE(result.err.find(param.note), std::string::npos) << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayStart,
    testing::Values(
        StartCase{"onePass", {}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, ""},
        StartCase{"restOfThePass",
                  {"--start", "2"},
                  {2, 3, 4},
                  {2, 3, 4},
                  "starting at capture 2: the module has no seek, so 2 captures were taken and "
                  "dropped to get there (captures repeat every 5)"},
        StartCase{"roundTheEnd",
                  {"--start", "8", "--captures", "3"},
                  {8, 9, 10},
                  {3, 4, 0},
                  "starting at capture 8: the module has no seek, so 3 captures were taken"},
        StartCase{"wholePassesSkippedForFree",
                  {"--start", "4001", "--captures", "2"},
                  {4001, 4002},
                  {1, 2},
                  "so 1 capture was taken and dropped to get there"},
        StartCase{"quietNamesItsFoldersToo",
                  {"--start", "1", "--captures", "1", "--rate", "10000", "--quiet"},
                  {1},
                  {1},
                  "starting at capture 1"}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// Without --captures a replay takes the rest of the pass that its first
// capture is in; from --start 2147483645, that is five captures of five
// folders, the last numbered past the highest capture number. Refused,
// naming both values, rather than numbered negatively.
TEST(ReplayStart, onePassPastTheHighestCaptureNumberIsRefused) {
    TempTree tree;
    writeSteeringRecording(tree);
    const ProgramResult result = runFolderfeed(
        {"replay", tree.path("rec"), "--camera", "camera3N", "--start", "2147483645"});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("folderfeed: --start 2147483645 with one pass of 5 captures would "
                              "number the last capture 2147483649, past the highest capture "
                              "number 2147483647: lower --start or --captures"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("capture -"), std::string::npos) << result.out;
}

double summarySeconds(const std::string& out) {
    std::smatch match;
    const std::regex seconds(" decoded in ([0-9.]+) s ");
    return std::regex_search(out, match, seconds) ? std::stod(match[1]) : -1.0;
}

// Six captures at 20 a second span at least five periods of 50 ms; the
// summary says what rate was held.
TEST(ReplayRate, holdsTheRateAndSaysWhatItAchieved) {
    TempTree tree;
    writeSteeringRecording(tree);
    const ProgramResult result = runFolderfeed(
        {"replay", tree.path("rec"), "--camera", "camera3N", "--captures", "6", "--rate", "20"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_GE(summarySeconds(result.out), 0.25) << result.out;
    std::smatch match;
    const std::regex achieved("paced at 20 captures/s: achieved ([0-9.]+) captures/s");
    ASSERT_TRUE(std::regex_search(result.out, match, achieved)) << result.out;
    EXPECT_LE(std::stod(match[1]), 20.5) << result.out;
    // The summary line above says the same rate, not a rate of its own.
    const std::string achievedRate = match[1];
    std::smatch summaryMatch;
    const std::regex summaryRate(" decoded in [0-9.]+ s \\(([0-9.]+) captures/s\\)");
    ASSERT_TRUE(std::regex_search(result.out, summaryMatch, summaryRate)) << result.out;
    EXPECT_EQ(summaryMatch[1].str(), achievedRate) << result.out;
}

// A period of 0.1 ms, which the first capture (the decoder's first use)
// cannot keep: each capture that could not is shown, also with --quiet, and
// counted in the summary.
TEST(ReplayRate, reportsTheCapturesThatCouldNotKeepIt) {
    TempTree tree;
    writeSteeringRecording(tree);
    const ProgramResult result = runFolderfeed(
        {"replay", tree.path("rec"), "--camera", "camera3N", "--rate", "10000", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> lines = linesStartingWith(result.out, "capture ");
    ASSERT_GE(lines.size(), 1u) << result.out;
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(" ms (over the 0.1 ms period of --rate 10000)"), std::string::npos)
            << line;
    }
    EXPECT_NE(result.out.find("; " + std::to_string(lines.size()) +
                              " of 5 captures could not keep it, taking longer than the 0.1 ms "
                              "period (the slowest "),
              std::string::npos)
        << result.out;
}

struct StrictCase {
    std::string name;
    std::function<void(const TempTree&)> plant;
    bool strict;
    int status;
};

class ReplayStrict : public testing::TestWithParam<StrictCase> {};

TEST_P(ReplayStrict, failsOnlyWhenAskedAndACaptureLacksAnImage) {
    const StrictCase& param = GetParam();
    TempTree tree;
    writeSteeringRecording(tree);
    param.plant(tree);
    std::vector<std::string> arguments = {"replay", tree.path("rec"), "--camera", "camera3N"};
    if (param.strict) {
        arguments.push_back("--strict");
    }
    const ProgramResult result = runFolderfeed(arguments);
    EXPECT_EQ(result.status, param.status) << result.out << result.err;
    EXPECT_EQ(result.err.find("--strict: ") != std::string::npos, param.status == 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayStrict,
    testing::Values(
        StrictCase{"cleanRecording", [](const TempTree&) {}, true, 0},
        StrictCase{"unreadableImage",
                   [](const TempTree& tree) { tree.writeFile("rec/b/camera3N_0.bmp", "text"); },
                   true, 1},
        StrictCase{"captureWithoutImages",
                   [](const TempTree& tree) { tree.makeFolder("rec/c_empty"); }, true, 1},
        StrictCase{"unreadableImageNotStrict",
                   [](const TempTree& tree) { tree.writeFile("rec/b/camera3N_0.bmp", "text"); },
                   false, 0}),
    [](const testing::TestParamInfo<StrictCase>& info) { return info.param.name; });

struct EmptyCameraCase {
    std::string name;
    std::vector<std::string> arguments; // ROOT: the recording
    std::string warning;
};

class ReplayEmptyCamera : public testing::TestWithParam<EmptyCameraCase> {};

// A camera that hands over nothing anywhere is said once, before the
// captures, not found out from a run of empty captures.
TEST_P(ReplayEmptyCamera, isSaidOnceBeforeTheCaptures) {
    const EmptyCameraCase& param = GetParam();
    TempTree tree;
    writeSteeringRecording(tree);
    std::vector<std::string> arguments = {"replay"};
    for (const std::string& argument : substituted(param.arguments, {{"ROOT", tree.path("rec")}})) {
        arguments.push_back(argument);
    }
    const ProgramResult result = runFolderfeed(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> warnings =
        linesStartingWith(result.err, "folderfeed: warning: ");
    ASSERT_EQ(warnings.size(), 1u) << result.err;
    EXPECT_NE(warnings[0].find(param.warning), std::string::npos) << warnings[0];
    EXPECT_EQ(linesStartingWith(result.out, "capture ").size(), 6u) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayEmptyCamera,
    testing::Values(
        EmptyCameraCase{"trailingBlank",
                        {"--param", "camera3N ,x,1,ROOT", "--captures", "6"},
                        "camera 'camera3N ' is none of the module's cameras, camera1, camera2, "
                        "camera3P, camera3N (the whole name counts, letter case and blanks "
                        "included) (did you mean 'camera3N'?): the module reads no image for it, "
                        "so every capture hands over none"},
        EmptyCameraCase{"letterCase",
                        {"--param", "Camera3N,x,1,ROOT", "--captures", "6"},
                        "(did you mean 'camera3N'?)"},
        EmptyCameraCase{"noFilesForTheCamera",
                        {"ROOT", "--camera", "camera3P", "--captures", "6"},
                        "no capture folder has a file for camera3P: every capture hands over no "
                        "images"}),
    [](const testing::TestParamInfo<EmptyCameraCase>& info) { return info.param.name; });

} // namespace
