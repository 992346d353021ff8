#pragma once
// The filter expression language of the log table: field names in any letter case, upper(), ctod(),
// "=" (begins with), "==", "<>", "<", "<=", ">", ">=", .NOT., .AND., .OR., brackets and delimited
// literals. An expression is compiled once and evaluated per record; evaluation reads only the fields
// the expression names.
//
// The language:
//   condition  := or
//   or         := and { ".OR." and }
//   and        := not { ".AND." not }
//   not        := ".NOT." not | comparison
//   comparison := operand [ relation operand ]
//   operand    := "(" or ")" | upper "(" or ")" | ctod "(" or ")" | field name | literal
// Keywords, function and field names are matched without regard to letter case; blanks may stand
// between any two tokens. Literals are delimited by "...", '...' or [...] and hold any bytes but their
// closing delimiter. The comparison operators bind tighter than the logical ones, as in every xBase
// dialect, so .NOT. a = b reads .NOT. (a = b).
//
// Values are texts, dates and conditions; the types are checked when the text is compiled, so
// evaluating a compiled expression never fails.
//   Texts: a field (its text without trailing blanks), a literal, upper(text) (the letters a-z become
//     A-Z; every other byte, those of 128 and above included, is kept).
//   Dates: ctod(text) reads month/day/year (parseMdy: two-digit years 70-99 are 1970-1999, 00-69 are
//     2000-2069). A text that is not a date gives the blank date, which sorts before every date and
//     equals only the blank date.
//   Between texts: a = b is true when a begins with b (an empty b is always true); a == b when they are
//     equal; a <> b is .NOT. (a = b); <, <=, >, >= order by byte codes read as unsigned, a text that is
//     a beginning of another sorting first ("<=" is "<" or "==").
//   Between dates: "=" and "==" are both true for the same date, "<>" for different dates, and the
//     orderings compare dates.
// A blank text is the empty expression: every record passes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Errors.h"

namespace vantrel {

// An expression that does not parse or whose operands do not fit their operators. The message names
// the problem and its position (counted in bytes from 1).
class FilterSyntaxError : public Error {
public:
    using Error::Error;
};

// Gives the evaluator the fields of the record under test, without trailing blanks.
class FieldSource {
public:
    virtual ~FieldSource() = default;
    virtual std::string_view field(int index) const = 0;
};

class FilterExpression {
public:
    // The empty expression: every record passes.
    FilterExpression();
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    // Compiles a text; blank text gives the empty expression. Throws FilterSyntaxError.
    static FilterExpression compile(std::string_view text);

    bool empty() const;
    // Allocates nothing and never throws (beyond what the field source does).
    bool evaluate(const FieldSource &record) const;
    // Bit i is set when the expression reads field i.
    uint32_t fieldsUsed() const;
    // The text the expression was compiled from, as given.
    const std::string &text() const;

    struct Program;
private:
    std::unique_ptr<Program> program_;
    std::string text_;
};

} // namespace vantrel
