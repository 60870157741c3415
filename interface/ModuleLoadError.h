#pragma once

#include <stdexcept>
#include <string>

namespace folderfeed {

// Why a module library could not be opened. Every message reads "cannot load
// module library PATH: " and the reason, so a host can show it as it is.
class ModuleLoadError : public std::runtime_error {
public:
    enum class Reason {
        // Nothing at the path.
        MissingFile,
        // A file that this process cannot load as a library.
        NotALibrary,
        // A library without the entry point create or destory.
        MissingFunction,
        // The same file is loaded in this process already, under this name or
        // another (a link, a hard link, another path): it would share that
        // camera's state.
        AlreadyLoaded,
        // A private instance's copy could not be written.
        NoPrivateCopy,
    };

    ModuleLoadError(Reason reason, const std::string& path, const std::string& detail)
        : std::runtime_error("cannot load module library " + path + ": " + detail),
          reason_(reason) {}

    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

} // namespace folderfeed
