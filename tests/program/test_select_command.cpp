#include "program/Folderfeed.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Capture folders in walk order, each with one camera2 image whose identity
// is its capture number + 1; "line2" is a capture of its own, before the two
// inside it.
const std::vector<std::string> selectFolders = {
    "a", "b", "line2", "line2/part_00017", "line2/part_00018", "z_camera2_folder"};

void writeSelectRecording(const TempTree& tree) {
    for (std::size_t i = 0; i < selectFolders.size(); ++i) {
        writeIdentityBmp(tree, "rec/" + selectFolders[i] + "/shot_camera2.bmp",
                         static_cast<int>(i + 1));
    }
    tree.writeFile("rec/line2/notes.txt", "not for any camera");
}

// What a replay of root hands over, capture by capture: the identity of
// each capture's one image, 0 for a capture without images.
std::vector<int> replayedIdentities(const TempTree& tree, const std::string& root) {
    const std::string saved = tree.path("saved-" + fs::path(root).filename().string());
    const ProgramResult result =
        runFolderfeed({"replay", root, "--camera", "camera2", "--save", saved});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::vector<int> identities;
    for (const std::string& line : linesStartingWith(result.out, "capture ")) {
        const int number = std::stoi(line.substr(8));
        char folder[32];
        std::snprintf(folder, sizeof folder, "capture_%04d", number);
        const cv::Mat image =
            cv::imread(saved + "/" + folder + "/image_00.png", cv::IMREAD_UNCHANGED);
        identities.push_back(image.empty() ? 0 : identityOf(image));
    }
    return identities;
}

struct SelectCase {
    std::string name;
    std::vector<std::string> options;
    // Original capture numbers that a replay of the selection takes, in order.
    std::vector<int> captures;
};

class Select : public testing::TestWithParam<SelectCase> {};

// The selection replays exactly the chosen captures of the recording, in
// the recording's order, through the module's own walk.
TEST_P(Select, replaysTheChosenCapturesInTheRecordingsOrder) {
    const SelectCase& param = GetParam();
    TempTree tree;
    writeSelectRecording(tree);
    std::vector<std::string> arguments = {"select", tree.path("rec"), tree.path("chosen")};
    arguments.insert(arguments.end(), param.options.begin(), param.options.end());
    const ProgramResult result = runFolderfeed(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::vector<int> all = replayedIdentities(tree, tree.path("rec"));
    std::vector<int> expected;
    for (const int capture : param.captures) {
        expected.push_back(all.at(static_cast<std::size_t>(capture)));
    }
    EXPECT_EQ(replayedIdentities(tree, tree.path("chosen")), expected) << result.out;
    EXPECT_NE(result.out.find(std::to_string(param.captures.size()) + " of 6 capture folders"),
              std::string::npos)
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Select,
    testing::Values(SelectCase{"everything", {}, {0, 1, 2, 3, 4, 5}},
                    SelectCase{"range", {"--from", "1", "--to", "3"}, {1, 2, 3}},
                    SelectCase{"match", {"--match", "part_0001"}, {3, 4}},
                    // A folder that keeps the camera name in its link's name.
                    SelectCase{"cameraNameInAFolder", {"--from", "5"}, {5}},
                    SelectCase{"matchInARange", {"--from", "4", "--match", "_"}, {4, 5}}),
    [](const testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

// A chosen folder that holds folders of its own: those are captures of
// their own, and stay out unless chosen; its files all come along.
TEST(Select, takesAFolderWithoutTheFoldersInsideIt) {
    TempTree tree;
    writeSelectRecording(tree);
    const ProgramResult result = runFolderfeed(
        {"select", tree.path("rec"), tree.path("chosen"), "--from", "2", "--to", "2"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "capture 2 (line2): 0002_line2\n1 of 6 capture folders selected into " +
                              tree.path("chosen") + " (2 files, linked)\n");
    EXPECT_EQ(replayedIdentities(tree, tree.path("chosen")), (std::vector<int>{3}));
}

struct SelectError {
    std::string name;
    std::vector<std::string> arguments; // ROOT, OUT and TREE stand for paths
    int status;
    std::string message;
};

class SelectErrors : public testing::TestWithParam<SelectError> {};

TEST_P(SelectErrors, leaveNothingBehind) {
    const SelectError& param = GetParam();
    TempTree tree;
    writeSelectRecording(tree);
    tree.writeFile("full/x");
    const Placeholders placeholders = {
        {"ROOT", tree.path("rec")}, {"OUT", tree.path("out")}, {"TREE", tree.rootText()}};
    std::vector<std::string> arguments = {"select"};
    for (const std::string& argument : substituted(param.arguments, placeholders)) {
        arguments.push_back(argument);
    }
    const ProgramResult result = runFolderfeed(arguments);
    EXPECT_EQ(result.status, param.status) << result.out << result.err;
    EXPECT_NE(result.err.find(substituted(param.message, placeholders)), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(tree.path("out")));
    std::size_t partial = 0;
    for (const auto& entry : fs::directory_iterator(tree.root())) {
        partial += entry.path().filename().string().find(".partial-") != std::string::npos;
    }
    EXPECT_EQ(partial, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectErrors,
    testing::Values(
        SelectError{"fromAfterTo",
                    {"ROOT", "OUT", "--from", "3", "--to", "1"},
                    2,
                    "--from 3 comes after --to 1"},
        SelectError{"beyondTheLast",
                    {"ROOT", "OUT", "--to", "6"},
                    4,
                    "has 6 capture folders, numbered 0 to 5"},
        SelectError{"nothingMatches",
                    {"ROOT", "OUT", "--match", "nowhere"},
                    4,
                    "has 'nowhere' in its path below the root: nothing to select"},
        SelectError{"outInsideTheRecording", {"ROOT", "ROOT/chosen"}, 2, "is inside the recording"},
        SelectError{"outNotEmpty", {"ROOT", "TREE/full"}, 5, "TREE/full already exists"},
        SelectError{"missingRoot",
                    {"TREE/missing", "OUT"},
                    4,
                    "the recording folder 'TREE/missing' does not exist"}),
    [](const testing::TestParamInfo<SelectError>& info) { return info.param.name; });

} // namespace
