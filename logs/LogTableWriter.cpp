#include "logs/LogTableWriter.h"

#include "base/Errors.h"

namespace vantrel::table {

namespace {
// Blocks handed to the thread and not yet written: the caller waits while the thread is this far behind.
constexpr size_t kQueueLimit = 64;
} // namespace

AppendWriter::AppendWriter(sqlite3 *db, int64_t records) : db_(db), appended_(records), committed_(records)
{
    // Record numbers are rowids given by the engine: one past the largest.
    std::string row = "(?";
    for (int i = 1; i < kFieldCount; ++i)
        row += ", ?";
    row += ")";
    const std::string insert = "INSERT INTO log(" + allColumns() + ") VALUES";
    insert_ = Statement(db, insert + row);
    std::string many = insert;
    for (int r = 0; r < kRowsPerInsert; ++r)
        many += (r ? ", " : "") + row;
    insertMany_ = Statement(db, many);
    thread_ = std::thread([this] { work(); });
}

AppendWriter::~AppendWriter()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void AppendWriter::append(const std::string_view *stored)
{
    if (failed_)
        drain();   // raises the thread's failure
    Block &p = *pending_;
    const int row = p.rows;
    for (int i = 0; i < kFieldCount; ++i) {
        p.offset[row][i] = uint32_t(p.bytes.size());
        p.length[row][i] = uint32_t(stored[i].size());
        p.bytes.append(stored[i]);
    }
    ++p.rows;
    p.lastRecNo = ++appended_;
    if (p.rows == kRowsPerInsert)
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

void AppendWriter::writeBlock(const Block &block)
{
    beginBatch();
    const char *base = block.bytes.data();
    auto bindRow = [&](sqlite3_stmt *st, int row, int firstParam) {
        for (int f = 0; f < kFieldCount; ++f)
            sqlite3_bind_text(st, firstParam + f, base + block.offset[row][f], int(block.length[row][f]),
                              SQLITE_STATIC);
    };
    auto run = [&](sqlite3_stmt *st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw TableError(std::string("Cannot store the record: ") + sqlite3_errmsg(db_));
    };
    if (block.rows == kRowsPerInsert) {
        for (int r = 0; r < kRowsPerInsert; ++r)
            bindRow(insertMany_.get(), r, r * kFieldCount + 1);
        run(insertMany_.get());
    } else {
        for (int r = 0; r < block.rows; ++r) {
            bindRow(insert_.get(), r, 1);
            run(insert_.get());
        }
    }
    batched_ += block.rows;
    if (batched_ >= kBatchSize) {
        inBatch_ = false;
        batched_ = 0;
        execOrThrow(db_, "COMMIT");
        committed_ = block.lastRecNo;
    }
}

void AppendWriter::work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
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
        block->rows = 0;
        block->bytes.clear();
        lock.lock();
        busy_ = false;
        spare_.push_back(std::move(block));
        if (!error.empty() && !failed_) {
            error_ = error;
            failed_ = true;
        }
        changed_.notify_all();
    }
}

void AppendWriter::handOff()
{
    std::unique_lock lock(mutex_);
    // Keep the records in memory bounded: wait while the thread is far behind.
    changed_.wait(lock, [&] { return queue_.size() < kQueueLimit || failed_; });
    queue_.push_back(std::move(pending_));
    if (spare_.empty()) {
        pending_ = std::make_unique<Block>();
    } else {
        pending_ = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

void AppendWriter::drain()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
    if (failed_)
        throw TableError(error_);
}

void AppendWriter::waitIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

sqlite3 *AppendWriter::connection()
{
    drain();
    if (pending_->rows > 0) {
        writeBlock(*pending_);
        pending_->rows = 0;
        pending_->bytes.clear();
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
    execOrThrow(db_, "COMMIT");
    committed_ = appended_;
}

void AppendWriter::rollBack()
{
    {
        // The thread finishes the block it is on; the blocks still queued are dropped.
        std::unique_lock lock(mutex_);
        for (auto &b : queue_) {
            b->rows = 0;
            b->bytes.clear();
            spare_.push_back(std::move(b));
        }
        queue_.clear();
        changed_.wait(lock, [&] { return !busy_; });
        failed_ = false;
        error_.clear();
    }
    if (sqlite3_get_autocommit(db_) == 0)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inBatch_ = false;
    batched_ = 0;
    pending_->rows = 0;
    pending_->bytes.clear();
    appended_ = committed_;
}

} // namespace vantrel::table
