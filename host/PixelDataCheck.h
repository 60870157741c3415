#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A file whose header promises more pixel data than the file holds: a copy
// cut short, a recording written while the disk filled up. The module's own
// check passes such a file (its header is sound) and the decoder then fails
// on it, so the program tells this reason itself, from the header and the
// file's size alone, without decoding.
struct PixelDataShortfall {
    // The byte just past the pixel data that the header declares.
    std::uint64_t declaredEnd = 0;
    std::uint64_t fileSize = 0;
};

// The shortfall of a BMP (uncompressed rows) or a TIFF or BigTIFF (strips or
// tiles of its first image) that ends before its pixel data; nothing for a whole file, another
// format, a compressed BMP, or a header that says too little to tell. The
// last BMP row may lack its padding: some writers leave it out and decoders
// read such files.
std::optional<PixelDataShortfall> missingPixelData(const std::string& path);

// "truncated pixel data: the header declares 921654 bytes, the file has 54"
std::string describeShortfall(const PixelDataShortfall& shortfall);
