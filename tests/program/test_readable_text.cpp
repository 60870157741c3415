#include "sheets/ReadableText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace folderfeed;

namespace {

struct TextCase {
    std::string text;
    std::string readable;
};

TEST(ReadableText, escapesWhatAnAsciiFontCannotDraw) {
    const std::vector<TextCase> cases = {
        {"line2/part_00017", "line2/part_00017"},
        {"Pr\xc3\xbc"
         "fung",
         "Pr\\u00fcfung"},
        {"\xe6\xa4\x9c\xe6\x9f\xbb", "\\u691c\\u67fb"},
        {"\xf0\x9f\x93\xb7", "\\U0001f4f7"},
        // Not UTF-8: a Latin-1 byte, a cut sequence, an overlong form, a surrogate.
        {"Pr\xfc"
         "fung",
         "Pr\\xfcfung"},
        {"a\xc3", "a\\xc3"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"tab\there", "tab\\x09here"},
    };
    for (const TextCase& row : cases) {
        EXPECT_EQ(readableText(row.text), row.readable) << row.text;
    }
}

} // namespace
