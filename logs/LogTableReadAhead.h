#pragma once
// Fast reading of a log table: worker threads read blocks of the visible records in order into a ring
// of slots, each on a read-only connection of its own, one short read transaction a block, so that the
// table's own connection can commit in between. The records are those visible when the scan began.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logs/RecordBits.h"

namespace vantrel::table {

// Scans of tables at least this large are read ahead.
constexpr int64_t kReadAheadMinimum = 50000;

// The values of one block of record numbers, field by field of the scan's mask.
struct ReadAheadBlock {
    std::vector<int64_t> recnos;
    std::string bytes;
    std::vector<uint32_t> offset, length;   // per record, per field of the mask
    std::string error;
};

class ReadAhead {
public:
    // sql selects rowid and the fields of the mask for rowid >= ?1 AND rowid < ?2, in rowid order.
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

} // namespace vantrel::table
