// A capture folder of a hundred thousand files, of which the camera takes
// three: listed once, and sorted three names. In a test program of its own,
// as its making and walking take most of a sanitizer's time to no purpose
// there: no thread meets another.

#include "support/ModuleHost.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LargeFolder : public HostTest {
protected:
    TempTree tree;
};

TEST_F(LargeFolder, captureFolderWithOneHundredThousandFiles) {
    const fs::path folder = tree.makeFolder("rec/cap");
    for (int i = 0; i < 100000; ++i) {
        // Listed with "bmp" but belonging to no camera of this capture.
        std::ofstream(folder / ("camera9_" + std::to_string(i) + ".bmp"));
    }
    writeIdentityBmp(tree, "rec/cap/camera2_b.bmp", 2);
    writeIdentityBmp(tree, "rec/cap/camera2_a.bmp", 1);
    writeIdentityTiff16(tree, "rec/cap/camera2_c.tiff", 3);
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    EXPECT_EQ(identitiesOf(capture()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(identitiesOf(capture()), (std::vector<int>{1, 2, 3}));
}

} // namespace
