#include "sheets/ReadableText.h"

#include <cstdint>
#include <cstdio>

namespace folderfeed {

namespace {

std::string hex(const char* format, std::uint32_t value) {
    // The longest escape, \U and eight digits, needs 11 bytes with the terminator.
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

// The length of the UTF-8 sequence that begins with lead, and the bits that
// the lead byte gives; 0 for a byte that begins none.
int sequenceLength(unsigned char lead, std::uint32_t& codePoint) {
    // C0 and C1 could only start overlong two-byte forms, so they begin no sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        codePoint = lead & 0x1Fu;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        codePoint = lead & 0x0Fu;
        return 3;
    }
    // F5 and above would give code points beyond 10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        codePoint = lead & 0x07u;
        return 4;
    }
    return 0;
}

// Overlong forms, surrogates and values beyond Unicode are not UTF-8.
bool isValidCodePoint(std::uint32_t codePoint, int length) {
    // Indexed by sequence length. E0 80 80 decodes to 0, below 0x800, so it is rejected as
    // overlong.
    static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return codePoint >= smallest[length] && codePoint <= 0x10FFFF &&
           (codePoint < 0xD800 || codePoint > 0xDFFF);
}

} // namespace

std::string readableText(const std::string& text) {
    std::string readable;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0x20 && lead < 0x7F) {
            readable += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        const int length = sequenceLength(lead, codePoint);
        // A sequence cut off by the end of the text is invalid.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0u) == 0x80u;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        if (valid && isValidCodePoint(codePoint, length)) {
            readable += hex(codePoint > 0xFFFF ? "\\U%08x" : "\\u%04x", codePoint);
            i += static_cast<std::size_t>(length);
        } else {
            readable += hex("\\x%02x", lead);
            ++i;
        }
    }
    return readable;
}

} // namespace folderfeed
