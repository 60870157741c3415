/*
 * Checks cameraLabels against a table of camera lists and the labels expected for them. Distinct
 * names are kept, and repeats and case-only differences are numbered in order. Numbers another
 * camera already holds are skipped. Characters a file name cannot hold become underscores, and
 * reserved Windows device names are wrapped in underscores.
 */
#include "replay/CameraLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace folderfeed;

namespace {

// One table row: name becomes the test's name, and labels lines up one to one with cameras.
struct LabelsCase {
    std::string name;
    std::vector<std::string> cameras;
    std::vector<std::string> labels;
};

class CameraLabels : public testing::TestWithParam<LabelsCase> {};

// Each label is also the folder of a camera's saved images: one of its own
// on Linux and Windows, inside --save.
TEST_P(CameraLabels, tellTheCamerasApartAsFolderNamesOfTheirOwn) {
    const LabelsCase& param = GetParam();
    EXPECT_EQ(cameraLabels(param.cameras), param.labels);
}

// The last argument names each instantiated test after its case, so names must stay unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraLabels,
    testing::Values(
        LabelsCase{"namesThatDiffer",
                   {"camera1", "camera2", "camera3P"},
                   {"camera1", "camera2", "camera3P"}},
        LabelsCase{"sameNameNumberedInOrder",
                   {"camera2", "camera3N", "camera2", "camera2"},
                   {"camera2-1", "camera3N", "camera2-2", "camera2-3"}},
        // One folder on Windows.
        LabelsCase{
            "namesThatDifferInLetterCaseOnly", {"camera2", "Camera2"}, {"camera2-1", "Camera2-2"}},
        LabelsCase{"numberTakenByAnotherCamera",
                   {"camera2", "camera2-1", "camera2"},
                   {"camera2-2", "camera2-1", "camera2-3"}},
        LabelsCase{"charactersNoFileNameHolds",
                   {"camera2 ", "../up", "a/b\\c:d*e", ""},
                   {"camera2_", "_.._up_", "a_b_c_d_e", "__"}},
        LabelsCase{"namesWindowsKeeps",
                   {"con", "NUL.x", "lpt1", "console"},
                   {"_con_", "_NUL.x_", "_lpt1_", "console"}},
        LabelsCase{"sameAfterReplacement", {"camera 2", "camera_2"}, {"camera_2-1", "camera_2-2"}}),
    [](const testing::TestParamInfo<LabelsCase>& info) { return info.param.name; });

} // namespace
