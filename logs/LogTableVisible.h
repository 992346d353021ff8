#pragma once
// The visible set of a log table: which records the filter lets through, which are marked deleted,
// and from the two (and the deleted setting) the records that scans, counts and the grid see. It is
// computed from the file when a table is opened or the filter is set, and kept up to date record by
// record as records are appended, edited and marked.
#include <sqlite3.h>

#include <cstdint>

#include "logs/FilterExpression.h"
#include "logs/RecordBits.h"

namespace vantrel::table {

class VisibleSet {
public:
    // Reads the marks and evaluates the filter over the records 1..records of the file. Throws
    // TableError.
    void load(sqlite3 *db, int64_t records, const FilterExpression &filter, bool deletedHidden);
    // Evaluates a new filter over every record.
    void refilter(sqlite3 *db, const FilterExpression &filter, bool deletedHidden);
    void setDeletedHidden(bool deletedHidden);
    void clear();
    // Keeps the first n records.
    void truncate(int64_t n);

    void append(bool passes);
    // A record's filter result or mark changed; true when it became visible or hidden.
    bool setPasses(int64_t recno, bool passes);
    bool setDeleted(int64_t recno, bool deleted);

    int64_t size() const { return visible_.size(); }
    const RecordBits &visible() const { return visible_; }
    bool deleted(int64_t recno) const { return deleted_.test(recno - 1); }

private:
    void computePass(sqlite3 *db, const FilterExpression &filter);
    void loadDeleted(sqlite3 *db);
    void recompute();
    bool refresh(int64_t recno);

    bool deletedHidden_ = true;
    RecordBits pass_;      // the filter lets the record through
    RecordBits deleted_;   // the record is marked deleted
    RecordBits visible_;
};

} // namespace vantrel::table
