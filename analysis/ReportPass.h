#pragma once
// One pass over the log table for a list of queries, as a report run makes it: every query is prepared,
// the visible records (under the table's filter) are read once, each record is counted by every query
// in list order, and the grids are finished afterwards in the same order.
//
//   ReportPass pass({&copy1, &copy2});   // the run's working copies
//   pass.prepare();                       // InitializeQuery for each
//   pass.scan(table, [&](int64_t n) { progress(n); return running; });
//   pass.finishAll([&] { return running; });
//
// The pass owns no query; it only counts into their grids. countRecord() feeds one record directly.
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/GridSort.h"
#include "analysis/QueryObject.h"
#include "logs/FilterExpression.h"

namespace vantrel {

class LogTable;

class ReportPass {
public:
    explicit ReportPass(std::vector<TQueryObject *> queries);

    // InitializeQuery for every query.
    void prepare();
    // The fields the queries read (bit i for field i).
    uint32_t fieldMask() const;
    // Counts one record into every query, in list order.
    void countRecord(const FieldSource &record);
    // Counts every visible record of the table. After each record afterRecord(records counted so far)
    // is called; when it returns false the scan stops. True when the scan reached the end of the table.
    // A table changed under the scan by anyone else (closed, re-filtered, written) raises TableError.
    bool scan(const LogTable &table, const std::function<bool(int64_t)> &afterRecord = {});
    // Finishes the grids in list order (FinishQueryGrid) while goOn() allows, asked before each query;
    // returns how many were finished.
    size_t finishAll(const std::function<bool()> &goOn = {}, const SortYield &yield = {});

    int64_t recordsCounted() const { return counted_; }

private:
    std::vector<TQueryObject *> queries_;
    int64_t counted_ = 0;
};

} // namespace vantrel
