/*
 * Compiles filter texts and checks the outcome: a true or false result for a record, or a syntax
 * error with a given message. Evaluation cases start from one shared base record, change a few
 * fields and pass it to the evaluator through a source that notes which fields were read.
 * Rejection cases only compile, and look for a part of the message. Separate tests cover the blank
 * expression, the set of fields used, very long chains and moving. A changed value in the base
 * record can therefore alter the result of many cases at once.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "logs/FilterExpression.h"
#include "logs/LogFields.h"

using namespace vantrel;

namespace {

// A record under test; remembers which fields the evaluator asked for.
class TestRecord : public FieldSource {
public:
    // Takes the record by value and moves it in, so a temporary from recordWith can be passed and
    // the source owns its data.
    explicit TestRecord(Record values) : values_(std::move(values)) {}
    std::string_view field(int index) const override
    {
        // One bit per field index, the same layout that fieldsUsed is compared with, so an index
        // must stay below 32. The bit is set before the lookup, and at() throws for an index
        // outside the record.
        read_ |= uint32_t(1) << index;
        return values_.at(size_t(index));
    }
    uint32_t fieldsRead() const { return read_; }

private:
    Record values_;
    // Mutable because field() is const in the interface, yet has to note the access.
    mutable uint32_t read_ = 0;
};

// The values stand in the order of the field indexes, since recordWith replaces them by index.
// Many expected results rest on them, such as code 404, command GET, month 03 and the date
// 03/15/26.
Record baseRecord()
{
    return Record{"www.example.com", "-", "-", "03/15/26", "13:55:36 -0700", "GET", "/docs/",
                  "index.html", "HTTP/1.0", "404", "2326", "Sunday", "03", "11", "13", "com"};
}

using Changes = std::vector<std::pair<int, std::string>>;

// Changes are applied in order to a fresh copy, so a later change to the same field wins and no
// case affects another.
Record recordWith(const Changes &changes)
{
    Record r = baseRecord();
    for (const auto &[field, value] : changes)
        r[size_t(field)] = value;
    return r;
}

struct EvalCase {
    const char *name;
    // Owned text, built from a literal or from a shared constant such as kMarch.
    std::string expression;
    Changes changes;   // fields of the base record changed for this case
    bool expected;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of EvalCase.
// Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const EvalCase &c, std::ostream *os) { *os << c.expression; }

class FilterEvaluation : public testing::TestWithParam<EvalCase> {};

// Each case compiles its own expression and builds its own record, so the noted reads belong to
// this one evaluation.
TEST_P(FilterEvaluation, GivesTheExpectedResult)
{
    const EvalCase &c = GetParam();
    FilterExpression e = FilterExpression::compile(c.expression);
    TestRecord record(recordWith(c.changes));
    EXPECT_EQ(e.evaluate(record), c.expected) << c.expression;
    // The check goes one way: a field that was read must be in fieldsUsed, while a field that is
    // named but not read passes. An evaluation that stops early is thus accepted.
    EXPECT_EQ(record.fieldsRead() & ~e.fieldsUsed(), 0u) << "read a field the expression does not name";
}

// Both bounds belong to the range: the cases below expect 03/01/26 and 03/31/26 to match, and
// 02/28/26 and 04/01/26 not to.
const char *const kMarch = "((ctod(date) >= ctod(\"03/01/26\")) .AND. (ctod(date) <= ctod(\"03/31/26\")))";
// C1 true, C2 true, C3 false with the base record.
const char *const kOrAnd =
    "((upper(Code)==\"404\") .OR. (upper(Command)==\"GET\") .AND. (upper(Month)==\"12\"))";

// On texts, "=" asks whether the left side begins with the right one, "==" wants the whole text,
// and "<>" negates "=", so "404" <> "40" is false. In kOrAnd the base record gives true .OR. (true
// .AND. false), which is true; grouping from the left would give (true .OR. true) .AND. false,
// which is false. A text that is no date becomes the blank date, which sorts before the real
// dates, so a range with two blank bounds holds no real date: the lower bound passes and the upper
// one fails.
INSTANTIATE_TEST_SUITE_P(Expressions, FilterEvaluation, testing::Values(
    // The shapes the Filter page builds.
    EvalCase{"IsMatches", "(upper(Code)==\"404\")", {}, true},
    EvalCase{"IsNeedsWholeText", "(upper(Code)==\"404\")", {{fCode, "4040"}}, false},
    EvalCase{"ContainsIsBeginsWith", "(upper(Domain)=\"WWW.EX\")", {}, true},
    EvalCase{"ContainsFoldsTheField", "(upper(Domain)=\"AB\")", {{fDomain, "abcd.org"}}, true},
    EvalCase{"ContainsInTheMiddleFails", "(upper(Domain)=\"AB\")", {{fDomain, "xabc.org"}}, false},
    EvalCase{"DoesNotContainKeepsOthers", ".NOT.(upper(Domain)=\"ABC\")", {}, true},
    EvalCase{"DoesNotContainDropsMatch", ".NOT.(upper(Domain)=\"ABC\")", {{fDomain, "abc.net"}}, false},
    EvalCase{"IsNotOfEqualText", "(upper(Code)<>\"404\")", {}, false},
    EvalCase{"IsNotOfOtherText", "(upper(Code)<>\"404\")", {{fCode, "200"}}, true},
    EvalCase{"IsNotNegatesBeginsWith", "(upper(Code)<>\"40\")", {}, false},
    EvalCase{"AndBothTrue", "(upper(Code)==\"404\") .AND. (upper(Domain)=\"A\")", {{fDomain, "a.org"}}, true},
    EvalCase{"AndOneFalse", "(upper(Code)==\"404\") .AND. (upper(Domain)=\"A\")", {}, false},
    EvalCase{"OrOneTrue", "(upper(Code)==\"500\") .OR. (upper(Domain)=\"W\")", {}, true},
    EvalCase{"DateRangeInside", kMarch, {}, true},
    EvalCase{"DateRangeFirstDayIncluded", kMarch, {{fDate, "03/01/26"}}, true},
    EvalCase{"DateRangeLastDayIncluded", kMarch, {{fDate, "03/31/26"}}, true},
    EvalCase{"DateRangeDayBefore", kMarch, {{fDate, "02/28/26"}}, false},
    EvalCase{"DateRangeDayAfter", kMarch, {{fDate, "04/01/26"}}, false},
    EvalCase{"DateRangeOtherYear", kMarch, {{fDate, "03/15/25"}}, false},
    EvalCase{"CriteriaAndDates", "((upper(Code)==\"404\")) .AND. (ctod(date) >= ctod(\"03/08/26\"))", {}, true},
    EvalCase{"EmptyTextContainsEverything", "(upper(Code)=\"\")", {}, true},
    EvalCase{"EmptyTextIsOnlyEmpty", "(upper(Code)==\"\")", {}, false},
    EvalCase{"EmptyFieldIsEmptyText", "(upper(Code)==\"\")", {{fCode, ""}}, true},
    EvalCase{"EmptyFieldBeginsWithNothingElse", "(upper(Code)=\"4\")", {{fCode, ""}}, false},
    EvalCase{"BlankBoundsOfEmptyCustomRange",
             "((ctod(date) >= ctod(\"  /  /  \")) .AND. (ctod(date) <= ctod(\"  /  /  \")))", {}, false},
    // Precedence: .NOT. over .AND. over .OR.; comparisons bind tighter than all three.
    EvalCase{"AndBeforeOr", kOrAnd, {}, true},
    EvalCase{"AndBeforeOrFirstFalse", kOrAnd, {{fCode, "200"}}, false},
    EvalCase{"NotBeforeAnd", ".NOT. (Code == \"404\") .AND. (Command == \"PUT\")", {}, false},
    EvalCase{"NotBeforeOr", ".NOT. Code == \"404\" .OR. Command == \"GET\"", {}, true},
    EvalCase{"NotOverComparison", ".NOT. upper(Code) = \"4\"", {}, false},
    EvalCase{"DoubleNot", ".NOT. .NOT. Code == \"404\"", {}, true},
    EvalCase{"BracketsOverride", "(Code == \"200\" .OR. Code == \"404\") .AND. Command == \"PUT\"", {}, false},
    EvalCase{"BracketedOperand", "(upper(Code)) == (\"404\")", {}, true},
    // Texts ordered by unsigned byte codes.
    EvalCase{"TextOrderNotNumeric", "Bytes < \"3\"", {}, true},
    EvalCase{"TextOrderNineAfterTen", "Bytes > \"10\"", {{fBytes, "9"}}, true},
    EvalCase{"PrefixSortsFirst", "File < \"index.htmlx\"", {}, true},
    EvalCase{"LessOrEqualOfEqual", "File <= \"index.html\"", {}, true},
    EvalCase{"GreaterOrEqualOfEqual", "File >= \"index.html\"", {}, true},
    EvalCase{"LongerSortsAfterPrefix", "File > \"index\"", {}, true},
    EvalCase{"LessOfLonger", "File < \"index\"", {}, false},
    EvalCase{"HighByteAfterLetters", "Domain > \"zzz\"", {{fDomain, "\xC3\xA9t\xC3\xA9"}}, true},
    EvalCase{"HighByteNotBeforeBlank", "Domain < \" \"", {{fDomain, "\xE9"}}, false},
    EvalCase{"UpperKeepsHighBytes", "upper(Domain) == \"\xC3\xA9T\xC3\xA9\"", {{fDomain, "\xC3\xA9t\xC3\xA9"}}, true},
    EvalCase{"UpperDoesNotFoldLatin1", "upper(Domain) == \"\xC9\"", {{fDomain, "\xE9"}}, false},
    EvalCase{"UpperOnlyLetters", "upper(Domain) == \"A-Z_09{}@[\"", {{fDomain, "a-z_09{}@["}}, true},
    EvalCase{"CaseMattersWithoutUpper", "Command == \"get\"", {}, false},
    EvalCase{"UpperOfLiteral", "upper(Domain) = upper(\"www\")", {}, true},
    EvalCase{"LiteralTrailingBlankCounts", "Code == \"404 \"", {}, false},
    EvalCase{"LiteralAgainstLiteral", "\"abc\" = \"ab\"", {}, true},
    // Dates: two-digit years, the blank date, "=" and "==".
    EvalCase{"NinetyNineBeforeZero", "ctod(date) < ctod(\"01/01/00\")", {{fDate, "12/31/99"}}, true},
    EvalCase{"SeventyIsNineteenSeventy", "ctod(date) < ctod(\"12/31/69\")", {{fDate, "01/01/70"}}, true},
    EvalCase{"SixtyNineIsTwentySixtyNine", "ctod(date) > ctod(\"01/01/2060\")", {{fDate, "12/31/69"}}, true},
    EvalCase{"FourDigitYearBound", "ctod(date) == ctod(\"3/15/2026\")", {}, true},
    EvalCase{"DateEqualsIsSameDate", "ctod(date) = ctod(\"03/15/26\")", {}, true},
    EvalCase{"DateEqualsNotBeginsWith", "ctod(date) = ctod(\"03/15/2\")", {}, false},
    EvalCase{"DateNotEqual", "ctod(date) <> ctod(\"03/16/26\")", {}, true},
    EvalCase{"DateOrderNotTextOrder", "ctod(date) > ctod(\"12/31/25\")", {}, true},
    EvalCase{"BlankDateBeforeEveryDate", "ctod(date) < ctod(\"01/01/1900\")", {{fDate, ""}}, true},
    EvalCase{"NonDateIsBlankDate", "ctod(date) < ctod(\"01/01/70\")", {{fDate, "13/45/26"}}, true},
    EvalCase{"BlankDateEqualsBlankDate", "ctod(date) == ctod(\"  /  /  \")", {{fDate, "garbage"}}, true},
    EvalCase{"DateAboveBlankBound", "ctod(date) >= ctod(\"  /  /  \")", {}, true},
    EvalCase{"DateNotBelowBlankBound", "ctod(date) <= ctod(\"  /  /  \")", {}, false},
    EvalCase{"CtodOfUpper", "ctod(upper(date)) == ctod(\"03/15/26\")", {}, true},
    // Delimiters, letter case, blanks.
    EvalCase{"SingleQuotes", "Code == '404'", {}, true},
    EvalCase{"SquareBrackets", "Code == [404]", {}, true},
    EvalCase{"DoubleQuoteInsideSingle", "Domain == 'a\"b'", {{fDomain, "a\"b"}}, true},
    EvalCase{"QuotesInsideBrackets", "File == [it's \"x\"]", {{fFile, "it's \"x\""}}, true},
    EvalCase{"BracketInsideQuotes", "File == \"[x]\"", {{fFile, "[x]"}}, true},
    EvalCase{"NamesInAnyCase", "(UPPER(code)==\"404\") .and. (Upper(DOMAIN)=\"WWW\") .Or. CTOD(DaTe) < ctod(\"1/1/1\")", {}, true},
    EvalCase{"LowerCaseNot", ".not.(upper(Domain)=\"WWW\")", {}, false},
    EvalCase{"BlanksEverywhere", "  ( upper ( Code ) ==\t\"404\" )  .AND.  ctod ( date ) > ctod ( \"01/01/26\" ) ", {}, true},
    EvalCase{"NoBlanksAtAll", "upper(Code)==\"404\".AND.upper(Domain)=\"WWW\".OR.Code==\"1\"", {}, true},
    EvalCase{"LastField", "DomExt == \"com\"", {}, true}),
    [](const testing::TestParamInfo<EvalCase> &i) { return std::string(i.param.name); });

struct RejectCase {
    const char *name;
    // Has to be a std::string: one case holds a NUL byte, and the nesting cases are put together
    // at run time.
    std::string expression;
    std::string message;   // a part of the error message
};

// Prints the name, not the expression, because the nesting cases are up to 30000 characters long.
void PrintTo(const RejectCase &c, std::ostream *os) { *os << c.name; }

class FilterRejection : public testing::TestWithParam<RejectCase> {};

// Only FilterSyntaxError is caught. An exception of another type leaves the body and is reported
// by GoogleTest as a failure, so a wrong error type does not pass.
TEST_P(FilterRejection, IsASyntaxErrorNamingTheProblem)
{
    const RejectCase &c = GetParam();
    try {
        FilterExpression::compile(c.expression);
        // Reached only if compile returned normally. Without this line, an expression wrongly
        // accepted would pass the test unnoticed.
        ADD_FAILURE() << "compiled: " << c.expression;
    } catch (const FilterSyntaxError &e) {
        // A part of the message is enough, so a case fixes only the wording it cares about. The
        // whole message is printed when the part is not found.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Positions count from 1. In (upper()=="X") the closing bracket of the empty argument is character
// 8, and an unclosed literal is reported where it opens, at 15 in (upper(Code)=="X). An operand
// missing at the end is reported one past the last character: the 24 characters of the
// TrailingJoiner case give position 25. With "A"B" the lone third quote is the error named, not
// the B in front of it. NulByte passes its length of 12 explicitly, since the constructor would
// otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Texts, FilterRejection, testing::Values(
    // What the Filter page builds from rows left incomplete or texts holding a quote.
    RejectCase{"EmptyFieldName", "(upper()==\"X\")", "upper() needs an argument at position 8"},
    RejectCase{"EmptyOperator", "(upper(Code)\"X\")", "Missing operator before the literal \"X\" at position 13"},
    RejectCase{"EmptyConjunction", "(upper(Code)==\"X\") .. (upper(Domain)=\"Y\")", "Unknown operator \"..\""},
    RejectCase{"QuoteInText", "(upper(Code)==\"A\"B\")", "Literal without its closing \""},
    RejectCase{"StrayQuote", "(upper(Code)==\"X)", "Literal without its closing \" at position 15"},
    RejectCase{"StrayApostrophe", "Code == 'X", "Literal without its closing '"},
    RejectCase{"OpenSquareBracket", "Code == [X", "Literal without its closing ]"},
    RejectCase{"UnclosedBracket", "((upper(Code)==\"X\")", "\"(\" at position 1 of the filter expression has no matching"},
    RejectCase{"ExtraClosingBracket", "(upper(Code)==\"X\"))", "\")\" without its \"(\" at position 19"},
    RejectCase{"TrailingName", "(upper(Code)==\"X\") junk", "Missing operator before \"junk\" at position 20"},
    RejectCase{"TrailingJoiner", "(upper(Code)==\"X\") .AND.", "found the end of the expression at position 25"},
    RejectCase{"TrailingOperator", "Code ==", "found the end of the expression"},
    RejectCase{"MissingOperand", "== \"X\"", "found \"==\" at position 1"},
    RejectCase{"EmptyBrackets", "()", "found \")\" at position 2"},
    RejectCase{"UnknownField", "upper(Codes) == \"X\"", "Unknown field \"Codes\" at position 7"},
    RejectCase{"DirectoryMisspelt", "Directry == \"/\"", "Unknown field \"Directry\""},
    RejectCase{"UnknownFunction", "lower(Code) == \"x\"", "Unknown function \"lower\""},
    RejectCase{"TwoArguments", "upper(Code, Domain) == \"X\"", "Unexpected character \",\" at position 11"},
    RejectCase{"Number", "Code == 404", "Unexpected number \"404\" at position 9 of the filter expression: texts are written"},
    RejectCase{"UnknownKeyword", "Code == \"1\" .XOR. Code == \"2\"", "Unknown operator \".XOR.\" at position 13"},
    RejectCase{"KeywordWithoutClosingDot", "Code == \"1\" .AND Code == \"2\"", "Unknown operator \".AND\""},
    RejectCase{"NotEqualsSign", "Code != \"1\"", "Unexpected character \"!\""},
    RejectCase{"HighByteOutsideLiteral", "Code == \"1\" \xC3\xA9", "Unexpected byte 0xC3"},
    RejectCase{"NulByte", std::string("Code == \"1\"\0", 12), "Unexpected byte 0x00 outside a literal at position 12"},
    // Types.
    RejectCase{"TextWithDate", "Code == ctod(\"01/01/26\")", "\"==\" cannot compare a text with a date at position 6"},
    RejectCase{"DateWithText", "ctod(date) >= \"01/01/26\"", "cannot compare a date with a text"},
    RejectCase{"ConditionsCompared", "(Code == \"1\") == (Code == \"2\")", "compares texts or dates, not conditions"},
    RejectCase{"ChainedComparison", "Code == \"1\" == \"2\"", "Comparisons cannot be chained"},
    RejectCase{"NotOfText", ".NOT. upper(Code)", ".NOT. needs a condition, but its operand is a text at position 7"},
    RejectCase{"AndOfText", "Code .AND. Domain == \"x\"", ".AND. joins conditions, but this operand is a text at position 1"},
    RejectCase{"OrOfDate", "Code == \"x\" .OR. ctod(date)", ".OR. joins conditions, but this operand is a date"},
    RejectCase{"ExpressionIsText", "upper(Code)", "The expression is a text, not a condition"},
    RejectCase{"ExpressionIsDate", "(ctod(date))", "The expression is a date"},
    RejectCase{"UpperOfDate", "upper(ctod(date)) == \"X\"", "upper() needs a text, but its argument is a date"},
    RejectCase{"CtodOfCondition", "ctod(Code == \"1\") == ctod(\"\")", "ctod() needs a text, but its argument is a condition"},
    // Sizes that must not exhaust the stack.
    RejectCase{"DeepBrackets", std::string(5000, '(') + "Code==\"1\"" + std::string(5000, ')'), "nested too deeply"},
    RejectCase{"DeepUpper", [] { std::string s; for (int i = 0; i < 5000; ++i) s += "upper("; return s; }(), "nested too deeply"},
    RejectCase{"DeepNot", [] { std::string s; for (int i = 0; i < 5000; ++i) s += ".NOT."; return s + "Code==\"1\""; }(), "nested too deeply"}),
    [](const testing::TestParamInfo<RejectCase> &i) { return std::string(i.param.name); });

// A filter of nothing but blanks accepts a record instead of being a syntax error.
TEST(FilterExpression, BlankTextIsTheEmptyExpression)
{
    for (std::string text : {"", "   ", " \t "}) {
        FilterExpression e = FilterExpression::compile(text);
        EXPECT_TRUE(e.empty());
        EXPECT_EQ(e.fieldsUsed(), 0u);
        // The text comes back exactly as given, blanks included, even though the expression counts
        // as empty.
        EXPECT_EQ(e.text(), text);
        TestRecord record(baseRecord());
        EXPECT_TRUE(e.evaluate(record));
        // The result must be true without a single field being read.
        EXPECT_EQ(record.fieldsRead(), 0u);
    }
    // A default-constructed expression has to report the same empty state as a compiled blank
    // text.
    EXPECT_TRUE(FilterExpression().empty());
}

TEST(FilterExpression, FieldsUsedNamesEveryFieldOnce)
{
    // Code is named twice in different letter case and DomExt in capitals. Both spellings of Code
    // must end in the same bit, and fields under .NOT. or inside ctod() count as well.
    FilterExpression e = FilterExpression::compile(
        "((upper(Code)==\"404\") .OR. (upper(code)<>\"5\") .AND. .NOT.(DOMEXT=\"c\")) .AND. "
        "(ctod(date) >= ctod(\"03/01/26\"))");
    EXPECT_FALSE(e.empty());
    EXPECT_EQ(e.fieldsUsed(), (1u << fCode) | (1u << fDomExt) | (1u << fDate));
    // Two literals compared with each other name no field, so the set is empty although the
    // expression is not.
    EXPECT_EQ(FilterExpression::compile("\"a\" == 'a'").fieldsUsed(), 0u);
    EXPECT_EQ(FilterExpression::compile("Domain = \"x\" .OR. Hour < \"12\"").fieldsUsed(),
              (1u << fDomain) | (1u << fHour));
}

TEST(FilterExpression, LongChainsOfJoinersEvaluate)
{
    // Many joined criteria are one node with many operands, not a nesting as deep as the chain.
    std::string text = "Code == \"0\"";
    // Builds 20000 comparisons, for the values 0 to 19999. That is four times the depth at which
    // nested brackets must be refused, so a chain may not count against the nesting limit.
    for (int i = 1; i < 20000; ++i)
        text += " .OR. Code == \"" + std::to_string(i) + "\"";
    FilterExpression e = FilterExpression::compile(text);
    // Only the last comparison matches 19999, so the evaluation has to get through the whole
    // chain. The value 20000 matches none and shows that the end of the chain gives false.
    EXPECT_TRUE(e.evaluate(TestRecord(recordWith({{fCode, "19999"}}))));
    EXPECT_FALSE(e.evaluate(TestRecord(recordWith({{fCode, "20000"}}))));
}

// Checks both ends of a move: the target evaluates and still knows its text, and the source can be
// assigned a new expression and used again.
TEST(FilterExpression, MovedExpressionKeepsItsProgram)
{
    FilterExpression a = FilterExpression::compile("upper(Domain) = 'WWW'");
    FilterExpression b = std::move(a);
    EXPECT_TRUE(b.evaluate(TestRecord(baseRecord())));
    EXPECT_EQ(b.text(), "upper(Domain) = 'WWW'");
    // Assigning to the moved-from object must leave it fully usable. The base record has code 404,
    // so the new expression gives false where the old one gave true.
    a = FilterExpression::compile("Code == [500]");
    EXPECT_FALSE(a.evaluate(TestRecord(baseRecord())));
}

} // namespace
