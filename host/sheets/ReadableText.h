#pragma once

#include <string>

namespace folderfeed {

// text for a font that draws ASCII only (the contact sheet's): printable
// ASCII stays as it is; every other character of UTF-8 text is escaped by
// its code point ("Pr\u00fcfung"), and a byte that is not UTF-8, or a
// control character, by its value ("\x8e"). So a folder name in any script
// stays readable and tells one name from another, where drawing its bytes
// would give "??".
std::string readableText(const std::string& text);

} // namespace folderfeed
