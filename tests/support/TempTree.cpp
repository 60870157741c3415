/*
 * Makes a uniquely named folder for each test and removes it whole when the object goes. The
 * helpers build folders, files and links inside it from paths relative to that root, making
 * missing parent folders first. memoryTempFolder picks a parent in memory for very large trees.
 */
#include "support/TempTree.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace fs = std::filesystem;

TempTree::TempTree() : TempTree(fs::temp_directory_path()) {}

TempTree::TempTree(const fs::path& parent) {
    std::random_device seed;
    std::mt19937_64 generator(seed());
    // create_directory returns false when the name exists, so a clash costs only another random
    // name; 100 clashes in a row throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = parent / ("folderfeed-test-" + std::to_string(generator()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            // Readable by all, so a case that drops its privileges can use it.
            fs::permissions(candidate, fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
            root_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temp folder");
}

TempTree::~TempTree() {
    // One error_code serves every call below, so the destructor never throws; a failed iteration
    // ends the loop and remove_all still runs.
    std::error_code error;
    // A test may have taken permissions away; give them back so all goes.
    for (auto it = fs::recursive_directory_iterator(
             root_, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Links are skipped because permissions follows a link and would change its target, which
        // may lie outside the tree.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
    }
    // remove_all removes links themselves, not what they point to.
    fs::remove_all(root_, error);
}

fs::path TempTree::makeFolder(const std::string& relative) const {
    const fs::path folder = root_ / relative;
    fs::create_directories(folder);
    return folder;
}

fs::path TempTree::writeFile(const std::string& relative, const std::string& bytes) const {
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

fs::path TempTree::makeLink(const std::string& relative, const std::string& target) const {
    const fs::path link = root_ / relative;
    fs::create_directories(link.parent_path());
    // target is stored as written, so a relative target resolves from the link's folder.
    fs::create_symlink(target, link);
    return link;
}

fs::path memoryTempFolder() {
#if !defined(_WIN32)
    const fs::path memory = "/dev/shm";
    std::error_code error;
    // The memory folder is used only when it is a folder that this process may write.
    if (fs::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0) {
        return memory;
    }
#endif
    return fs::temp_directory_path();
}
