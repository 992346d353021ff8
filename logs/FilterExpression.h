#pragma once
// The filter expression language of the log table: field names in any letter case, upper(), ctod(),
// "=" (begins with), "==", "<>", "<", "<=", ">", ">=", .NOT., .AND., .OR., brackets and delimited
// literals. An expression is compiled once and evaluated per record; evaluation reads only the fields
// the expression names.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logs/Errors.h"

namespace vantrel {

// An expression that does not parse or whose operands do not fit their operators.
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
    bool evaluate(const FieldSource &record) const;
    // Bit i is set when the expression reads field i.
    uint32_t fieldsUsed() const;
    const std::string &text() const;

    struct Program;
private:
    std::unique_ptr<Program> program_;
    std::string text_;
};

} // namespace vantrel
