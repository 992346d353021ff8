#pragma once
// Helpers of the query engine tests: records fed directly, queries built in a line, grids as text.
#include <array>
#include <string>
#include <vector>

#include "analysis/QueryGrid.h"
#include "analysis/QueryObject.h"
#include "logs/FilterExpression.h"
#include "logs/LogFields.h"

namespace vantrel::test {

// A record given field by field; unset fields are null (empty).
class Rec final : public FieldSource {
public:
    Rec() = default;
    Rec(std::initializer_list<std::pair<int, std::string>> fields)
    {
        for (const auto &[i, v] : fields)
            values[size_t(i)] = v;
    }
    std::string_view field(int index) const override
    {
        return index >= 0 && index < kFieldCount ? std::string_view(values[size_t(index)]) : std::string_view();
    }
    std::array<std::string, kFieldCount> values;
};

// The grid, one string per row, cells joined by "|".
inline std::vector<std::string> gridRows(const QueryGrid &g)
{
    std::vector<std::string> rows;
    for (int r = 0; r < g.rowCount(); ++r) {
        std::string line;
        for (int c = 0; c < g.colCount(); ++c)
            line += (c ? "|" : "") + g.cell(c, r);
        rows.push_back(line);
    }
    return rows;
}

inline TQueryRecord queryOn(const std::string &first, const std::string &second = "", int countType = 0)
{
    TQueryRecord r;
    r.Name = "q";
    r.FirstBreakDown = first;
    r.SecondBreakDown = second;
    r.CountType = countType;
    return r;
}

} // namespace vantrel::test
