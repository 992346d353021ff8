// Grids counted apart and then added (QueryGrid::addGrid) against the same records counted into one
// grid: at every split of the records into two and three parts the grids must read the same, cell by
// cell, before and after their totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QueryTestSupport.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "logs/Dates.h"

using namespace vantrel;
using test::gridRows;
using test::queryOn;
using test::Rec;

namespace {

// Values of one record: the first and second break-down and the bytes. An empty break-down value
// counts as none.
struct Line {
    std::string first, second, bytes;
};

struct AddCase {
    const char *name;
    const char *firstField;
    // Empty for a grid with a single break-down.
    const char *secondField;
    int countType;
    std::vector<Line> lines;
};

// Field names must be spelled exactly as in the field table, because FieldNameToIndex answers 1
// for an unknown name and the value would silently land in that field.
Rec recordOf(const AddCase &c, const Line &line)
{
    Rec r;
    r.values[size_t(FieldNameToIndex(c.firstField))] = line.first;
    // An empty name would also give index 1, so without this test the second value would be
    // written into an unrelated field.
    if (*c.secondField)
        r.values[size_t(FieldNameToIndex(c.secondField))] = line.second;
    r.values[fBytes] = line.bytes;
    return r;
}

// The limits of int64_t as a log would spell them. They must stay above the tables that copy them,
// since these strings are built at start-up in order of definition.
const std::string kMax = "9223372036854775807", kMin = "-9223372036854775808";

// Each list has repeats and late first appearances, so that some splits put them into different
// parts. In the case of mixed signs, row "a" goes to the maximum, stays there on 5, then falls by
// 5 and by 3. A part holding only 5 and -5 has the sum 0, yet it must still lower a full cell by
// 5, so the sum of a part is not enough to add it correctly.
const AddCase kAddCases[] = {
    {"RowsInOrderOfFirstAppearance", "File", "", 0,
     {{"b", "", ""}, {"a", "", ""}, {"b", "", ""}, {"c", "", ""}, {"a", "", ""}, {"d", "", ""}, {"c", "", ""}}},
    {"CaseVariantsCountUnderTheFirstSpelling", "File", "", 0,
     {{"Index.html", "", ""}, {"x", "", ""}, {"INDEX.HTML", "", ""}, {"index.html", "", ""}, {"X", "", ""}}},
    {"NullValuesAreNotCounted", "File", "Code", 0,
     {{"a", "200", ""}, {"", "200", ""}, {"b", "", ""}, {"a", "404", ""}}},
    {"ASingleBytesTextIsKept", "File", "", 1,
     {{"a", "", "0123"}, {"b", "", "+7"}, {"c", "", "007"}, {"a", "", "1"}, {"d", "", "-"}, {"e", "", " 5"}}},
    {"BytesStopAtTheLimitsWithMixedSigns", "File", "", 1,
     {{"a", "", kMax}, {"a", "", "5"}, {"a", "", "-5"}, {"b", "", kMin}, {"b", "", "-1"}, {"a", "", "-3"},
      {"b", "", "1"}, {"a", "", kMax}, {"a", "", kMin}, {"b", "", kMin}, {"a", "", "2"}}},
    {"TwoBreakDownsInOrderOfFirstAppearance", "DayOfWeek", "Code", 0,
     {{"Sunday", "200", ""}, {"Monday", "404", ""}, {"Sunday", "304", ""}, {"Tuesday", "200", ""},
      {"monday", "200", ""}, {"Sunday", "404", ""}}},
    {"TwoBreakDownsOfBytesAtTheLimits", "Month", "Code", 1,
     {{"Jan", "200", kMax}, {"Jan", "200", "9"}, {"Feb", "404", "0123"}, {"Jan", "200", "-9"},
      {"Jan", "404", kMin}, {"Feb", "404", "-1"}, {"Jan", "404", "-1"}, {"Mar", "200", "1"}}},
};

class GridAddTest : public testing::TestWithParam<AddCase> {
protected:
    // The grid of the records [from, to) counted one by one.
    std::unique_ptr<QueryGrid> counted(size_t from, size_t to) const
    {
        // Each part gets a grid of its own, and DoQuery is handed that grid instead of the
        // query's. The query is only read, so all parts can share it. With from equal to to the
        // grid stays empty.
        auto grid = newGridFor(query.Query);
        for (size_t i = from; i < to; ++i)
            DoQuery(query, *grid, recordOf(GetParam(), GetParam().lines[i]), today);
        return grid;
    }

    // Changes the grid it is given: after addSubTotals it can no longer be added to another or
    // take one in. Call it last, once the plain rows have been read.
    static std::vector<std::string> totalled(QueryGrid &grid)
    {
        grid.addSubTotals();
        return gridRows(grid);
    }

    // Must run before counted, which takes both the layout and the fields to read from this query.
    void SetUp() override
    {
        const AddCase &c = GetParam();
        query.Query = queryOn(c.firstField, c.secondField, c.countType);
        InitializeQuery(query);
    }

    // Only a starting value, as the query needs one to be constructed; SetUp puts the break-downs
    // of the case in its place.
    TQueryObject query{queryOn("File")};
    const int64_t today = toDateValue(CivilDate{2026, 12, 24});
};

TEST_P(GridAddTest, PartsAddedEqualTheWhole)
{
    const size_t n = GetParam().lines.size();
    const auto whole = counted(0, n);
    const std::vector<std::string> expected = gridRows(*whole);
    const std::vector<std::string> expectedTotals = totalled(*whole);
    // Both ends are included, so the parts may be empty at the front, in the middle or at the
    // back. Seven lines give 36 splits.
    for (size_t a = 0; a <= n; ++a) {
        for (size_t b = a; b <= n; ++b) {
            auto grid = counted(0, a);
            // The added grid is a temporary that is gone after this statement, so addGrid must not
            // keep references into it.
            grid->addGrid(*counted(a, b));
            grid->addGrid(*counted(b, n));
            EXPECT_EQ(gridRows(*grid), expected) << "parts [0, " << a << "), [" << a << ", " << b << "), [" << b << ", " << n << ")";
            EXPECT_EQ(totalled(*grid), expectedTotals) << "parts at " << a << " and " << b;
            // Added to an empty grid, the whole makes a copy; added pairwise from the right, the same.
            auto right = counted(a, b);
            // Here two parts are joined before the first one is known, so a joined grid must still
            // carry all that a later addition needs, not just its visible cells.
            right->addGrid(*counted(b, n));
            auto left = counted(0, a);
            left->addGrid(*right);
            EXPECT_EQ(gridRows(*left), expected) << "right first, parts at " << a << " and " << b;
        }
    }
    auto copy = newGridFor(query.Query);
    copy->addGrid(*counted(0, n));
    EXPECT_EQ(gridRows(*copy), expected);
}

INSTANTIATE_TEST_SUITE_P(Grids, GridAddTest, testing::ValuesIn(kAddCases),
                         [](const testing::TestParamInfo<AddCase> &i) { return std::string(i.param.name); });

// The bytes of one cell added one by one stop at the limits of the range at each step: the count is
// what a running sum stopped at every record gives, counted in one grid or in parts at any split.
struct LimitCase {
    const char *name;
    std::vector<std::string> bytes;
    // The sum cut to the int64_t range after each record, which differs from cutting the total
    // once at the end.
    int64_t count;
};

// In the last case the maximum stays put on the second record, the minimum brings it to -1, two
// more minimums leave it at the bottom, 4 raises it and the maximum gives 3. In the case of steps,
// a last part of 800 and -1 would add up to 799 and end at the maximum, where the right count is
// one less.
const LimitCase kLimitCases[] = {
    {"PlainSumOfOneSign", {"5", "7", "0", "11"}, 23},
    {"PlainSumOfBothSigns", {"5", "-7", "11", "-2"}, 7},
    {"TopReachedThenLowered", {kMax, "5", "-5"}, INT64_MAX - 5},
    {"BottomReachedThenRaised", {kMin, "-1", "1"}, INT64_MIN + 1},
    {"OneSignPastTheTopInSteps", {"9223372036854775000", "800", "-8", "800", "-1"}, INT64_MAX - 1},
    {"ZeroThenBelowTheBottom", {"0", kMin, "-3", "2"}, INT64_MIN + 2},
    {"BothLimitsInTurn", {kMax, kMax, kMin, kMin, kMin, "4", kMax}, 3},
};

class GridLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(GridLimitTest, CountStopsAtTheLimitsRecordByRecord)
{
    const LimitCase &c = GetParam();
    // Runs the same bytes with one and with two break-downs. Either way there is a single cell, in
    // column 1 and row 2, as all records share one file and one code.
    for (const char *second : {"", "Code"}) {
        TQueryObject query{queryOn("File", second, 1)};
        InitializeQuery(query);
        const auto counted = [&](size_t from, size_t to) {
            auto grid = newGridFor(query.Query);
            for (size_t i = from; i < to; ++i) {
                Rec r;
                r.values[fFile] = "a";
                r.values[fCode] = "200";
                r.values[fBytes] = c.bytes[i];
                DoQuery(query, *grid, r, 0);
            }
            return grid;
        };
        const size_t n = c.bytes.size();
        // The undivided grid is checked first, so a failure here points to the counting itself and
        // not to addGrid.
        EXPECT_EQ(counted(0, n)->count(1, 2), c.count) << "one grid, second break-down '" << second << "'";
        for (size_t a = 0; a <= n; ++a) {
            for (size_t b = a; b <= n; ++b) {
                auto grid = counted(0, a);
                grid->addGrid(*counted(a, b));
                grid->addGrid(*counted(b, n));
                EXPECT_EQ(grid->count(1, 2), c.count) << "parts at " << a << " and " << b << ", second '" << second << "'";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, GridLimitTest, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase> &i) { return std::string(i.param.name); });

TEST(GridAdd, RefusesGridsBeingFinishedAndOtherBreakDowns)
{
    // The flag tells whether there is a second break-down. Grids that differ in it do not fit
    // together, and one with totals is refused on either side of the addition.
    QueryGrid one("File", false), two("File", true), finished("File", false);
    finished.addSubTotals();
    EXPECT_THROW(one.addGrid(two), std::logic_error);
    EXPECT_THROW(one.addGrid(finished), std::logic_error);
    EXPECT_THROW(finished.addGrid(one), std::logic_error);
}

} // namespace
