/*
 * Checks the rules that sit between the query editor's controls and a stored query record, without
 * opening a window. Values flow from a record into the controls with loadForEdit, or are set for a
 * new query with prepareForNew, and go back into a record with CopyWindowToQuery, which throws
 * when a number or date does not convert. closeTimeChecks runs before that last step and can
 * itself change the controls, since it turns empty number boxes into "0". Most tests are tables of
 * small functions that alter one starting state and inspect the outcome, so a new rule usually
 * needs just another row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "analysis/QueriesFile.h"
#include "analysis/QueryEditorRules.h"
#include "base/Errors.h"

using namespace vantrel;

namespace {

// Gives the exact bit pattern of a double, so that NaN, which is unequal to itself, can still be
// compared after a round trip. Copying with memcpy avoids the undefined behaviour of reading the
// double through an integer pointer.
uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The expected dates go through the same conversion as the code under test, so the tables name
// calendar days and do not depend on the day number behind them.
double dayOf(int y, int m, int d) { return dateBoxValue(QDate(y, m, d)); }

// ---- Edit: what the controls show for a stored definition ----

struct LoadCase {
    // One row of the load table. The function stored changes the record, before optionally sets
    // what the controls held earlier, and expect looks at the controls afterwards. Earlier
    // contents matter because several stored values that match no choice leave the control as it
    // was.
    const char *name;
    std::function<void(TQueryRecord &)> stored;
    std::function<void(QueryEditorValues &)> before;   // what the controls held from their last use
    std::function<void(const QueryEditorValues &)> expect;
};

class EditLoads : public testing::TestWithParam<LoadCase> {};

TEST_P(EditLoads, TheControlsFromTheRecord)
{
    TQueryRecord record;
    // Both dates get a day that the date boxes can show, so a row about another field does not
    // hinge on the dates.
    record.FromDate = record.ToDate = dayOf(1997, 3, 4);
    GetParam().stored(record);
    QueryEditorValues values;
    // A row that passes nullptr makes an empty std::function, and calling one throws
    // std::bad_function_call.
    if (GetParam().before)
        GetParam().before(values);
    loadForEdit(record, values);
    GetParam().expect(values);
}

// Values without a matching choice are treated in two ways. Break-down, graph type, bar type and
// date type keep the earlier choice, while sort, count type and the criteria become -1, meaning
// nothing is chosen. An empty break-down is a real choice with index 0, so it does replace the
// earlier one.
const LoadCase kLoadCases[] = {
    {"BreakDownByExactName", [](TQueryRecord &r) { r.FirstBreakDown = "Domain"; r.SecondBreakDown = "Code"; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.firstBreakDown, 9); EXPECT_EQ(v.secondBreakDown, 15); }},
    {"EmptyBreakDownIsTheEmptyChoice", [](TQueryRecord &r) { r.FirstBreakDown = ""; },
     [](QueryEditorValues &v) { v.firstBreakDown = 3; }, [](const QueryEditorValues &v) { EXPECT_EQ(v.firstBreakDown, 0); }},
    {"BytesKeepsTheChoice", [](TQueryRecord &r) { r.FirstBreakDown = "Bytes"; },
     [](QueryEditorValues &v) { v.firstBreakDown = 5; }, [](const QueryEditorValues &v) { EXPECT_EQ(v.firstBreakDown, 5); }},
    {"OtherCaseKeepsTheChoice", [](TQueryRecord &r) { r.SecondBreakDown = "domain"; },
     [](QueryEditorValues &v) { v.secondBreakDown = 2; }, [](const QueryEditorValues &v) { EXPECT_EQ(v.secondBreakDown, 2); }},
    {"SortAlphabetCountNeither",
     [](TQueryRecord &r) { r.FirstSortByCount = 0; r.SecondSortByCount = 5; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.firstSort, 0); EXPECT_EQ(v.secondSort, -1); }},
    {"SortCount", [](TQueryRecord &r) { r.FirstSortByCount = 1; }, [](QueryEditorValues &v) { v.firstSort = 0; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.firstSort, 1); }},
    {"CheckBoxesOnWhenNotZero",
     [](TQueryRecord &r) {
         // Values such as 2, 7 and 9 must tick the box just as 1 does; only 0 clears it.
         r.FirstOnlyTableTop = 0; r.SecondOnlyTableTop = 2; r.FirstOnlyGraphTop = 7; r.SecondOnlyGraphTop = 0;
         r.ThreeD = 0; r.LinkedGraph = 9; r.OutputGraph = 0; r.OutputTable = 1;
     },
     nullptr,
     [](const QueryEditorValues &v) {
         EXPECT_FALSE(v.firstOnlyTableTop); EXPECT_TRUE(v.secondOnlyTableTop); EXPECT_TRUE(v.firstOnlyGraphTop);
         EXPECT_FALSE(v.secondOnlyGraphTop); EXPECT_FALSE(v.threeD); EXPECT_TRUE(v.linkedGraph);
         EXPECT_FALSE(v.outputGraph); EXPECT_TRUE(v.outputTable);
     }},
    {"NumbersInDecimal",
     [](TQueryRecord &r) {
         r.FirstMaxTable = -5; r.SecondMaxTable = 0; r.FirstMaxGraph = 2147483647; r.SecondMaxGraph = 7;
         // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit
         // an int, so a minus sign in front of it would act on a wider type.
         r.GraphWidth = 1500; r.GraphHeight = 1; r.LinkedWidth = 1501; r.LinkedHeight = -2147483647 - 1;
     },
     nullptr,
     [](const QueryEditorValues &v) {
         EXPECT_EQ(v.firstMaxTable, "-5"); EXPECT_EQ(v.secondMaxTable, "0"); EXPECT_EQ(v.firstMaxGraph, "2147483647");
         EXPECT_EQ(v.secondMaxGraph, "7"); EXPECT_EQ(v.width, "1500"); EXPECT_EQ(v.height, "1");
         EXPECT_EQ(v.linkedWidth, "1501"); EXPECT_EQ(v.linkedHeight, "-2147483648");
     }},
    {"GraphTypePie", [](TQueryRecord &r) { r.GraphType = 3; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.graphType, 2); }},
    {"GraphTypeTwoKeepsTheChoice", [](TQueryRecord &r) { r.GraphType = 2; }, [](QueryEditorValues &v) { v.graphType = 1; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.graphType, 1); }},
    {"BarTypePercentage", [](TQueryRecord &r) { r.BarType = 2; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.barStyle, 2); }},
    {"BarTypeOutsideKeepsTheChoice", [](TQueryRecord &r) { r.BarType = 3; }, [](QueryEditorValues &v) { v.barStyle = 1; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.barStyle, 1); }},
    {"HorizontalWhenNotZero", [](TQueryRecord &r) { r.Horizontal = 4; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.orientation, 1); }},
    {"VerticalWhenZero", [](TQueryRecord &r) { r.Horizontal = 0; }, [](QueryEditorValues &v) { v.orientation = -1; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.orientation, 0); }},
    {"CountTypeBytes", [](TQueryRecord &r) { r.CountType = 1; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.countType, 1); }},
    {"CountTypeOutsideChoosesNothing", [](TQueryRecord &r) { r.CountType = 99; }, [](QueryEditorValues &v) { v.countType = 0; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.countType, -1); }},
    {"DateTypeCustom", [](TQueryRecord &r) { r.DateType = 4; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.dateType, 4); }},
    {"DateTypeOutsideKeepsTheChoice", [](TQueryRecord &r) { r.DateType = 5; }, [](QueryEditorValues &v) { v.dateType = 2; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.dateType, 2); }},
    {"CriteriaByIndex",
     [](TQueryRecord &r) {
         r.FilterOn = {0, 0, 3, 0};
         // Index 14 is still accepted and 99 is not, so the third criterion loads as -1. A stored
         // -1 stays -1.
         r.FilterField = {0, 14, 99, -1};
         // The same for operators: 7 is kept, while -3 and 8 both load as -1.
         r.FilterOperator = {7, -3, 8, 1};
         // The byte e9 stands for one character, so the text must be widened byte by byte; read as
         // UTF-8 it would be an invalid sequence.
         r.FilterText = {"a", "", "caf\xe9", std::string(255, 'x')};
         r.Conjunction = {1, 2, 0};
     },
     nullptr,
     [](const QueryEditorValues &v) {
         EXPECT_EQ(v.filter.on, (std::array<bool, 4>{false, false, true, false}));
         EXPECT_EQ(v.filter.field, (std::array<int, 4>{0, 14, -1, -1}));
         EXPECT_EQ(v.filter.op, (std::array<int, 4>{7, -1, -1, 1}));
         EXPECT_EQ(v.filter.text[2], QString::fromUtf8("café"));
         EXPECT_EQ(v.filter.text[3].size(), 255);
         EXPECT_EQ(v.filter.conjunction, (std::array<int, 3>{1, -1, 0}));
         // The label follows the on flags alone: one criterion switched on is enough, here the
         // third with the stored value 3.
         EXPECT_EQ(v.filterLabel, "Filter On");
     }},
    {"NoCriterionOnIsFilterOff", [](TQueryRecord &r) { r.FilterOn = {0, 0, 0, 0}; },
     [](QueryEditorValues &v) { v.filterLabel = "Filter On"; v.filter.on[1] = true; },
     [](const QueryEditorValues &v) { EXPECT_EQ(v.filterLabel, "Filter Off"); EXPECT_FALSE(v.filter.on[1]); }},
    {"LongEightBitName", [](TQueryRecord &r) { r.Name = std::string(254, 'q') + "\xff"; }, nullptr,
     [](const QueryEditorValues &v) { EXPECT_EQ(v.name.size(), 255); EXPECT_EQ(v.name.back(), QChar(0xff)); }},
};

INSTANTIATE_TEST_SUITE_P(Mapping, EditLoads, testing::ValuesIn(kLoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the date boxes ----

struct DateCase {
    // One stored number and the text its date box must show; the blank mask stands for a number
    // that the box cannot show.
    const char *name;
    double stored;
    const char *shown;
};

class DateBoxShows : public testing::TestWithParam<DateCase> {};

// Loading and storing without typing must return the very same bits, even when the box shows only
// the blank mask. A user who edits another field therefore does not lose an unusual date.
TEST_P(DateBoxShows, AStoredDateAndStoresItBackUntouched)
{
    TQueryRecord record;
    record.FromDate = GetParam().stored;
    record.ToDate = dayOf(2001, 2, 3);
    QueryEditorValues values;
    loadForEdit(record, values);
    EXPECT_EQ(values.fromDate.text, GetParam().shown);
    // The base is a fresh record, so the number can only have travelled through the control values
    // and not through the record stored into.
    const TQueryRecord back = CopyWindowToQuery(values, TQueryRecord{});
    EXPECT_EQ(bitsOf(back.FromDate), bitsOf(GetParam().stored));
}

// Two-digit years cover 1970 to 2069: 70 to 99 belong to the 1900s and 00 to 69 to the 2000s. So
// "12/31/69" means 2069, and the last day of 1969 shows as blank, since its text would be read as
// a day one hundred years later.
const DateCase kDateCases[] = {
    {"FirstShownDay", dayOf(1970, 1, 1), "01/01/70"},
    {"LastShownDay", dayOf(2069, 12, 31), "12/31/69"},
    {"NineteenNinetySix", dayOf(1996, 10, 14), "10/14/96"},
    {"DayBeforeTheFirst", dayOf(1969, 12, 31), "__/__/__"},
    {"DayAfterTheLast", dayOf(2070, 1, 1), "__/__/__"},
    {"Zero", 0.0, "__/__/__"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "__/__/__"},
    {"Infinite", std::numeric_limits<double>::infinity(), "__/__/__"},
    {"MinusInfinite", -std::numeric_limits<double>::infinity(), "__/__/__"},
    {"Huge", 1e300, "__/__/__"},
    {"HugeNegative", -1e300, "__/__/__"},
};

INSTANTIATE_TEST_SUITE_P(Dates, DateBoxShows, testing::ValuesIn(kDateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DateBox, ATypedDateIsReadAsMonthDayYear)
{
    QueryEditorValues values;
    // With no loaded number beside it, the text itself is converted. The year 69 falls in the
    // 2000s and gives 2069, and "02/01" is February 1, not January 2.
    values.fromDate = DateBoxValue{QStringLiteral("02/01/69"), std::nullopt};
    // Unfilled places of the mask are ignored when they follow a digit, so "1_/5_/70" is January
    // 5, 1970.
    values.toDate = DateBoxValue{QStringLiteral("1_/5_/70"), std::nullopt};
    const TQueryRecord r = CopyWindowToQuery(values, TQueryRecord{});
    EXPECT_EQ(r.FromDate, dayOf(2069, 2, 1));
    EXPECT_EQ(r.ToDate, dayOf(1970, 1, 5));
}

TEST(DateBox, NewWritesTodayThatReadsBackAsToday)
{
    QueryEditorValues values;
    // Loading a NaN first leaves a loaded number in the control, which is the state that a new
    // query has to get rid of.
    loadForEdit([] { TQueryRecord r; r.FromDate = std::nan(""); return r; }(), values);
    prepareForNew(values, QDate(2024, 2, 29));
    EXPECT_EQ(values.fromDate.text, "02/29/24");
    // If the loaded number survived, storing would return the old NaN although the box shows
    // today's date.
    EXPECT_FALSE(values.fromDate.loaded);
    const TQueryRecord r = CopyWindowToQuery(values, TQueryRecord{});
    EXPECT_EQ(r.FromDate, dayOf(2024, 2, 29));
    EXPECT_EQ(r.ToDate, dayOf(2024, 2, 29));
}

// ---- CopyWindowToQuery ----

struct StoreCase {
    // One row of the store table. The function controls alters the editor values, and base
    // optionally prepares the record stored into, which matters for fields that keep their old
    // value when nothing is chosen.
    const char *name;
    std::function<void(QueryEditorValues &)> controls;
    std::function<void(TQueryRecord &)> base;   // the record stored into (Edit's own record)
    std::function<void(const TQueryRecord &)> expect;
};

class Stores : public testing::TestWithParam<StoreCase> {};

TEST_P(Stores, TheRecordFromTheControls)
{
    QueryEditorValues values;
    // This fills the date boxes with a valid day. Without it, a row about some other control would
    // fail in the date conversion, which throws on an empty box.
    prepareForNew(values, QDate(1999, 12, 31));
    values.name = QStringLiteral("q");
    values.firstBreakDown = 1;
    GetParam().controls(values);
    TQueryRecord base;
    if (GetParam().base)
        GetParam().base(base);
    GetParam().expect(CopyWindowToQuery(values, base));
}

// A choice of -1 has a different effect per control. Graph type, bar style and date range leave
// the base record's field alone, sort becomes 1, count type becomes -1, orientation becomes 0 and
// a break-down becomes empty. Graph types are also renumbered: choice 2 is stored as 3, the
// reverse of loading.
const StoreCase kStoreCases[] = {
    {"NameFirst255Characters", [](QueryEditorValues &v) { v.name = QString(300, QChar(0xe9)); }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.Name, std::string(255, '\xe9')); }},
    {"BreakDownTexts", [](QueryEditorValues &v) { v.firstBreakDown = 6; v.secondBreakDown = 0; },
     [](TQueryRecord &r) { r.SecondBreakDown = "Bytes"; },
     [](const TQueryRecord &r) { EXPECT_EQ(r.FirstBreakDown, "DayOfWeek"); EXPECT_EQ(r.SecondBreakDown, ""); }},
    {"NoBreakDownChoiceIsEmpty", [](QueryEditorValues &v) { v.firstBreakDown = -1; }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.FirstBreakDown, ""); }},
    {"SortFalseOnlyForAlphabet", [](QueryEditorValues &v) { v.firstSort = 0; v.secondSort = -1; },
     [](TQueryRecord &r) { r.FirstSortByCount = 5; r.SecondSortByCount = 5; },
     [](const TQueryRecord &r) { EXPECT_EQ(r.FirstSortByCount, 0); EXPECT_EQ(r.SecondSortByCount, 1); }},
    {"ChecksAsBooleans",
     [](QueryEditorValues &v) {
         v.firstOnlyTableTop = false; v.secondOnlyGraphTop = true; v.threeD = false; v.linkedGraph = true;
     },
     [](TQueryRecord &r) { r.FirstOnlyTableTop = 7; r.ThreeD = 9; },
     [](const TQueryRecord &r) {
         // The 7 and 9 in the base record are overwritten with a plain 0 and not merged with it.
         EXPECT_EQ(r.FirstOnlyTableTop, 0); EXPECT_EQ(r.SecondOnlyGraphTop, 1); EXPECT_EQ(r.ThreeD, 0);
         EXPECT_EQ(r.LinkedGraph, 1); EXPECT_EQ(r.OutputGraph, 1); EXPECT_EQ(r.OutputTable, 1);
     }},
    {"NumbersAsWritten",
     [](QueryEditorValues &v) {
         // The conversion takes more than the key filter lets through: signs are accepted here
         // although the filter refuses a typed minus. Leading zeros are dropped, so "007" gives 7
         // and is not read as octal.
         v.firstMaxTable = "0"; v.secondMaxTable = "-5"; v.firstMaxGraph = "2147483647"; v.secondMaxGraph = "+3";
         v.width = "1500"; v.height = "007"; v.linkedWidth = "1"; v.linkedHeight = "-2147483648";
     },
     nullptr,
     [](const TQueryRecord &r) {
         EXPECT_EQ(r.FirstMaxTable, 0); EXPECT_EQ(r.SecondMaxTable, -5); EXPECT_EQ(r.FirstMaxGraph, 2147483647);
         EXPECT_EQ(r.SecondMaxGraph, 3); EXPECT_EQ(r.GraphWidth, 1500); EXPECT_EQ(r.GraphHeight, 7);
         EXPECT_EQ(r.LinkedWidth, 1); EXPECT_EQ(r.LinkedHeight, -2147483647 - 1);
     }},
    {"PieIsThree", [](QueryEditorValues &v) { v.graphType = 2; }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.GraphType, 3); }},
    {"NoGraphTypeKeepsTheField", [](QueryEditorValues &v) { v.graphType = -1; }, [](TQueryRecord &r) { r.GraphType = 2; },
     [](const TQueryRecord &r) { EXPECT_EQ(r.GraphType, 2); }},
    {"NoBarStyleKeepsTheField", [](QueryEditorValues &v) { v.barStyle = -1; }, [](TQueryRecord &r) { r.BarType = 7; },
     [](const TQueryRecord &r) { EXPECT_EQ(r.BarType, 7); }},
    {"StackedIsOne", [](QueryEditorValues &v) { v.barStyle = 1; }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.BarType, 1); }},
    {"HorizontalOnlyWhenChosen", [](QueryEditorValues &v) { v.orientation = -1; }, [](TQueryRecord &r) { r.Horizontal = 1; },
     [](const TQueryRecord &r) { EXPECT_EQ(r.Horizontal, 0); }},
    {"Horizontal", [](QueryEditorValues &v) { v.orientation = 1; }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.Horizontal, 1); }},
    {"NoCountTypeIsMinusOne", [](QueryEditorValues &v) { v.countType = -1; }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.CountType, -1); }},
    {"NoDateRangeKeepsTheField", [](QueryEditorValues &v) { v.dateType = -1; }, [](TQueryRecord &r) { r.DateType = 9; },
     [](const TQueryRecord &r) { EXPECT_EQ(r.DateType, 9); }},
    {"LastDay", [](QueryEditorValues &v) { v.dateType = 3; }, nullptr,
     [](const TQueryRecord &r) { EXPECT_EQ(r.DateType, 3); }},
    {"Criteria",
     [](QueryEditorValues &v) {
         v.filter.on = {true, false, false, true};
         v.filter.field = {14, -1, 0, 3};
         v.filter.op = {-1, 7, 0, 2};
         // The first text is cut from 300 to 255 characters. The last is a single character that
         // takes two bytes in UTF-8 but must be stored as the one byte e9.
         v.filter.text = {QString(300, QLatin1Char('t')), QString(), QStringLiteral("x"), QString::fromUtf8("é")};
         v.filter.conjunction = {-1, 1, 0};
     },
     nullptr,
     [](const TQueryRecord &r) {
         // Flags become exactly 0 or 1. The indexes below are copied unchanged, and -1 remains the
         // mark for no choice.
         EXPECT_EQ(r.FilterOn, (std::array<RecordBool, 4>{1, 0, 0, 1}));
         EXPECT_EQ(r.FilterField, (std::array<int32_t, 4>{14, -1, 0, 3}));
         EXPECT_EQ(r.FilterOperator, (std::array<int32_t, 4>{-1, 7, 0, 2}));
         EXPECT_EQ(r.FilterText[0], std::string(255, 't'));
         EXPECT_EQ(r.FilterText[3], "\xe9");
         EXPECT_EQ(r.Conjunction, (std::array<int32_t, 3>{-1, 1, 0}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Mapping, Stores, testing::ValuesIn(kStoreCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One row of the failure table: the change that makes a control unconvertible and the full text of
// the error expected for it.
struct FailCase {
    const char *name;
    std::function<void(QueryEditorValues &)> controls;
    const char *message;
};

class StoreFails : public testing::TestWithParam<FailCase> {};

TEST_P(StoreFails, WithTheConversionMessage)
{
    QueryEditorValues values;
    prepareForNew(values, QDate(1999, 12, 31));
    GetParam().controls(values);
    try {
        CopyWindowToQuery(values, TQueryRecord{});
        // Reached only when nothing was thrown; without it the test would pass although the bad
        // value had been accepted.
        ADD_FAILURE() << "converted";
    } catch (const ConversionError &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// The messages quote the box as typed, including the blank in " 5". The number 2147483648 is one
// more than a 32-bit integer holds. A default date box reports its mask, and "02/30/97" has the
// right form but names no day.
const FailCase kFailCases[] = {
    {"LimitPastThirtyTwoBits", [](QueryEditorValues &v) { v.firstMaxTable = "2147483648"; },
     "'2147483648' is not a valid integer value"},
    {"PastedLetters", [](QueryEditorValues &v) { v.secondMaxGraph = "12a"; }, "'12a' is not a valid integer value"},
    {"SizeWithBlank", [](QueryEditorValues &v) { v.linkedHeight = " 5"; }, "' 5' is not a valid integer value"},
    {"EmptyLimit", [](QueryEditorValues &v) { v.firstMaxGraph = ""; }, "'' is not a valid integer value"},
    {"LoneSign", [](QueryEditorValues &v) { v.width = "-"; }, "'-' is not a valid integer value"},
    {"EmptiedDateBox", [](QueryEditorValues &v) { v.fromDate = DateBoxValue{}; }, "'__/__/__' is not a valid date"},
    {"NoSuchDay", [](QueryEditorValues &v) { v.toDate = DateBoxValue{QStringLiteral("02/30/97"), std::nullopt}; },
     "'02/30/97' is not a valid date"},
    {"HalfAYear", [](QueryEditorValues &v) { v.toDate = DateBoxValue{QStringLiteral("02/03/9_"), std::nullopt}; },
     "'02/03/9_' is not a valid date"},
};

INSTANTIATE_TEST_SUITE_P(Mapping, StoreFails, testing::ValuesIn(kFailCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- close-time checks ----

struct CloseCase {
    // One row of the close table. With validate off, as on cancel, just the name comparison can
    // still refuse; skipNameCheck leaves out that comparison with the listed names. An empty
    // conversionError means that no conversion failed.
    const char *name;
    std::function<void(QueryEditorValues &)> controls;
    std::vector<std::string> listed;
    bool skipNameCheck;
    bool validate;
    std::vector<std::string_view> messages;
    const char *conversionError;
};

class CloseChecks : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseChecks, ShowTheirMessagesInOrder)
{
    QueryList listed;
    for (const std::string &name : GetParam().listed) {
        TQueryRecord r;
        r.Name = name;
        listed.add(std::make_unique<TQueryObject>(r));
    }
    QueryEditorValues values;
    // The starting values pass the checks on their own, so a message can only come from what the
    // row changes.
    values.name = QStringLiteral("Top Files");
    values.firstBreakDown = 1;
    GetParam().controls(values);
    const CloseCheckResult result = closeTimeChecks(values, listed, GetParam().skipNameCheck, GetParam().validate);
    // The row holds string views, so they are turned into strings to compare them with the result;
    // the order of the messages counts as well.
    EXPECT_EQ(result.messages, std::vector<std::string>(GetParam().messages.begin(), GetParam().messages.end()));
    EXPECT_EQ(result.conversionError, GetParam().conversionError);
    // Either a message or a conversion error refuses closing. Dereferencing the expected error
    // gives its first character, which is '\0' for an empty text.
    EXPECT_EQ(result.refused(), !GetParam().messages.empty() || *GetParam().conversionError);
}

const auto kNothing = [](QueryEditorValues &) {};
// The inner lambda keeps just the pointer. That works because the rows pass string literals, which
// live as long as the program.
const auto kWidth = [](const char *t) { return [t](QueryEditorValues &v) { v.width = t; }; };

// Messages come in the order duplicate, no name, size, no field; an empty listed name with an
// empty box triggers the first two together. A size that does not convert ends the checks, so "5x"
// hides the missing field. A size above 1500 merely ends the size checks: with width 1501 the
// height "x" is never converted, yet the missing field is still reported. Names fold only
// unaccented letters, so the bytes e9 and c9 differ.
const CloseCase kCloseCases[] = {
    {"AllPass", kNothing, {"Other"}, false, true, {}, ""},
    {"DuplicateWithoutRegardToCase", kNothing, {"TOP FILES"}, false, true, {kDuplicateNameMessage}, ""},
    {"DuplicateOfTheStoredForm", [](QueryEditorValues &v) { v.name = QString(255, QLatin1Char('n')) + "m"; },
     {std::string(255, 'N')}, false, true, {kDuplicateNameMessage}, ""},
    {"EightBitNamesCompareAsStored", [](QueryEditorValues &v) { v.name = QString::fromUtf8("café"); },
     {"CAF\xc9"}, false, true, {}, ""},
    {"DuplicateSkipped", kNothing, {"Top Files"}, true, true, {}, ""},
    {"CancelEndsAfterTheNameCheck",
     [](QueryEditorValues &v) { v.name.clear(); v.width = "9999"; v.firstBreakDown = -1; }, {}, true, false, {}, ""},
    {"CancelWithTheNameCheckOn", kNothing, {"top files"}, false, false, {kDuplicateNameMessage}, ""},
    {"EmptyName", [](QueryEditorValues &v) { v.name.clear(); }, {}, false, true, {kNoNameMessage}, ""},
    {"AllSizes1500", [](QueryEditorValues &v) { v.width = v.height = v.linkedWidth = v.linkedHeight = "1500"; }, {},
     false, true, {}, ""},
    {"Width1501", kWidth("1501"), {}, false, true, {kGraphSizeMessage}, ""},
    {"Height1501", [](QueryEditorValues &v) { v.height = "1501"; }, {}, false, true, {kGraphSizeMessage}, ""},
    {"LinkedWidth1501", [](QueryEditorValues &v) { v.linkedWidth = "1501"; }, {}, false, true, {kGraphSizeMessage}, ""},
    {"LinkedHeight1501", [](QueryEditorValues &v) { v.linkedHeight = "1501"; }, {}, false, true, {kGraphSizeMessage}, ""},
    {"TwoTooLargeOneMessage", [](QueryEditorValues &v) { v.width = "2000"; v.linkedHeight = "3000"; }, {}, false,
     true, {kGraphSizeMessage}, ""},
    {"LimitsAreNotCheckedForSize", [](QueryEditorValues &v) { v.firstMaxTable = "99999"; }, {}, false, true, {}, ""},
    {"NoField", [](QueryEditorValues &v) { v.firstBreakDown = 0; v.secondBreakDown = -1; }, {}, false, true,
     {kNoFieldMessage}, ""},
    {"OnlyTheSecondField", [](QueryEditorValues &v) { v.firstBreakDown = -1; v.secondBreakDown = 3; }, {}, false,
     true, {}, ""},
    {"EmptyNameAndNoField", [](QueryEditorValues &v) { v.name.clear(); v.firstBreakDown = -1; }, {}, false, true,
     {kNoNameMessage, kNoFieldMessage}, ""},
    {"FourMessages",
     [](QueryEditorValues &v) { v.name.clear(); v.height = "1501"; v.firstBreakDown = 0; v.secondBreakDown = 0; },
     {""}, false, true, {kDuplicateNameMessage, kNoNameMessage, kGraphSizeMessage, kNoFieldMessage}, ""},
    {"SizeThatDoesNotConvertSkipsTheRest",
     [](QueryEditorValues &v) { v.name.clear(); v.height = "5x"; v.firstBreakDown = -1; }, {}, false, true,
     {kNoNameMessage}, "'5x' is not a valid integer value"},
    {"TooManyDigits", kWidth("99999999999"), {}, false, true, {}, "'99999999999' is not a valid integer value"},
    {"ATooLargeSizeStopsTheConversions",
     [](QueryEditorValues &v) { v.width = "1501"; v.height = "x"; v.firstBreakDown = -1; }, {}, false, true,
     {kGraphSizeMessage, kNoFieldMessage}, ""},
};

INSTANTIATE_TEST_SUITE_P(Editor, CloseChecks, testing::ValuesIn(kCloseCases),
                         [](const auto &info) { return std::string(info.param.name); });

// This plain test can share the name CloseChecks, because the table's tests run under the prefixed
// name "Editor/CloseChecks".
TEST(CloseChecks, EmptyBoxesBecomeZeroAndPass)
{
    QueryList listed;
    QueryEditorValues v;
    prepareForNew(v, QDate(2010, 1, 1));
    v.name = QStringLiteral("q");
    v.firstBreakDown = 2;
    v.width = v.firstMaxTable = v.secondMaxGraph = v.linkedHeight = QString();
    // The call works on the values themselves and writes "0" into empty number boxes, so its
    // effect has to be read from v afterwards.
    EXPECT_FALSE(closeTimeChecks(v, listed, false, true).refused());
    EXPECT_EQ(v.width, "0");
    EXPECT_EQ(v.firstMaxTable, "0");
    EXPECT_EQ(v.secondMaxGraph, "0");
    EXPECT_EQ(v.linkedHeight, "0");
    EXPECT_EQ(v.height, "500");
    // Storing now succeeds with width 0. An empty box that had not gone through the checks would
    // throw, as the failure table shows.
    EXPECT_EQ(CopyWindowToQuery(v, TQueryRecord{}).GraphWidth, 0);
}

// With validate off the call ends before the boxes are filled in, so a cancelled editor keeps what
// the user left there.
TEST(CloseChecks, AfterCancelTheBoxesStayEmpty)
{
    QueryList listed;
    QueryEditorValues v;
    v.width = QString();
    closeTimeChecks(v, listed, true, false);
    // A null QString compares equal to an empty one, so this holds whether or not the box was
    // assigned an empty text.
    EXPECT_EQ(v.width, "");
}

// ---- key filters ----

struct KeyCase {
    // One key press, given as the text it produces, and whether the number box lets it through.
    const char *name;
    QString typed;
    bool passes;
};

class NumberBoxKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(NumberBoxKeys, PassOnlyDigitsAndControlCharacters)
{
    EXPECT_EQ(numberBoxKeyPasses(GetParam().typed), GetParam().passes);
}

// Control characters have to pass, or Backspace (8), copy (0x03) and paste (0x16) would stop
// working in the box. Keys that produce no text pass too. U+0663 is a digit to Unicode but not one
// of '0' to '9', so a general digit test would wrongly let it in.
const KeyCase kKeyCases[] = {
    {"Digit", QStringLiteral("7"), true},
    {"Zero", QStringLiteral("0"), true},
    {"Backspace", QString(QChar(8)), true},
    {"NoCharacter", QString(), true},
    {"CtrlV", QString(QChar(0x16)), true},
    {"CtrlC", QString(QChar(0x03)), true},
    {"Letter", QStringLiteral("a"), false},
    {"Minus", QStringLiteral("-"), false},
    {"Space", QStringLiteral(" "), false},
    {"Point", QStringLiteral("."), false},
    {"OtherScriptDigit", QString(QChar(0x0663)), false},
};

INSTANTIATE_TEST_SUITE_P(Editor, NumberBoxKeys, testing::ValuesIn(kKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NameBox, HoldsOnlyEightBitCharacters)
{
    // The last character is U+00FF, the highest that fits in one byte.
    EXPECT_TRUE(fitsStoredName(QString::fromUtf8("Café ÿ")));
    // The euro sign is U+20AC. Some 8-bit character sets have a byte for it, but the code value
    // itself is what counts here.
    EXPECT_FALSE(fitsStoredName(QString::fromUtf8("Caf€")));
    // U+0100 is the first character past the one-byte range, so this and the first check fix the
    // limit from both sides.
    EXPECT_FALSE(fitsStoredName(QString::fromUtf8("Ā")));
    EXPECT_EQ(storedName(QString::fromUtf8("Café")), "Caf\xe9");
}

// ---- New ----

TEST(New, SetsItsControlsAndKeepsTheRest)
{
    // The controls are first moved away from what a new query sets, so that a reset and a kept
    // value can be told apart below.
    QueryEditorValues v;
    v.name = QStringLiteral("old");
    v.firstBreakDown = 4;
    v.width = QStringLiteral("321");
    v.graphType = 2;
    v.threeD = false;
    v.countType = 1;
    v.dateType = 4;
    v.outputGraph = v.outputTable = false;
    v.linkedGraph = true;
    v.orientation = 1;
    v.barStyle = 2;
    v.filter.on = {true, true, true, true};
    v.filter.field = {1, 2, 3, 4};
    v.filter.text[1] = QStringLiteral("kept");
    v.filter.conjunction = {0, 1, 0};
    v.filterLabel = QStringLiteral("Filter On");
    prepareForNew(v, QDate(2005, 6, 7));
    // From here on come the controls that a new query resets, whatever they held before.
    EXPECT_EQ(v.name, "");
    EXPECT_EQ(v.countType, 0);
    EXPECT_EQ(v.dateType, 0);
    EXPECT_TRUE(v.outputGraph);
    EXPECT_TRUE(v.outputTable);
    EXPECT_FALSE(v.linkedGraph);
    EXPECT_EQ(v.orientation, 0);
    EXPECT_EQ(v.barStyle, 0);
    // An empty initializer gives four times false: the criteria are switched off but not erased,
    // and their fields, texts and conjunctions are checked as kept below.
    EXPECT_EQ(v.filter.on, (std::array<bool, 4>{}));
    EXPECT_EQ(v.filterLabel, "Filter Off");
    EXPECT_EQ(v.fromDate.text, "06/07/05");
    EXPECT_EQ(v.toDate.text, "06/07/05");
    // kept from the last use
    EXPECT_EQ(v.firstBreakDown, 4);
    // The width stays at "321" and does not return to the default of 500, since a new query starts
    // from the sizes used last.
    EXPECT_EQ(v.width, "321");
    EXPECT_EQ(v.graphType, 2);
    EXPECT_FALSE(v.threeD);
    EXPECT_EQ(v.filter.field, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(v.filter.text[1], "kept");
    EXPECT_EQ(v.filter.conjunction, (std::array<int, 3>{0, 1, 0}));
}

} // namespace
