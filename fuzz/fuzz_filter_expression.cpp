// Compiles arbitrary bytes as a filter expression; whatever compiles is evaluated against a few fixed
// records. Any failure but FilterSyntaxError, any crash and any sanitizer report is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "logs/FilterExpression.h"
#include "logs/LogFields.h"

namespace {

class FixedRecord : public vantrel::FieldSource {
public:
    explicit FixedRecord(const std::array<std::string_view, vantrel::kFieldCount> &values) : values_(values) {}
    std::string_view field(int index) const override
    {
        if (index < 0 || index >= vantrel::kFieldCount)
            std::abort();   // the evaluator asked for a field that does not exist
        read_ |= uint32_t(1) << index;
        return values_[size_t(index)];
    }
    uint32_t read() const { return read_; }

private:
    std::array<std::string_view, vantrel::kFieldCount> values_;
    mutable uint32_t read_ = 0;
};

const std::array<std::array<std::string_view, vantrel::kFieldCount>, 3> kRecords{{
    {"www.example.com", "-", "-", "03/15/26", "13:55:36 -0700", "GET", "/docs/", "index.html",
     "HTTP/1.0", "404", "2326", "Sunday", "03", "11", "13", "com"},
    {"\xC3\xA9t\xC3\xA9.de", "frank", "x", "12/31/99", "00:00:00 +0100", "POST", "/", "",
     "HTTP/1.1", "200", "-", "Friday", "12", "52", "00", "de"},
    {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    vantrel::FilterExpression expression;
    try {
        expression = vantrel::FilterExpression::compile(text);
    } catch (const vantrel::FilterSyntaxError &) {
        return 0;
    }
    for (const auto &values : kRecords) {
        FixedRecord record(values);
        expression.evaluate(record);
        if (record.read() & ~expression.fieldsUsed())
            std::abort();   // evaluation read a field the expression does not name
    }
    return 0;
}
