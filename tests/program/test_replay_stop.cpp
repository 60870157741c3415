/*
 * Runs the folderfeed program as a child process and checks that SIGINT and SIGTERM stop it
 * cleanly. The replay test starts a replay far longer than the test waits and signals it once
 * capture 5 is printed. It then checks that the exit status, capture lines, summary, interruption
 * note, manifest, saved capture folders and last contact sheet page all agree on one count of
 * captures. The sample test interrupts a sample recording once its partial folder appears, and
 * requires the temporary tree to be left empty.
 */
#include "program/CsvFile.h"
#include "program/Folderfeed.h"
#include "sheets/ContactSheet.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

// One signal case: the name the interruption note prints, the signal sent, and the exit status
// expected, which is 128 plus the signal number (SIGINT 2 gives 130, SIGTERM 15 gives 143).
struct StopSignal {
    std::string name;
    int signalNumber;
    int exitStatus;
};

class ReplayStop : public testing::TestWithParam<StopSignal> {};

// A replay far longer than the test waits, stopped by a signal once it is
// well under way: the capture in progress is finished, and the summary, the
// sheet, the saved images and the manifest all hold exactly the captures
// that were printed.
TEST_P(ReplayStop, finishesTheCaptureWritesEveryOutputAndExitsWithItsStatus) {
    const StopSignal& param = GetParam();
    TempTree tree;
    // Two capture folders of two and one images: captures alternate.
    writeIdentityBmp(tree, "rec/a/camera3P_0.bmp", 10);
    writeIdentityBmp(tree, "rec/a/camera3P_1.bmp", 11);
    writeIdentityBmp(tree, "rec/b/camera3P_0.bmp", 20);
    const std::string saved = tree.path("saved");
    const std::string sheetPath = tree.path("sheet.png");

    // Asking for 100000000 captures keeps the replay running far past the wait, so only the signal
    // can end it.
    RunningProgram replay(FOLDERFEED_PROGRAM_PATH,
                          {"replay", tree.path("rec"), "--camera", "camera3P", "--captures",
                           "100000000", "--save", saved, "--sheet", sheetPath, "--sheet-rows",
                           "10000"});
    // At least captures 0 to 5 are printed before the signal goes out, which is why six capture
    // lines are required below.
    ASSERT_TRUE(replay.waitForOutput("capture 5 (")) << "the replay did not get going";
    replay.sendSignal(param.signalNumber);
    const ProgramResult result = replay.finish();
    ASSERT_EQ(result.status, param.exitStatus) << result.out << result.err;

    const std::vector<std::string> captureLines = linesStartingWith(result.out, "capture ");
    const std::size_t captures = captureLines.size();
    ASSERT_GE(captures, 6u);
    // A count of 10000 or more is taken to mean the replay ran on instead of stopping.
    ASSERT_LT(captures, 10000u) << "the signal was not acted on";
    for (std::size_t number = 0; number < captures; ++number) {
        // Captures alternate between the two folders: even numbers take a with two images, odd
        // numbers take b with one.
        const std::string images = number % 2 == 0 ? "(a): 2 images" : "(b): 1 image";
        EXPECT_EQ(captureLines[number].rfind(
                      "capture " + std::to_string(number) + " " + images + ", ", 0),
                  0u)
            << captureLines[number];
    }
    EXPECT_NE(result.out.find("\n" + std::to_string(captures) + " captures, "), std::string::npos)
        << "summary missing\n"
        << result.out;
    EXPECT_NE(result.err.find("interrupted by " + param.name + ": stopped after " +
                              std::to_string(captures) + " of 100000000 captures"),
              std::string::npos)
        << result.err;

    const std::vector<std::map<std::string, std::string>> rows =
        readCsvFile(saved + "/manifest.csv");
    // One manifest row per saved image: each pair of captures gives 2 + 1 = 3 rows, and a last
    // unpaired capture (from a) gives 2. For 7 captures that is 7 / 2 * 3 + 1 * 2 = 11.
    const std::size_t expectedRows = captures / 2 * 3 + (captures % 2) * 2;
    ASSERT_EQ(rows.size(), expectedRows);
    EXPECT_EQ(rows.back().at("capture"), std::to_string(captures - 1));
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("status"), "ok");
        EXPECT_TRUE(fs::is_regular_file(fs::path(saved) / row.at("saved_file")))
            << row.at("saved_file");
    }
    std::size_t captureFolders = 0;
    // Only directories are counted, so the manifest file beside the capture folders does not add
    // to the count.
    for (const auto& entry : fs::directory_iterator(saved)) {
        captureFolders += entry.is_directory() ? 1 : 0;
    }
    EXPECT_EQ(captureFolders, captures);

    // Pages of 25 captures of one line each; one page is the file asked for.
    const int pages = static_cast<int>((captures + 24) / 25);
    // For 30 captures, pages = (30 + 24) / 25 = 2 and the last page holds 30 - 25 = 5. For exactly
    // 25, one page holds all 25.
    const int onLastPage = static_cast<int>(captures) - 25 * (pages - 1);
    const std::string lastPage = lastSheetPage(sheetPath, pages);
    const cv::Mat sheet = cv::imread(lastPage, cv::IMREAD_COLOR);
    ASSERT_FALSE(sheet.empty()) << "no contact sheet " << lastPage << "\n" << result.err;
    // The height must match the layout for exactly that many captures, so a sheet missing the last
    // capture fails.
    EXPECT_EQ(sheet.rows, SheetLayout::sheetHeight(onLastPage));
}

INSTANTIATE_TEST_SUITE_P(Signals, ReplayStop,
                         testing::Values(StopSignal{"SIGINT", SIGINT, 130},
                                         StopSignal{"SIGTERM", SIGTERM, 143}),
                         [](const testing::TestParamInfo<StopSignal>& info) {
                             return info.param.name;
                         });

// A sample recording stopped half-way leaves nothing behind, not even its
// partial folder.
TEST(SampleStop, leavesNoHalfWrittenRecording) {
    TempTree tree;
    RunningProgram sample(FOLDERFEED_PROGRAM_PATH, {"sample", tree.path("sample"), "--captures",
                                                    "100", "--width", "1024", "--height", "1024"});
    // The partial folder appears with the first image written.
    const auto writing = [&tree] {
        // Looks for any entry in the tree's root whose name begins with "sample.partial-".
        for (const auto& entry : fs::directory_iterator(tree.root())) {
            if (entry.path().filename().string().rfind("sample.partial-", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(sample.waitUntil(writing)) << "the sample command did not start writing";
    sample.sendSignal(SIGINT);
    const ProgramResult result = sample.finish();
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("interrupted by SIGINT"), std::string::npos) << result.err;
    // An empty root means neither the partial folder nor a finished sample folder remains.
    EXPECT_TRUE(fs::is_empty(tree.root())) << "left behind in " << tree.rootText();
}

} // namespace
