#include "replay/LostCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace folderfeed;

namespace {

struct LostCase {
    std::string name;
    std::string outcome;
    std::string detail;
    // A part the line must hold; empty: no line, the capture was not lost.
    std::vector<std::string> saying;
};

class LostCapture : public testing::TestWithParam<LostCase> {};

// A capture that handed over nothing was told as a changed recording; what
// the module says became of it decides what the line tells.
TEST_P(LostCapture, isToldAsWhatTheModuleSaysBecameOfIt) {
    const std::optional<std::string> line =
        lostCaptureMessage(GetParam().outcome, GetParam().detail, "/share/rec/a");
    if (GetParam().saying.empty()) {
        EXPECT_FALSE(line.has_value()) << *line;
        return;
    }
    ASSERT_TRUE(line.has_value());
    for (const std::string& part : GetParam().saying) {
        EXPECT_NE(line->find(part), std::string::npos) << *line << "\nshould say: " << part;
    }
    EXPECT_EQ(line->find("did the recording change"), std::string::npos) << *line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostCapture,
    testing::Values(
        LostCase{"abandonedAtTheDeadline",
                 "abandoned",
                 "capture abandoned: not loaded within 60 s",
                 {"abandoned", "/share/rec/a", "deadline of 60 s", "check that"}},
        LostCase{"abandonedAtAnotherDeadline",
                 "abandoned",
                 "capture abandoned: not loaded within 7 s",
                 {"abandoned", "deadline of 7 s"}},
        LostCase{"abandonedWithoutWords", "abandoned", "", {"abandoned", "within its deadline "}},
        LostCase{"skippedWhileOthersAreStuck",
                 "skipped",
                 "capture skipped: earlier captures are still stuck loading",
                 {"skipped", "/share/rec/a", "still stuck", "check that"}},
        LostCase{"failed", "failed", "std::bad_alloc", {}},
        LostCase{"loadedWithoutImages", "loaded", "", {}},
        LostCase{"noFolder", "noFolder", "", {}}),
    [](const testing::TestParamInfo<LostCase>& info) { return info.param.name; });

} // namespace
