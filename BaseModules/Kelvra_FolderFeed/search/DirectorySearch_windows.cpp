#include "DirectorySearch.h"

#include "NameOrder.h"

#include <cstdint>

#include <io.h>

namespace folderfeed {

namespace {

// Ends a runtime directory search however the reading stops.
class FindHandle {
public:
    explicit FindHandle(std::intptr_t handle) : handle_(handle) {}
    ~FindHandle() {
        if (valid()) {
            _findclose(handle_);
        }
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    bool valid() const { return handle_ != -1; }
    std::intptr_t get() const { return handle_; }

private:
    std::intptr_t handle_;
};

} // namespace

void enumerateFolder(const std::string& folder, const std::vector<std::string>& suffixes,
                     const std::string& fileNamePart,
                     std::vector<std::vector<DirectoryEntry>>& matches) {
    // An empty text names no folder: the pattern "\*suffix" would search the
    // root of the current drive instead.
    if (folder.empty() || suffixes.empty()) {
        return;
    }
    // One suffix is searched for by the runtime itself; several in one pass
    // over every entry.
    std::string pattern = folder;
    pattern += "\\*";
    if (suffixes.size() == 1) {
        pattern += suffixes[0];
    }
    _finddata64i32_t record{};
    const FindHandle search(_findfirst64i32(pattern.c_str(), &record));
    if (!search.valid()) {
        return;
    }
    do {
        // The search matches its pattern against an entry's 8.3 short name as
        // well as its long one, so "*bmp" also finds photo.bmpx (short name
        // PHOTO~1.BMP): only long names that really end in the suffix count.
        const std::string_view name = record.name;
        std::size_t which = 0;
        while (which < suffixes.size() && !nameEndsWith(name, suffixes[which])) {
            ++which;
        }
        const bool isFolder = (record.attrib & _A_SUBDIR) != 0;
        const bool namePasses = fileNamePart.empty() || name.find(fileNamePart) != name.npos;
        if (which < suffixes.size() && (namePasses || isFolder)) {
            matches[which].push_back(DirectoryEntry{record.name, isFolder});
        }
    } while (_findnext64i32(search.get(), &record) == 0);
}

} // namespace folderfeed
