/*
 * Writes test image files byte by byte from a layout description. bmpFile makes plain or
 * run-length BMPs; tiffFile makes classic or BigTIFF files in strips or tiles, over several pages,
 * raw, PackBits or Deflate. Pixels are noise from a Mersenne Twister seeded by the caller, so one
 * seed gives one file. Writer supplies the byte order, and the layout's flags bend the result into
 * malformed files.
 */
#include "support/ImageLayouts.h"

#include <zlib.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

// Appends integers of 1 to 8 bytes in a fixed byte order, and can overwrite them in place for
// offsets that are known only later.
class Writer {
public:
    explicit Writer(bool bigEndian) : bigEndian_(bigEndian) {}

    // Example, little endian: put(0x1234, 2) appends 0x34 then 0x12; big endian reverses the two
    // bytes.
    void put(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    void putAt(std::size_t at, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
        }
    }

    // Public, so callers can start it with a signature and append whole blocks directly.
    std::string bytes;

private:
    bool bigEndian_;
};

std::string noise(std::size_t count, std::mt19937& random) {
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// The pixel indices of one row, row bytes as stored uncompressed, as a
// run-length stream: literal runs of up to 254 pixels (absolute mode), the
// rest as single pixels (encoded mode), then an end of line.
void appendRunLengthRow(std::string& stream, const std::string& row, int width, int bits) {
    // At 8 bits a pixel is its own byte. At 4 bits pixel x is the high nibble of byte x / 2 when x
    // is even, and the low nibble when x is odd.
    const auto index = [&](int x) {
        const auto byte =
            static_cast<unsigned char>(row[static_cast<std::size_t>(bits == 8 ? x : x / 2)]);
        return bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    };
    int x = 0;
    while (x < width) {
        // Example: a width of 257 gives a run of 254 and then a run of 3, both absolute. A width
        // of 256 leaves 2 pixels, which go out as encoded pairs because absolute mode needs at
        // least 3.
        const int run = std::min(width - x, 254);
        if (run >= 3) {
            stream.push_back('\0');
            stream.push_back(static_cast<char>(run));
            std::string literal;
            for (int i = 0; i < run; ++i) {
                if (bits == 8) {
                    literal.push_back(static_cast<char>(index(x + i)));
                } else if (i % 2 == 0) {
                    // At 4 bits two indices share a byte: an even one starts it in the high nibble
                    // and the odd one fills the low nibble.
                    literal.push_back(static_cast<char>(index(x + i) << 4));
                } else {
                    literal.back() = static_cast<char>(literal.back() | index(x + i));
                }
            }
            if (literal.size() % 2 != 0) {
                literal.push_back('\0'); // absolute runs end on a word
            }
            stream += literal;
        } else {
            // Each encoded pair is a count of 1 and then the pixel; at 4 bits the index sits in
            // the high nibble.
            for (int i = 0; i < run; ++i) {
                stream.push_back('\1');
                stream.push_back(static_cast<char>(bits == 8 ? index(x + i) : index(x + i) << 4));
            }
        }
        x += run;
    }
    stream.push_back('\0');
    stream.push_back('\0');
}

// PackBits: literal runs of up to 128 bytes.
std::string packBits(const std::string& bytes) {
    std::string packed;
    // Example: 300 bytes become runs of 128, 128 and 44, each led by its length minus one (127,
    // 127 and 43), 303 bytes in all.
    for (std::size_t at = 0; at < bytes.size(); at += 128) {
        const std::size_t run = std::min<std::size_t>(128, bytes.size() - at);
        packed.push_back(static_cast<char>(run - 1));
        packed += bytes.substr(at, run);
    }
    return packed;
}

std::string deflated(const std::string& bytes) {
    // compressBound leaves room for the worst case; the string is then cut to the size compress2
    // reports.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_BEST_SPEED) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    packed.resize(size);
    return packed;
}

} // namespace

// The pixels start as noise laid out as stored rows. With runLength they are re-encoded from those
// same rows, and the file size and image size fields follow the encoded stream.
std::string bmpFile(const BmpLayout& layout, std::uint32_t seed) {
    std::mt19937 random(seed);
    // Palettes exist only up to 8 bits. A paletteEntries of 0 means the full 1 << bits (16 entries
    // at 4 bits), while the header still records the 0.
    const int entries = layout.bits <= 8
                            ? (layout.paletteEntries > 0 ? layout.paletteEntries : 1 << layout.bits)
                            : 0;
    // Example: width 5 at 4 bits gives (20 + 7) / 8 = 3 bytes per row, padded to a pitch of 4
    // because rows are stored in multiples of four bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(layout.width) * layout.bits + 7) / 8;
    const std::size_t pitch = (rowBytes + 3) & ~std::size_t(3);
    const std::size_t paletteOffset = 14 + layout.headerSize;
    // With a 40-byte header and 16 entries, the palette starts at 54 and the pixels at 54 + 64 =
    // 118, plus any gap.
    const std::size_t pixelOffset = paletteOffset + 4 * entries + layout.gapBeforePixels;
    std::size_t pixelBytes = pitch * static_cast<std::size_t>(layout.height);
    // Drops only the last row's padding, so the file ends short of a full last row.
    if (layout.lastRowPaddingMissing) {
        pixelBytes -= pitch - rowBytes;
    }
    std::string pixels = noise(pixelBytes, random);
    if (layout.runLength) {
        std::string stream;
        // Each \0\2\0\0 is a delta escape that moves by zero columns and zero rows, a no-op placed
        // before the first row.
        for (int delta = 0; delta < layout.noOpDeltasFirst; ++delta) {
            stream += std::string("\0\2\0\0", 4);
        }
        for (int row = 0; row < layout.height; ++row) {
            appendRunLengthRow(stream,
                               pixels.substr(static_cast<std::size_t>(row) * pitch, rowBytes),
                               layout.width, layout.bits);
        }
        stream += std::string("\0\1", 2);
        pixels = stream;
        pixelBytes = stream.size();
    }
    Writer out(false);
    out.bytes = "BM";
    // The declared file size includes the trailing bytes.
    out.put(pixelOffset + pixelBytes + layout.trailingBytes, 4);
    out.put(0, 4);
    out.put(pixelOffset, 4);
    out.put(layout.headerSize, 4);
    out.put(static_cast<std::uint32_t>(layout.width), 4);
    out.put(static_cast<std::uint32_t>(layout.topDown ? -layout.height : layout.height), 4);
    out.put(1, 2);
    out.put(static_cast<std::uint32_t>(layout.bits), 2);
    out.put(layout.runLength ? (layout.bits == 8 ? 1 : 2) : 0, 4); // RLE8, RLE4 or none
    out.put(pixelBytes, 4);
    out.put(2835, 4);
    out.put(2835, 4);
    out.put(static_cast<std::uint32_t>(layout.paletteEntries), 4);
    out.put(0, 4);
    // Pads with zeros from the 54 bytes written so far (14 of file header, 40 of info header) up
    // to the end of headerSize.
    out.bytes.resize(paletteOffset, '\0'); // the rest of a longer header
    for (int i = 0; i < entries; ++i) {
        // Entry i gets level i, or 255 - i for GreyReversed. Colour varies the other two channels
        // with level * 7 and level * 13, modulo 256.
        const int level = layout.palette == BmpLayout::Palette::GreyReversed ? 255 - i : i;
        const bool colour = layout.palette == BmpLayout::Palette::Colour;
        out.put(static_cast<std::uint32_t>(level), 1);
        out.put(static_cast<std::uint32_t>(colour ? (level * 7) & 0xFF : level), 1);
        out.put(static_cast<std::uint32_t>(colour ? (level * 13) & 0xFF : level), 1);
        out.put(0, 1);
    }
    out.bytes += noise(layout.gapBeforePixels, random);
    out.bytes += pixels;
    out.bytes += noise(layout.trailingBytes, random);
    return out.bytes;
}

// Writes the header, then for each page its pieces and one directory, each directory linked from
// the previous link field. Pieces come before their directory unless directoryFirst is set.
std::string tiffFile(const TiffLayoutShape& layout, std::uint32_t seed) {
    std::mt19937 random(seed);
    const bool tiled = layout.tileSize > 0;
    // With planesApart each sample forms its own plane and every piece holds one sample; otherwise
    // every piece holds all samples interleaved.
    const int planes = layout.planesApart ? layout.samples : 1;
    const int pieceSamples = layout.planesApart ? 1 : layout.samples;
    const std::int64_t pieceWidth = tiled ? layout.tileSize : layout.width;
    // Example: height 10 with rowsPerStrip 4 gives strips of 4 rows and down = 3, with the last
    // strip holding 10 - 8 = 2 rows. A rowsPerStrip of 0 makes the whole image one strip.
    const std::int64_t pieceRows =
        tiled ? layout.tileSize
              : (layout.rowsPerStrip > 0 ? std::min(layout.rowsPerStrip, layout.height)
                                         : layout.height);
    const std::int64_t across = tiled ? (layout.width + layout.tileSize - 1) / layout.tileSize : 1;
    // A shared strip is pointed at at least once, also by an image without rows.
    const std::int64_t down =
        pieceRows > 0 ? (layout.height + pieceRows - 1) / pieceRows : (layout.sharedStrip ? 1 : 0);
    const std::size_t rowBytes = static_cast<std::size_t>(pieceWidth) *
                                 static_cast<std::size_t>(pieceSamples) *
                                 static_cast<std::size_t>(layout.bits / 8);
    const int offsetSize = layout.bigTiff ? 8 : 4;

    Writer out(layout.bigEndian);
    out.bytes = layout.bigEndian ? "MM" : "II";
    // 42 marks classic TIFF and 43 marks BigTIFF, which adds the offset size 8 and a reserved zero
    // before its first offset.
    out.put(layout.bigTiff ? 43 : 42, 2);
    if (layout.bigTiff) {
        out.put(8, 2);
        out.put(0, 2);
    }
    const std::size_t firstLink = out.bytes.size();
    out.put(0, offsetSize);

    // Always the position of the link field still to be filled: the header's at first, then each
    // directory's next-directory field, which stays 0 on the last page.
    std::size_t link = firstLink;
    for (int page = 0; page < layout.pages; ++page) {
        // The pixels of every piece (strip or tile), in image order.
        std::vector<std::string> pieces;
        const std::size_t pieceCount = static_cast<std::size_t>(planes) *
                                       static_cast<std::size_t>(down) *
                                       static_cast<std::size_t>(across);
        // Skipped for a shared strip, which supplies the only data. Tiles always get full tileSize
        // rows; strips get the rows left in the image.
        for (int plane = 0; plane < planes && !layout.sharedStrip; ++plane) {
            for (std::int64_t row = 0; row < down; ++row) {
                for (std::int64_t column = 0; column < across; ++column) {
                    const std::int64_t rows =
                        tiled ? pieceRows : std::min(pieceRows, layout.height - row * pieceRows);
                    std::string piece = noise(rowBytes * static_cast<std::size_t>(rows), random);
                    if (layout.compression == 8) {
                        piece = deflated(piece);
                    } else if (layout.compression == 32773) {
                        piece = packBits(piece);
                    }
                    pieces.push_back(std::move(piece));
                }
            }
        }
        // These start at zero and are filled by writePixels. build reads them when it runs, so it
        // must run after writePixels to see the real values.
        std::vector<std::uint64_t> offsets(pieceCount);
        std::vector<std::uint64_t> counts(pieceCount);
        const auto writePixels = [&] {
            out.bytes += noise(layout.gapBeforePixels, random);
            if (layout.sharedStrip) {
                std::fill(offsets.begin(), offsets.end(), out.bytes.size());
                std::fill(counts.begin(), counts.end(), layout.sharedStrip->size());
                out.bytes += *layout.sharedStrip;
                return;
            }
            std::vector<std::size_t> order(pieces.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                // stripsReversed changes only the order in the file. Offsets and counts stay
                // indexed in image order, so the table points backwards through the file.
                order[i] = layout.stripsReversed ? order.size() - 1 - i : i;
            }
            for (std::size_t i : order) {
                offsets[i] = out.bytes.size();
                counts[i] = pieces[i].size();
                out.bytes += pieces[i];
            }
            if (layout.lastStripShortBy > 0) {
                // Shortens the last piece in image order, which with reversed strips is the first
                // piece in the file.
                counts.back() -= layout.lastStripShortBy;
            }
            if (layout.byteCountsZero) {
                std::fill(counts.begin(), counts.end(), 0);
            }
            // TIFF directories start on a word boundary.
            if (out.bytes.size() % 2 != 0) {
                out.bytes.push_back('\0');
            }
        };
        // Type 3 is SHORT (2 bytes), 4 is LONG (4 bytes) and 16 is LONG8 (8 bytes, BigTIFF only).
        struct Entry {
            std::uint16_t tag;
            std::uint16_t type;
            std::vector<std::uint64_t> values;
        };
        const auto build = [&]() {
            const std::uint16_t offsetType = layout.bigTiff ? 16 : 4;
            std::vector<Entry> entries = {
                {256, 4, {std::uint64_t(layout.width)}},
                {257, 4, {std::uint64_t(layout.height)}},
                {258, 3, std::vector<std::uint64_t>(layout.samples, layout.bits)},
                {259, 3, {std::uint64_t(layout.compression)}},
                {262, 3, {std::uint64_t(layout.photometric)}},
                {277, 3, {std::uint64_t(layout.samples)}},
                {284, 3, {std::uint64_t(layout.planesApart ? 2 : 1)}},
            };
            if (tiled) {
                entries.push_back({322, 3, {std::uint64_t(layout.tileSize)}});
                entries.push_back({323, 3, {std::uint64_t(layout.tileSize)}});
                entries.push_back({324, offsetType, offsets});
                entries.push_back({325, offsetType, counts});
            } else {
                entries.push_back({273, offsetType, offsets});
                entries.push_back({279, offsetType, counts});
                if (layout.rowsPerStrip > 0) {
                    entries.push_back({278, 4, {std::uint64_t(layout.rowsPerStrip)}});
                }
            }
            if (layout.orientation > 0) {
                entries.push_back({274, 3, {std::uint64_t(layout.orientation)}});
            }
            // Four samples are marked as RGB plus unassociated alpha through the ExtraSamples tag.
            if (layout.samples == 4) {
                entries.push_back({338, 3, {2}});
            }
            if (layout.sampleFormat > 0) {
                entries.push_back(
                    {339, 3, std::vector<std::uint64_t>(layout.samples, layout.sampleFormat)});
            }
            // TIFF requires entries in ascending tag order, whatever order they were added in.
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
            return entries;
        };
        const auto writeDirectory = [&](const std::vector<Entry>& entries) {
            const std::size_t directory = out.bytes.size();
            out.putAt(link, directory, offsetSize);
            const std::size_t entrySize = layout.bigTiff ? 20 : 12;
            // Out-of-line values start right after the directory: its entry count (2 or 8 bytes),
            // the entries and the next-directory link.
            std::size_t values =
                directory + (layout.bigTiff ? 8 : 2) + entrySize * entries.size() + offsetSize;
            std::string outOfLine;
            out.put(entries.size(), layout.bigTiff ? 8 : 2);
            for (const Entry& entry : entries) {
                const int size = entry.type == 3 ? 2 : (entry.type == 4 ? 4 : 8);
                out.put(entry.tag, 2);
                out.put(entry.type, 2);
                out.put(entry.values.size(), offsetSize);
                Writer valueBytes(layout.bigEndian);
                for (std::uint64_t value : entry.values) {
                    valueBytes.put(value, size);
                }
                // Values that fit in the offset field are stored in place, padded with zeros. For
                // example, three SHORT bits per sample take 6 bytes: out of line in classic TIFF,
                // in place in BigTIFF.
                if (valueBytes.bytes.size() <= static_cast<std::size_t>(offsetSize)) {
                    valueBytes.bytes.resize(static_cast<std::size_t>(offsetSize), '\0');
                    out.bytes += valueBytes.bytes;
                } else {
                    out.put(values + outOfLine.size(), offsetSize);
                    outOfLine += valueBytes.bytes;
                    if (outOfLine.size() % 2 != 0) {
                        outOfLine.push_back('\0');
                    }
                }
            }
            link = out.bytes.size();
            out.put(0, offsetSize);
            out.bytes += outOfLine;
        };
        if (layout.directoryFirst) {
            // The directory's size does not depend on where the pixels are:
            // written once to take its place, and again once they are known.
            const std::size_t directoryAt = out.bytes.size();
            const std::size_t linkBefore = link;
            writeDirectory(build());
            const std::size_t pixelsAt = out.bytes.size();
            const std::size_t linkAfter = link;
            // Runs only once, so the gap's noise and the final counts are the ones the rewritten
            // directory records.
            writePixels();
            const std::string pixels = out.bytes.substr(pixelsAt);
            out.bytes.resize(directoryAt);
            // Restores the link so the second directory patches the same field again.
            link = linkBefore;
            writeDirectory(build());
            if (out.bytes.size() != pixelsAt || link != linkAfter) {
                throw std::logic_error("the directory changed its size");
            }
            out.bytes += pixels;
        } else {
            writePixels();
            writeDirectory(build());
        }
    }
    out.bytes += noise(layout.trailingBytes, random);
    return out.bytes;
}
