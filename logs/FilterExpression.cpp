// Placeholder until the expression language lands: only the empty expression compiles.
#include "logs/FilterExpression.h"

namespace vantrel {

struct FilterExpression::Program {};

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

FilterExpression FilterExpression::compile(std::string_view text)
{
    for (char c : text)
        if (c != ' ')
            throw FilterSyntaxError("Filter expressions are not supported yet");
    return FilterExpression();
}

bool FilterExpression::empty() const { return !program_; }
bool FilterExpression::evaluate(const FieldSource &) const { return true; }
uint32_t FilterExpression::fieldsUsed() const { return 0; }
const std::string &FilterExpression::text() const { return text_; }

} // namespace vantrel
