#pragma once
// The append writer of a log table: appended records are gathered in blocks and written by a thread of
// the writer's own while the caller goes on appending, inside batches of writes that are committed when
// full. A block holds the one copy of its records' values that the engine reads (bound without a copy
// of its own); each side wakes the other once a block at most, and the caller waits only while the
// queue of blocks is full, so the memory held stays bounded. The engine connection is shared with the rest of the table, which reaches it only through
// connection(): that call first waits until every record appended so far is written, so the
// connection is used by one thread at a time.
//
// A failure (a full disk) is raised by the next call; the caller then calls rollBack(), which takes
// the file back to its last commit.
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logs/LogFields.h"
#include "logs/LogTableSql.h"

namespace vantrel::table {

// Records handed to the writer's thread at a time: whole statements of kRowsPerInsert rows.
constexpr int kRowsPerBlock = 32 * kRowsPerInsert;
// Appended records are committed in batches of this many (edits in batches of kBatchSize): a commit
// waits for the disk several times, which costs as much as writing some tens of thousands of records.
// The last commit of an import runs on the caller's thread and waits for the disk to take every page
// written since the commit before, so a batch much larger than this pauses the window at its end.
constexpr int kAppendBatch = 1 << 18;

// The statement that appends `records` records, their 16 values bound in field order, record after
// record.
std::string appendStatement(int records);

class AppendWriter {
public:
    // records: the records in the file.
    AppendWriter(sqlite3 *db, int64_t records);
    // Stops the thread; what is not committed is left to the engine, which drops it at close.
    ~AppendWriter();
    AppendWriter(const AppendWriter &) = delete;
    AppendWriter &operator=(const AppendWriter &) = delete;

    // Appends one record: 16 values in their stored form. Raises the failure of an earlier block.
    void append(const std::string_view *stored);
    // The connection, once every appended record is written into the open batch.
    sqlite3 *connection();
    // Waits until the thread is not using the connection, raising nothing: for releasing a statement
    // of the connection.
    void waitIdle();
    // Begins the batch (if none is open) for a write the caller makes through connection(), and counts
    // it afterwards with wrote(), which commits a full batch.
    void beginBatch();
    void wrote(int n);
    // Writes every appended record and commits the batch.
    void commit();
    // After a failure: the batch is rolled back and every record not committed is dropped.
    void rollBack();
    // The records in the file at the last commit.
    int64_t committed() const { return committed_; }

private:
    // Appended records not yet handed to the engine: their stored bytes and where each value lies.
    struct Block {
        // Grows to the largest block seen, never shrinks; never empty, so that an empty value is bound
        // as empty text, not as a null.
        std::vector<char> bytes = std::vector<char>(size_t(kRowsPerBlock) * 128);
        size_t used = 0;
        uint32_t offset[kRowsPerBlock][kFieldCount];
        uint32_t length[kRowsPerBlock][kFieldCount];
        // Bit f: the value of field f was copied, as it differs from the one kRowsPerInsert rows
        // before (or has none before it in the block).
        uint16_t copied[kRowsPerBlock];
        int rows = 0;
        int64_t lastRecNo = 0;
        void clear()
        {
            rows = 0;
            used = 0;
        }
    };
    // What the caller waits for, so that the thread wakes it only when that has come.
    enum class Awaited { Nothing, Room, Idle };

    // Writes one block inside the open batch and commits a full batch. Throws TableError.
    void writeBlock(const Block &block);
    void work();
    void handOff();
    void drain();
    void waitFor(std::unique_lock<std::mutex> &lock, Awaited what);
    bool hasCome(Awaited what) const;

    // Binds the values of row `row` of the block to row k of insertMany_, skipping the values that
    // it holds already.
    void bindMany(const Block &block, int row, int k);

    sqlite3 *db_;
    Statement insert_, insertMany_;
    // The values bound to insertMany_, each in a place of its own that stays unchanged while it is
    // bound: most fields repeat the value of the record 32 rows before (the same parameter in the
    // statement before), and binding is dearer than comparing. kNotACopy: bound elsewhere.
    static constexpr uint32_t kNotACopy = UINT32_MAX;
    std::vector<char> bound_;
    uint32_t boundLength_[kRowsPerInsert][kFieldCount];
    bool inBatch_ = false;
    int batched_ = 0;           // edits since the batch began
    int batchedRows_ = 0;       // records appended since the batch began
    int64_t appended_ = 0;      // the number of the last record appended
    int64_t committed_ = 0;
    std::unique_ptr<Block> pending_ = std::make_unique<Block>();

    std::mutex mutex_;
    std::condition_variable work_;     // the thread waits here for a block
    std::condition_variable caller_;   // the caller waits here for room or for the thread to be idle
    std::deque<std::unique_ptr<Block>> queue_, spare_;
    bool busy_ = false;
    bool threadWaiting_ = false;
    Awaited awaited_ = Awaited::Nothing;
    bool stop_ = false;
    std::string error_;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

} // namespace vantrel::table
