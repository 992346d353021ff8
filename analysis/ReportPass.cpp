#include "analysis/ReportPass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "logs/LogFields.h"
#include "logs/LogTable.h"
#include "logs/LogTableReadAhead.h"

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

// How often the calling thread looks at the counting threads: the progress, a Cancel, the table.
constexpr auto kProgressInterval = std::chrono::milliseconds(5);

} // namespace

// What one scan counts: the queries that count, the fields they read and the day of the date ranges.
struct ReportPass::Counting {
    std::vector<TQueryObject *> queries;
    // (later, earlier): positions in the list of a query and of the earlier one it repeats.
    std::vector<std::pair<size_t, size_t>> repeats;
    uint32_t mask = 0;
    std::array<int, kFieldCount> used{};
    int usedCount = 0;
    int64_t today = 0;

    // The fields the queries read, from a scanner or a range reader standing on a record.
    template <class Source> void read(const Source &source, RecordView &view) const
    {
        for (int k = 0; k < usedCount; ++k)
            view.values[size_t(used[size_t(k)])] = source.field(used[size_t(k)]);
    }
    void count(const RecordView &view, const std::vector<QueryGrid *> &grids) const
    {
        for (size_t q = 0; q < queries.size(); ++q)
            DoQuery(*queries[q], *grids[q], view, today);
    }
};

namespace {
std::atomic<int> defaultThreads{0};
std::atomic<int64_t> defaultMinimum{ReportPass::kThreadedMinimum};
} // namespace

ReportPass::ReportPass(std::vector<TQueryObject *> queries)
    : queries_(std::move(queries)), threads_(defaultThreads.load()), threadedMinimum_(defaultMinimum.load())
{
}

void ReportPass::setDefaultThreads(int threads, int64_t minimum)
{
    defaultThreads = std::max(threads, 0);
    defaultMinimum = minimum;
}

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

void ReportPass::setThreads(int threads, int64_t minimum)
{
    threads_ = std::max(threads, 0);
    threadedMinimum_ = minimum;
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
    // A grid with nothing in it yet, and not being finished, can be counted for another query.
    const auto fresh = [](const TQueryObject *q) { return q->aGrid && q->aGrid->rowCount() == 2 && !q->aGrid->finished(); };
    Counting counting;
    std::vector<size_t> countingAt;   // list positions of counting.queries
    for (size_t i = 0; i < queries_.size(); ++i) {
        TQueryObject *q = queries_[i];
        if (!q->aGrid)
            continue;
        const auto same = std::find_if(countingAt.begin(), countingAt.end(), [&](size_t j) {
            return fresh(q) && fresh(queries_[j]) && queries_[j]->Query.sameAs(q->Query);
        });
        if (same != countingAt.end()) {
            counting.repeats.emplace_back(i, *same);
            continue;
        }
        countingAt.push_back(i);
        counting.queries.push_back(q);
        counting.mask |= fieldsUsedBy(*q);
    }
    for (int i = 0; i < kFieldCount; ++i)
        if (counting.mask & (1u << i))
            counting.used[size_t(counting.usedCount++)] = i;
    counting.today = systemToday();

    // One counting thread a processor. Every thread keeps grids of its own until they are added, so
    // each costs memory that grows with the log's distinct values (the grids' cells and label indexes
    // are kept small for that).
    const int processors = int(std::max(std::thread::hardware_concurrency(), 1u));
    const int threads = threads_ > 0 ? threads_ : processors;
    const bool threaded = threads > 1 && table.isOpen() && table.count() >= std::max<int64_t>(threadedMinimum_, 2) &&
                          !counting.queries.empty();
    threadsUsed_ = 1;
    const bool complete = threaded ? scanOnThreads(table, counting, threads, afterRecord)
                                   : scanOnOneThread(table, counting, afterRecord);
    copyRepeatedGrids(counting);
    return complete;
}

bool ReportPass::scanOnOneThread(const LogTable &table, const Counting &counting,
                                 const std::function<bool(int64_t)> &afterRecord)
{
    std::vector<QueryGrid *> grids;
    for (TQueryObject *q : counting.queries)
        grids.push_back(q->aGrid.get());
    // A scan reads at least one column; with no field used, every query counts nothing anyway.
    LogTable::Scanner scanner = table.scan(counting.mask ? counting.mask : 1u);
    RecordView view;
    while (scanner.next()) {
        counting.read(scanner, view);
        counting.count(view, grids);
        ++counted_;
        if (afterRecord && !afterRecord(counted_))
            return false;
    }
    return true;
}

bool ReportPass::scanOnThreads(const LogTable &table, const Counting &counting, int threads,
                               const std::function<bool(int64_t)> &afterRecord)
{
    const LogTable::RangeScan ranges = table.scanRanges(counting.mask ? counting.mask : 1u, threads);
    const int n = ranges.rangeCount();
    if (n == 0)
        return scanOnOneThread(table, counting, afterRecord);

    // Range 0 counts into the queries' own grids, every other range into grids of its own. A part is
    // written by its thread at every record, so each has cache lines of its own.
    struct alignas(64) Part {
        std::vector<std::unique_ptr<QueryGrid>> own;
        std::vector<QueryGrid *> grids;
        std::atomic<int64_t> counted{0};
        std::exception_ptr error;       // raised while counting
        std::exception_ptr addError;    // raised while adding grids
        bool complete = false;          // counted, and the later ranges of its subtree added
    };
    std::vector<Part> parts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (TQueryObject *q : counting.queries) {
            if (i == 0) {
                parts[0].grids.push_back(q->aGrid.get());
            } else {
                parts[size_t(i)].own.push_back(newGridFor(q->Query));
                parts[size_t(i)].grids.push_back(parts[size_t(i)].own.back().get());
            }
        }
    }

    std::atomic<bool> stop{false}, abandoned{false};
    // The lowest range that failed: the ranges after it stop, since their failures come later in
    // the table; the ranges before it go on, since one of them may fail earlier.
    std::atomic<int> firstFailed{n};
    std::mutex mutex;
    std::condition_variable ended;
    int running = n;

    const auto work = [&](int i) {
        Part &part = parts[size_t(i)];
        try {
            const std::unique_ptr<table::RangeReader> reader = ranges.reader(i);
            RecordView view;
            int64_t counted = 0;
            while (!stop.load(std::memory_order_relaxed) && i < firstFailed.load(std::memory_order_relaxed) &&
                   reader->next()) {
                counting.read(*reader, view);
                counting.count(view, part.grids);
                part.counted.store(++counted, std::memory_order_relaxed);
            }
        } catch (...) {
            part.error = std::current_exception();
            int failed = firstFailed.load();
            while (i < failed && !firstFailed.compare_exchange_weak(failed, i)) {
            }
        }
        // The grids are added in record order, pairwise, as a tree: range i adds range i + 1, then
        // i + 2, i + 4 … for as long as i is a multiple of twice the step, each once that range has
        // added its own; range 0, the queries' own grids, ends with all.
        for (int step = 1; i % (2 * step) == 0 && i + step < n; step *= 2) {
            Part &later = parts[size_t(i + step)];
            {
                std::unique_lock lock(mutex);
                ended.wait(lock, [&] { return later.complete; });
            }
            if (abandoned || firstFailed.load() < n || part.addError)
                continue;
            if (later.addError) {
                part.addError = later.addError;
                continue;
            }
            try {
                for (size_t q = 0; q < part.grids.size(); ++q)
                    part.grids[q]->addGrid(*later.grids[q]);
            } catch (...) {
                part.addError = std::current_exception();
            }
            later.own.clear();
        }
        {
            std::lock_guard lock(mutex);
            part.complete = true;
            --running;
        }
        ended.notify_all();
    };

    std::vector<std::thread> workers;
    // Every way out of here, an exception from afterRecord or the table's check too, stops and joins
    // the threads first.
    struct Joiner {
        std::atomic<bool> &stop, &abandoned;
        std::vector<std::thread> &workers;
        ~Joiner()
        {
            stop = abandoned = true;
            for (auto &t : workers)
                if (t.joinable())
                    t.join();
        }
    } joiner{stop, abandoned, workers};
    for (int i = 0; i < n; ++i) {
        try {
            workers.emplace_back(work, i);
        } catch (...) {
            // The ranges without a thread count as ended, so that no thread waits for them.
            stop = abandoned = true;
            {
                std::lock_guard lock(mutex);
                for (int j = i; j < n; ++j)
                    parts[size_t(j)].complete = true;
            }
            ended.notify_all();
            throw;
        }
    }
    threadsUsed_ = n;

    const auto countedSoFar = [&] {
        int64_t sum = 0;
        for (const Part &part : parts)
            sum += part.counted.load(std::memory_order_relaxed);
        return sum;
    };
    int64_t reported = 0;
    bool goOn = true;
    for (bool done = false; !done;) {
        {
            std::unique_lock lock(mutex);
            done = ended.wait_for(lock, kProgressInterval, [&] { return running == 0; });
        }
        const int64_t counted = countedSoFar();
        if (goOn && afterRecord && counted > reported) {
            reported = counted;
            goOn = afterRecord(counted);
            if (!goOn)
                stop = true;
        }
        ranges.check();
    }
    for (auto &t : workers)
        t.join();
    counted_ += countedSoFar();

    if (firstFailed.load() < n)
        std::rethrow_exception(parts[size_t(firstFailed.load())].error);
    if (parts[0].addError)
        std::rethrow_exception(parts[0].addError);
    return goOn;
}

void ReportPass::copyRepeatedGrids(const Counting &counting)
{
    for (const auto &[later, earlier] : counting.repeats) {
        TQueryObject &q = *queries_[later];
        q.aGrid = newGridFor(q.Query);
        q.aGrid->addGrid(*queries_[earlier]->aGrid);
    }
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
