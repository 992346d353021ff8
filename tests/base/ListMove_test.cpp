// Moving an entry from a to b: taken out and inserted at b, the entries between shifting by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ListMove.h"

namespace vantrel {
namespace {

struct MoveCase {
    std::string name;
    // Signed, so that a row can pass a position below 0 and see it refused.
    ptrdiff_t from;
    ptrdiff_t to;
    std::string after;   // the list "abcde" afterwards
    // True for a move onto the entry's own position as well; false when either position lies
    // outside 0 to 4, and then the list stays as it was.
    bool moved;
};

class MoveEntry : public ::testing::TestWithParam<MoveCase> {};

// The target counts in the list without the entry: from 1 to 3, "abcde" first becomes "acde", and
// b put in at index 3 gives "acdbe".
TEST_P(MoveEntry, TakesOutAndInsertsAtTheTarget)
{
    const MoveCase &c = GetParam();
    std::vector<char> list{'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(moveEntry(list, c.from, c.to), c.moved);
    EXPECT_EQ(std::string(list.begin(), list.end()), c.after);
}

const MoveCase kMoveCases[] = {
    {"ForwardOverSeveral", 1, 3, "acdbe", true},   {"BackwardOverSeveral", 3, 1, "adbce", true},
    {"FirstToLast", 0, 4, "bcdea", true},          {"LastToFirst", 4, 0, "eabcd", true},
    {"OneDown", 2, 3, "abdce", true},              {"OneUp", 2, 1, "acbde", true},
    {"OntoItself", 2, 2, "abcde", true},           {"FromPastTheEnd", 5, 0, "abcde", false},
    {"ToPastTheEnd", 0, 5, "abcde", false},        {"Negative", -1, 2, "abcde", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, MoveEntry, ::testing::ValuesIn(kMoveCases),
                         [](const auto &info) { return info.param.name; });

TEST(MoveEntryObjects, WhatTheEntryHoldsMovesWithIt)
{
    // The second report holds a list of its own, which shows that nested contents arrive whole at
    // the new position.
    std::vector<std::pair<std::string, std::vector<std::string>>> reports{{"A", {"x"}}, {"B", {"y", "z"}}};
    ASSERT_TRUE(moveEntry(reports, 1, 0));
    EXPECT_EQ(reports[0].first, "B");
    EXPECT_EQ(reports[0].second, (std::vector<std::string>{"y", "z"}));
}

} // namespace
} // namespace vantrel
