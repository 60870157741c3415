/*
 * Converts between narrow path texts and wide paths with MultiByteToWideChar and
 * WideCharToMultiByte, in the code page that the narrow file functions use at the moment of the
 * call. Each direction first asks for the converted length, then converts into a buffer of exactly
 * that size, and throws std::system_error when either step fails or, towards narrow text, when a
 * character had no exact equivalent.
 */
#include "PathText.h"

#include <system_error>
#include <utility>

#include "base/WindowsHeaders.h"

#include <climits>

namespace folderfeed {

namespace {

// The code page of the narrow file functions (SetFileApisToOEM switches it).
UINT narrowFileCodePage() {
    return AreFileApisANSI() ? GetACP() : GetOEMCP();
}

// The conversion functions take int lengths; a longer text is refused as too long instead of being
// cut short by the cast.
int checkedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw std::system_error(std::make_error_code(std::errc::filename_too_long),
                                "path text conversion");
    }
    return static_cast<int>(size);
}

[[noreturn]] void throwConversionError() {
    throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                            "path text conversion");
}

} // namespace

std::filesystem::path pathFromText(const std::string& text) {
    // An empty text is answered at once: a zero-length conversion returns 0, which the check below
    // would take for failure.
    if (text.empty()) {
        return {};
    }
    const UINT codePage = narrowFileCodePage();
    const int size = checkedLength(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        throwConversionError();
    }
    // The explicit input length carries no terminator, so wide holds exactly the converted
    // characters.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length) != length) {
        throwConversionError();
    }
    return std::filesystem::path(std::move(wide));
}

std::string textOfPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) {
        return {};
    }
    const UINT codePage = narrowFileCodePage();
    const int size = checkedLength(wide.size());
    // Without WC_NO_BEST_FIT_CHARS an unmappable character would quietly turn
    // into a look-alike or '?'. UTF-8 has every character but refuses that
    // flag; it is told to reject a lone surrogate instead.
    const bool utf = codePage == CP_UTF8;
    const DWORD flags = utf ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    // For UTF-8 the used-default pointer must be null, so lossy stays FALSE there and
    // WC_ERR_INVALID_CHARS makes the call itself fail instead.
    BOOL* const lossFlag = utf ? nullptr : &lossy;
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lossFlag);
    // Checked after both calls: a character that fell back to the default character makes either
    // call throw.
    if (length <= 0 || lossy) {
        throwConversionError();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), length, nullptr,
                            lossFlag) != length ||
        lossy) {
        throwConversionError();
    }
    return text;
}

} // namespace folderfeed
