#include "FileHeaderBytes.h"

#include "ImageFile.h"

#include <algorithm>

namespace folderfeed {

namespace {

// The first read: a BMP header with a full palette, or a TIFF header with
// the directory that most writers put right behind it.
constexpr std::size_t firstReadBytes = 4096;
// Later reads take at least this much, for the small values next to each
// other that a directory points to.
constexpr std::size_t smallestRead = 64;
// Real files need a handful of reads; a directory of thousands of entries
// that each point elsewhere would otherwise cost a read each.
constexpr std::size_t mostReads = 1024;

} // namespace

FileHeaderBytes::FileHeaderBytes(ImageFile& file) : ByteSource(file.size()), file_(file) {}

const unsigned char* FileHeaderBytes::view(std::uint64_t offset, std::size_t count) {
    if (!has(offset, count)) {
        return nullptr;
    }
    // The piece that starts at or before offset, if it reaches far enough.
    auto after = pieces_.upper_bound(offset);
    if (after != pieces_.begin()) {
        const auto& [start, bytes] = *std::prev(after);
        if (offset - start + count <= bytes.size()) {
            return bytes.data() + (offset - start);
        }
    }
    if (pieces_.size() >= mostReads) {
        return nullptr;
    }
    const std::size_t least = pieces_.empty() ? firstReadBytes : smallestRead;
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, least), size() - offset));
    std::vector<unsigned char> bytes(wanted);
    if (!file_.readAt(offset, bytes.data(), bytes.size())) {
        readFailed_ = true;
        return nullptr;
    }
    // A longer piece at the same offset takes the shorter one's place; the
    // shorter one is kept, as what was viewed in it stays valid.
    auto& piece = pieces_[offset];
    if (!piece.empty()) {
        replaced_.push_back(std::move(piece));
    }
    piece = std::move(bytes);
    return piece.data();
}

} // namespace folderfeed
