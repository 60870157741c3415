#pragma once

#include "ByteSource.h"
#include "TiffCodes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace folderfeed {

// The first image file directory of a TIFF file (classic or BigTIFF, either
// byte order), read as the decoder's TIFF library reads it: the header, the
// directory's entries, and each entry's values where the caller asks for
// them. Only the first page is ever decoded, so nothing else is read.

struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    // Where the entry's value field is: the values themselves when they fit
    // in it, or else their offset.
    std::uint64_t valueField = 0;
};

class TiffDirectory {
public:
    // Whether the first bytes are a TIFF signature, and which kind.
    struct Signature {
        bool bigEndian = false;
        bool bigTiff = false;
    };
    static std::optional<Signature> signatureOf(ByteSource& source);

    // The first directory; nullopt when the header or the directory is not
    // all in the file (the decoder cannot read such a file either).
    static std::optional<TiffDirectory> readFirst(ByteSource& source);

    bool bigTiff() const { return bigTiff_; }
    bool bigEndian() const { return reader_.bigEndian(); }
    // A BigTIFF header that the decoder accepts: offsets of 8 bytes.
    bool headerIsStandard() const { return headerIsStandard_; }
    // Just past the directory, its link to the next one included.
    std::uint64_t directoryEnd() const { return directoryEnd_; }
    const std::vector<TiffEntry>& entries() const { return entries_; }

    // The first entry with tag, or nullptr; and how many entries have it.
    const TiffEntry* find(std::uint16_t tag) const;
    std::size_t countOf(std::uint16_t tag) const;

    // Bytes per value of a TIFF type; 0 for a type the library does not know.
    static std::size_t typeSize(std::uint64_t type);
    static bool isIntegerType(std::uint64_t type);

    // Where the entry's values lie in the file and how many bytes they take;
    // nullopt when the offset cannot be read. Values that fit in the entry
    // lie in its value field.
    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0; // saturates
    };
    std::optional<Extent> valuesOf(const TiffEntry& entry) const;

    // The entry's first maxCount values, for the integer types; a negative
    // value of a signed type counts as 0. nullopt for another type, or when
    // the values are not all in the file.
    std::optional<std::vector<std::uint64_t>> integers(const TiffEntry& entry,
                                                       std::uint64_t maxCount) const;

private:
    explicit TiffDirectory(const NumberReader& reader) : reader_(reader) {}

    NumberReader reader_;
    bool bigTiff_ = false;
    bool headerIsStandard_ = false;
    std::uint64_t directoryEnd_ = 0;
    std::vector<TiffEntry> entries_;
};

} // namespace folderfeed
