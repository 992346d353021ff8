/*
 * Feeds StripSpaces a table of strings and checks both the exact result and its length. Each
 * blank, dot and slash becomes one underscore, runs are not merged, and other bytes pass
 * unchanged, so a name keeps its size.
 */
#include "analysis/StripSpaces.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct StripCase {
    const char *name;
    std::string input;
    std::string expected;
};

class StripSpacesTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripSpacesTest, GivesTheFileNameForm)
{
    const StripCase &c = GetParam();
    EXPECT_EQ(StripSpaces(c.input), c.expected);
    EXPECT_EQ(StripSpaces(c.input).size(), c.input.size());
}

// The NUL case passes the length 5 because a std::string built from the bare literal would stop
// after the 'a' and test nothing beyond it.
INSTANTIATE_TEST_SUITE_P(
    Names, StripSpacesTest,
    ::testing::Values(
        StripCase{"Mixed", "Top Pages 1.2/Day", "Top_Pages_1_2_Day"},
        StripCase{"Empty", "", ""},
        StripCase{"NothingToChange", "Hits-by_Hour", "Hits-by_Hour"},
        StripCase{"OnlySpecials", " ./", "___"},
        StripCase{"RunsStayRuns", "a  b..c//d", "a__b__c__d"},
        // Only the blank counts as a space; other separators, and bytes above 127, are kept.
        StripCase{"TabAndBackslashKept", "a\tb\\c", "a\tb\\c"},
        StripCase{"HighBytesKept", std::string("caf\xe9 au lait"), std::string("caf\xe9_au_lait")},
        StripCase{"EmbeddedNul", std::string("a\0b c", 5), std::string("a\0b_c", 5)}),
    [](const ::testing::TestParamInfo<StripCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
