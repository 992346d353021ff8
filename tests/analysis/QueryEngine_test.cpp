/*
 * Checks how log records become a counted grid, from field names through date range and criteria
 * to the cells. Most tests build a query with queryOn, let InitializeQuery lay out its grid, feed
 * records through DoQuery and compare the grid as text rows. The date and criteria tables are run
 * twice per case: once against the deciding function alone, once through DoQuery, so that both
 * must agree. The last tests cover the set of fields a query reads and the look-up of labels
 * regardless of letter case.
 */
#include <gtest/gtest.h>

#include "QueryTestSupport.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "logs/Dates.h"

using namespace vantrel;
using test::gridRows;
using test::queryOn;
using test::Rec;
using Rows = std::vector<std::string>;

namespace {

// Gives a calendar date as the day value that OutsideDateRange takes for today and that the custom
// bounds hold as doubles.
int64_t day(int y, int m, int d) { return toDateValue(CivilDate{y, m, d}); }

// Lays out a fresh grid, counts the records in order and returns the rows as text. The first two
// rows are the header and the label row, so a result of two rows means that nothing was counted.
Rows countAll(TQueryObject &q, const std::vector<Rec> &records, int64_t today = 0)
{
    InitializeQuery(q);
    for (const Rec &r : records)
        DoQuery(q, r, today);
    return gridRows(*q.aGrid);
}

TEST(FieldNames, IndexAndNameBothWays)
{
    EXPECT_EQ(FieldNameToIndex("Domain"), 0);
    EXPECT_EQ(FieldNameToIndex("Directory"), 6);
    EXPECT_EQ(FieldNameToIndex("DomExt"), 15);
    // An unknown name gives 1, which is also the index of a real field, so a result of 1 does not
    // tell the two apart. The round trip below still holds for index 1.
    EXPECT_EQ(FieldNameToIndex("hour"), 1);   // case counts
    EXPECT_EQ(FieldNameToIndex(""), 1);
    EXPECT_EQ(FieldNameToIndex("Nothing"), 1);
    EXPECT_EQ(FieldIndexToName(14), "Hour");
    EXPECT_EQ(FieldIndexToName(16), "");
    EXPECT_EQ(FieldIndexToName(-1), "");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(FieldNameToIndex(FieldIndexToName(i)), i);
}

TEST(FieldNames, FilterPositionsSkipDirectory)
{
    // Fifteen filter positions stand for sixteen fields: Directory, field 6, cannot be filtered
    // on, so position 6 means field 7 and each later position is one below its field.
    const int expected[15] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int p = 0; p < 15; ++p) {
        EXPECT_EQ(filterPositionToField(p), expected[p]);
        EXPECT_EQ(FieldIndexToName(expected[p]), kFilterFieldNames[size_t(p)]);
    }
    EXPECT_EQ(filterPositionToField(15), -1);
    EXPECT_EQ(filterPositionToField(-1), -1);
}

TEST(InitializeQuery, LaysOutTheHeaderAndEmptyLabelRows)
{
    // With one break-down the grid starts with a count column under an empty heading. With two it
    // starts with the label column alone, and columns are added as second values turn up.
    TQueryObject one(queryOn("Hour"));
    InitializeQuery(one);
    EXPECT_EQ(gridRows(*one.aGrid), (Rows{"Hour|", "|"}));
    TQueryObject two(queryOn("Hour", "Code"));
    InitializeQuery(two);
    EXPECT_EQ(gridRows(*two.aGrid), (Rows{"Hour", ""}));
}

TEST(DoQuery, ValueDifferingOnlyInCaseCountsUnderTheFirstLabel)
{
    // Labels match without regard to case, and the row keeps the spelling met first: "get" adds to
    // "GET" and makes no row of its own.
    TQueryObject q(queryOn("Command"));
    EXPECT_EQ(countAll(q, {Rec{{fCommand, "GET"}}, Rec{{fCommand, "get"}}, Rec{{fCommand, "POST"}}}),
              (Rows{"Command|", "|", "GET|2", "POST|1"}));
}

TEST(DoQuery, BlankBreakDownValueIsNotCounted)
{
    TQueryObject q(queryOn("File"));
    EXPECT_EQ(countAll(q, {Rec{{fFile, ""}}, Rec{{fFile, "file"}}, Rec{{fDomain, "x"}}}),
              (Rows{"File|", "|", "file|1"}));
    // With two break-downs a record needs both values. The first two records lack one each, so
    // only the third is counted.
    TQueryObject two(queryOn("File", "Code"));
    EXPECT_EQ(countAll(two, {Rec{{fFile, "a"}}, Rec{{fCode, "200"}}, Rec{{fFile, "a"}, {fCode, "200"}}}),
              (Rows{"File|200", "|", "a|1"}));
}

TEST(DoQuery, SecondBreakDownColumnsInOrderOfFirstAppearance)
{
    // The 404 column appears with the second record, so the row "09" made before it has an empty
    // cell there, not a zero.
    TQueryObject q(queryOn("Hour", "Code"));
    EXPECT_EQ(countAll(q, {Rec{{fHour, "09"}, {fCode, "200"}}, Rec{{fHour, "10"}, {fCode, "404"}},
                           Rec{{fHour, "09"}, {fCode, "200"}}}),
              (Rows{"Hour|200|404", "||", "09|2|", "10||1"}));
}

TEST(DoQuery, BytesKeepTheFirstTextThenAdd)
{
    TQueryObject q(queryOn("File", "", 1));
    InitializeQuery(q);
    DoQuery(q, Rec{{fFile, "a"}, {fBytes, "0123"}}, 0);
    // A cell that has taken a single value shows that value's own text, leading zero included,
    // while its number is already 123. The next record makes it 123 + 7 and the text is then
    // written from the number.
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"File|", "|", "a|0123"}));
    EXPECT_EQ(q.aGrid->count(1, 2), 123);
    DoQuery(q, Rec{{fFile, "a"}, {fBytes, "7"}}, 0);
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"File|", "|", "a|130"}));
    // "-", empty and text that is not a whole number add nothing; the row is still made.
    DoQuery(q, Rec{{fFile, "b"}, {fBytes, "-"}}, 0);
    DoQuery(q, Rec{{fFile, "c"}}, 0);
    DoQuery(q, Rec{{fFile, "c"}, {fBytes, "12k"}}, 0);
    DoQuery(q, Rec{{fFile, "a"}, {fBytes, "0x10"}}, 0);
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"File|", "|", "a|130", "b|", "c|"}));
}

TEST(DoQuery, BytesBeyond32BitsAdd)
{
    // Each value is already above the signed 32-bit limit and the sum is above the unsigned one,
    // so a narrower counter anywhere on the way would show up here.
    TQueryObject q(queryOn("File", "", 1));
    countAll(q, {Rec{{fFile, "iso"}, {fBytes, "4000000000"}}, Rec{{fFile, "iso"}, {fBytes, "4000000000"}}});
    EXPECT_EQ(q.aGrid->cell(1, 2), "8000000000");
}

TEST(DoQuery, OtherCountTypesMakeRowsButCountNothing)
{
    // Count type 0 counts records and 1 adds bytes. With any other type, such as 5, the label
    // still gets its row but the cell stays empty.
    TQueryObject q(queryOn("File", "", 5));
    EXPECT_EQ(countAll(q, {Rec{{fFile, "a"}, {fBytes, "5"}}}), (Rows{"File|", "|", "a|"}));
}

TEST(DoQuery, BreakDownNamesReadLikeTheTable)
{
    // The table reads a field by name without regard to case; a name that is no field counts nothing.
    TQueryObject lower(queryOn("command"));
    // The header repeats the name as the query spells it, although the field is found regardless
    // of case. FieldNameToIndex does mind case, so its answer would not serve for this look-up.
    EXPECT_EQ(countAll(lower, {Rec{{fCommand, "GET"}}}), (Rows{"command|", "|", "GET|1"}));
    TQueryObject unknown(queryOn("Nothing"));
    EXPECT_EQ(countAll(unknown, {Rec{{fCommand, "GET"}}}), (Rows{"Nothing|", "|"}));
    TQueryObject noFirst(queryOn("", "Code"));
    EXPECT_EQ(countAll(noFirst, {Rec{{fCode, "200"}}}), (Rows{"", ""}));
    TQueryObject badSecond(queryOn("Code", "Nothing"));
    EXPECT_EQ(countAll(badSecond, {Rec{{fCode, "200"}}}), (Rows{"Code", ""}));
}

TEST(DoQuery, WithoutAGridNothingHappens)
{
    // InitializeQuery is left out on purpose: DoQuery must neither fail without a grid nor make
    // one itself.
    TQueryObject q(queryOn("File"));
    DoQuery(q, Rec{{fFile, "a"}}, 0);
    EXPECT_FALSE(q.aGrid);
}

// ---- date ranges ----

struct DateCase {
    // Used as the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // 0 is all dates, 1 the last month, 2 the last week, 3 the last day and 4 the custom range.
    // Other values restrict nothing.
    int dateType;
    // Day value from which types 1 to 3 count back; the custom cases pass 0 because their bounds
    // are absolute.
    int64_t today;
    const char *date;
    bool inside;
    // Read for type 4 only, both ends included. They are doubles like the query's own bounds, so
    // they can also be NaN.
    double from = 0, to = 0;
};

class DateRangeTest : public testing::TestWithParam<DateCase> {};

TEST_P(DateRangeTest, RecordIsInsideOrOutside)
{
    const DateCase &c = GetParam();
    TQueryRecord r = queryOn("File");
    r.DateType = c.dateType;
    r.FromDate = c.from;
    r.ToDate = c.to;
    // The function answers whether a record is outside, hence the negation. The grid below must
    // agree: a third row exists only if the record was counted.
    EXPECT_EQ(OutsideDateRange(r, c.date, c.today), !c.inside);
    TQueryObject q(r);
    const Rows rows = countAll(q, {Rec{{fFile, "f"}, {fDate, c.date}}}, c.today);
    EXPECT_EQ(rows.size(), c.inside ? 3u : 2u);
}

const int64_t k15Mar98 = day(1998, 3, 15);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The relative ranges have a first day but no last one: on 15 March the last week starts on 8
// March and 20 March is still inside. A month back keeps the day number, cut to the length of the
// month, so 31 March gives 28 February, or 29 in 2000. Text that is no date counts as 1 January
// 1996. NaN bounds exclude nothing because each comparison with NaN is false; a test turned round
// to "not inside" would change that.
const DateCase kDateCases[] = {
    {"AllIsNeverOutside", 0, k15Mar98, "01/01/70", true},
    {"UnknownTypeIsNeverOutside", 9, k15Mar98, "01/01/70", true},
    {"NegativeTypeIsNeverOutside", -1, k15Mar98, "01/01/70", true},
    {"LastWeekFirstDay", 2, k15Mar98, "03/08/98", true},
    {"LastWeekDayBefore", 2, k15Mar98, "03/07/98", false},
    {"LastWeekFuture", 2, k15Mar98, "03/20/98", true},
    {"LastDayYesterday", 3, k15Mar98, "03/14/98", true},
    {"LastDayToday", 3, k15Mar98, "03/15/98", true},
    {"LastDayTwoDaysAgo", 3, k15Mar98, "03/13/98", false},
    {"LastMonthFrom28FebOn31Mar", 1, day(1998, 3, 31), "02/28/98", true},
    {"LastMonthBefore28FebOn31Mar", 1, day(1998, 3, 31), "02/27/98", false},
    {"LastMonthFrom29FebInLeapYear", 1, day(2000, 3, 31), "02/29/00", true},
    {"LastMonthBefore29FebInLeapYear", 1, day(2000, 3, 31), "02/28/00", false},
    {"LastMonthFrom15DecOn15Jan", 1, day(1998, 1, 15), "12/15/97", true},
    {"LastMonthBefore15DecOn15Jan", 1, day(1998, 1, 15), "12/14/97", false},
    {"LastWeekAcrossTheCentury", 2, day(2000, 1, 3), "12/28/99", true},
    {"LastWeekYear00IsNotBefore99", 2, day(2000, 1, 3), "01/02/00", true},
    {"LastWeekYear25", 2, day(2025, 6, 10), "06/05/25", true},
    {"CustomBothEndsInside", 4, 0, "03/15/98", true, double(day(1998, 3, 15)), double(day(1998, 3, 15))},
    {"CustomBeforeFrom", 4, 0, "03/14/98", false, double(day(1998, 3, 15)), double(day(1998, 3, 20))},
    {"CustomAfterTo", 4, 0, "03/21/98", false, double(day(1998, 3, 15)), double(day(1998, 3, 20))},
    {"CustomFromAfterTo", 4, 0, "03/17/98", false, double(day(1998, 3, 20)), double(day(1998, 3, 15))},
    {"CustomInvalidDateIs1Jan96", 4, 0, "bad date", true, double(day(1996, 1, 1)), double(day(1996, 1, 1))},
    {"CustomEmptyDateIs1Jan96", 4, 0, "", true, double(day(1995, 1, 1)), double(day(1996, 6, 1))},
    {"CustomYear01Is2001", 4, 0, "06/15/01", true, double(day(2001, 1, 1)), double(day(2001, 12, 31))},
    {"CustomYear70Is1970", 4, 0, "06/15/70", false, double(day(2001, 1, 1)), double(day(2001, 12, 31))},
    {"CustomNaNBoundsExcludeNothing", 4, 0, "06/15/01", true, kNaN, kNaN},
};

INSTANTIATE_TEST_SUITE_P(DateTypes, DateRangeTest, testing::ValuesIn(kDateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SystemToday, IsTodaysLocalDate)
{
    const time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0, while day takes the calendar numbers.
    const int64_t expected = day(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const int64_t got = systemToday();
    EXPECT_TRUE(got == expected || got == expected + 1);   // the day may turn between the two reads
    EXPECT_EQ(systemToday(), got);
}

// ---- criteria ----

struct Criterion {
    // Position in the filter list, not a field index: 6 is File here, whereas field 6 is
    // Directory.
    int position;
    int op;
    std::string text;
};

// Criterion k goes into slot k of the query, and joiner k stands between criteria k and k + 1.
struct FilterCase {
    const char *name;
    std::vector<std::pair<bool, Criterion>> criteria;   // on, criterion (up to 4)
    std::vector<int> joiners;                           // Conjunction[0..2]
    Rec record;
    bool passes;
};

class FailsQueryFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FailsQueryFilterTest, RecordPassesOrFails)
{
    const FilterCase &c = GetParam();
    // Breaks down by a field that no case filters on. The record gets a value for it further down,
    // since a blank break-down value would keep it out of the grid whatever the filter says.
    TQueryRecord r = queryOn("Password");
    for (size_t k = 0; k < c.criteria.size(); ++k) {
        r.FilterOn[k] = c.criteria[k].first ? 1 : 0;
        r.FilterField[k] = c.criteria[k].second.position;
        r.FilterOperator[k] = c.criteria[k].second.op;
        r.FilterText[k] = c.criteria[k].second.text;
    }
    for (size_t k = 0; k < c.joiners.size(); ++k)
        r.Conjunction[k] = c.joiners[k];
    EXPECT_EQ(FailsQueryFilter(r, c.record), !c.passes);
    // DoQuery counts exactly the passing records.
    Rec rec = c.record;
    rec.values[fPassword] = "p";
    TQueryObject q(r);
    EXPECT_EQ(countAll(q, {rec}).size(), c.passes ? 3u : 2u);
}

// Filter positions, so those after Directory are one less than the field index: pHour is 13 while
// the field Hour is 14.
enum { pDomain = 0, pCommand = 5, pFile = 6, pCode = 8, pBytes = 9, pDay = 10, pHour = 13 };
// The order gives the operator numbers 0 to 7 stored in the query, so it must not change. The
// cases use 8 and -1 as values outside the list.
enum { opContains, opIs, opNotContains, opIsNot, opGt, opLt, opGe, opLe };
// With kGet, whose command is "GET", this criterion holds and kFalse does not, which lets the
// joiner cases spell out plain truth values. These constants must stay above kFilterCases, which
// copies them during start-up in order of definition.
const Criterion kTrue{pCommand, opIs, "get"};
const Criterion kFalse{pCommand, opIs, "post"};
const Rec kGet{{fCommand, "GET"}, {fHour, "9"}, {fDomain, "host.example.com"}, {fBytes, "1500"}};

// Hours compare as numbers: as text "9" would be greater than "17". "Contains" minds case while
// "is" does not. Joiner 0 is and, 1 is or, and other values leave the result so far unchanged. The
// result starts as true and is worked out from left to right: true or false and false gives (true
// or false) and false, which fails, although the usual precedence would let it pass. A lone second
// criterion is therefore joined to true, so with "or" it cannot fail a record.
const FilterCase kFilterCases[] = {
    {"NoCriterionOn", {{false, kFalse}}, {}, kGet, true},
    {"HourGreaterIsNumeric9", {{true, {pHour, opGt, "17"}}}, {}, Rec{{fHour, "9"}}, false},
    {"HourGreaterIsNumeric18", {{true, {pHour, opGt, "17"}}}, {}, Rec{{fHour, "18"}}, true},
    {"LessOrEqualEqual", {{true, {pHour, opLe, "09"}}}, {}, Rec{{fHour, "9"}}, true},
    {"GreaterOrEqualEqual", {{true, {pHour, opGe, "9"}}}, {}, Rec{{fHour, "09"}}, true},
    {"LessFails", {{true, {pHour, opLt, "9"}}}, {}, Rec{{fHour, "9"}}, false},
    {"BytesDashCountsAsEqual", {{true, {pBytes, opGe, "100"}}}, {}, Rec{{fBytes, "-"}}, true},
    {"BytesDashNotGreater", {{true, {pBytes, opGt, "100"}}}, {}, Rec{{fBytes, "-"}}, false},
    {"Position6IsFile", {{true, {pFile, opIs, "INDEX.HTML"}}}, {}, Rec{{fFile, "index.html"}}, true},
    {"Position9IsBytes", {{true, {pBytes, opGt, "1000"}}}, {}, Rec{{fBytes, "1500"}}, true},
    {"WeekdayCompare", {{true, {pDay, opGt, "Monday"}}}, {}, Rec{{fDayOfWeek, "Tuesday"}}, true},
    {"ContainsCaseCounts", {{true, {pDomain, opContains, "Example"}}}, {}, kGet, false},
    {"ContainsRun", {{true, {pDomain, opContains, "example"}}}, {}, kGet, true},
    {"ContainsEmptyFailsAll", {{true, {pDomain, opContains, ""}}}, {}, kGet, false},
    {"DoesNotContainEmptyPassesAll", {{true, {pDomain, opNotContains, ""}}}, {}, kGet, true},
    {"DoesNotContain", {{true, {pDomain, opNotContains, "example"}}}, {}, kGet, false},
    {"IsIgnoresCase", {{true, {pCommand, opIs, "get"}}}, {}, kGet, true},
    {"IsWholeValue", {{true, {pCommand, opIs, "GE"}}}, {}, kGet, false},
    {"IsNot", {{true, {pCommand, opIsNot, "get"}}}, {}, kGet, false},
    {"NullValueIsEmptyText", {{true, {pCode, opIs, ""}}}, {}, kGet, true},
    {"NullValueIsNotSomething", {{true, {pCode, opIsNot, "200"}}}, {}, kGet, true},
    {"OperatorOutsideListIsTrue", {{true, {pCommand, 8, "post"}}}, {}, kGet, true},
    {"NegativeOperatorIsTrue", {{true, {pCommand, -1, "post"}}}, {}, kGet, true},
    {"PositionOutsideListIsTrue", {{true, {15, opIs, "post"}}}, {}, kGet, true},
    {"NegativePositionIsTrue", {{true, {-1, opIs, "post"}}}, {}, kGet, true},
    {"OnlySecondOnWithOrPassesAll", {{false, kFalse}, {true, kFalse}}, {1}, kGet, true},
    {"OnlySecondOnWithAndDecides", {{false, kTrue}, {true, kFalse}}, {0}, kGet, false},
    {"OnlySecondOnWithAndPasses", {{false, kFalse}, {true, kTrue}}, {0}, kGet, true},
    {"OnlySecondOnWithoutJoinerHasNoEffect", {{false, kTrue}, {true, kFalse}}, {-1}, kGet, true},
    {"JoinerOutsideListHasNoEffect", {{true, kTrue}, {true, kFalse}}, {7}, kGet, true},
    {"FirstFalseWithoutJoinerStaysFalse", {{true, kFalse}, {true, kTrue}}, {-1}, kGet, false},
    {"OrThenAndLeftToRight", {{true, kTrue}, {true, kFalse}, {true, kFalse}}, {1, 0}, kGet, false},
    {"OrThenAndBothTrue", {{true, kFalse}, {true, kTrue}, {true, kTrue}}, {1, 0}, kGet, true},
    {"AndThenOrNoPrecedence", {{true, kFalse}, {true, kTrue}, {true, kTrue}}, {0, 1}, kGet, true},
    {"OffCriteriaSkippedWithTheirJoiners", {{true, kTrue}, {false, kFalse}, {true, kTrue}}, {0, 5, 0}, kGet, true},
    {"FourthDecides", {{true, kTrue}, {true, kTrue}, {true, kTrue}, {true, kFalse}}, {0, 0, 0}, kGet, false},
    {"OddBooleanIsOn", {{true, kFalse}}, {}, kGet, false},
};

INSTANTIATE_TEST_SUITE_P(Criteria, FailsQueryFilterTest, testing::ValuesIn(kFilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FailsQueryFilter, AnyNonZeroByteTurnsACriterionOn)
{
    TQueryRecord r = queryOn("File");
    // The table above writes only 0 and 1; a 2 must switch the criterion on as well, so the flag
    // has to be tested against zero, not against one.
    r.FilterOn[0] = 2;
    r.FilterField[0] = pCommand;
    r.FilterOperator[0] = opIs;
    r.FilterText[0] = "post";
    EXPECT_TRUE(FailsQueryFilter(r, kGet));
}

TEST(FieldsUsedBy, NamesWhatDoQueryReads)
{
    TQueryRecord r = queryOn("File", "Code", 1);
    r.DateType = 2;
    r.FilterOn[1] = 1;
    r.FilterField[1] = pHour;
    r.FilterField[2] = pDomain;   // off: not read
    TQueryObject q(r);
    InitializeQuery(q);
    // One bit per field: both break-downs, Bytes because of count type 1, Date because of the date
    // type, and Hour from the criterion that is on. Domain stays out because its criterion is off.
    EXPECT_EQ(fieldsUsedBy(q), (1u << fFile) | (1u << fCode) | (1u << fBytes) | (1u << fDate) | (1u << fHour));
}

} // namespace

namespace {

TEST(QueryGridLookUp, CaseVariantsOfManyLabelsFindTheirFirstRow)
{
    // Thousands of labels of every length, each met again in other letter cases: the hashed look-up
    // must send every variant to the row of the first spelling, in order of first appearance.
    QueryGrid g("File", false);
    std::vector<std::string> labels;
    for (int k = 0; k < 5000; ++k) {
        // The leading number keeps the labels distinct even without regard to case, and the run of
        // letters varies their length: k = 2 gives "2-ccfile".
        std::string l = std::to_string(k) + "-" + std::string(size_t(k % 23), 'a' + char(k % 26)) + "file";
        labels.push_back(l);
    }
    for (size_t k = 0; k < labels.size(); ++k)
        ASSERT_EQ(g.findOrAddRow(labels[k]), int(k) + 2);
    for (size_t k = 0; k < labels.size(); ++k) {
        std::string upper = labels[k];
        // Raises the letters whose code plus k is odd, so the mix changes from label to label:
        // "2-ccfile" becomes "2-CCfIlE". Subtracting 32 gives the ASCII capital.
        for (char &c : upper)
            if (c >= 'a' && c <= 'z' && (c + k) % 2)
                c = char(c - 32);
        ASSERT_EQ(g.findOrAddRow(upper), int(k) + 2) << upper;
    }
    // The 5000 labels plus the header and label rows: the second pass has added none.
    EXPECT_EQ(g.rowCount(), 5002);
    EXPECT_EQ(g.label(2), labels[0]);
}

} // namespace
