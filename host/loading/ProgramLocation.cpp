/*
 * Finds the running program's file and, from it, the module library to load by default, trying the
 * copy beside the program before the installed location.
 */
#include "loading/ProgramLocation.h"

#include "loading/ModuleLibrary.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include "base/WindowsHeaders.h"
#endif

namespace folderfeed {

std::string runningProgramPath(const std::string& argv0) {
#if defined(_WIN32)
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A length of MAX_PATH means the name was cut short, so that result is dropped in favour of
    // argv0.
    if (length > 0 && length < MAX_PATH) {
        return std::string(buffer, length);
    }
#else
    // A program started through PATH has no folder in argv0. The link is
    // Linux's; elsewhere argv0 is all there is.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        return self.string();
    }
#endif
    return argv0;
}

std::string defaultModuleLibrary(const std::string& programPath) {
    const std::string beside = moduleLibraryBeside(programPath);
    std::error_code error;
    // An error while checking counts as absent, so the search falls through to the installed
    // location.
    if (std::filesystem::exists(beside, error)) {
        return beside;
    }
    const std::filesystem::path installed =
        std::filesystem::path(programPath).parent_path() / FOLDERFEED_INSTALLED_MODULE_DIR;
    // lexically_normal folds any .. in the configured folder against the program's folder without
    // touching the disk.
    return moduleLibraryIn(installed.lexically_normal().string());
}

} // namespace folderfeed
