/*
 * Builds generated folder trees and flat folders of empty files, then times the module's folder
 * walk and file listing against plain std::filesystem, find and readdir loops. writeFolderTree and
 * writeListingFolder must run first, because measureWalk and measureListing only read what those
 * wrote and compare the counts against TreeShape's arithmetic or the given file count. Each
 * measure function builds a list of contestants. Each contestant has a run lambda that fills a
 * vector shared by reference and a check lambda that verifies and clears it. The list goes to
 * timeInterleaved, and the function returns the median of each contestant's samples in list order.
 */
#include "WalkBench.h"

#include "ChildProcess.h"
#include "Interleaved.h"
#include "collectSubFolders.h"
#include "listFilesByPattern.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

// Zero-pads the number to five digits so generated names sort in numeric order, e.g.
// numbered("lot", 7) gives "lot00007".
std::string numbered(const char* prefix, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d", prefix, number);
    return name;
}

void writeEmptyFile(const std::string& path) {
    // O_TRUNC empties a file left by an earlier run, and O_CLOEXEC keeps the descriptor out of
    // child processes such as find.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + path);
    }
    ::close(fd);
}

// Throws rather than returning, so a walk or listing that misses or adds entries stops the
// benchmark instead of yielding a time for different work.
void expectCount(std::size_t found, std::size_t expected, const std::string& who) {
    if (found != expected) {
        throw std::runtime_error(who + " found " + std::to_string(found) + " entries instead of " +
                                 std::to_string(expected));
    }
}

// Deleter for unique_ptr<DIR>, so closedir runs on every way out of the readdir contestant,
// including a throw from push_back.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

// Counts every folder below the root but not the root itself: each top folder, each middle one
// under it and each leaf under those, e.g. top 2, middle 5, leaves 10 gives 2 + 10 + 100 = 112.
std::size_t TreeShape::folders() const {
    const auto t = static_cast<std::size_t>(top);
    const auto m = static_cast<std::size_t>(middle);
    return t + t * m + t * m * static_cast<std::size_t>(leaves);
}

// Files sit only in leaf folders, so the count is all leaves times filesPerLeaf, e.g. 2 * 5 * 10 *
// 2 = 200.
std::size_t TreeShape::files() const {
    return static_cast<std::size_t>(top) * static_cast<std::size_t>(middle) *
           static_cast<std::size_t>(leaves) * static_cast<std::size_t>(filesPerLeaf);
}

void writeFolderTree(const std::string& root, const TreeShape& shape) {
    for (int t = 0; t < shape.top; ++t) {
        for (int m = 0; m < shape.middle; ++m) {
            for (int l = 0; l < shape.leaves; ++l) {
                const std::string leaf = root + "/" + numbered("day", t) + "/" +
                                         numbered("lot", m) + "/" + numbered("capture", l);
                // Also creates the day and lot folders on their first leaf and leaves existing
                // ones alone.
                fs::create_directories(leaf);
                for (int f = 0; f < shape.filesPerLeaf; ++f) {
                    writeEmptyFile(leaf + "/" + numbered("camera1_image", f) + ".bmp");
                }
            }
        }
    }
}

WalkTimes measureWalk(const std::string& root, const TreeShape& shape, int repeats) {
    std::vector<std::string> moduleFolders;
    std::vector<std::string> plainFolders;
    const std::vector<Contestant> contestants = {
        {"module", [&](int) { collectSubFolders(root, moduleFolders); },
         [&](int) {
             // Clearing after the check keeps the next run's count from adding to this one.
             expectCount(moduleFolders.size(), shape.folders(), "the module's walk");
             moduleFolders.clear();
         }},
        {"filesystem",
         [&](int) {
             // The iterator does not yield the root itself, which matches folders() leaving the
             // root out.
             for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
                 if (entry.is_directory()) {
                     plainFolders.push_back(entry.path().string());
                 }
             }
         },
         [&](int) {
             expectCount(plainFolders.size(), shape.folders(), "the std::filesystem walk");
             plainFolders.clear();
         }},
        {"find",
         [&](int) {
             // find's output is discarded, so there is nothing to count and this contestant has no
             // check.
             runDiscardingOutput("find", {root, "-type", "d"});
         },
         nullptr},
    };
    const auto samples = timeInterleaved(contestants, 1, repeats);
    // Medians are read by position, so the order of the contestant list decides which WalkTimes
    // field each one fills.
    return {median(samples[0]), median(samples[1]), median(samples[2])};
}

void writeListingFolder(const std::string& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        writeEmptyFile(folder + "/" + numbered("frame_", i) + ".bmp");
    }
}

ListingTimes measureListing(const std::string& folder, int count, int repeats) {
    std::vector<std::string> moduleFiles;
    std::vector<std::string> plainFiles;
    const std::vector<Contestant> contestants = {
        {"module", [&](int) { listFilesByPattern(folder, moduleFiles, "bmp"); },
         [&](int) {
             expectCount(moduleFiles.size(), static_cast<std::size_t>(count),
                         "the module's listing");
             moduleFiles.clear();
         }},
        {"readdir",
         [&](int) {
             const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
             // A failed opendir throws with errno instead of timing an empty listing.
             if (!dir) {
                 throw std::system_error(errno, std::generic_category(), "opendir " + folder);
             }
             while (const dirent* entry = readdir(dir.get())) {
                 const std::string name = entry->d_name;
                 // No pattern filter here: every entry but . and .. counts, which equals count
                 // only while the folder holds nothing but the generated files.
                 if (name != "." && name != "..") {
                     plainFiles.push_back(folder + "/" + name);
                 }
             }
         },
         [&](int) {
             expectCount(plainFiles.size(), static_cast<std::size_t>(count), "the readdir loop");
             plainFiles.clear();
         }},
    };
    const auto samples = timeInterleaved(contestants, 1, repeats);
    return {median(samples[0]), median(samples[1])};
}
