/*
 * Checks shortenedFromLeft, which keeps as much of a text's end as fits behind three dots, given a
 * predicate that decides whether a candidate fits. The predicate here simply counts characters.
 */
#include "sheets/TextShortening.h"

#include <gtest/gtest.h>

#include <string>

using namespace folderfeed;

namespace {

struct ShorteningCase {
    std::string text;
    std::size_t fittingLength; // texts of at most this many characters fit
    std::string expected;
};

class ShortenedFromLeft : public testing::TestWithParam<ShorteningCase> {};

TEST_P(ShortenedFromLeft, keepsTheLongestEndThatFitsBehindDots) {
    const ShorteningCase& param = GetParam();
    // The predicate is the only notion of fitting, so the same function can be tested by length
    // here.
    const std::string shown = shortenedFromLeft(param.text, [&param](const std::string& text) {
        return text.size() <= param.fittingLength;
    });
    EXPECT_EQ(shown, param.expected);
}

// At 13, "..." plus the 10-character tail "/shot_0003" fits exactly. At 3 only the dots fit, and
// at 2 not even they do, so the result is empty.
INSTANTIATE_TEST_SUITE_P(Cases, ShortenedFromLeft,
                         testing::Values(ShorteningCase{"day1/shot_0003", 14, "day1/shot_0003"},
                                         ShorteningCase{"day1/shot_0003", 13, ".../shot_0003"},
                                         ShorteningCase{"day1/shot_0003", 12, "...shot_0003"},
                                         ShorteningCase{"day1/shot_0003", 11, "...hot_0003"},
                                         ShorteningCase{"day1/shot_0003", 4, "...3"},
                                         ShorteningCase{"day1/shot_0003", 3, "..."},
                                         ShorteningCase{"day1/shot_0003", 2, ""},
                                         ShorteningCase{"", 0, ""}));

} // namespace
