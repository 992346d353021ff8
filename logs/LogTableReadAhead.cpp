#include "logs/LogTableReadAhead.h"

#include <sqlite3.h>

#include <algorithm>

#include "logs/LogTableSql.h"

namespace vantrel::table {

namespace {
constexpr int64_t kReadAheadBlock = 4096;   // record numbers a block
constexpr int kReadAheadDepth = 8;          // blocks in flight

// Up to four readers, leaving half of the processors to the one that counts and to the GUI.
int readerCount() { return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)); }
} // namespace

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
        done.nextBlock = taken_ + kReadAheadDepth;
        changed_.notify_all();
    }
    const int64_t b = ++taken_;
    if (b >= blocks_)
        return nullptr;
    Slot &slot = slots_[size_t(b % kReadAheadDepth)];
    changed_.wait(lock, [&] { return slot.block == b && slot.ready; });
    return &slot.data;
}

void ReadAhead::work(int thread)
{
    sqlite3 *db = nullptr;
    std::string error;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_stmt *stmt = nullptr;
    if (error.empty()) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(db, sql_.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(db);
    }
    for (int64_t b = thread; b < blocks_; b += threadCount_) {
        Slot &slot = slots_[size_t(b % kReadAheadDepth)];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || (slot.block == -1 && slot.nextBlock == b); });
            if (stop_)
                break;
            slot.block = b;
            slot.ready = false;
        }
        ReadAheadBlock &out = slot.data;
        out.recnos.clear();
        out.bytes.clear();
        out.offset.clear();
        out.length.clear();
        out.error = error;
        const int64_t first = b * kReadAheadBlock + 1, end = first + kReadAheadBlock;
        if (error.empty() && visible_.rank(end - 1) > visible_.rank(first - 1)) {
            sqlite3_bind_int64(stmt, 1, first);
            sqlite3_bind_int64(stmt, 2, end);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const int64_t recno = sqlite3_column_int64(stmt, 0);
                if (recno < 1 || recno > visible_.size() || !visible_.test(recno - 1))
                    continue;
                out.recnos.push_back(recno);
                for (int f = 0; f < fields_; ++f) {
                    std::string_view v = columnText(stmt, f + 1);
                    out.offset.push_back(uint32_t(out.bytes.size()));
                    out.length.push_back(uint32_t(v.size()));
                    out.bytes.append(v);
                }
            }
            if (rc != SQLITE_DONE)
                out.error = error = sqlite3_errmsg(db);
            sqlite3_reset(stmt);
        }
        {
            std::lock_guard lock(mutex_);
            slot.ready = true;
        }
        changed_.notify_all();
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}

} // namespace vantrel::table
