/*
 * Derives one bitmap of visible records from two others: the filter's results, less the deletion
 * marks while those are hidden. Loading, refiltering or switching the setting rebuilds the whole
 * bitmap, while a change to one record recalculates that record's bit alone. Record numbers start
 * at 1 and bits at 0, so record 1 is bit 0.
 */
#include "logs/LogTableVisible.h"

#include <string>

#include "base/Errors.h"
#include "logs/LogTableSql.h"

namespace vantrel::table {

namespace {
[[noreturn]] void readFailed(sqlite3 *db)
{
    throw TableError(std::string("Cannot read the log table: ") + sqlite3_errmsg(db));
}
} // namespace

void VisibleSet::load(sqlite3 *db, int64_t records, const FilterExpression &filter, bool deletedHidden)
{
    deletedHidden_ = deletedHidden;
    // Sized before the two scans, which both take the record count from pass_.size().
    pass_.assign(records, false);
    loadDeleted(db);
    computePass(db, filter);
    recompute();
}

void VisibleSet::refilter(sqlite3 *db, const FilterExpression &filter, bool deletedHidden)
{
    // The marks already in deleted_ stay in use; only the filter results are read anew.
    deletedHidden_ = deletedHidden;
    computePass(db, filter);
    recompute();
}

void VisibleSet::setDeletedHidden(bool deletedHidden)
{
    deletedHidden_ = deletedHidden;
    recompute();
}

void VisibleSet::clear()
{
    pass_.assign(0, false);
    deleted_.assign(0, false);
    visible_.assign(0, false);
}

void VisibleSet::truncate(int64_t n)
{
    pass_.truncate(n);
    deleted_.truncate(n);
    visible_.truncate(n);
}

void VisibleSet::append(bool passes)
{
    // A new record has no mark, so its filter result alone decides whether it is visible, whatever
    // deletedHidden_ says.
    pass_.push_back(passes);
    deleted_.push_back(false);
    visible_.push_back(passes);
}

bool VisibleSet::setPasses(int64_t recno, bool passes)
{
    pass_.set(recno - 1, passes);
    return refresh(recno);
}

bool VisibleSet::setDeleted(int64_t recno, bool deleted)
{
    deleted_.set(recno - 1, deleted);
    return refresh(recno);
}

// With deleted records hidden, marking record 5 while it passes the filter turns bit 4 off and
// returns true; marking one that the filter rejects returns false.
bool VisibleSet::refresh(int64_t recno)
{
    const int64_t i = recno - 1;
    const bool before = visible_.test(i);
    visible_.set(i, pass_.test(i) && !(deletedHidden_ && deleted_.test(i)));
    return before != visible_.test(i);
}

void VisibleSet::recompute()
{
    if (deletedHidden_)
        visible_.assignAndNot(pass_, deleted_);
    else
        visible_ = pass_;
}

void VisibleSet::computePass(sqlite3 *db, const FilterExpression &filter)
{
    const int64_t records = pass_.size();
    if (filter.empty()) {
        pass_.assign(records, true);
        return;
    }
    pass_.assign(records, false);
    std::string sql = "SELECT rowid";
    int columnOf[kFieldCount];
    // The rowid stays column 0, where the loop reads it; the filter's fields follow.
    maskColumns(filter.fieldsUsed(), sql, columnOf);
    sql += " FROM log ORDER BY rowid";
    Statement s(db, sql);
    StmtFields fields(s.get(), columnOf);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const int64_t recno = sqlite3_column_int64(s.get(), 0);
        // Rows numbered outside 1..records have no bit, so they are skipped before the filter
        // runs.
        if (recno >= 1 && recno <= records && filter.evaluate(fields))
            pass_.set(recno - 1, true);
    }
    if (rc != SQLITE_DONE)
        readFailed(db);
}

void VisibleSet::loadDeleted(sqlite3 *db)
{
    const int64_t records = pass_.size();
    deleted_.assign(records, false);
    Statement s(db, "SELECT rowid FROM log WHERE _deleted IS NOT NULL");
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const int64_t recno = sqlite3_column_int64(s.get(), 0);
        if (recno >= 1 && recno <= records)
            deleted_.set(recno - 1, true);
    }
    if (rc != SQLITE_DONE)
        readFailed(db);
}

} // namespace vantrel::table
