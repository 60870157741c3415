#include "FolderReader.h"

namespace folderfeed {

namespace fs = std::filesystem;

// The standard library's enumeration, as the folder walk is specified to
// use it. Whether it keeps the entry type of the search without a further
// query differs between the standard libraries there, so every entry is
// reported without a type and has its one status query.
struct FolderReader::Handle {
    fs::directory_iterator position;
};

FolderReader::FolderReader(const fs::path& folder) {
    fs::directory_iterator position(folder, openError_);
    if (!openError_) {
        handle_ = std::make_unique<Handle>(Handle{std::move(position)});
    }
}

FolderReader::~FolderReader() = default;
FolderReader::FolderReader(FolderReader&&) noexcept = default;
FolderReader& FolderReader::operator=(FolderReader&&) noexcept = default;

bool FolderReader::next(Entry& entry) {
    if (!handle_ || handle_->position == fs::directory_iterator()) {
        return false;
    }
    entry.name = handle_->position->path().filename().native();
    entry.kind = Kind::Unknown;
    handle_->position.increment(readError_);
    if (readError_) {
        handle_.reset();
    }
    return true;
}

bool FolderReader::leadsToFolder(const Entry&) const {
    // Not used on Windows: the walk queries every entry's status itself.
    return false;
}

} // namespace folderfeed
