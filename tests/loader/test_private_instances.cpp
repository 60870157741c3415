// A station: several cameras from one module file in one process, each a
// private instance with a state of its own, captured on as many threads at
// once; and the copies that private instances make, which must not stay.

#include "loader/HostCalls.h"
#include "loading/ModuleLibrary.h"

#include "support/ModuleHost.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include "support/WindowsHeaders.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Ids = std::vector<int>;
// What each getResult of a host's session handed over.
using Session = std::vector<Ids>;

// One camera of the test station, with a recording of its own whose images
// carry identities that no other camera's recording has.
struct StationCamera {
    std::string name;
    int folders;
};

const std::vector<StationCamera> stationCameras = {
    {"camera3P", 3}, {"camera2", 4}, {"camera1", 5}, {"camera3N", 2}};

// Camera k's images have identities from 60 * k on (16-bit ones from
// 1000 * (k + 1)), so an image shows which recording it came from.
int identityBase(std::size_t camera) {
    return 60 * static_cast<int>(camera);
}

std::string writeRecording(const TempTree& tree, std::size_t camera) {
    const StationCamera& station = stationCameras[camera];
    const std::string root = "rec-" + station.name;
    const int base = identityBase(camera);
    for (int folder = 0; folder < station.folders; ++folder) {
        const std::string at = root + "/f" + std::to_string(folder) + "/";
        if (station.name == "camera3P") {
            writeIdentityBmp(tree, at + "camera3P_b.bmp", base + 2 * folder + 1);
            writeIdentityBmp(tree, at + "camera3P_a.bmp", base + 2 * folder);
        } else if (station.name == "camera2") {
            writeIdentityTiff16(tree, at + "camera2_depth.tiff", 1000 * 2 + folder);
            writeIdentityBmp(tree, at + "camera2_color.bmp", base + folder);
        } else if (station.name == "camera1") {
            writeIdentityBmp(tree, at + "camera1_SprfDiffuseReflectionImage.bmp",
                             base + 2 * folder + 1);
            writeIdentityBmp(tree, at + "camera1_SprfSpecularReflectionImage.bmp",
                             base + 2 * folder);
        } else {
            writeIdentityBmp(tree, at + station.name + ".bmp", base + folder);
        }
    }
    return tree.path(root);
}

// What capture number `capture` of camera k hands over, from the layout
// written above.
Ids expectedCapture(std::size_t camera, int capture) {
    const StationCamera& station = stationCameras[camera];
    const int folder = capture % station.folders;
    const int base = identityBase(camera);
    if (station.name == "camera2") {
        return {base + folder, 1000 * 2 + folder};
    }
    if (station.name == "camera3N") {
        return {base + folder};
    }
    return {base + 2 * folder, base + 2 * folder + 1};
}

constexpr int sessionSteps = 30;

// Every third step takes two captures before collecting them, so that the
// images of two captures are pending at once.
bool takesTwoCaptures(int step) {
    return step % 3 == 2;
}

Session expectedSession(std::size_t camera) {
    Session session;
    int capture = 0;
    for (int step = 0; step < sessionSteps; ++step) {
        Ids ids = expectedCapture(camera, capture++);
        if (takesTwoCaptures(step)) {
            const Ids next = expectedCapture(camera, capture++);
            ids.insert(ids.end(), next.begin(), next.end());
        }
        session.push_back(ids);
    }
    return session;
}

// A host's session with one camera: configure, then the steps above.
Session runSession(Base& module, const std::string& param) {
    module.setParam(nullptr, QByteArray::fromStdString(param));
    if (!module.applyParam(nullptr)) {
        return {};
    }
    Session session;
    for (int step = 0; step < sessionSteps; ++step) {
        module.run();
        if (takesTwoCaptures(step)) {
            module.run();
        }
        std::vector<cv::Mat> images;
        module.getResult(images, nullptr);
        session.push_back(identitiesOf(images));
    }
    return session;
}

std::string paramFor(std::size_t camera, const std::string& root) {
    return stationCameras[camera].name + ",station,1," + root;
}

// Private copies stay on disk while loaded on Windows only: Linux removes a
// copy's name as soon as it is loaded.
std::size_t copiesOnDiskWhileLoaded(std::size_t instances) {
#if defined(_WIN32)
    return instances;
#else
    (void)instances;
    return 0;
#endif
}

class Station : public testing::TestWithParam<std::size_t> {
protected:
    LogCapture logs;
    TempTree tree;
};

// Each instance keeps its own configuration, folder list, position and
// pending images while all capture at once, and hands over exactly what the
// same camera hands over when it is the only one in the process.
TEST_P(Station, privateInstancesOnThreadsMatchSingleCameraRuns) {
    const std::size_t count = GetParam();
    std::vector<std::string> roots;
    for (std::size_t camera = 0; camera < count; ++camera) {
        roots.push_back(writeRecording(tree, camera));
    }

    // Each camera alone, one after the other, from the module file itself.
    std::vector<Session> alone;
    for (std::size_t camera = 0; camera < count; ++camera) {
        const ModuleLibrary library(FOLDERFEED_MODULE_PATH);
        const ModulePtr module = library.createModule();
        alone.push_back(runSession(*module, paramFor(camera, roots[camera])));
        ASSERT_EQ(alone.back(), expectedSession(camera)) << stationCameras[camera].name;
    }

    const fs::path copies = tree.makeFolder("copies");
    std::vector<ModuleLibrary> libraries;
    std::vector<ModulePtr> modules;
    for (std::size_t camera = 0; camera < count; ++camera) {
        libraries.push_back(ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, copies.string()));
        EXPECT_TRUE(libraries.back().isPrivate());
        EXPECT_EQ(libraries.back().path(), FOLDERFEED_MODULE_PATH);
        modules.push_back(libraries.back().createModule());
    }
    EXPECT_EQ(filesIn(copies), copiesOnDiskWhileLoaded(count));

    std::vector<Session> together(count);
    std::vector<std::thread> threads;
    for (std::size_t camera = 0; camera < count; ++camera) {
        threads.emplace_back([&, camera] {
            together[camera] = runSession(*modules[camera], paramFor(camera, roots[camera]));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t camera = 0; camera < count; ++camera) {
        EXPECT_EQ(together[camera], alone[camera]) << stationCameras[camera].name;
    }

    modules.clear();
    libraries.clear();
    EXPECT_EQ(filesIn(copies), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cameras, Station, testing::Values(std::size_t{2}, std::size_t{4}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return info.param == 2 ? "twoCameras" : "fourCameras";
                         });

// Two objects of one private instance are one camera, as with the file
// itself: a private instance is a library, not an object.
TEST(PrivateInstance, itsObjectsShareItsOneState) {
    const LogCapture logs;
    const TempTree tree;
    writeIdentityBmp(tree, "rec/f0/camera3N.bmp", 1);
    writeIdentityBmp(tree, "rec/f1/camera3N.bmp", 2);
    const ModuleLibrary library =
        ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, tree.makeFolder("copies").string());
    const ModulePtr first = library.createModule();
    const ModulePtr second = library.createModule();
    first->setParam(nullptr, QByteArray::fromStdString("camera3N,,1," + tree.path("rec")));
    ASSERT_TRUE(first->applyParam(nullptr));
    ASSERT_TRUE(second->run());
    std::vector<cv::Mat> images;
    ASSERT_TRUE(first->getResult(images, nullptr));
    EXPECT_EQ(identitiesOf(images), Ids{1});
}

std::string copyName(const std::string& randomPart) {
    const fs::path module(FOLDERFEED_MODULE_PATH);
    return module.stem().string() + ".instance-" + randomPart + module.extension().string();
}

// A copy that another running host holds: it is making or loading it.
class HeldCopy {
public:
    explicit HeldCopy(const fs::path& path) {
        std::ofstream(path, std::ios::binary) << "being written";
#if defined(_WIN32)
        handle_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) == 0;
#endif
    }
    ~HeldCopy() {
#if defined(_WIN32)
        CloseHandle(handle_);
#else
        ::close(descriptor_);
#endif
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    bool held() const {
        return held_;
    }

private:
    bool held_ = false;
#if defined(_WIN32)
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int descriptor_ = -1;
#endif
};

// A host killed while it made or loaded its copy leaves it behind; the next
// private instance opened with that folder removes it, but neither a copy
// that a running host holds nor any other file.
TEST(PrivateCopies, leftoversOfKilledHostsGoAtTheNextOpenAndHeldOnesStay) {
    const LogCapture logs;
    const TempTree tree;
    const fs::path copies = tree.makeFolder("copies");
    const fs::path leftover = tree.writeFile("copies/" + copyName("k1lled"), "a killed host's");
    const HeldCopy held(copies / copyName("h0lder"));
    ASSERT_TRUE(held.held());
    const std::vector<fs::path> others = {
        tree.writeFile("copies/" + copyName("TOOLONGNAME"), "not a copy's name"),
        tree.writeFile("copies/" + copyName("UPPERC"), "not a copy's name"),
        tree.writeFile("copies/" + fs::path(FOLDERFEED_MODULE_PATH).filename().string(),
                       "the library itself"),
        tree.writeFile("copies/notes.txt", "")};

    {
        const ModuleLibrary library =
            ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, copies.string());
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_TRUE(fs::exists(copies / copyName("h0lder")));
        for (const fs::path& other : others) {
            EXPECT_TRUE(fs::exists(other)) << other;
        }
        EXPECT_EQ(filesIn(copies), 1 + others.size() + copiesOnDiskWhileLoaded(1));
    }
    EXPECT_EQ(filesIn(copies), 1 + others.size());
}

void setTempFolder(const std::string& folder) {
#if defined(_WIN32)
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
#else
    ::setenv("TMPDIR", folder.c_str(), 1);
#endif
}

// Without a folder of the host's, the copy goes to the user's temp folder,
// and leaves it as it found it.
TEST(PrivateCopies, goToTheTempFolderByDefault) {
    const LogCapture logs;
    const TempTree tree;
    writeIdentityBmp(tree, "rec/f0/camera3N.bmp", 3);
    const fs::path temp = tree.makeFolder("temp");
    setTempFolder(temp.string());
    {
        const ModuleLibrary library = ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH);
        EXPECT_EQ(filesIn(temp), copiesOnDiskWhileLoaded(1));
        const ModulePtr module = library.createModule();
        ASSERT_TRUE(configure(*module, "camera3N,,1," + tree.path("rec")));
        EXPECT_EQ(captureIds(*module), Ids{3});
    }
    EXPECT_EQ(filesIn(temp), 0u);
}

} // namespace
