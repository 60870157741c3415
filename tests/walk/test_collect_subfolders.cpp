#include "collectSubFolders.h"
#include "listFilesByPattern.h"
#include "search/WalkBound.h"

#include "support/NativePath.h"
#include "support/TempTree.h"

#if defined(_WIN32)
#include "support/WindowsHeaders.h"
#else
#include "support/DropPrivileges.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// Paths relative to the tree's root, so expectations read like the tree.
Paths relativeTo(const TempTree& tree, const Paths& paths) {
    Paths relative;
    for (const auto& path : paths) {
        EXPECT_EQ(path.rfind(tree.rootText(), 0), 0u) << path;
        relative.push_back(path.substr(tree.rootText().size() + 1));
    }
    return relative;
}

Paths native(std::initializer_list<const char*> relative) {
    Paths paths;
    for (const char* path : relative) {
        paths.push_back(nativePath(path));
    }
    return paths;
}

Paths walk(const TempTree& tree) {
    Paths folders;
    collectSubFolders(tree.rootText(), folders);
    return relativeTo(tree, folders);
}

TEST(CollectSubFolders, takesEntriesInTargetPlatformNameOrderDepthFirst) {
    TempTree tree;
    for (const char* folder : {"b", "_x", "Z", "ab", "a_", "A/A2", "A/A1"}) {
        tree.makeFolder(folder);
    }
    tree.writeFile("0file");
    tree.writeFile("A/A1/deep.bmp");
    // Letters fold to upper case and '_' sorts after them, whatever order the
    // file system keeps.
    EXPECT_EQ(walk(tree), native({"A", "A/A1", "A/A2", "ab", "a_", "b", "Z", "_x"}));
}

#if !defined(_WIN32)
// Names that differ only in letter case cannot both exist on Windows.
TEST(CollectSubFolders, namesEqualButForLetterCaseComeInRawByteOrder) {
    TempTree tree;
    for (const char* folder : {"b", "a", "B", "A"}) {
        tree.makeFolder(folder);
    }
    EXPECT_EQ(walk(tree), (Paths{"A", "a", "B", "b"}));
}
#endif

TEST(CollectSubFolders, rootWithFilesOnlyAppendsNothing) {
    TempTree tree;
    tree.writeFile("one.bmp");
    tree.writeFile("two.tiff");
    EXPECT_TRUE(walk(tree).empty());
}

TEST(CollectSubFolders, keepsWhatTheListHeldAndTheRootTextAsGiven) {
    TempTree tree;
    tree.makeFolder("A/B");
    // A trailing separator is not doubled: the join adds one only when the
    // text does not already end in one.
    for (const std::string& root : {tree.rootText(), tree.rootText() + nativeSeparator}) {
        Paths folders{"earlier"};
        collectSubFolders(root, folders);
        const std::string r = tree.rootText() + nativeSeparator;
        EXPECT_EQ(folders, (Paths{"earlier", r + "A", r + nativePath("A/B")})) << root;
    }
}

// Every folder that the walk finds is a capture folder: its text, handed to
// the pattern listing or to a new walk, must name that same folder again,
// whatever letters its name holds.
TEST(CollectSubFolders, folderTextsNameTheSameFolderForTheListingAndTheWalk) {
    TempTree tree;
    const fs::path folder = tree.root() / fs::u8path("caf\xc3\xa9"); // café
    fs::create_directories(folder / "inner");
    std::ofstream(folder / "x.bmp") << "x";
    Paths folders;
    collectSubFolders(tree.rootText(), folders);
    ASSERT_EQ(folders.size(), 2u);
    Paths files;
    listFilesByPattern(folders[0], files, "bmp");
    EXPECT_EQ(files, Paths{folders[0] + nativeSeparator + "x.bmp"});
    Paths again;
    collectSubFolders(folders[0], again);
    EXPECT_EQ(again, Paths{folders[1]});
}

#if defined(_WIN32)
// The narrow text of a name is in the code page of the file functions. A
// name with a letter outside it has no text that names it: the walk stops
// there rather than hand over a look-alike that names another folder or none.
TEST(CollectSubFolders, nameOutsideTheCodePageThrowsKeepingEarlierFolders) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the name is chosen to be outside code page 1252, which is not in use";
    }
    TempTree tree;
    tree.makeFolder("A");
    fs::create_directory(tree.root() / L"\u4e2d");
    Paths folders;
    EXPECT_THROW(collectSubFolders(tree.rootText(), folders), std::system_error);
    EXPECT_EQ(folders, Paths{tree.path("A")});
}

// A Windows host may write a root with forward slashes: it stays as given in
// front of every folder, and the walk joins with its own separator.
TEST(CollectSubFolders, rootWithForwardSlashesKeepsThemInFront) {
    TempTree tree;
    tree.makeFolder("A/B");
    std::string root = tree.rootText();
    std::replace(root.begin(), root.end(), '\\', '/');
    Paths folders;
    collectSubFolders(root, folders);
    EXPECT_EQ(folders, (Paths{root + "\\A", root + "\\A\\B"}));
}
#endif

#if !defined(_WIN32)
// On Windows names are UTF-16 and the narrow text is a code-page conversion
// of them, not the bytes that the file system holds; links need a privilege
// there that the cross-built tests do not have, and folder permissions are
// access lists that chmod does not reach. These cases run on POSIX only.

TEST(CollectSubFolders, namesThatAreNotUtf8PassThroughAsBytes) {
    TempTree tree;
    const std::string name = "cap\xff\xfe";
    tree.makeFolder(name + "/inner");
    EXPECT_EQ(walk(tree), (Paths{name, name + "/inner"}));
}

TEST(CollectSubFolders, followsLinksToFoldersAndSkipsDanglingOnes) {
    TempTree tree;
    tree.makeFolder("elsewhere/inside");
    tree.makeFolder("rec");
    tree.writeFile("file.bmp");
    tree.makeLink("rec/linked", tree.path("elsewhere"));
    tree.makeLink("rec/dangling", tree.path("missing"));
    tree.makeLink("rec/tofile", tree.path("file.bmp"));
    Paths folders;
    collectSubFolders(tree.path("rec"), folders);
    EXPECT_EQ(folders, (Paths{tree.path("rec/linked"), tree.path("rec/linked/inside")}));
}

TEST(CollectSubFolders, linkToAnAncestorIsAppendedOnceButNotWalked) {
    TempTree tree;
    tree.makeFolder("A");
    tree.makeLink("A/up", "..");
    EXPECT_EQ(walk(tree), (Paths{"A", "A/up"}));
}

TEST(CollectSubFolders, twoCrossingLinksStayFinite) {
    TempTree tree;
    tree.makeFolder("A");
    tree.makeFolder("B");
    tree.makeLink("A/up", "..");
    tree.makeLink("B/toA", "../A");
    // B/toA is A, but A is not on B's descent path, so it is walked once there.
    EXPECT_EQ(walk(tree), (Paths{"A", "A/up", "B", "B/toA", "B/toA/up"}));
}

// Links that share folders without a cycle. Each level links the next one
// from two places, so the bottom folder has 2^depth paths.
void linkLevels(const TempTree& tree, int depth, int linksPerLevel) {
    for (int level = 0; level < depth; ++level) {
        tree.makeFolder("L" + std::to_string(level));
        for (int link = 0; link < linksPerLevel; ++link) {
            tree.makeLink("L" + std::to_string(level) + "/to" + std::to_string(link) + "_bmp",
                          "../L" + std::to_string(level + 1));
        }
    }
    tree.writeFile("L" + std::to_string(depth) + "/bottom.bmp");
}

TEST(CollectSubFolders, folderLinkedIntoAFewPlacesIsWalkedInEach) {
    TempTree tree;
    tree.makeFolder("shared/inner");
    for (const char* capture : {"A", "B", "C"}) {
        tree.makeFolder(std::string("rec/") + capture);
        tree.makeLink(std::string("rec/") + capture + "/shared", "../../shared");
    }
    Paths folders;
    collectSubFolders(tree.path("rec"), folders);
    EXPECT_EQ(relativeTo(tree, folders),
              (Paths{"rec/A", "rec/A/shared", "rec/A/shared/inner", "rec/B", "rec/B/shared",
                     "rec/B/shared/inner", "rec/C", "rec/C/shared", "rec/C/shared/inner"}));
}

// Links that share folders are walked along every path while those paths
// stay near the size of the real tree: four levels of two links reach the
// bottom folder 16 times, and each time it is walked.
TEST(CollectSubFolders, linksThatShareFoldersAreWalkedAlongEveryPath) {
    TempTree tree;
    linkLevels(tree, 4, 2);
    Paths folders;
    collectSubFolders(tree.path("L0"), folders);
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(),
                            [](const std::string& path) {
                                return path.size() > 3 && path.rfind("_bmp") == path.size() - 4;
                            }),
              2 + 4 + 8 + 16);
}

// What work gives, run in a child process: a walk or listing without its
// bound would run for days, and the child is killed after mostSeconds, so
// that the test fails on its figures, not on the suite's timeout. nullopt
// when the child gave nothing in time.
std::optional<std::string> runInAChild(int mostSeconds, const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string report = work();
        [[maybe_unused]] const ssize_t written = ::write(channel[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(mostSeconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUpAt) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(channel[0]);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string report(256, '\0');
    const ssize_t got = ::read(channel[0], report.data(), report.size());
    ::close(channel[0]);
    report.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return report;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Six levels of 32 links: 32^6 paths to the bottom folder. The walk stops with
// the error for too many links, naming the path at which it passed its bound,
// after the paths that came before it: no more folders reached again than the
// bound allows for a real tree of seven folders, in well under a second.
TEST(CollectSubFolders, linksWhosePathsMultiplyStopWithTheLinkErrorNamingThePath) {
    const TempTree tree(memoryTempFolder());
    linkLevels(tree, 6, 32);
    const std::optional<std::string> report = runInAChild(30, [&] {
        const auto started = std::chrono::steady_clock::now();
        Paths folders;
        bool linkError = false;
        try {
            collectSubFolders(tree.path("L0"), folders);
        } catch (const fs::filesystem_error& error) {
            linkError =
                error.code() == std::make_error_code(std::errc::too_many_symbolic_link_levels) &&
                !folders.empty() && error.path1().string() == folders.back();
        }
        return std::to_string(folders.size()) + " " + (linkError ? "1" : "0") + " " +
               std::to_string(secondsSince(started));
    });
    ASSERT_TRUE(report.has_value()) << "the walk went on for more than 30 s";
    std::size_t folders = 0;
    int linkError = 0;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(report->c_str(), "%zu %d %lf", &folders, &linkError, &seconds), 3);
    EXPECT_EQ(linkError, 1) << "no link error naming the last folder";
    // L1 to L6 are reached the first time, each once.
    constexpr std::uint64_t firstFolders = 6;
    EXPECT_GT(folders, firstFolders + WalkBound::repeatFolderAllowance / 2);
    EXPECT_LE(folders, firstFolders + WalkBound::repeatFolderAllowance +
                           WalkBound::repeatFactor * firstFolders + 1);
    EXPECT_LT(seconds, 5.0);
}

// One calibration folder, with a folder of its own, linked from 10,000
// capture folders: the walk enters it at every link.
TEST(CollectSubFolders, folderLinkedFromTenThousandCaptureFoldersIsWalkedAtEveryLink) {
    const TempTree tree(memoryTempFolder());
    tree.makeFolder("rec/calibration/dark");
    for (int capture = 0; capture < 10000; ++capture) {
        tree.makeLink("rec/capture" + std::to_string(capture) + "/calibration", "../calibration");
    }
    Paths folders;
    collectSubFolders(tree.path("rec"), folders);
    ASSERT_EQ(folders.size(), 2u + 10000u * 3u);
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(),
                            [](const std::string& path) {
                                return path.size() > 5 && path.rfind("/dark") == path.size() - 5;
                            }),
              10001);
}

// Links that lead back: a folder link to the folder that holds it or to an
// ancestor is a folder on the walk's own descent path, appended but not
// entered. A link that leads round a circle of links (x -> x, or two that
// point to each other) names no type at all: its status query fails, and the
// walk ends with the error for "status" and the link's path, keeping what it
// appended before.
struct SelfLink {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links; // path, target
    Paths walked;
    const char* failsAt; // the link whose status fails; nullptr: no failure
};

class CollectSubFoldersSelfLink : public testing::TestWithParam<SelfLink> {};

TEST_P(CollectSubFoldersSelfLink, isAppendedWithoutEnteringOrFailsItsStatusQuery) {
    TempTree tree;
    tree.makeFolder("A/B");
    for (const auto& [path, target] : GetParam().links) {
        tree.makeLink(path, target);
    }
    Paths folders;
    try {
        collectSubFolders(tree.rootText(), folders);
        EXPECT_EQ(GetParam().failsAt, nullptr) << "no error for a link round a circle";
    } catch (const fs::filesystem_error& error) {
        ASSERT_NE(GetParam().failsAt, nullptr) << error.what();
        EXPECT_EQ(std::string(error.what()).rfind("filesystem error: status", 0), 0u)
            << error.what();
        EXPECT_EQ(error.path1(), tree.root() / GetParam().failsAt);
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    EXPECT_EQ(relativeTo(tree, folders), GetParam().walked);
}

INSTANTIATE_TEST_SUITE_P(
    Links, CollectSubFoldersSelfLink,
    testing::Values(SelfLink{"toItself", {{"A/loop", "loop"}}, {"A", "A/B"}, "A/loop"},
                    SelfLink{"pairToEachOther", {{"A/p", "q"}, {"A/q", "p"}}, {"A", "A/B"}, "A/p"},
                    SelfLink{"toItsOwnFolder", {{"A/here", "."}}, {"A", "A/B", "A/here"}, nullptr},
                    SelfLink{"toItsParent", {{"A/B/up", ".."}}, {"A", "A/B", "A/B/up"}, nullptr},
                    SelfLink{"toItselfInADeeperFolder",
                             {{"A/B/loop", "loop"}, {"A/B/back", "../B"}},
                             {"A", "A/B", "A/B/back"},
                             "A/B/loop"}),
    [](const testing::TestParamInfo<SelfLink>& info) { return info.param.name; });

// Nine entries that name one folder, the folder itself and eight links to
// it: each is listed and entered, as often as links lead there. The listing
// bounded every folder to eight entries, and the ninth way was listed but
// not entered.
TEST(ListFilesByPattern, nineEntriesThatNameOneFolderAreEachListedAndEntered) {
    TempTree tree;
    tree.writeFile("F/shared_bmp/x.bmp");
    for (int link = 1; link <= 8; ++link) {
        tree.makeLink("F/link" + std::to_string(link) + "_bmp", "shared_bmp");
    }
    Paths listed;
    listFilesByPattern(tree.path("F"), listed, "bmp");
    Paths expected;
    for (int link = 1; link <= 8; ++link) {
        const std::string folder = "F/link" + std::to_string(link) + "_bmp";
        expected.push_back(folder);
        expected.push_back(folder + "/x.bmp");
    }
    expected.push_back("F/shared_bmp");
    expected.push_back("F/shared_bmp/x.bmp");
    EXPECT_EQ(relativeTo(tree, listed), expected);
}

// Links that share folders multiply the paths: six levels of four links
// give 4096 paths to the bottom file. The listing takes every one of them, as
// the folder walk does, since they stay within the bound for folders reached
// again (WalkBound), which the real tree's few folders set.
TEST(ListFilesByPattern, linksThatShareFoldersAreListedAlongEveryPathWithinTheBound) {
    TempTree tree;
    linkLevels(tree, 6, 4);
    Paths listed;
    listFilesByPattern(tree.path("L0"), listed, "bmp");
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const std::string& path) {
                                return path.find("bottom.bmp") != std::string::npos;
                            }),
              4096);
}

// Six levels of 32 links, 32^6 paths to the bottom file: the listing reports
// nothing, so past the bound it lists a folder reached again without
// entering it. The folders it enters again stay within the bound's figures,
// and the listing ends in well under a second of work.
TEST(ListFilesByPattern, linksWhosePathsMultiplyAreEnteredWithinTheBoundsFigures) {
    const TempTree tree(memoryTempFolder());
    linkLevels(tree, 6, 32);
    const std::optional<std::string> report = runInAChild(30, [&] {
        const auto started = std::chrono::steady_clock::now();
        Paths listed;
        listFilesByPattern(tree.path("L0"), listed, "bmp");
        const auto bottoms =
            std::count_if(listed.begin(), listed.end(), [](const std::string& path) {
                return path.find("bottom.bmp") != std::string::npos;
            });
        return std::to_string(listed.size() - static_cast<std::size_t>(bottoms)) + " " +
               std::to_string(bottoms) + " " + std::to_string(secondsSince(started));
    });
    ASSERT_TRUE(report.has_value()) << "the listing went on for more than 30 s";
    std::size_t folders = 0;
    std::size_t bottoms = 0;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(report->c_str(), "%zu %zu %lf", &folders, &bottoms, &seconds), 3);
    // Reached the first time: L1 to L6.
    constexpr std::uint64_t firstFolders = 6;
    const std::uint64_t mostEnteredAgain =
        WalkBound::repeatFolderAllowance + WalkBound::repeatFactor * firstFolders;
    EXPECT_GT(bottoms, 1000u) << "the bound stopped the listing early";
    // Each bottom file lies in a folder entered; each folder entered lists
    // at most 32 folders.
    EXPECT_LE(bottoms, mostEnteredAgain + 1);
    EXPECT_LE(folders, 32 * (mostEnteredAgain + firstFolders + 1));
    EXPECT_LT(seconds, 5.0) << folders << " folders, " << bottoms << " files";
}
#endif

struct UnopenableRoot {
    const char* name;
    std::string (*rootText)(const TempTree&);
};

class CollectSubFoldersRootError : public testing::TestWithParam<UnopenableRoot> {};

TEST_P(CollectSubFoldersRootError, throwsAtOnceAndAppendsNothing) {
    TempTree tree;
    tree.writeFile("plain.bmp");
    Paths folders{"kept"};
    EXPECT_THROW(collectSubFolders(GetParam().rootText(tree), folders), fs::filesystem_error);
    EXPECT_EQ(folders, Paths{"kept"});
}

INSTANTIATE_TEST_SUITE_P(
    Roots, CollectSubFoldersRootError,
    testing::Values(UnopenableRoot{"empty", [](const TempTree&) { return std::string(); }},
                    UnopenableRoot{"missing", [](const TempTree& t) { return t.path("missing"); }},
                    UnopenableRoot{"file", [](const TempTree& t) { return t.path("plain.bmp"); }},
                    UnopenableRoot{"zeroByte",
                                   [](const TempTree& t) { return t.rootText() + '\0' + "x"; }}),
    [](const testing::TestParamInfo<UnopenableRoot>& info) { return info.param.name; });

#if !defined(_WIN32)
TEST(CollectSubFolders, unlistableFolderIsAppendedThenThrowsKeepingEarlierFolders) {
    TempTree tree;
    tree.makeFolder("a_before/inner");
    tree.makeFolder("b_locked/hidden");
    tree.makeFolder("c_after");
    fs::permissions(tree.root() / "b_locked", fs::perms::none);

    const std::string outcome = runUnprivileged([&] {
        Paths folders;
        try {
            collectSubFolders(tree.rootText(), folders);
            return std::string("no exception");
        } catch (const fs::filesystem_error& error) {
            return (error.path1() == tree.root() / "b_locked" ? std::string("locked ")
                                                              : std::string("other ")) +
                   std::to_string(folders.size()) + " " +
                   folders.back().substr(tree.rootText().size());
        }
    });
    if (outcome == runUnprivilegedUnavailable) {
        GTEST_SKIP() << "cannot drop root privileges here, and root reads every folder";
    }
    EXPECT_EQ(outcome, "locked 3 /b_locked");
}
#endif

} // namespace
