/*
 * Holds the grid's sorts to a plain quicksort with the last element as pivot, ties and
 * unconvertible keys included, and checks the totals and labels that finishing adds. referenceSort
 * is the yardstick: its result is compared place by place with quickSortOrder or with a finished
 * grid. A grid goes through InitializeQuery, DoQuery for the records and then FinishQueryGrid
 * before its rows are read. In the result row 0 is the header, row 1 has an empty label, data
 * starts at row 2 and SubTotal comes last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <random>

#include "QueryTestSupport.h"
#include "analysis/CompareItems.h"
#include "analysis/GridSort.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "base/Errors.h"

using namespace vantrel;
using test::gridRows;
using test::queryOn;
using test::Rec;
using Rows = std::vector<std::string>;

namespace {

// The engine's quicksort written out literally, recursion and all, on a vector of texts: the order the
// grid sorts must reproduce, equal keys included.
void referenceSort(std::vector<std::string> &v, int lo, int hi,
                   const std::function<int(const std::string &, const std::string &)> &cmp)
{
    if (hi <= lo)
        return;
    const std::string pivot = v[size_t(hi)];
    // Both scans step before they compare, so i starts one before the range and j on the pivot's
    // place; the pivot stays put until the final swap.
    int i = lo - 1, j = hi;
    for (;;) {
        while (i < j) {
            ++i;
            // Both scans stop on equal keys too. This swaps ties out of their starting order, and
            // it splits a run of equal keys near its middle.
            if (cmp(v[size_t(i)], pivot) >= 0)
                break;
        }
        while (i < j) {
            --j;
            if (cmp(v[size_t(j)], pivot) <= 0)
                break;
        }
        if (i >= j)
            break;
        std::swap(v[size_t(i)], v[size_t(j)]);
    }
    // i now rests on an element that does not compare below the pivot, or on hi itself, so this
    // swap puts the pivot in its final place. With equal keys A, B, C: A and B are swapped, i
    // meets j at 1, and swapping places 1 and 2 gives B, C, A.
    std::swap(v[size_t(i)], v[size_t(hi)]);
    referenceSort(v, lo, i - 1, cmp);
    referenceSort(v, i + 1, hi, cmp);
}

// A one-break-down grid with rows in the given order, each counted `hits` times.
std::unique_ptr<TQueryObject> gridWith(const std::string &field, const std::vector<std::pair<std::string, int>> &rows,
                                       bool byCount)
{
    TQueryRecord r = queryOn(field);
    r.FirstSortByCount = byCount ? 1 : 0;
    auto q = std::make_unique<TQueryObject>(r);
    InitializeQuery(*q);
    const int f = fieldIndexOf(field);
    // One DoQuery call per hit makes the row's total equal hits; a pair with 0 hits would leave no
    // row.
    for (const auto &[label, hits] : rows)
        for (int k = 0; k < hits; ++k)
            DoQuery(*q, Rec{{f, label}}, 0);
    return q;
}

// last is inclusive. Callers pass rowCount() - 2, the row above SubTotal; three data rows take up
// rows 2 to 4.
std::vector<std::string> dataLabels(const QueryGrid &g, int last)
{
    std::vector<std::string> out;
    for (int r = 2; r <= last; ++r)
        out.emplace_back(g.label(r));
    return out;
}

// ---- the sorts against the literal procedure ----

struct RandomSortCase {
    const char *name;
    int field;
    std::vector<std::string> alphabet;   // labels are drawn from these (then made unique)
    // An upper limit: duplicates are dropped, and drawing ends after four times this many tries.
    int rows;
    bool sorted;                         // start in ascending order of the alphabet
};

class AlphabetSortTest : public testing::TestWithParam<RandomSortCase> {};

TEST_P(AlphabetSortTest, MatchesTheLiteralQuicksort)
{
    const RandomSortCase &c = GetParam();
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        // Distinct labels (as a grid's rows are), many of which compare equal under the field's kind.
        std::vector<std::string> labels;
        std::set<std::string> folded;
        for (int k = 0; k < c.rows * 4 && int(labels.size()) < c.rows; ++k) {
            std::string l = c.alphabet[rng() % c.alphabet.size()];
            if (rng() % 2)
                l = " " + l;   // blank-led numbers read the same
            if (rng() % 3 == 0)
                l += std::to_string(rng() % 5);
            // Uniqueness goes by the folded bytes, so no two kept labels differ only in what
            // foldByte evens out. The expected list has one entry per label and relies on the grid
            // making one row for each.
            std::string f = l;
            for (char &ch : f)
                ch = char(foldByte(static_cast<unsigned char>(ch)));
            if (folded.insert(f).second)
                labels.push_back(l);
        }
        // This is text order, in which "10" comes before "2", so a number field still has rows to
        // move.
        if (c.sorted)
            std::sort(labels.begin(), labels.end());
        std::vector<std::pair<std::string, int>> rows;
        for (const auto &l : labels)
            rows.emplace_back(l, 1);
        auto q = gridWith(FieldIndexToName(c.field), rows, false);
        FinishQueryGrid(*q);

        std::vector<std::string> expected = labels;
        // Different labels can compare equal, such as "1" and "01", so a merely ascending result
        // is not enough: ties must land where this procedure leaves them.
        referenceSort(expected, 0, int(expected.size()) - 1,
                      [&](const std::string &a, const std::string &b) { return CompareItems(c.field, a, b); });
        ASSERT_EQ(dataLabels(*q->aGrid, q->aGrid->rowCount() - 2), expected) << "round " << round;
    }
}

const RandomSortCase kRandomCases[] = {
    {"NumbersWithEqualKeys", fCode, {"1", "01", "001", "2", "02", "3", "+3", "4"}, 30, false},
    {"NumbersWithBadKeys", fCode, {"1", "01", "2", "x", "y", "3", "-", "4", "5"}, 30, false},
    {"NumbersSorted", fBytes, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 40, true},
    {"TextDistinct", fFile, {"a", "B", "c", "D", "e", "_", "Z"}, 30, false},
    {"WeekdaysWithUnknownNames", fDayOfWeek, {"Monday", "Sunday", "Friday", "x", "Tuesday"}, 20, false},
    {"DatesWithBadOnes", fDate, {"01/01/98", "01-01-98", "02/01/98", "12/31/99", "01/01/00", "bad"}, 20, false},
};

INSTANTIATE_TEST_SUITE_P(Random, AlphabetSortTest, testing::ValuesIn(kRandomCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QuickSortOrder, MatchesTheLiteralQuicksortOnRandomKeys)
{
    // Keys from a small range (many ties), some of them bad (equal to everything), some runs sorted.
    std::mt19937 rng(7);
    // n runs from 0 to 199 and random values from -5 to at most 34. Every fourth round has no bad
    // keys.
    for (int round = 0; round < 300; ++round) {
        const int n = int(rng() % 200);
        const int range = 1 + int(rng() % 40);
        const int badEvery = round % 4 == 0 ? 0 : 2 + int(rng() % 30);
        std::vector<SortKey> keys(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            // Every fifth round starts sorted, and the divisor sets the ties: round 6 divides by 1
            // for distinct keys, round 1 by 2 for 0, 0, 1, 1, and round 11 by 3 for triples.
            keys[size_t(k)].value = round % 5 == 1 ? k / (1 + round % 3) : int64_t(rng() % unsigned(range)) - 5;
            keys[size_t(k)].bad = badEvery && rng() % unsigned(badEvery) == 0;
        }
        std::vector<std::string> ids;
        for (int k = 0; k < n; ++k)
            ids.push_back(std::to_string(k));
        // referenceSort handles texts, so it sorts the keys' positions as decimal texts and the
        // comparator looks the keys up. ids then lists original indexes, as quickSortOrder's
        // result does.
        referenceSort(ids, 0, n - 1, [&](const std::string &a, const std::string &b) {
            const SortKey &x = keys[std::stoul(a)], &y = keys[std::stoul(b)];
            // This makes the comparison non-transitive: 1 equals a bad key and the bad key equals
            // 3, yet 1 is below 3. The outcome depends on which pairs are compared, so just the
            // same sequence of steps gives the same order.
            if (x.bad || y.bad)
                return 0;
            return x.value < y.value ? -1 : x.value > y.value ? 1 : 0;
        });
        const auto order = quickSortOrder(keys);
        ASSERT_EQ(int(order.size()), n);
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(std::to_string(order[size_t(k)]), ids[size_t(k)]) << "round " << round << " position " << k;
    }
}

TEST(QuickSortOrder, KindlessKeysAreAllBad)
{
    const auto keys = labelSortKeys(16, {"a", "b"});
    EXPECT_TRUE(keys[0].bad && keys[1].bad);
    const auto order = quickSortOrder(std::vector<SortKey>(3, SortKey{0, true}));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));   // all equal: as the procedure leaves them
}

TEST(TotalSort, MatchesTheLiteralQuicksortOnTies)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        const int n = 2 + int(rng() % 60);
        const int spread = 1 + int(rng() % 6);
        std::vector<std::pair<std::string, int>> rows;
        for (int k = 0; k < n; ++k)
            rows.emplace_back("r" + std::to_string(k), 1 + int(rng() % unsigned(spread)));
        if (round % 3 == 0)   // already largest first: the procedure's worst case
            std::stable_sort(rows.begin(), rows.end(), [](auto &a, auto &b) { return a.second > b.second; });
        auto q = gridWith("File", rows, true);
        FinishQueryGrid(*q);

        // The reference sorts the row totals' texts with CompareRowTotals; keep labels with them.
        std::vector<std::string> keyed;
        // The grid and the reference both start from rows in this sequence, on which the tie order
        // depends. An entry reads like "3 r12": the total before the first blank is compared, and
        // the label behind it is taken out afterwards.
        for (const auto &[l, h] : rows)
            keyed.push_back(std::to_string(h) + " " + l);
        referenceSort(keyed, 0, n - 1, [](const std::string &a, const std::string &b) {
            return CompareRowTotals(a.substr(0, a.find(' ')), b.substr(0, b.find(' ')));
        });
        std::vector<std::string> expected;
        for (const auto &k : keyed)
            expected.push_back(k.substr(k.find(' ') + 1));
        ASSERT_EQ(dataLabels(*q->aGrid, q->aGrid->rowCount() - 2), expected) << "round " << round;
    }
}

TEST(TotalSort, EqualTotalsComeOutInTheProceduresOrder)
{
    auto q = gridWith("File", {{"A", 1}, {"B", 1}, {"C", 1}}, true);
    FinishQueryGrid(*q);
    EXPECT_EQ(dataLabels(*q->aGrid, 4), (std::vector<std::string>{"B", "C", "A"}));
}

TEST(TotalSort, LargerTotalsFirst)
{
    // Totals start as 1, 5, 3, 5 with d as pivot: a and b are swapped, then d takes the second
    // place, giving b, d, c, a.
    auto q = gridWith("File", {{"a", 1}, {"b", 5}, {"c", 3}, {"d", 5}}, true);
    FinishQueryGrid(*q);
    EXPECT_EQ(gridRows(*q->aGrid), (Rows{"File|Hits|SubTotal", "||", "b|5|5", "d|5|5", "c|3|3", "a|1|1",
                                         "SubTotal|14|14"}));
}

TEST(QuickSortOrder, LongSortedRangesNeedNeitherDeepStackNorQuadraticTime)
{
    // 300 000 distinct keys in order and in reverse order, and a saw-tooth: the plain procedure would
    // recurse 300 000 deep and compare 4.5e10 times.
    const int n = 300000;
    std::vector<SortKey> up(n), down(n), saw(n);
    for (int k = 0; k < n; ++k) {
        up[size_t(k)] = SortKey{k, false};
        down[size_t(k)] = SortKey{n - k, false};
        // The saw-tooth has 300 rising runs of 1000 keys: k = 0, 1, 2 give 0, 1000, 2000, and k =
        // 1000 starts over at 1. k / 1000 stays below 300, so no two keys are equal.
        saw[size_t(k)] = SortKey{(k % 1000) * 1000 + k / 1000, false};
    }
    int yields = 0;
    const auto order = quickSortOrder(up, [&] { ++yields; });
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(order[size_t(k)], k);
    EXPECT_GE(yields, 1);
    const auto rev = quickSortOrder(down);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(rev[size_t(k)], n - 1 - k);
    const auto s = quickSortOrder(saw);
    for (int k = 1; k < n; ++k)
        ASSERT_LT(saw[size_t(s[size_t(k - 1)])].value, saw[size_t(s[size_t(k)])].value);
}

TEST(QuickSortOrder, SortedRunsWithTiesOrABadKeyStayFast)
{
    // Every key twice, in order (the labels 1, 01, 2, 02, ... of a number field), and distinct keys in
    // order with one key that does not convert: no part is all distinct and consistent, so the
    // procedure itself runs; scanning line by line it would take n^2 / 2 steps.
    const int n = 200000;
    std::vector<SortKey> pairs(n), oneBad(n);
    for (int k = 0; k < n; ++k) {
        pairs[size_t(k)] = SortKey{k / 2, false};
        oneBad[size_t(k)] = SortKey{k, k == n / 3};
    }
    int yields = 0;
    const auto p = quickSortOrder(pairs, [&] { ++yields; });
    EXPECT_GT(yields, 1);   // the windows get their turns during the long sort
    for (int k = 1; k < n; ++k)
        ASSERT_LE(pairs[size_t(p[size_t(k - 1)])].value, pairs[size_t(p[size_t(k)])].value);
    // Just the length is checked, since with a key that equals all others the result need not
    // ascend throughout.
    const auto b = quickSortOrder(oneBad);
    EXPECT_EQ(int(b.size()), n);
}

TEST(QuickSortOrder, ManyEqualKeysStayShallow)
{
    // A scan that ran past equal keys would split off one element at a time and recurse 200000
    // deep; stopping on them halves the parts.
    std::vector<SortKey> keys(200000, SortKey{7, false});
    keys[5].bad = true;
    const auto order = quickSortOrder(keys);
    std::vector<int> seen(order);
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < int(seen.size()); ++k)
        ASSERT_EQ(seen[size_t(k)], k);
}

// ---- finishing ----

TEST(FinishQueryGrid, NoDataRowGivesZeroSubTotals)
{
    auto one = gridWith("File", {}, true);
    FinishQueryGrid(*one);
    EXPECT_EQ(gridRows(*one->aGrid), (Rows{"File|Hits|SubTotal", "||", "SubTotal|0|0"}));
    EXPECT_TRUE(one->aGrid->finished());
}

TEST(FinishQueryGrid, TwoBreakDownsWithoutRecords)
{
    TQueryObject q(queryOn("File", "Code"));
    InitializeQuery(q);
    FinishQueryGrid(q);
    // Without records there are no second labels, which leaves the label column and SubTotal.
    EXPECT_EQ(q.aGrid->colCount(), 2);
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"File|SubTotal", "|", "SubTotal|0"}));
}

TEST(FinishQueryGrid, SubTotalRowAndColumnOfTwoBreakDowns)
{
    TQueryRecord r = queryOn("Hour", "Code", 0);
    r.FirstSortByCount = 0;
    r.SecondSortByCount = 0;
    TQueryObject q(r);
    InitializeQuery(q);
    for (const auto &[h, c] : std::vector<std::pair<const char *, const char *>>{
             {"14", "404"}, {"09", "200"}, {"14", "200"}, {"14", "200"}, {"09", "304"}, {"9", "200"}})
        DoQuery(q, Rec{{fHour, h}, {fCode, c}}, 0);
    // Rows start as first seen: 14, 09, 9. With 9 as pivot, 14 and 09 are swapped and 9 then
    // changes places with 14, which gives 09, 9, 14.
    FinishQueryGrid(q);
    // "9" and "09" are distinct labels that compare equal as numbers: the procedure's order holds.
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"Hour|200|304|404|SubTotal", "||||", "09:00|1|1||2", "9:00|1|||1",
                                        "14:00|2||1|3", "SubTotal|4|1|1|6"}));
    // The column comes first: (4, 2) is the SubTotal cell of the 09:00 row. For a cell without a
    // count, count gives nullopt and value gives 0.
    EXPECT_EQ(q.aGrid->count(4, 2), 2);
    EXPECT_EQ(q.aGrid->count(2, 3), std::nullopt);   // nothing counted there
    EXPECT_EQ(q.aGrid->value(2, 3), 0);
    EXPECT_EQ(q.aGrid->count(4, 1), std::nullopt);   // the empty-label row has no total
}

TEST(FinishQueryGrid, ColumnsByTotalLargestFirst)
{
    TQueryObject q(queryOn("DayOfWeek", "Hour"));
    InitializeQuery(q);
    for (const char *h : {"01", "02", "02", "03", "03", "03"})
        DoQuery(q, Rec{{fDayOfWeek, "Monday"}, {fHour, h}}, 0);
    FinishQueryGrid(q);
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"DayOfWeek|03:00|02:00|01:00|SubTotal", "||||", "Monday|3|2|1|6",
                                        "SubTotal|3|2|1|6"}));
}

struct RewriteCase {
    const char *name;
    // An empty second means one break-down; the second text of the value pairs is then ignored.
    std::string first, second;
    std::vector<std::pair<std::string, std::string>> values;   // first, second
    Rows expected;
};

class LabelRewritingTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(LabelRewritingTest, RewritesDataLabelsOnly)
{
    const RewriteCase &c = GetParam();
    TQueryRecord r = queryOn(c.first, c.second);
    r.FirstSortByCount = 0;
    r.SecondSortByCount = 0;
    TQueryObject q(r);
    InitializeQuery(q);
    const int f1 = fieldIndexOf(c.first), f2 = c.second.empty() ? -1 : fieldIndexOf(c.second);
    for (const auto &[a, b] : c.values) {
        Rec rec{{f1, a}};
        if (f2 >= 0)
            rec.values[size_t(f2)] = b;
        DoQuery(q, rec, 0);
    }
    FinishQueryGrid(q);
    EXPECT_EQ(gridRows(*q.aGrid), c.expected);
}

// Rewriting comes after counting and sorting: week 7 stays ahead of week 10, though "Week 10" is
// first as text, and months 13 and 0 both read Jan but keep separate rows. The lower-case hour
// still counts its record, yet its label stays "09".
const RewriteCase kRewriteCases[] = {
    {"Hour", "Hour", "", {{"14", ""}, {"09", ""}}, {"Hour|Hits|SubTotal", "||", "09:00|1|1", "14:00|1|1", "SubTotal|2|2"}},
    {"MonthInMonthOrder", "Month", "", {{"12", ""}, {"02", ""}, {"1", ""}, {"10", ""}},
     {"Month|Hits|SubTotal", "||", "Jan|1|1", "Feb|1|1", "Oct|1|1", "Dec|1|1", "SubTotal|4|4"}},
    {"MonthOutsideTheYearIsJan", "Month", "", {{"13", ""}, {"0", ""}},
     {"Month|Hits|SubTotal", "||", "Jan|1|1", "Jan|1|1", "SubTotal|2|2"}},
    {"Week", "Week", "", {{"7", ""}, {"10", ""}}, {"Week|Hits|SubTotal", "||", "Week 7|1|1", "Week 10|1|1", "SubTotal|2|2"}},
    {"SecondWeek", "Code", "Week", {{"200", "2"}, {"200", "1"}},
     {"Code|Week 1|Week 2|SubTotal", "|||", "200|1|1|2", "SubTotal|1|1|2"}},
    {"SecondHour", "Code", "Hour", {{"200", "09"}}, {"Code|09:00|SubTotal", "||", "200|1|1", "SubTotal|1|1"}},
    {"NameMustMatchExactly", "hour", "", {{"09", ""}}, {"hour|Hits|SubTotal", "||", "09|1|1", "SubTotal|1|1"}},
};

INSTANTIATE_TEST_SUITE_P(Labels, LabelRewritingTest, testing::ValuesIn(kRewriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FinishQueryGrid, MonthThatIsNotANumberStopsAtTheRewriting)
{
    // Rows are ordered by total here, so the sort does not depend on "xx"; the failure comes when
    // the label is turned into a month name.
    auto q = gridWith("Month", {{"03", 1}, {"xx", 1}}, true);
    EXPECT_THROW(FinishQueryGrid(*q), ConversionError);
    EXPECT_TRUE(q->aGrid->finished());   // the totals were made before the failing step
    EXPECT_EQ(q->aGrid->label(q->aGrid->rowCount() - 1), "SubTotal");
}

TEST(FinishQueryGrid, CountColumnName)
{
    TQueryObject bytes(queryOn("File", "", 1));
    InitializeQuery(bytes);
    FinishQueryGrid(bytes);
    EXPECT_EQ(bytes.aGrid->cell(1, 0), "Bytes");
    TQueryObject other(queryOn("File", "", 7));
    InitializeQuery(other);
    FinishQueryGrid(other);
    EXPECT_EQ(other.aGrid->cell(1, 0), "");
}

TEST(FinishQueryGrid, TotalsKeepAKeptBytesTextAndSumNumbers)
{
    TQueryObject q(queryOn("File", "", 1));
    InitializeQuery(q);
    // A single value keeps its text, so the cell shows 0123 while its total shows 123. Adding 5 to
    // b, or 123 to the grand total, would pass the limit.
    DoQuery(q, Rec{{fFile, "a"}, {fBytes, "0123"}}, 0);
    DoQuery(q, Rec{{fFile, "b"}, {fBytes, "9223372036854775807"}}, 0);
    DoQuery(q, Rec{{fFile, "b"}, {fBytes, "5"}}, 0);
    FinishQueryGrid(q);
    // Sums stop at the 64-bit limit instead of wrapping.
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"File|Bytes|SubTotal", "||", "b|9223372036854775807|9223372036854775807",
                                        "a|0123|123", "SubTotal|9223372036854775807|9223372036854775807"}));
}

TEST(FinishQueryGrid, OddSortBytesCountAsTrue)
{
    TQueryRecord r = queryOn("File");
    r.FirstSortByCount = 2;
    TQueryObject q(r);
    InitializeQuery(q);
    // b is seen last but has two hits, so it leads only if the rows are sorted by count.
    for (const char *f : {"a", "b", "b"})
        DoQuery(q, Rec{{fFile, f}}, 0);
    FinishQueryGrid(q);
    EXPECT_EQ(q.aGrid->label(2), "b");
}

TEST(CompareTotals, TextComparers)
{
    // Larger totals go first, so 1 means that the first argument belongs after the second. An
    // empty text counts as 0, and 8000000000 needs more than 32 bits.
    EXPECT_EQ(CompareRowTotals("1", "2"), 1);
    EXPECT_EQ(CompareRowTotals("", "0"), 0);
    EXPECT_EQ(CompareColumnTotals("10", ""), -1);
    EXPECT_EQ(CompareRowTotals("8000000000", "7"), -1);
    EXPECT_THROW(CompareRowTotals("x", "1"), ConversionError);
}

TEST(IntToMonthThreeLetter, NamesAndFallback)
{
    EXPECT_EQ(IntToMonthThreeLetter(1), "Jan");
    EXPECT_EQ(IntToMonthThreeLetter(5), "May");
    EXPECT_EQ(IntToMonthThreeLetter(12), "Dec");
    // Numbers outside 1 to 12 fall back to Jan, as the month labels above show.
    EXPECT_EQ(IntToMonthThreeLetter(0), "Jan");
    EXPECT_EQ(IntToMonthThreeLetter(-4), "Jan");
    EXPECT_EQ(IntToMonthThreeLetter(INT64_MAX), "Jan");
}

} // namespace
