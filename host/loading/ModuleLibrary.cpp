/*
 * Builds the module library's path, under the platform's file name, from a folder or from a
 * program path.
 */
#include "loading/ModuleLibrary.h"

#include <filesystem>

namespace {

#if defined(_WIN32)
constexpr const char* moduleFileName = "Kelvra_FolderFeed.dll";
#else
constexpr const char* moduleFileName = "libKelvra_FolderFeed.so";
#endif

} // namespace

std::string folderfeed::moduleLibraryBeside(const std::string& programPath) {
    // A bare program name has an empty parent, so the result is the file name alone, relative to
    // the working folder.
    return moduleLibraryIn(std::filesystem::path(programPath).parent_path().string());
}

std::string folderfeed::moduleLibraryIn(const std::string& folder) {
    return (std::filesystem::path(folder) / moduleFileName).string();
}
