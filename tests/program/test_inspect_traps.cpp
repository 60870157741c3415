/*
 * Tests the program's inspect command. Each test builds a recording in a temporary tree, runs
 * folderfeed on it, and checks the exit status, the warning lines and the last line, which is the
 * summary. The parameterised traps start from the same clean recording of three capture folders
 * and plant one defect: a renamed folder, a removed or overwritten file, or an added one. Each
 * trap then expects exit status 1, its exact warning text, and its kind named in the summary. The
 * remaining tests pin down what --quiet prints and the singular wording of the summary.
 */
#include "decoding/ImageFileCheck.h"
#include "program/Folderfeed.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

// The six image kinds written for camera1 in every capture folder; a folder whose name holds one
// of them is the imageKindInFolderName trap.
const char* const kinds[] = {"SprfSpecularReflectionImage",
                             "SprfDiffuseReflectionImage",
                             "SprfShapeImage1",
                             "SprfShapeImage2",
                             "SprfGlossRatioImage",
                             "SprfNormalImage"};

// Three capture folders a, b and c under root, each with everything that
// every camera needs: nothing to warn about.
void writeCleanRecording(const TempTree& tree, const std::string& root) {
    // Each folder gets 6 camera1 files, a bmp and a 16-bit tiff for camera2, and two bmp files for
    // camera3N. A clean camera3N run therefore counts 3 folders and 6 images, as InspectQuiet
    // checks.
    for (const char* folder : {"a", "b", "c"}) {
        const std::string base = root + "/" + folder + "/";
        for (const char* kind : kinds) {
            writeIdentityBmp(tree, base + "shot_camera1_" + kind + ".bmp", 1);
        }
        writeIdentityBmp(tree, base + "camera2_color.bmp", 2);
        // Giving camera2 one bmp and one tiff lets missingTiff report "1 bmp, 0 tiff" against the
        // 2 images that the other folders hand over.
        writeIdentityTiff16(tree, base + "camera2_depth.tiff", 2000);
        writeIdentityBmp(tree, base + "camera3N_0.bmp", 3);
        writeIdentityBmp(tree, base + "camera3N_1.bmp", 4);
    }
}

// Returns the output's last line, trailing newline kept. Example: for "x\ny\n" (size 4) the search
// starts at index 2 and finds the break at 1, giving "y\n". With no earlier break (npos) the whole
// output is returned, so a one-line output is its own summary.
std::string summaryLineOf(const std::string& out) {
    // Starting at size - 2 skips the output's own final newline; for outputs shorter than 2
    // characters the search starts at 0.
    const std::size_t start = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
    return out.substr(start == std::string::npos ? 0 : start + 1);
}

// Every camera that has files in the clean recording must give exit status 0 and a summary
// counting zero warnings.
TEST(InspectCleanRecording, warnsAboutNothingForAnyCamera) {
    TempTree tree;
    writeCleanRecording(tree, "rec");
    // camera3P has no files in it; the traps below check what inspect says then.
    for (const char* camera : {"camera1", "camera2", "camera3N"}) {
        const ProgramResult result =
            runFolderfeed({"inspect", tree.path("rec"), "--camera", camera});
        EXPECT_EQ(result.status, 0) << camera << "\n" << result.out;
        // Only the summary line is searched, so "0 warnings" counts only if it stands in the
        // summary.
        EXPECT_NE(summaryLineOf(result.out).find(", 0 warnings"), std::string::npos)
            << camera << "\n"
            << result.out;
    }
}

// One planted defect. plant alters the clean recording after it is written. warning builds the
// expected text and takes the tree because several texts hold absolute temp paths. kind is the
// label the summary must show before a colon.
struct Trap {
    std::string name;
    std::string camera;
    // The recording's root below the test's temp folder.
    std::string root;
    std::function<void(const TempTree&)> plant;
    // The warning, as inspect must print it.
    std::function<std::string(const TempTree&)> warning;
    std::string kind;
    // A whole parameter string to check instead of ROOT and --camera; ROOT
    // stands for the recording.
    std::string param = std::string();
};

class InspectTrap : public testing::TestWithParam<Trap> {};

// The expected warning is built only after planting, because some warning functions examine the
// planted file itself; truncatedHeader runs checkImageFile on it.
TEST_P(InspectTrap, isNamedWithItsKindAndExitStatusOne) {
    const Trap& trap = GetParam();
    TempTree tree;
    writeCleanRecording(tree, trap.root);
    trap.plant(tree);
    const std::string warning = trap.warning(tree);

    std::vector<std::string> arguments = {"inspect", tree.path(trap.root), "--camera", trap.camera};
    // With a param string, the arguments become "--param" and that string, and the camera field is
    // not used. The string must contain ROOT: replace at npos throws std::out_of_range. Example:
    // "Camera2,x,1,ROOT" becomes "Camera2,x,1,<temp>/rec".
    if (!trap.param.empty()) {
        std::string param = trap.param;
        param.replace(param.find("ROOT"), 4, tree.path(trap.root));
        arguments = {"inspect", "--param", param};
    }
    const ProgramResult result = runFolderfeed(arguments);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // The match is a substring search, so an indented "  warning: " line inside a capture block
    // also satisfies it; the text must end the line.
    EXPECT_NE(result.out.find("warning: " + warning + "\n"), std::string::npos)
        << "should warn: " << warning << "\n"
        << result.out;
    const std::string summary = summaryLineOf(result.out);
    // For example, "image count: " for missingTiff.
    EXPECT_NE(summary.find(trap.kind + ": "), std::string::npos) << summary;
}

void remove(const TempTree& tree, const std::string& relative) {
    fs::remove(tree.path(relative));
}

// Returns its argument unchanged. This gives a lambda returning a literal the same std::string
// return type as the lambdas that concatenate paths.
std::string text(const std::string& fixed) {
    return fixed;
}

INSTANTIATE_TEST_SUITE_P(
    Traps, InspectTrap,
    testing::Values(
        Trap{"cameraNameInRoot", "camera1", "camera1_run", [](const TempTree&) {},
             [](const TempTree& tree) {
                 // Nothing is planted here: the root's own name, camera1_run, is the defect, and
                 // the warning quotes the root's full path.
                 return "the root folder's path contains 'camera1' (" + tree.path("camera1_run") +
                        "): every file beneath it whose name ends in 'bmp' is taken for "
                        "camera1, other cameras' files included";
             },
             "name in folder path"},
        Trap{"imageKindInFolderName", "camera1", "rec",
             [](const TempTree& tree) {
                 // Folder b's name now holds an image kind. The warning quotes only the folder
                 // name, not the full path.
                 fs::rename(tree.path("rec/b"), tree.path("rec/b_SprfShapeImage1"));
             },
             [](const TempTree&) {
                 return text("the folder path contains the image kind 'SprfShapeImage1' "
                             "(b_SprfShapeImage1): every camera1 file beneath it is handed over "
                             "again in SprfShapeImage1's pass");
             },
             "name in folder path"},
        Trap{"cameraNameInFolderName", "camera3N", "rec",
             [](const TempTree& tree) {
                 // Folder c's name now holds the camera name.
                 fs::rename(tree.path("rec/c"), tree.path("rec/c_camera3N"));
             },
             [](const TempTree&) {
                 return text("the folder path contains 'camera3N' (c_camera3N): every file "
                             "beneath it whose name ends in 'bmp' is taken for camera3N, other "
                             "cameras' files included");
             },
             "name in folder path"},
        Trap{"missingTiff", "camera2", "rec",
             [](const TempTree& tree) { remove(tree, "rec/b/camera2_depth.tiff"); },
             [](const TempTree&) {
                 // Folder b drops to 1 image while a and c keep 2, so the majority is 2 of 3.
                 return text("hands over 1 image (1 bmp, 0 tiff) where most capture folders "
                             "(2 of 3) hand over 2");
             },
             "image count"},
        Trap{"oneOfTwoFiles", "camera3N", "rec",
             [](const TempTree& tree) { remove(tree, "rec/c/camera3N_1.bmp"); },
             [](const TempTree&) {
                 // Unlike the camera2 text, this expected text has no bmp/tiff split.
                 return text("hands over 1 image where most capture folders (2 of 3) hand over 2");
             },
             "image count"},
        Trap{"notBmpContent", "camera3N", "rec",
             [](const TempTree& tree) { tree.writeFile("rec/a/camera3N_0.bmp", "{\"json\": 1}"); },
             [](const TempTree& tree) {
                 // The reason comes from describeProblem, so the test keeps matching if the module
                 // rewords it.
                 return std::string("handed over as an empty image, ") +
                        describeProblem(ImageFileProblem::NotBmpOrTiff) + ": " +
                        tree.path("rec/a/camera3N_0.bmp");
             },
             "empty image"},
        Trap{"refusedHeader", "camera2", "rec",
             [](const TempTree& tree) {
                 tree.writeFile("rec/b/camera2_color.bmp", bmpHeaderDeclaring(200000, 200000));
             },
             [](const TempTree& tree) {
                 return std::string("handed over as an empty image, ") +
                        describeProblem(ImageFileProblem::TooLargeToDecode) + ": " +
                        tree.path("rec/b/camera2_color.bmp");
             },
             "empty image"},
        // A TIFF signature and nothing behind it. Which reason the module's
        // check gives is the check's business; inspect must give that one.
        Trap{"truncatedHeader", "camera2", "rec",
             [](const TempTree& tree) {
                 // The length argument is needed because the literal holds a NUL byte:
                 // constructing from a plain const char* would stop after 3 bytes.
                 tree.writeFile("rec/c/camera2_depth.tiff", std::string("II*\0", 4));
             },
             [](const TempTree& tree) {
                 const std::string path = tree.path("rec/c/camera2_depth.tiff");
                 const ImageFileProblem problem = checkImageFile(path);
                 // If the check returned None, the expected text would name no problem and the
                 // trap would test nothing.
                 EXPECT_NE(problem, ImageFileProblem::None) << "the module's check lets it pass";
                 return std::string("handed over as an empty image, ") + describeProblem(problem) +
                        ": " + path;
             },
             "empty image"},
        Trap{"folderOfFolders", "camera3N", "rec",
             [](const TempTree& tree) {
                 // Moves every regular file of c into c/inner, so c holds only a folder. It
                 // remains a capture, now with no images.
                 fs::create_directory(tree.path("rec/c/inner"));
                 for (const auto& entry : fs::directory_iterator(tree.path("rec/c"))) {
                     if (entry.is_regular_file()) {
                         fs::rename(entry.path(),
                                    tree.path("rec/c/inner/" + entry.path().filename().string()));
                     }
                 }
             },
             [](const TempTree&) {
                 return text("holds only folders, yet is a capture of its own (every folder "
                             "beneath the root is one capture, each before the folders inside "
                             "it): this capture hands over no images");
             },
             "folder of folders"},
        Trap{"filesInTheRoot", "camera3N", "rec",
             [](const TempTree& tree) { writeIdentityBmp(tree, "rec/camera3N_0.bmp", 9); },
             [](const TempTree&) {
                 // The one planted file lies in the root, so the count reads 1.
                 return text("1 camera3N file lies in the root folder itself, which is never a "
                             "capture: it is never loaded; put the images in a sub-folder");
             },
             "files in the root"},
        Trap{"nothingForTheCamera", "camera3P", "rec", [](const TempTree&) {},
             [](const TempTree&) {
                 // Same unchanged recording as the next trap: camera3P has no files anywhere. This
                 // trap checks the warning given for each folder; the next checks the warning for
                 // the whole recording.
                 return text("nothing for camera3P here: this capture hands over no images");
             },
             "nothing for the camera"},
        Trap{"noFolderHasTheCamera", "camera3P", "rec", [](const TempTree&) {},
             [](const TempTree&) {
                 return text("no capture folder has a file for camera3P: every capture hands "
                             "over no images; check the camera name against the recording's "
                             "file names");
             },
             "camera selects nothing"},
        Trap{"cameraWithATrailingBlank", "", "rec", [](const TempTree&) {},
             [](const TempTree&) {
                 // The first field of the param string, "camera2 " with a trailing blank, is the
                 // camera name the warning quotes.
                 return text("camera 'camera2 ' is none of the module's cameras, camera1, "
                             "camera2, camera3P, camera3N (the whole name counts, letter case "
                             "and blanks included) (did you mean 'camera2'?): the module reads "
                             "no image for it, so every capture hands over none");
             },
             "camera selects nothing", "camera2 ,x,1,ROOT"},
        Trap{"cameraInOtherLetterCase", "", "rec", [](const TempTree&) {},
             [](const TempTree&) {
                 return text("camera 'Camera2' is none of the module's cameras, camera1, "
                             "camera2, camera3P, camera3N (the whole name counts, letter case "
                             "and blanks included) (did you mean 'camera2'?): the module reads "
                             "no image for it, so every capture hands over none");
             },
             "camera selects nothing", "Camera2,x,1,ROOT"},
        // Captures 1 to 12, unpadded, beside the clean a, b and c.
        Trap{"unpaddedNumbers", "camera3N", "rec",
             [](const TempTree& tree) {
                 // Adds day1 with capture_1 to capture_12, two camera3N files each: as many as a,
                 // b and c hold.
                 for (int i = 1; i <= 12; ++i) {
                     writeIdentityBmp(
                         tree, "rec/day1/capture_" + std::to_string(i) + "/camera3N_0.bmp", i);
                     writeIdentityBmp(
                         tree, "rec/day1/capture_" + std::to_string(i) + "/camera3N_1.bmp", i);
                 }
             },
             [](const TempTree&) {
                 // In text order, "capture_12" sorts before "capture_2" because '1' is less than
                 // '2' at the first differing character.
                 return text("capture folders in day1 are numbered with different widths: "
                             "capture_12 replays before capture_2 (names are taken in text "
                             "order, not by number); zero-pad the numbers to one width, "
                             "capture_02 for capture_2, to replay them in numeric order");
             },
             "unpadded numbers"},
        // A BMP of only its 54-byte header: the module's check passes it,
        // the decoder fails on it.
        Trap{"truncatedPixelData", "camera3N", "rec",
             [](const TempTree& tree) {
                 // The expected 921654 equals 54 + 640 × 480 × 3; the file holds only the 54
                 // header bytes.
                 tree.writeFile("rec/b/camera3N_1.bmp", bmpHeaderDeclaring(640, 480));
             },
             [](const TempTree& tree) {
                 const std::string path = tree.path("rec/b/camera3N_1.bmp");
                 // If the check started refusing this file, inspect would report an empty image
                 // instead, and this trap would no longer reach the truncated-file warning.
                 EXPECT_EQ(checkImageFile(path), ImageFileProblem::None)
                     << "the module's check now refuses a header without pixels";
                 return "truncated pixel data: the header declares 921654 bytes, the file has "
                        "54: handed over as an empty image, or an incomplete one: " +
                        path;
             },
             "truncated file"}),
    [](const testing::TestParamInfo<Trap>& info) { return info.param.name; });

// Quiet output must be exactly three lines: b's capture header, the first indented warning of the
// full run, and the same summary. Then, with the file repaired, quiet output is the summary alone,
// with status 0.
TEST(InspectQuiet, showsOnlyTheFoldersWithWarningsAndTheSummary) {
    TempTree tree;
    writeCleanRecording(tree, "rec");
    // Spoils b's second camera3N file; a and c stay clean and must not appear in the quiet output.
    tree.writeFile("rec/b/camera3N_1.bmp", "not an image");

    const ProgramResult noisy =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera3N"});
    const ProgramResult quiet =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera3N", "--quiet"});
    EXPECT_EQ(quiet.status, 1) << quiet.out << quiet.err;
    EXPECT_EQ(quiet.out, "capture 1: " + tree.path("rec/b") + "\n" +
                             linesStartingWith(noisy.out, "  warning: ").front() + "\n" +
                             summaryLineOf(noisy.out))
        << "quiet:\n"
        << quiet.out << "\nin full:\n"
        << noisy.out;

    remove(tree, "rec/b/camera3N_1.bmp");
    // Writes a valid image in its place, so all three folders are clean again.
    writeIdentityBmp(tree, "rec/b/camera3N_1.bmp", 4);
    const ProgramResult clean =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera3N", "--quiet"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    // 3 folders × 2 camera3N files gives 6 images.
    EXPECT_EQ(clean.out, "3 capture folders, 6 images for camera3N, 0 warnings\n");
}

// A recording with nothing for the camera anywhere: the first line says so,
// and --quiet does not repeat it for every capture folder; the summary still
// counts every warning, and without --quiet each folder shows its own.
TEST(InspectQuiet, saysOnceThatNoFolderHasAFileForTheCamera) {
    TempTree tree;
    const int folders = 40;
    // Forty folders, f100 to f139, all three digits wide, each holding only a png file for
    // camera2, so no folder hands over anything.
    for (int folder = 0; folder < folders; ++folder) {
        tree.writeFile("rec/f" + std::to_string(100 + folder) + "/camera2_a.png", "png");
    }
    const ProgramResult quiet =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera2", "--quiet"});
    const ProgramResult noisy = runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera2"});
    EXPECT_EQ(quiet.status, 1) << quiet.out;
    EXPECT_EQ(linesStartingWith(quiet.out, "capture ").size(), 0u) << quiet.out;
    EXPECT_EQ(linesStartingWith(noisy.out, "capture ").size(), static_cast<std::size_t>(folders));
    EXPECT_EQ(linesStartingWith(quiet.out, "warning: ").size(), 1u) << quiet.out;
    // 80 is twice the 40 folders.
    EXPECT_NE(quiet.out.find("80 warnings of the capture folders that only repeat the first"),
              std::string::npos)
        << quiet.out;
    // The summaries match, so --quiet drops lines but not counts.
    EXPECT_EQ(summaryLineOf(quiet.out), summaryLineOf(noisy.out));
}

// One folder with one image must read "folder" and "image" in the singular, while "0 warnings"
// keeps its plural.
TEST(InspectSummary, countsOneOfAThingInTheSingular) {
    TempTree tree;
    writeIdentityBmp(tree, "rec/a/camera3N_0.bmp", 1);
    const ProgramResult result =
        runFolderfeed({"inspect", tree.path("rec"), "--camera", "camera3N", "--quiet"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "1 capture folder, 1 image for camera3N, 0 warnings\n");
}

} // namespace
