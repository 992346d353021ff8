#pragma once
// Fast reading of a log table on connections of its own. Each is read-only and reads one block of record
// numbers in one short read transaction, so that the table's own connection can commit in between; the
// records are those visible when the scan began.
//
// ReadAhead: worker threads read the blocks of a whole scan in order into a ring of slots, for one
// thread that takes them in order. RangeReader: one thread reads one range of record numbers block by
// block for itself (a scan split into ranges, one thread a range).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logs/LogFields.h"
#include "logs/RecordBits.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::table {

// What a block's statement adds to its select of rowid and the mask's fields from the table: the
// records numbered from ?1 to before ?2, in order.
inline constexpr const char *kBlockRange = " WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid";

// Scans of tables at least this large are read ahead.
constexpr int64_t kReadAheadMinimum = 50000;

// The values of one block of record numbers, field by field of the scan's mask.
struct ReadAheadBlock {
    std::vector<int64_t> recnos;
    std::string bytes;
    std::vector<uint32_t> offset, length;   // per record, per field of the mask
    std::string error;

    // The fields of the block's record i into fields, by the columns of the scan (columnOf[f] is the
    // column of field f counted from 1, -1 for a field not read).
    void recordFields(size_t i, int fieldsPerRecord, const int *columnOf, std::string_view *fields) const;
};

// "Cannot read the log table: <what the engine said>".
std::string readFailure(const std::string &error);

// A read-only connection of its own on a table file with the scan's statement prepared: sql selects
// rowid and the fields of the mask, then kBlockRange.
class ReadConnection {
public:
    ReadConnection(const std::string &path, const std::string &sql);
    ~ReadConnection();
    ReadConnection(const ReadConnection &) = delete;
    ReadConnection &operator=(const ReadConnection &) = delete;

    // The records of [first, end) that are set in visible, into out (emptied first). A failure is left
    // in out.error, and every later read fails with it.
    void read(int64_t first, int64_t end, const RecordBits &visible, int fieldsPerRecord, ReadAheadBlock &out);

    // The same one record at a time: begin() places the statement on [first, end) (false when none of
    // it is visible, or on a failure); step() goes to its next visible record (false at its end, or on
    // a failure), whose values value() gives until the next step; end() ends the read transaction.
    // error() is empty unless something failed.
    bool begin(int64_t first, int64_t end, const RecordBits &visible);
    bool step(const RecordBits &visible, int64_t &recno);
    std::string_view value(int column) const;   // column 1 is the first field of the mask
    void end();
    const std::string &error() const { return error_; }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    std::string error_;
};

class ReadAhead {
public:
    ReadAhead(const std::string &path, std::string sql, int fieldsPerRecord, RecordBits visible, int64_t recCount);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The next block in order, or nullptr at the end. Valid until the next call.
    const ReadAheadBlock *next();

private:
    struct Slot {
        int64_t block = -1;       // the block it holds, -1 when free
        int64_t nextBlock = -1;   // the only block that may take it next
        bool ready = false;
        ReadAheadBlock data;
    };

    void work(int thread);

    const int threadCount_;
    std::string path_, sql_;
    int fields_;
    const RecordBits visible_;   // as it was when the scan began; read by every worker
    int64_t blocks_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t taken_ = -1;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// What the ranges of one split scan share; read by every reader, changed by none.
struct RangeSource {
    std::string path;
    std::string sql;               // as for ReadConnection
    int fieldsPerRecord = 0;
    int columnOf[kFieldCount]{};   // as for ReadAheadBlock::recordFields
    RecordBits visible;            // as it was when the scan began
};

// The visible records of one range of record numbers [first, end), in order, read block by block on a
// connection of its own (opened at the first step), each block in a read transaction of its own. One
// thread uses a reader, any thread.
class RangeReader {
public:
    RangeReader(std::shared_ptr<const RangeSource> source, int64_t first, int64_t end);
    ~RangeReader();
    RangeReader(const RangeReader &) = delete;
    RangeReader &operator=(const RangeReader &) = delete;

    // Steps to the next record of the range; false at its end. Throws TableError when the file cannot
    // be read.
    bool next();
    int64_t recNo() const { return recno_; }
    // A field of the record stepped to (empty for a field not read); valid until the next step.
    std::string_view field(int index) const
    {
        return index >= 0 && index < kFieldCount ? fields_[index] : std::string_view();
    }

private:
    std::shared_ptr<const RangeSource> source_;
    std::unique_ptr<ReadConnection> connection_;
    int64_t nextFirst_, end_;
    bool inBlock_ = false;
    int64_t recno_ = 0;
    std::string_view fields_[kFieldCount];
};

} // namespace vantrel::table
