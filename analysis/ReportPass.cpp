#include "analysis/ReportPass.h"

#include <array>
#include <string_view>

#include "analysis/QueryEngine.h"
#include "logs/LogFields.h"
#include "logs/LogTable.h"

namespace vantrel {

namespace {

// The fields of the record a scan stands on, read once for all the queries.
class RecordView final : public FieldSource {
public:
    std::string_view field(int index) const override
    {
        return index >= 0 && index < kFieldCount ? values[size_t(index)] : std::string_view();
    }
    std::array<std::string_view, kFieldCount> values{};
};

} // namespace

ReportPass::ReportPass(std::vector<TQueryObject *> queries) : queries_(std::move(queries)) {}

void ReportPass::prepare()
{
    for (TQueryObject *q : queries_)
        InitializeQuery(*q);
    counted_ = 0;
}

uint32_t ReportPass::fieldMask() const
{
    uint32_t mask = 0;
    for (const TQueryObject *q : queries_)
        mask |= fieldsUsedBy(*q);
    return mask;
}

void ReportPass::countRecord(const FieldSource &record)
{
    // Today for the date ranges, asked once per record.
    const int64_t today = systemToday();
    for (TQueryObject *q : queries_)
        DoQuery(*q, record, today);
    ++counted_;
}

bool ReportPass::scan(const LogTable &table, const std::function<bool(int64_t)> &afterRecord)
{
    const uint32_t mask = fieldMask();
    std::array<int, kFieldCount> used{};
    int nUsed = 0;
    for (int i = 0; i < kFieldCount; ++i)
        if (mask & (1u << i))
            used[size_t(nUsed++)] = i;
    // A scan reads at least one column; with no field used, every query counts nothing anyway.
    LogTable::Scanner scanner = table.scan(mask ? mask : 1u);
    RecordView view;
    while (scanner.next()) {
        for (int k = 0; k < nUsed; ++k)
            view.values[size_t(used[size_t(k)])] = scanner.field(used[size_t(k)]);
        countRecord(view);
        if (afterRecord && !afterRecord(counted_))
            return false;
    }
    return true;
}

size_t ReportPass::finishAll(const std::function<bool()> &goOn, const SortYield &yield)
{
    size_t done = 0;
    for (TQueryObject *q : queries_) {
        if (goOn && !goOn())
            break;
        FinishQueryGrid(*q, yield);
        ++done;
    }
    return done;
}

} // namespace vantrel
