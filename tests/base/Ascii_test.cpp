/*
 * Checks that case folding changes the letters A to Z and a to z and leaves the other tested bytes
 * alone. Each table row is compared in both directions, so that order, its reverse and equality
 * must agree; the single-character and whole-text conversions are checked directly.
 */
#include "base/Ascii.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct FoldCase {
    const char *name;
    std::string a;
    std::string b;
    int order;  // sign of compareFolded(a, b)
};

class CaseBlind : public testing::TestWithParam<FoldCase> {};

// Brings a comparison result down to -1, 0 or 1, because the table states just the sign.
int sign(int v) { return (v > 0) - (v < 0); }

TEST_P(CaseBlind, ComparesAfterFoldingAToZ)
{
    const FoldCase &c = GetParam();
    EXPECT_EQ(sign(compareFolded(c.a, c.b)), c.order);
    EXPECT_EQ(sign(compareFolded(c.b, c.a)), -c.order);
    EXPECT_EQ(equalsFolded(c.a, c.b), c.order == 0);
    EXPECT_EQ(equalsFolded(c.b, c.a), c.order == 0);
}

// '[' and '{' are 0x20 apart, as 'A' and 'a' are, so folding without a range check would make them
// equal.
const FoldCase kFolds[] = {
    {"SameLetters", "Hours", "hOURS", 0},
    {"LongTextsWordByWord", "Top Files Of The Week", "top files of the WEEK", 0},
    {"LongTextsDifferInTheLastByte", "Top Files Of The Weeks", "top files of the WEEKZ", -1},
    {"HighBytesAreNotFolded", "Caf\xE9", "CAF\xC9", 1},
    {"BracketsAreNotLetters", "[", "{", -1},
    {"AtAndBacktickStay", "@", "`", -1},
    {"ShorterFirst", "Hour", "hours", -1},
    {"Empty", "", "", 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, CaseBlind, testing::ValuesIn(kFolds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AsciiCase, OnlyLettersChange)
{
    EXPECT_EQ(upperAscii(std::string_view("az AZ 09 [`{@] \xE9\xFF")), "AZ AZ 09 [`{@] \xE9\xFF");
    EXPECT_EQ(lowerAscii('A'), 'a');
    EXPECT_EQ(lowerAscii('Z'), 'z');
    EXPECT_EQ(lowerAscii('['), '[');
    EXPECT_EQ(lowerAscii('\xC9'), '\xC9');
    EXPECT_EQ(upperAscii('\xE9'), '\xE9');
}

} // namespace
} // namespace vantrel
