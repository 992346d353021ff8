/*
 * Reads the visible records of a log table block by block on separate read-only connections.
 * ReadConnection runs the range statement: begin() binds a range, step() passes over records that
 * are not visible, and end() must reset the statement before the next range. Workers of ReadAhead
 * copy whole blocks into a ring of slots under one mutex and condition variable, and next() hands
 * them out in order. RangeReader drives begin, step and end itself and gives out views of the
 * current row without copying.
 */
#include "logs/LogTableReadAhead.h"

#include <sqlite3.h>

#include <algorithm>

#include "base/Errors.h"
#include "logs/LogTableSql.h"

namespace vantrel::table {

namespace {
constexpr int64_t kReadAheadBlock = 4096;   // record numbers a block
constexpr int kReadAheadDepth = 8;          // blocks in flight

// Up to four readers, leaving half of the processors to the one that counts and to the GUI.
int readerCount() { return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)); }
} // namespace

void ReadAheadBlock::recordFields(size_t i, int fieldsPerRecord, const int *columnOf, std::string_view *fields) const
{
    // Values lie record after record: with 3 fields a record, column 2 of record 4 is entry 4 * 3
    // + 1 = 13.
    const size_t base = i * size_t(fieldsPerRecord);
    for (int f = 0; f < kFieldCount; ++f) {
        const int col = columnOf[f];
        if (col >= 0)
            fields[f] = std::string_view(bytes.data() + offset[base + size_t(col - 1)], length[base + size_t(col - 1)]);
    }
}

std::string readFailure(const std::string &error) { return "Cannot read the log table: " + error; }

// ---- one connection ----

ReadConnection::ReadConnection(const std::string &path, const std::string &sql)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which carries the message and is closed by the
        // destructor.
        error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        return;
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_exec(db_, "PRAGMA cache_size = -64", nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
        error_ = sqlite3_errmsg(db_);
}

ReadConnection::~ReadConnection()
{
    sqlite3_finalize(stmt_);
    sqlite3_close_v2(db_);
}

bool ReadConnection::begin(int64_t first, int64_t end, const RecordBits &visible)
{
    // Record n is bit n - 1. When the rank does not grow across the range nothing in it is
    // visible, and the file is not touched.
    if (!error_.empty() || visible.rank(end - 1) <= visible.rank(first - 1))
        return false;
    sqlite3_bind_int64(stmt_, 1, first);
    sqlite3_bind_int64(stmt_, 2, end);
    return true;
}

bool ReadConnection::step(const RecordBits &visible, int64_t &recno)
{
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
        recno = sqlite3_column_int64(stmt_, 0);
        // Records appended since the scan began lie beyond the set's size, so the bounds are
        // tested before the bit.
        if (recno >= 1 && recno <= visible.size() && visible.test(recno - 1))
            return true;
    }
    if (rc != SQLITE_DONE)
        error_ = sqlite3_errmsg(db_);
    return false;
}

std::string_view ReadConnection::value(int column) const { return columnText(stmt_, column); }

void ReadConnection::end() { sqlite3_reset(stmt_); }

void ReadConnection::read(int64_t first, int64_t end, const RecordBits &visible, int fieldsPerRecord,
                          ReadAheadBlock &out)
{
    out.recnos.clear();
    out.bytes.clear();
    out.offset.clear();
    out.length.clear();
    if (begin(first, end, visible)) {
        for (int64_t recno; step(visible, recno);) {
            out.recnos.push_back(recno);
            for (int f = 0; f < fieldsPerRecord; ++f) {
                const std::string_view v = value(f + 1);
                // Offsets stay right when bytes moves as it grows, which pointers would not.
                // Values "ab" and "cde" give offsets 0 and 2.
                out.offset.push_back(uint32_t(out.bytes.size()));
                out.length.push_back(uint32_t(v.size()));
                out.bytes.append(v);
            }
        }
        this->end();
    }
    // Set for a skipped block too, so an empty block without an error means that nothing was
    // visible.
    out.error = error_;
}

// ---- read ahead in order ----

ReadAhead::ReadAhead(const std::string &path, std::string sql, int fieldsPerRecord, RecordBits visible,
                     int64_t recCount)
    : threadCount_(readerCount()), path_(path), sql_(std::move(sql)), fields_(fieldsPerRecord),
      visible_(std::move(visible)), blocks_((recCount + kReadAheadBlock - 1) / kReadAheadBlock),
      slots_(kReadAheadDepth)
{
    for (int i = 0; i < kReadAheadDepth; ++i)
        slots_[size_t(i)].nextBlock = i;
    for (int t = 0; t < threadCount_; ++t)
        threads_.emplace_back([this, t] { work(t); });
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that a worker about to wait cannot miss the wake-up.
        stop_ = true;
    }
    changed_.notify_all();
    for (auto &t : threads_)
        t.join();
}

const ReadAheadBlock *ReadAhead::next()
{
    std::unique_lock lock(mutex_);
    if (taken_ >= 0) {
        // Hand the slot back, to the block that follows in it.
        Slot &done = slots_[size_t(taken_ % kReadAheadDepth)];
        done.block = -1;
        // Slot 3, done with block 3, next takes block 11.
        done.nextBlock = taken_ + kReadAheadDepth;
        changed_.notify_all();
    }
    const int64_t b = ++taken_;
    if (b >= blocks_)
        return nullptr;
    Slot &slot = slots_[size_t(b % kReadAheadDepth)];
    // A failed block becomes ready too, with its error in data, so this wait still ends.
    changed_.wait(lock, [&] { return slot.block == b && slot.ready; });
    return &slot.data;
}

void ReadAhead::work(int thread)
{
    ReadConnection connection(path_, sql_);
    for (int64_t b = thread; b < blocks_; b += threadCount_) {
        Slot &slot = slots_[size_t(b % kReadAheadDepth)];
        {
            std::unique_lock lock(mutex_);
            // With three workers, blocks 3 and 11 belong to workers 0 and 2 but share slot 3.
            // Without nextBlock, block 11 could take it first and next() would wait for block 3
            // forever.
            changed_.wait(lock, [&] { return stop_ || (slot.block == -1 && slot.nextBlock == b); });
            if (stop_)
                break;
            slot.block = b;
            slot.ready = false;
        }
        const int64_t first = b * kReadAheadBlock + 1;
        // Filled without the lock: next() does not touch data until ready is set, and no other
        // worker can take the slot.
        connection.read(first, first + kReadAheadBlock, visible_, fields_, slot.data);
        {
            std::lock_guard lock(mutex_);
            slot.ready = true;
        }
        changed_.notify_all();
    }
}

// ---- one range for one thread ----

RangeReader::RangeReader(std::shared_ptr<const RangeSource> source, int64_t first, int64_t end)
    : source_(std::move(source)), nextFirst_(first), end_(end)
{
}

RangeReader::~RangeReader() = default;

bool RangeReader::next()
{
    while (true) {
        if (inBlock_) {
            if (connection_->step(source_->visible, recno_)) {
                for (int f = 0; f < kFieldCount; ++f)
                    if (source_->columnOf[f] >= 0)
                        fields_[f] = connection_->value(source_->columnOf[f]);
                return true;
            }
            connection_->end();
            inBlock_ = false;
        }
        // Catches a failure of the open, of begin() or of step(), which all show only as false.
        if (connection_ && !connection_->error().empty()) {
            const std::string error = connection_->error();
            connection_.reset();
            // A call after the throw finds the range finished instead of trying again.
            nextFirst_ = end_;
            throw TableError(readFailure(error));
        }
        if (nextFirst_ >= end_) {
            for (auto &f : fields_)
                f = {};
            return false;
        }
        if (!connection_)
            connection_ = std::make_unique<ReadConnection>(source_->path, source_->sql);
        const int64_t first = nextFirst_;
        // A range [5000, 10000) is read as [5000, 9096) and [9096, 10000).
        nextFirst_ = std::min(end_, first + kReadAheadBlock);
        inBlock_ = connection_->begin(first, nextFirst_, source_->visible);
    }
}

} // namespace vantrel::table
