#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace folderfeed {

// A folder being written under a temporary name beside its final one, so
// that the result appears whole or not at all: removed with everything in
// it when the object goes, unless it was moved into place.
class PartialFolder {
public:
    explicit PartialFolder(std::filesystem::path path) : path_(std::move(path)) {}
    ~PartialFolder() {
        if (!kept_) {
            std::error_code error;
            std::filesystem::remove_all(path_, error);
        }
    }
    PartialFolder(const PartialFolder&) = delete;
    PartialFolder& operator=(const PartialFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Makes the folder; throws CommandError (OutputFailed) naming what and
    // finalPath, not the temporary name, when it cannot.
    void create(const std::filesystem::path& finalPath, const std::string& what);

    // text (a message about a file inside the folder) with the temporary
    // name replaced by finalPath: users never see the temporary name.
    std::string underFinalName(const std::string& text,
                               const std::filesystem::path& finalPath) const;

    // Renames the folder to finalPath, which must be missing or an empty
    // folder; throws CommandError (OutputFailed) naming what when it cannot.
    void moveInto(const std::filesystem::path& finalPath, const std::string& what);

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// Throws CommandError (OutputFailed) when folder exists and is anything but
// an empty folder.
void refuseExistingContent(const std::filesystem::path& folder);

// The temporary name beside folder ("rec" as "rec.partial-1234"), and the
// final path, for a folder given as "rec" or "rec/".
struct PartialName {
    std::filesystem::path finalPath;
    std::filesystem::path partialPath;
};
PartialName partialNameFor(const std::string& folder);

} // namespace folderfeed
