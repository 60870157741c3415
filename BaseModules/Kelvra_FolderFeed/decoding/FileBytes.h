#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace folderfeed {

class ImageFile;

// Growing the buffer must not fill it with zeros first: every byte is about
// to be overwritten by the read, and clearing a camera image's worth of
// memory costs as much as reading it.
template <typename T> class UninitializedAllocator : public std::allocator<T> {
public:
    template <typename U> struct rebind { using other = UninitializedAllocator<U>; };

    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// The bytes of one file, as read into memory. A capture reuses one buffer for
// all its files, so a file no larger than the one before costs no allocation.
using FileBytes = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

enum class FileReadResult {
    Read,           // bytes holds what was asked for
    NotRegularFile, // missing, or a folder, pipe, device or socket
    Failed,         // cannot be opened or read, reading it would block, or it
                    // was written to while it was read
    TooLarge,       // more than maxReadableFileBytes
    StartRefused,   // its first bytes were not what the caller reads
};

// The decoder takes its input as one row of at most 2^31 - 1 bytes; more than
// that is not read into the host's memory at all. No image that a camera
// writes comes near it.
constexpr std::uint64_t maxReadableFileBytes = (std::uint64_t(1) << 31) - 1;

// Reads the first end bytes of the open file into bytes (fewer if the file is
// shorter), or, for a file that reports no size, all of it up to
// maxReadableFileBytes; such a file is read no further than its first
// kilobytes unless startAccepted, where given, accepts those. A file
// rewritten or cut short while it is read gives the bytes read until then,
// never a fault, and is then not taken.
FileReadResult readFileStart(ImageFile& file, std::uint64_t end, FileBytes& bytes,
                             bool (*startAccepted)(const FileBytes& start) = nullptr);

// Reads on from where bytes, the file's start read by readFileStart, ends up
// to end (at most the size the file had when opened). A file rewritten or
// cut short meanwhile is not taken, as with readFileStart.
FileReadResult readFileRest(ImageFile& file, std::uint64_t end, FileBytes& bytes);

// Opens the file at path (ImageFile) and reads all of it into bytes.
FileReadResult readRegularFile(const std::string& path, FileBytes& bytes);

} // namespace folderfeed
