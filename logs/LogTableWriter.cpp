#include "logs/LogTableWriter.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"

namespace vantrel::table {

namespace {
// Blocks handed to the thread and not yet written: the caller waits while the thread is this far
// behind, and goes on once it is down to half.
constexpr size_t kQueueLimit = 8;
constexpr size_t kQueueRoom = kQueueLimit / 2;

// A value this short is copied as a whole chunk of this many bytes: a block's bytes and each bound
// copy's place have that much room beyond any value.
constexpr uint32_t kChunk = 16;
static_assert(kFieldCount <= 16, "a row's copied values are bits of 16");

// The room of each field's stored value and where it lies in a row of the bound copies.
struct RowLayout {
    uint32_t room[kFieldCount] = {};
    uint32_t at[kFieldCount] = {};
    uint32_t size = 0;
    constexpr RowLayout()
    {
        for (int f = 0; f < kFieldCount; ++f) {
            room[f] = uint32_t(kLogFields[f].type == FieldType::C ? kLogFields[f].width : kVFieldLimit);
            at[f] = size;
            size += (room[f] + kChunk - 1) / kChunk * kChunk;
        }
    }
};
constexpr RowLayout kRow;

// Whether a[0..n) and b[0..n) hold the same bytes: short values, as most of a record's are, without
// a call.
inline bool sameBytes(const char *a, const char *b, size_t n)
{
    if (n > kChunk)
        return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Copies n bytes, n <= room (a multiple of kChunk beyond n at both ends).
inline void copyValue(char *to, const char *from, uint32_t n)
{
    if (n <= kChunk)
        std::memcpy(to, from, kChunk);
    else
        std::memcpy(to, from, n);
}
} // namespace

std::string appendStatement(int records)
{
    // Record numbers are rowids given by the engine: one past the largest.
    std::string row = "(?";
    for (int i = 1; i < kFieldCount; ++i)
        row += ", ?";
    row += ")";
    std::string sql = "INSERT INTO log(" + allColumns() + ") VALUES";
    for (int r = 0; r < records; ++r)
        sql += (r ? ", " : "") + row;
    return sql;
}

AppendWriter::AppendWriter(sqlite3 *db, int64_t records)
    : db_(db), bound_(size_t(kRowsPerInsert) * kRow.size), appended_(records), committed_(records)
{
    for (auto &row : boundLength_)
        for (uint32_t &n : row)
            n = kNotACopy;
    insert_ = Statement(db, appendStatement(1));
    insertMany_ = Statement(db, appendStatement(kRowsPerInsert));
    thread_ = std::thread([this] { work(); });
}

AppendWriter::~AppendWriter()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void AppendWriter::append(const std::string_view *stored)
{
    if (failed_)
        drain();   // raises the thread's failure
    Block &p = *pending_;
    size_t size = 0;
    for (int i = 0; i < kFieldCount; ++i)
        size += stored[i].size();
    if (p.used + size + kChunk > p.bytes.size())
        p.bytes.resize(std::max(p.bytes.size() * 2, p.used + size + 4096));
    const int row = p.rows;
    char *const bytes = p.bytes.data();
    char *out = bytes + p.used;
    unsigned copied = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        const size_t n = stored[i].size();
        p.length[row][i] = uint32_t(n);
        // A value equal to the one of the same field kRowsPerInsert rows before (the same parameter in
        // the statement before) is not copied again: it shares that one's bytes, which tells the
        // thread that the parameter holds it already.
        if (row >= kRowsPerInsert) {
            const int before = row - kRowsPerInsert;
            if (p.length[before][i] == n && sameBytes(bytes + p.offset[before][i], stored[i].data(), n)) {
                p.offset[row][i] = p.offset[before][i];
                continue;
            }
        }
        p.offset[row][i] = uint32_t(out - bytes);
        if (n)
            std::memcpy(out, stored[i].data(), n);
        out += n;
        copied |= 1u << i;
    }
    p.copied[row] = uint16_t(copied);
    p.used = size_t(out - bytes);
    ++p.rows;
    p.lastRecNo = ++appended_;
    if (p.rows == kRowsPerBlock)
        handOff();
}

void AppendWriter::beginBatch()
{
    if (!inBatch_) {
        execOrThrow(db_, "BEGIN");
        inBatch_ = true;
    }
}

void AppendWriter::wrote(int n)
{
    batched_ += n;
    if (batched_ >= kBatchSize)
        commit();
}

void AppendWriter::bindMany(const Block &block, int row, int k)
{
    sqlite3_stmt *st = insertMany_.get();
    char *copies = bound_.data() + size_t(k) * kRow.size;
    auto bind = [&](int f, const char *value, uint32_t n) {
        uint32_t &had = boundLength_[k][f];
        if (n <= kRow.room[f]) {
            char *copy = copies + kRow.at[f];
            copyValue(copy, value, n);
            had = n;
            value = copy;
        } else {
            had = kNotACopy;   // longer than the field keeps: bound from the block, never skipped
        }
        sqlite3_bind_text(st, k * kFieldCount + f + 1, value, int(n), SQLITE_STATIC);
    };
    const char *bytes = block.bytes.data();
    if (row >= kRowsPerInsert) {
        // The statement before, in this block, bound the values that were not copied again.
        for (unsigned m = block.copied[row]; m; m &= m - 1) {
            const int f = __builtin_ctz(m);
            bind(f, bytes + block.offset[row][f], block.length[row][f]);
        }
        return;
    }
    for (int f = 0; f < kFieldCount; ++f) {
        const char *value = bytes + block.offset[row][f];
        const uint32_t n = block.length[row][f];
        if (n != boundLength_[k][f] || !sameBytes(copies + kRow.at[f], value, n))
            bind(f, value, n);
    }
}

void AppendWriter::writeBlock(const Block &block)
{
    const char *base = block.bytes.data();
    auto bindRow = [&](sqlite3_stmt *st, int row) {
        for (int f = 0; f < kFieldCount; ++f)
            sqlite3_bind_text(st, f + 1, base + block.offset[row][f], int(block.length[row][f]), SQLITE_STATIC);
    };
    auto run = [&](sqlite3_stmt *st) {
        beginBatch();
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw TableError(std::string("Cannot store the record: ") + sqlite3_errmsg(db_));
    };
    // Committed when full, counted in statements as they are written.
    const int64_t first = block.lastRecNo - block.rows + 1;
    auto wroteRows = [&](int n, int upTo) {
        batchedRows_ += n;
        if (batchedRows_ >= kAppendBatch || batched_ >= kBatchSize) {
            inBatch_ = false;
            batched_ = 0;
            batchedRows_ = 0;
            execOrThrow(db_, "COMMIT");
            committed_ = first + upTo - 1;
        }
    };
    int r = 0;
    for (; r + kRowsPerInsert <= block.rows; r += kRowsPerInsert) {
        for (int k = 0; k < kRowsPerInsert; ++k)
            bindMany(block, r + k, k);
        run(insertMany_.get());
        wroteRows(kRowsPerInsert, r + kRowsPerInsert);
    }
    const int tail = block.rows - r;
    for (; r < block.rows; ++r) {
        bindRow(insert_.get(), r);
        run(insert_.get());
    }
    if (tail > 0)
        wroteRows(tail, block.rows);
}

bool AppendWriter::hasCome(Awaited what) const
{
    if (failed_)
        return what == Awaited::Room || (queue_.empty() && !busy_);
    switch (what) {
    case Awaited::Room:
        return queue_.size() <= kQueueRoom;
    case Awaited::Idle:
        return queue_.empty() && !busy_;
    case Awaited::Nothing:
        break;
    }
    return false;
}

void AppendWriter::waitFor(std::unique_lock<std::mutex> &lock, Awaited what)
{
    if (hasCome(what))
        return;
    awaited_ = what;
    caller_.wait(lock, [&] { return hasCome(what); });
    awaited_ = Awaited::Nothing;
}

void AppendWriter::work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        if (!stop_ && queue_.empty()) {
            threadWaiting_ = true;
            work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            threadWaiting_ = false;
        }
        if (stop_)
            return;
        std::unique_ptr<Block> block = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string error;
        if (!failed_) {
            try {
                writeBlock(*block);
            } catch (const std::exception &e) {
                error = e.what();
            }
        }
        block->clear();
        lock.lock();
        busy_ = false;
        spare_.push_back(std::move(block));
        if (!error.empty() && !failed_) {
            error_ = error;
            failed_ = true;
        }
        if (awaited_ != Awaited::Nothing && hasCome(awaited_))
            caller_.notify_one();
    }
}

void AppendWriter::handOff()
{
    std::unique_lock lock(mutex_);
    // Keep the records in memory bounded: wait while the thread is far behind.
    if (queue_.size() >= kQueueLimit)
        waitFor(lock, Awaited::Room);
    queue_.push_back(std::move(pending_));
    if (spare_.empty()) {
        pending_ = std::make_unique<Block>();
    } else {
        pending_ = std::move(spare_.back());
        spare_.pop_back();
    }
    const bool wake = threadWaiting_;
    lock.unlock();
    if (wake)
        work_.notify_one();
}

void AppendWriter::drain()
{
    std::unique_lock lock(mutex_);
    waitFor(lock, Awaited::Idle);
    if (failed_)
        throw TableError(error_);
}

void AppendWriter::waitIdle()
{
    std::unique_lock lock(mutex_);
    waitFor(lock, Awaited::Idle);
}

sqlite3 *AppendWriter::connection()
{
    drain();
    if (pending_->rows > 0) {
        writeBlock(*pending_);
        pending_->clear();
    }
    return db_;
}

void AppendWriter::commit()
{
    connection();
    if (!inBatch_)
        return;
    inBatch_ = false;
    batched_ = 0;
    batchedRows_ = 0;
    execOrThrow(db_, "COMMIT");
    committed_ = appended_;
}

void AppendWriter::rollBack()
{
    {
        // The thread finishes the block it is on; the blocks still queued are dropped.
        std::unique_lock lock(mutex_);
        for (auto &b : queue_) {
            b->clear();
            spare_.push_back(std::move(b));
        }
        queue_.clear();
        waitFor(lock, Awaited::Idle);
        failed_ = false;
        error_.clear();
    }
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inBatch_ = false;
    batched_ = 0;
    batchedRows_ = 0;
    pending_->clear();
    appended_ = committed_;
}

} // namespace vantrel::table
