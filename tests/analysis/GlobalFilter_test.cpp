/*
 * Checks how buildGlobalFilter turns a filter page into expression text and a label. A page has
 * four criterion rows, three conjunctions between them and a choice of dates; small helpers build
 * such pages so that a case names only what matters to it. The first table covers operators,
 * joining and date arithmetic, and the later tests cover texts that could break out of their place
 * in the expression. When no filter results, the expression is empty and the label says that
 * filtering is off.
 */
#include "analysis/GlobalFilter.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// A criterion that is switched on. The strings are taken by value and moved into it.
FilterCriterion on(std::string field, std::string op, std::string text)
{
    return FilterCriterion{true, std::move(field), std::move(op), std::move(text)};
}

// A criterion that is switched off. It still carries usable texts by default, so a row used by
// mistake would show up in the expression.
FilterCriterion off(std::string field = "Domain", std::string op = "Is", std::string text = "x")
{
    return FilterCriterion{false, std::move(field), std::move(op), std::move(text)};
}

// The current date is part of the case, so the relative date ranges do not depend on the day the
// test runs.
struct ExpressionCase {
    const char *name;
    GlobalFilterPage page;
    CivilDate today;
    const char *expression;
    const char *label;
};

// The default bounds are the empty input mask, with an underscore for each digit not yet typed.
GlobalFilterPage rows(std::array<FilterCriterion, 4> r, std::array<std::string, 3> joiners = {"AND", "AND", "AND"},
                      FilterDates dates = FilterDates::All, std::string from = "__/__/__", std::string to = "__/__/__")
{
    GlobalFilterPage page;
    page.rows = std::move(r);
    page.conjunctions = std::move(joiners);
    page.dates = dates;
    page.customFrom = std::move(from);
    page.customTo = std::move(to);
    return page;
}

// No row is on, so the empty conjunctions must not leave a trace in the expression.
GlobalFilterPage datesOnly(FilterDates dates, std::string from = "__/__/__", std::string to = "__/__/__")
{
    return rows({off(), off(), off(), off()}, {"", "", ""}, dates, std::move(from), std::move(to));
}

// Counting back from here gives 03/09 for a day, 03/03 for a week and 02/10 for a month.
constexpr CivilDate kMarch10{2024, 3, 10};

class ExpressionTest : public testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionTest, BuildsTheExpressionAndLabel)
{
    const ExpressionCase &c = GetParam();
    const GlobalFilter filter = buildGlobalFilter(c.page, c.today);
    EXPECT_EQ(filter.expression, c.expression);
    EXPECT_EQ(filter.label, c.label);
}

// A row that is on is joined to the ones before it by the conjunction directly in front of it:
// rows 2 and 4 use the third, rows 1 and 3 the second. Criteria get their own parentheses before
// the dates are added, so an .OR. among them cannot bypass the date range. A month back keeps the
// day or falls to the last one of the month, so 03/31/24 gives 02/29/24. In custom bounds "3_"
// reads as 03, but a bound that is no date drops the criteria too.
const ExpressionCase kExpressionCases[] = {
    {"NothingOn", datesOnly(FilterDates::All), kMarch10, "", "Filtering off"},
    {"IsGivesDoubleEquals", rows({on("Code", "Is", "404"), off(), off(), off()}), kMarch10,
     R"((upper(Code)=="404"))", "Filtering on"},
    {"ContainsGivesEqualsAndCapitals", rows({on("Domain", "Contains", "ab.Com"), off(), off(), off()}), kMarch10,
     R"((upper(Domain)="AB.COM"))", "Filtering on"},
    {"DoesNotContainPutsNotInFront", rows({on("Domain", "Does Not Contain", "abc"), off(), off(), off()}), kMarch10,
     R"(.NOT.(upper(Domain)="ABC"))", "Filtering on"},
    {"IsNot", rows({on("File", "Is Not", "index.html"), off(), off(), off()}), kMarch10,
     R"((upper(File)<>"INDEX.HTML"))", "Filtering on"},
    {"OrderingOperatorsAsThemselves",
     rows({on("Bytes", ">", "1"), on("Bytes", "<", "2"), on("Hour", ">=", "3"), on("Hour", "<=", "4")},
          {"AND", "OR", "AND"}),
     kMarch10,
     R"((upper(Bytes)>"1") .AND. (upper(Bytes)<"2") .OR. (upper(Hour)>="3") .AND. (upper(Hour)<="4"))",
     "Filtering on"},
    {"OnlyLettersAToZAreCapitalised", rows({on("File", "Is", "\xe9t\xe9-x_1"), off(), off(), off()}), kMarch10,
     "(upper(File)==\"\xe9T\xe9-X_1\")", "Filtering on"},
    {"Rows2And4JoinedByConjunction3", rows({off(), on("User", "Is", "a"), off(), on("Code", "Is", "200")},
                                           {"AND", "AND", "OR"}),
     kMarch10, R"((upper(User)=="A") .OR. (upper(Code)=="200"))", "Filtering on"},
    {"Rows1And3JoinedByConjunction2", rows({on("User", "Is", "a"), off(), on("Code", "Is", "200"), off()},
                                           {"OR", "AND", "OR"}),
     kMarch10, R"((upper(User)=="A") .AND. (upper(Code)=="200"))", "Filtering on"},
    {"EmptyFieldAndOperatorHandedOn", rows({on("", "", "x"), off(), off(), off()}), kMarch10, R"e((upper()"X"))e",
     "Filtering on"},
    {"EmptyConjunctionHandedOn", rows({on("Code", "Is", "1"), on("Code", "Is", "2"), off(), off()}, {"", "", ""}),
     kMarch10, R"((upper(Code)=="1") .. (upper(Code)=="2"))", "Filtering on"},
    {"CriteriaAndDates", rows({on("Code", "Is", "404"), off(), off(), off()}, {"", "", ""}, FilterDates::LastWeek),
     kMarch10, R"(((upper(Code)=="404")) .AND. (ctod(date) >= ctod("03/03/24")))", "Filtering on"},
    {"LastWeek", datesOnly(FilterDates::LastWeek), kMarch10, R"((ctod(date) >= ctod("03/03/24")))", "Filtering on"},
    {"LastDay", datesOnly(FilterDates::LastDay), kMarch10, R"((ctod(date) >= ctod("03/09/24")))", "Filtering on"},
    {"LastDayOnFirstOfYear", datesOnly(FilterDates::LastDay), CivilDate{2025, 1, 1},
     R"((ctod(date) >= ctod("12/31/24")))", "Filtering on"},
    {"LastMonth", datesOnly(FilterDates::LastMonth), kMarch10, R"((ctod(date) >= ctod("02/10/24")))", "Filtering on"},
    {"LastMonthOn31MarchLeapYear", datesOnly(FilterDates::LastMonth), CivilDate{2024, 3, 31},
     R"((ctod(date) >= ctod("02/29/24")))", "Filtering on"},
    {"LastMonthOn31MarchCommonYear", datesOnly(FilterDates::LastMonth), CivilDate{2023, 3, 31},
     R"((ctod(date) >= ctod("02/28/23")))", "Filtering on"},
    {"LastMonthOn15January", datesOnly(FilterDates::LastMonth), CivilDate{2024, 1, 15},
     R"((ctod(date) >= ctod("12/15/23")))", "Filtering on"},
    {"LastMonthOn31May", datesOnly(FilterDates::LastMonth), CivilDate{1999, 5, 31},
     R"((ctod(date) >= ctod("04/30/99")))", "Filtering on"},
    {"CustomRange", datesOnly(FilterDates::Custom, "01/05/24", "02/_6/24"), kMarch10,
     R"(((ctod(date) >= ctod("01/05/24")) .AND. (ctod(date) <= ctod("02/06/24"))))", "Filtering on"},
    {"CustomRangeOneDigitMonthAndDay", datesOnly(FilterDates::Custom, "3_/1_/24", "12/9_/99"), kMarch10,
     R"(((ctod(date) >= ctod("03/01/24")) .AND. (ctod(date) <= ctod("12/09/99"))))", "Filtering on"},
    {"CustomRangeLeftBlank", datesOnly(FilterDates::Custom), kMarch10, "", "Filtering off"},
    {"CustomRangeOneBoundBlank", datesOnly(FilterDates::Custom, "03/01/24"), kMarch10, "", "Filtering off"},
    {"CustomRangeNoSuchDay", datesOnly(FilterDates::Custom, "02/30/24", "03/01/24"), kMarch10, "", "Filtering off"},
    {"CustomRangeYearHalfTyped", datesOnly(FilterDates::Custom, "03/01/2_", "03/01/24"), kMarch10, "",
     "Filtering off"},
    {"CustomRangeWithCriteria", rows({on("Code", "Is", "404"), off(), off(), off()}, {"AND", "AND", "AND"},
                                     FilterDates::Custom, "1_/_2/24", "01/31/24"), kMarch10,
     R"(((upper(Code)=="404")) .AND. ((ctod(date) >= ctod("01/02/24")) .AND. (ctod(date) <= ctod("01/31/24"))))",
     "Filtering on"},
    {"CustomRangeNotADateWithCriteria", rows({on("Code", "Is", "404"), off(), off(), off()}, {"AND", "AND", "AND"},
                                             FilterDates::Custom, "ab/cd/ef", "01/31/24"), kMarch10, "",
     "Filtering off"},
};

INSTANTIATE_TEST_SUITE_P(Pages, ExpressionTest, testing::ValuesIn(kExpressionCases),
                         [](const testing::TestParamInfo<ExpressionCase> &info) { return std::string(info.param.name); });

// ---- criterion texts never change the structure of the expression ----

struct DelimiterCase {
    // A criterion text and the expression expected for a page with only that criterion.
    const char *name;
    const char *text;
    const char *expression;   // empty: cannot be expressed
};

class DelimiterTest : public testing::TestWithParam<DelimiterCase> {};

// A text is put between delimiters without any escaping, so the chosen closing delimiter must not
// occur in it; otherwise the rest of the text would be read as part of the expression.
TEST_P(DelimiterTest, ChoosesADelimiterTheTextDoesNotContain)
{
    const DelimiterCase &c = GetParam();
    const GlobalFilter filter = buildGlobalFilter(rows({on("File", "Is", c.text), off(), off(), off()}), kMarch10);
    EXPECT_EQ(filter.expression, c.expression);
    // An empty expected expression stands for a text that no delimiter can hold, which also
    // decides the flag and the label.
    const bool expressible = *c.expression != '\0';
    EXPECT_EQ(filter.expressible, expressible);
    EXPECT_EQ(filter.label, expressible ? "Filtering on" : "Filtering off");
}

// Double quotes are tried first, then single quotes, then brackets. The text x") .OR. ("a has
// double quotes, so single quotes keep it one string. Only a closing bracket rules brackets out:
// a'[b" fits in them, while a"b'c]d holds all three closing characters and gives no filter.
const DelimiterCase kDelimiterCases[] = {
    {"Plain", "a.htm", R"((upper(File)=="A.HTM"))"},
    {"DoubleQuoteUsesSingle", R"(x") .OR. ("a)", R"((upper(File)=='X") .OR. ("A'))"},
    {"BothQuotesUseBrackets", R"(it's "x")", R"((upper(File)==[IT'S "X"]))"},
    {"OpeningBracketInsideBrackets", R"(a'[b")", R"((upper(File)==[A'[B"]))"},
    {"BracketsAloneKeepDoubleQuotes", "[x]", R"((upper(File)=="[X]"))"},
    {"AllThreeCannotBeExpressed", R"(a"b'c]d)", ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, DelimiterTest, testing::ValuesIn(kDelimiterCases),
                         [](const testing::TestParamInfo<DelimiterCase> &info) { return std::string(info.param.name); });

TEST(GlobalFilterTest, UnexpressibleCriterionInAnyRowGivesNoFilter)
{
    // The first row and the dates would make a valid filter by themselves. Dropping only the third
    // row would let through entries that the user meant to exclude, so the whole filter is given
    // up.
    const GlobalFilter filter = buildGlobalFilter(
        rows({on("Code", "Is", "200"), off(), on("File", "Contains", R"(x"'])"), off()}, {"AND", "AND", "AND"},
             FilterDates::LastWeek),
        kMarch10);
    EXPECT_FALSE(filter.expressible);
    EXPECT_EQ(filter.expression, "");
    EXPECT_EQ(filter.label, "Filtering off");
}

TEST(GlobalFilterTest, RowThatIsOffDoesNotCountItsText)
{
    // The text in the first row fits no delimiter, but it is not looked at because the row is off.
    const GlobalFilter filter =
        buildGlobalFilter(rows({off("File", "Is", R"(x"'])"), on("Code", "Is", "1"), off(), off()}), kMarch10);
    EXPECT_EQ(filter.expression, R"((upper(Code)=="1"))");
}

TEST(GlobalFilterTest, TextsOutsideThePickListsGiveNoFilter)
{
    // Field, operator and conjunction go into the expression without quotes, so no delimiter can
    // contain them. Each page has one such text that is not on offer, with the rest valid, and
    // that one must be enough to refuse the filter. Empty texts are different: the table above
    // shows them handed on.
    for (const GlobalFilterPage &page :
         {rows({on("Domain) .OR. (x", "Is", "1"), off(), off(), off()}),
          rows({on("Domain", "= \"\" .OR.", "1"), off(), off(), off()}),
          rows({on("Domain", "Is", "1"), on("Code", "Is", "2"), off(), off()}, {"OR. .T. .OR", "AND", "AND"})}) {
        const GlobalFilter filter = buildGlobalFilter(page, kMarch10);
        EXPECT_EQ(filter.expression, "");
        EXPECT_EQ(filter.label, "Filtering off");
    }
}

TEST(GlobalFilterTest, CustomBoundWithQuotesIsNoDate)
{
    // Bounds end up inside ctod("..."), where a quote would close the string early. The month part
    // 0" is not a number, so the bound is no date and the range is refused.
    const GlobalFilter filter = buildGlobalFilter(datesOnly(FilterDates::Custom, R"(0"/01/24)", "01/01/24"), kMarch10);
    EXPECT_EQ(filter.expression, "");
    EXPECT_EQ(filter.label, "Filtering off");
}

} // namespace
} // namespace vantrel
