// The loader as a host author meets it: every way a library can fail to
// load, with the message that says so, and the trap of one file opened twice
// under two names, which would give two cameras one state.

#include "loader/HostCalls.h"
#include "loading/ModuleLibrary.h"

#include "support/ModuleHost.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#if defined(_WIN32)
#include "support/WindowsHeaders.h"
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string sameSeparators(std::string text) {
#if defined(_WIN32)
    std::replace(text.begin(), text.end(), '/', '\\');
#endif
    return text;
}

using Reason = ModuleLoadError::Reason;
using Ids = std::vector<int>;

std::string moduleFileName() {
    return fs::path(FOLDERFEED_MODULE_PATH).filename().string();
}

enum class Opening { Plain, Private };

ModuleLibrary open(Opening opening, const std::string& path, const TempTree& tree) {
    return opening == Opening::Plain ? ModuleLibrary(path)
                                     : ModuleLibrary::openPrivate(path, tree.path("copies"));
}

struct FailureCase {
    const char* name;
    // Makes what is opened; returns its path.
    std::string (*make)(const TempTree& tree);
    Reason reason;
    std::string detail;
};

class LoaderFailure : public testing::TestWithParam<std::tuple<FailureCase, Opening>> {
protected:
    LogCapture logs;
    TempTree tree;
};

TEST_P(LoaderFailure, isReportedWithItsReasonAndLeavesNoCopy) {
    const auto& [failure, opening] = GetParam();
    tree.makeFolder("copies");
    const std::string path = failure.make(tree);
    try {
        const ModuleLibrary library = open(opening, path, tree);
        FAIL() << "loaded " << path;
    } catch (const ModuleLoadError& error) {
        EXPECT_EQ(error.reason(), failure.reason) << error.what();
        const std::string message = error.what();
        const std::string start = "cannot load module library " + path + ": ";
        EXPECT_EQ(message.compare(0, start.size(), start), 0) << message;
        EXPECT_NE(message.find(failure.detail), std::string::npos) << message;
    }
    EXPECT_EQ(filesIn(tree.root() / "copies"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoaderFailure,
    testing::Combine(
        testing::Values(
            FailureCase{"missingFile", [](const TempTree& t) { return t.path("none.so"); },
                        Reason::MissingFile, "no such file"},
            FailureCase{"missingFolder",
                        [](const TempTree& t) { return t.path("no/such/folder/module.so"); },
                        Reason::MissingFile, "no such file"},
            FailureCase{"folder",
                        [](const TempTree& t) { return t.makeFolder("module.so").string(); },
                        Reason::NotALibrary, "a folder, not a library file"},
            FailureCase{"textFile",
                        [](const TempTree& t) {
                            return t.writeFile("notes.so", "not a library\n").string();
                        },
                        Reason::NotALibrary, "not a library that this process can load"},
            FailureCase{"emptyFile",
                        [](const TempTree& t) { return t.writeFile("empty.so").string(); },
                        Reason::NotALibrary, "not a library that this process can load"},
            FailureCase{"libraryWithoutCreate",
                        [](const TempTree&) { return std::string(FOLDERFEED_ONLY_DESTORY_PATH); },
                        Reason::MissingFunction,
                        "it has no entry point 'create', so it is no folder camera module"},
            FailureCase{"libraryWithoutDestory",
                        [](const TempTree&) { return std::string(FOLDERFEED_ONLY_CREATE_PATH); },
                        Reason::MissingFunction,
                        "it has no entry point 'destory', so it is no folder camera module"}),
        testing::Values(Opening::Plain, Opening::Private)),
    [](const testing::TestParamInfo<std::tuple<FailureCase, Opening>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Opening::Plain ? "Plain" : "Private");
    });

// A private instance that cannot write its copy says where it tried.
TEST(LoaderFailureOfCopy, copyFolderThatDoesNotExistIsNamed) {
    const LogCapture logs;
    const TempTree tree;
    const std::string folder = tree.path("no-such-folder");
    try {
        const ModuleLibrary library = ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, folder);
        FAIL() << "opened with a copy in " << folder;
    } catch (const ModuleLoadError& error) {
        EXPECT_EQ(error.reason(), Reason::NoPrivateCopy) << error.what();
        EXPECT_NE(std::string(error.what()).find("cannot write its private copy " + folder),
                  std::string::npos)
            << error.what();
    }
}

// Something at the path that is no file: opening it could wait for ever (a
// named pipe waits for a writer, holding the loader's lock, so that every
// other load in the process waited too) or open a device. Each is refused at
// once, with what it is. The opening runs beside the test, which gives it a
// few seconds and then releases what it waits for, so that a failure cannot
// hang the suite.
struct SpecialFile {
    const char* name;
    // Makes what is opened, and sets release to what frees an opening that
    // waits on it.
    std::string (*make)(const TempTree& tree, std::function<void()>& release);
    std::string detail;
};

class SpecialFileAsModule : public testing::TestWithParam<std::tuple<SpecialFile, Opening>> {
protected:
    LogCapture logs;
    TempTree tree;
};

TEST_P(SpecialFileAsModule, isRefusedAtOnceNamingWhatItIs) {
    const auto& [special, opening] = GetParam();
    tree.makeFolder("copies");
    std::function<void()> release = [] {};
    const std::string path = special.make(tree, release);
    std::future<std::string> outcome = std::async(std::launch::async, [&, opening = opening] {
        try {
            const ModuleLibrary library = open(opening, path, tree);
            return std::string("loaded");
        } catch (const ModuleLoadError& error) {
            return std::string(error.what());
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const bool answered = outcome.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The loader may open what it waits on more than once.
    while (outcome.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        release();
    }
    const std::string message = outcome.get();
    ASSERT_TRUE(answered) << "the opening waited for what " << path << " names; then: " << message;
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(message, "cannot load module library " + path + ": " + special.detail);
    EXPECT_EQ(filesIn(tree.root() / "copies"), 0u);
}

std::vector<SpecialFile> specialFiles() {
    return {
#if defined(_WIN32)
        SpecialFile{"namedPipe",
                    [](const TempTree&, std::function<void()>& release) {
                        const std::string name =
                            "\\\\.\\pipe\\folderfeed-test-" + std::to_string(GetCurrentProcessId());
                        HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX,
                                                       PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
                        release = [pipe] { CloseHandle(pipe); };
                        return name;
                    },
                    "a named pipe, not a library file"},
            SpecialFile{"deviceNameInAFolder",
                        [](const TempTree& t, std::function<void()>&) {
                            return (t.root() / "NUL.dll").string();
                        },
                        "a device, not a library file"},
            SpecialFile{
                "deviceNamespace",
                [](const TempTree&, std::function<void()>&) { return std::string("\\\\.\\COM1"); },
                "a device, not a library file"},
#else
        SpecialFile{"namedPipe",
                    [](const TempTree& t, std::function<void()>& release) {
                        const std::string path = t.path("pipe.so");
                        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
                        // A writer that comes and goes gives the waiting
                        // reader the end of the file.
                        release = [path] { ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK)); };
                        return path;
                    },
                    "a named pipe, not a library file"},
            SpecialFile{"linkToADevice",
                        [](const TempTree& t, std::function<void()>&) {
                            return t.makeLink("zero.so", "/dev/zero").string();
                        },
                        "a device, not a library file"},
            SpecialFile{"socket",
                        [](const TempTree& t, std::function<void()>&) {
                            const std::string path = t.path("socket.so");
                            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
                            sockaddr_un address{};
                            address.sun_family = AF_UNIX;
                            path.copy(address.sun_path, sizeof address.sun_path - 1);
                            EXPECT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address),
                                             sizeof address),
                                      0);
                            ::close(listening);
                            return path;
                        },
                        "a socket, not a library file"},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileAsModule,
                         testing::Combine(testing::ValuesIn(specialFiles()),
                                          testing::Values(Opening::Plain, Opening::Private)),
                         [](const testing::TestParamInfo<std::tuple<SpecialFile, Opening>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Opening::Plain ? "Plain"
                                                                               : "Private");
                         });

// Another name for the module file: what a host author tries for a second
// camera.
struct SecondName {
    const char* name;
    std::string (*make)(const TempTree& tree, const std::string& original);
};

class SameFileTwice : public testing::TestWithParam<SecondName> {
protected:
    void SetUp() override {
        original = tree.path("lib/" + moduleFileName());
        tree.makeFolder("lib");
        // A file of the test's own, so that a hard link to it lies on the
        // same file system.
        fs::copy_file(FOLDERFEED_MODULE_PATH, original);
        writeIdentityBmp(tree, "left/f0/camera3P.bmp", 1);
        writeIdentityBmp(tree, "right/f0/camera3P.bmp", 2);
    }

    LogCapture logs;
    TempTree tree;
    std::string original;
};

// Opened again under any name, the file would be the same loaded library:
// two "cameras" would share one configuration and one folder list, and each
// would replay the other's folders. The second opening is refused, its
// message points to private instances, and the first camera is untouched.
TEST_P(SameFileTwice, secondOpeningIsRefusedAndPointsToPrivateInstances) {
    std::optional<ModuleLibrary> first(std::in_place, original);
    ModulePtr left = first->createModule();
    ASSERT_TRUE(configure(*left, "camera3P,,1," + tree.path("left")));

    std::string second;
    try {
        second = GetParam().make(tree, original);
    } catch (const fs::filesystem_error& error) {
#if defined(_WIN32)
        GTEST_SKIP() << "this Windows file system makes no such name: " << error.what();
#else
        FAIL() << error.what();
#endif
    }
    try {
        const ModuleLibrary again(second);
        FAIL() << second << " opened while " << original << " is loaded";
    } catch (const ModuleLoadError& error) {
        const std::string message = error.what();
        EXPECT_EQ(error.reason(), Reason::AlreadyLoaded) << message;
        EXPECT_EQ(message.find("cannot load module library " + second + ": "), 0u) << message;
        EXPECT_NE(message.find("private instance"), std::string::npos) << message;
        if (second != original) {
            // Windows names the loaded file with its own separators.
            EXPECT_NE(sameSeparators(message).find("as " + sameSeparators(original)),
                      std::string::npos)
                << message;
        }
    }

    // The way out that the message gives: a private instance of that name.
    const ModuleLibrary privateLibrary =
        ModuleLibrary::openPrivate(second, tree.makeFolder("copies").string());
    const ModulePtr right = privateLibrary.createModule();
    ASSERT_TRUE(configure(*right, "camera3P,,1," + tree.path("right")));
    EXPECT_EQ(captureIds(*left), Ids{1});
    EXPECT_EQ(captureIds(*right), Ids{2});

    // Once the first camera is gone, its file is free to be opened again.
    left.reset();
    first.reset();
    const ModuleLibrary reopened(second);
    EXPECT_EQ(reopened.path(), second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameFileTwice,
    testing::Values(
        SecondName{"samePath",
                   [](const TempTree&, const std::string& original) { return original; }},
        SecondName{"symbolicLink",
                   [](const TempTree& t, const std::string& original) {
                       return t.makeLink("links/" + moduleFileName(), original).string();
                   }},
        SecondName{"hardLink",
                   [](const TempTree& t, const std::string& original) {
                       t.makeFolder("hard");
                       const fs::path link = t.root() / "hard" / moduleFileName();
                       fs::create_hard_link(original, link);
                       return link.string();
                   }},
        SecondName{"pathThroughALinkedFolder",
                   [](const TempTree& t, const std::string&) {
                       return (t.makeLink("linked-lib", t.path("lib")) / moduleFileName()).string();
                   }},
        SecondName{"pathWithDotDot",
                   [](const TempTree& t, const std::string&) {
                       t.makeFolder("other");
                       return t.path("other/../lib/" + moduleFileName());
                   }}),
    [](const testing::TestParamInfo<SecondName>& info) { return info.param.name; });

// Module objects keep their library loaded: however a host orders its
// variables, destory runs before the library's code goes.
TEST(ModuleObjects, outliveTheLibraryObjectThatMadeThem) {
    const LogCapture logs;
    const TempTree tree;
    writeIdentityBmp(tree, "rec/f0/camera3P.bmp", 7);
    ModulePtr camera;
    {
        const ModuleLibrary library(FOLDERFEED_MODULE_PATH);
        camera = library.createModule();
    }
    ASSERT_TRUE(configure(*camera, "camera3P,,1," + tree.path("rec")));
    EXPECT_EQ(captureIds(*camera), Ids{7});
    camera.reset();
    EXPECT_EQ(logs.texts().back(), "[INFO]  Kelvra_FolderFeed  destory success!");
}

} // namespace
