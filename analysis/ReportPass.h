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
//
// A scan of a large table counts on several threads: the visible records are split into contiguous
// ranges of record numbers, one a thread; each thread reads its range on a connection of its own and
// counts into grids of its own, and the grids are then added in record order, which gives every grid
// exactly what counting the records one by one gives (rows and columns in order of first appearance,
// the same cells). A query listed again with the very same definition is counted once and its grid
// copied into the later ones.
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
    // Tables with fewer visible records are counted on the calling thread alone.
    static constexpr int64_t kThreadedMinimum = 50000;

    explicit ReportPass(std::vector<TQueryObject *> queries);

    // InitializeQuery for every query.
    void prepare();
    // The fields the queries read (bit i for field i).
    uint32_t fieldMask() const;
    // Counts one record into every query, in list order.
    void countRecord(const FieldSource &record);
    // Counts every visible record of the table. afterRecord(records counted so far) is called on the
    // calling thread as records are counted (after each record when counting on that thread alone;
    // every few milliseconds, with ascending counts, when threads count), and finally with the total;
    // when it returns false the scan stops, every counting thread at its next record, and the grids
    // keep what was counted. True when the scan reached the end of the table.
    // A table changed under the scan by anyone else (closed, re-filtered, written) raises TableError,
    // as does a failure to read it; of several failures the one at the lowest record number is raised.
    // "Today" of the date ranges is read from the clock once for the scan.
    bool scan(const LogTable &table, const std::function<bool(int64_t)> &afterRecord = {});
    // Finishes the grids in list order (FinishQueryGrid) while goOn() allows, asked before each query;
    // returns how many were finished.
    size_t finishAll(const std::function<bool()> &goOn = {}, const SortYield &yield = {});

    int64_t recordsCounted() const { return counted_; }
    // The threads that counted in the last scan (1 when the calling thread counted alone).
    int threadsUsed() const { return threadsUsed_; }
    // At most threads counting threads (0: one a processor), for tables of at least minimum visible
    // records.
    void setThreads(int threads, int64_t minimum = kThreadedMinimum);
    // The same for every pass made from now on in this process (its runs and its tests).
    static void setDefaultThreads(int threads, int64_t minimum = kThreadedMinimum);

private:
    struct Counting;
    bool scanOnOneThread(const LogTable &table, const Counting &counting, const std::function<bool(int64_t)> &afterRecord);
    bool scanOnThreads(const LogTable &table, const Counting &counting, int threads,
                       const std::function<bool(int64_t)> &afterRecord);
    // The later queries of the same definition as an earlier one take a copy of its grid.
    void copyRepeatedGrids(const Counting &counting);

    std::vector<TQueryObject *> queries_;
    int64_t counted_ = 0;
    int threads_;
    int64_t threadedMinimum_;
    int threadsUsed_ = 1;
};

} // namespace vantrel
