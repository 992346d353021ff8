/*
 * Keeps one log table in an SQLite file, with its record count, its set of visible records and its
 * current position held in memory beside it. Writes go through a shared AppendWriter that groups
 * them into batches, and a failed write takes both the file and the memory state back to the last
 * commit. The change counter ties the rest together: what alters the table or its visible set
 * raises it, and scans compare it with the value they started from. Record numbers are rowids and
 * start at 1, while the visible set is indexed from 0, hence the many steps of one.
 */
#include "logs/LogTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "base/Paths.h"
#include "logs/LogTableFile.h"
#include "logs/LogTableReadAhead.h"
#include "logs/LogTableSql.h"
#include "logs/LogTableVisible.h"
#include "logs/LogTableWriter.h"

namespace vantrel {

using table::AppendWriter;
using table::Statement;
using table::ViewFields;
using table::columnText;
using table::quoted;

struct LogTable::Impl {
    // ---- settings that outlive a table ----
    std::string filterText;
    FilterExpression filter;
    bool deletedHidden = true;
    bool fastRead = false;

    // ---- the open table ----
    sqlite3 *db = nullptr;   // reached through writer->connection() while the table is open
    std::string directory, fileName, path;
    // Changes at every change of the table or of what is visible; scans compare it.
    uint64_t changes = 0;
    std::shared_ptr<AppendWriter> writer;   // scans hold it weakly
    // Prepared statements belong to the connection, so closeDb releases them before it closes db.
    // The updateField ones are prepared one by one, when a field is first written.
    Statement readOne, markOne;
    Statement updateField[kFieldCount];
    // Includes records appended in the batch but not committed yet; after a rollback it is set to
    // the writer's committed count.
    int64_t recCount = 0;
    table::VisibleSet visible;
    // Zero means no current record, which works because record numbers start at 1. cachedRecNo
    // uses zero in the same way for an empty cache.
    int64_t current = 0;

    // the current record, read once
    int64_t cachedRecNo = 0;
    Record cached;

    // ---- the bound view ----
    std::map<int, Listener> listeners;
    int nextListener = 1;
    int suspended = 0;

    void notify(Change change, int64_t recno)
    {
        if (suspended > 0)
            return;
        if (listeners.empty())
            return;
        // Iterating over the copy also keeps the loop valid when a listener adds another one; the
        // newcomer is first called at the next change.
        auto copy = listeners;   // a listener may remove itself
        for (auto &[id, l] : copy)
            l(change, recno);
    }

    void requireOpen() const
    {
        if (!db)
            throw TableError("No log table is open.");
    }

    void requireRecord(int64_t recno) const
    {
        if (recno < 1 || recno > recCount)
            throw TableError("Record " + std::to_string(recno) + " is not in the table.");
    }

    // Runs a write; when it fails, the file and the object go back to what the last commit stored, and
    // the failure is raised.
    template <class F>
    decltype(auto) writing(F &&f)
    {
        // The rollback comes before the rethrow, so whoever catches the error already finds
        // counts, visible set and file in agreement.
        try {
            return f();
        } catch (const TableError &) {
            rollBack();
            throw;
        }
    }

    // The engine connection, once every appended record is written.
    sqlite3 *connection()
    {
        // Appends may still be waiting in the writer, so SQL run on d->db directly could miss
        // them. Code that reads or updates records takes the connection from here instead.
        return writing([&] { return writer->connection(); });
    }

    void rollBack()
    {
        writer->rollBack();
        // Raising the counter ends running scans, which may have handed out records that no longer
        // exist.
        ++changes;
        // With 1000 records committed and 40 more appended in the batch, recCount falls from 1040
        // to 1000. A current record of 1020 then becomes 0, while one of 900 stays.
        recCount = writer->committed();
        if (current > recCount)
            current = 0;
        cachedRecNo = 0;
        // Edits and marks of the batch are undone too: read them back from the file.
        try {
            visible.load(db, recCount, filter, deletedHidden);
        } catch (const TableError &) {
            // A second failure must not replace the one being reported, so the flags already in
            // memory are kept for the records that remain.
            visible.truncate(recCount);
        }
    }

    void commit()
    {
        writing([&] { writer->commit(); });
    }

    // A write through the connection: begun in the batch, counted after.
    template <class F>
    void write(F &&f)
    {
        writing([&] {
            // The order matters: the connection is taken first, so that pending appends are in the
            // table and an UPDATE can find their rows. The batch is then begun, and wrote(1) is
            // reached only when f did not throw. A failure in any of these steps undoes the whole
            // batch, not just this write.
            sqlite3 *c = writer->connection();
            writer->beginBatch();
            f(c);
            writer->wrote(1);
        });
    }

    Record readRecord(int64_t recno)
    {
        requireOpen();
        // Taken before the range check and the cache test, because a failing pending append rolls
        // the table back and throws here, before a stale record could be returned.
        sqlite3 *c = connection();
        requireRecord(recno);
        if (recno == cachedRecNo)
            return cached;
        sqlite3_stmt *s = readOne.get();
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, recno);
        Record r;
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            for (int i = 0; i < kFieldCount; ++i)
                r[i] = std::string(columnText(s, i));
        } else if (rc != SQLITE_DONE) {
            // The statement is reused for the next read, so it is reset on the error path as well
            // as after success. SQLITE_DONE, a number without a row, is no error here and leaves
            // the fields as a new Record has them.
            sqlite3_reset(s);
            throw TableError(std::string("Cannot read the log table: ") + sqlite3_errmsg(c));
        }
        sqlite3_reset(s);
        cachedRecNo = recno;
        cached = r;
        return r;
    }

    bool passes(int64_t recno)
    {
        // Without a filter nothing is read, which keeps edits on an unfiltered table free of this
        // extra query.
        if (filter.empty())
            return true;
        Record r = readRecord(recno);
        std::string_view views[kFieldCount];
        for (int i = 0; i < kFieldCount; ++i)
            views[i] = r[i];
        return filter.evaluate(ViewFields(views));
    }

    void writeField(int64_t recno, int field, std::string_view value)
    {
        requireOpen();
        // Checked before the write begins, since field indexes both updateField and kLogFields
        // below.
        if (field < 0 || field >= kFieldCount)
            throw TableError("Field " + std::to_string(field) + " is not in the table.");
        requireRecord(recno);
        write([&](sqlite3 *c) {
            Statement &u = updateField[field];
            // A column name cannot be a bound parameter in SQL, so each field needs a statement of
            // its own.
            if (!u)
                u = Statement(c, "UPDATE log SET " + quoted(kLogFields[field].name) + " = ?2 WHERE rowid = ?1");
            const std::string_view stored = storedForm(field, value);
            sqlite3_bind_int64(u.get(), 1, recno);
            // SQLite binds a null pointer as NULL, so an empty view without data is passed as ""
            // to store an empty text. SQLITE_STATIC makes no copy: the bytes must live until the
            // step is done, and the bindings are cleared straight after it.
            sqlite3_bind_text(u.get(), 2, stored.data() ? stored.data() : "", int(stored.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(u.get());
            sqlite3_reset(u.get());
            sqlite3_clear_bindings(u.get());
            if (rc != SQLITE_DONE)
                throw TableError(std::string("Cannot store the record: ") + sqlite3_errmsg(c));
        });
        ++changes;
        // The cache must be dropped before passes() runs, or the filter would be evaluated on the
        // values from before the write. The visible set is then updated before listeners hear of
        // it, so they can query it at once.
        cachedRecNo = 0;
        const bool moved = visible.setPasses(recno, passes(recno));
        notify(moved ? Change::Reset : Change::Changed, recno);
    }

    // Closes the connection and forgets the table; the filter and the settings stay.
    void closeDb() noexcept
    {
        // The writer goes first, while its connection is still open. This also expires the weak
        // references held by scans, which tells them there is no writer left to wait for.
        writer.reset();
        readOne = Statement();
        markOne = Statement();
        for (auto &s : updateField)
            s = Statement();
        // A scan may still hold a statement on this connection. sqlite3_close_v2 allows that and
        // frees the connection once the last such statement is finalized, where sqlite3_close
        // would refuse.
        sqlite3_close_v2(db);
        db = nullptr;
        ++changes;
        directory.clear();
        fileName.clear();
        path.clear();
        recCount = 0;
        current = 0;
        cachedRecNo = 0;
        visible.clear();
    }
};

// ---------------------------------------------------------------------------------------------------

LogTable::LogTable() : d(std::make_unique<Impl>()) { table::configureEngine(); }

LogTable::~LogTable()
{
    // A destructor must not throw, so a failed last commit goes unreported here and listeners are
    // not notified. Callers who need to know call close() first.
    if (!d->db)
        return;
    try {
        d->commit();
    } catch (const TableError &) {
    }
    d->closeDb();
}

bool LogTable::create(const std::string &path, std::string *error)
{
    return table::createTableFile(path, error);
}

std::pair<std::string, std::string> LogTable::splitPath(const std::string &path)
{
    return {folderOf(path), fileNameOf(path)};
}

void LogTable::openPath(const std::string &path)
{
    auto [dir, file] = splitPath(path);
    open(dir, file);
}

void LogTable::open(const std::string &directory, const std::string &fileName)
{
    // May throw when the old table's last commit fails; that table is closed by then, and the new
    // one is not opened.
    close();
    const std::string path = withSeparator(directory) + fileName;
    const table::OpenedFile file = table::openTableFile(path);
    d->db = file.db;
    ++d->changes;
    try {
        d->readOne = Statement(d->db, "SELECT " + table::allColumns() + " FROM log WHERE rowid = ?1");
        d->markOne = Statement(d->db, "UPDATE log SET _deleted = ?2 WHERE rowid = ?1");
        d->recCount = file.records;
        // Uses the filter and deleted setting kept from before, so both apply from the first
        // record on. The writer is created afterwards with the same record count as its starting
        // point.
        d->visible.load(d->db, d->recCount, d->filter, d->deletedHidden);
        d->writer = std::make_shared<AppendWriter>(d->db, d->recCount);
        d->directory = directory;
        d->fileName = fileName;
        d->path = path;
        // select(0) gives the index of the first visible record. If records 1 and 2 are hidden, it
        // yields 2 and the current record becomes 3; with nothing visible it is 0.
        d->current = d->visible.visible().count() ? d->visible.visible().select(0) + 1 : 0;
    } catch (...) {
        // Nothing was written: the file is closed as it was, and no table is open.
        d->closeDb();
        d->notify(Change::Reset, 0);
        throw;
    }
    d->notify(Change::Reset, 0);
}

void LogTable::close()
{
    if (!d->db)
        return;
    // The message is held back until the table is closed and listeners are told, so the exception
    // leaves no half-open state.
    std::string error;
    try {
        d->commit();
    } catch (const TableError &e) {
        error = e.what();
    }
    d->closeDb();
    d->notify(Change::Reset, 0);
    if (!error.empty())
        throw TableError("The last changes to the log table could not be stored: " + error);
}

bool LogTable::isOpen() const { return d->db != nullptr; }
std::string LogTable::path() const { return d->path; }
std::string LogTable::directory() const { return d->directory; }
std::string LogTable::fileName() const { return d->fileName; }

void LogTable::setFilter(const std::string &expression)
{
    FilterExpression compiled;
    std::string error;
    try {
        compiled = FilterExpression::compile(expression);
    } catch (const FilterSyntaxError &e) {
        error = e.what();
    }
    // After a syntax error compiled is still empty, so this removes the old filter. The visible
    // set is rebuilt and listeners notified before the error is thrown at the end, which keeps the
    // view in step with the filter in force.
    d->filter = std::move(compiled);
    d->filterText = error.empty() ? expression : std::string();
    ++d->changes;
    if (d->db) {
        // Asking for the connection writes pending appends first, so the refilter covers them too.
        d->visible.refilter(d->connection(), d->filter, d->deletedHidden);
        d->notify(Change::Reset, 0);
    }
    if (!error.empty())
        throw FilterSyntaxError(error);
}

const std::string &LogTable::filter() const { return d->filterText; }

void LogTable::setDeletedHidden(bool hidden)
{
    if (d->deletedHidden == hidden)
        return;
    d->deletedHidden = hidden;
    ++d->changes;
    if (d->db) {
        d->visible.setDeletedHidden(hidden);
        d->notify(Change::Reset, 0);
    }
}

bool LogTable::deletedHidden() const { return d->deletedHidden; }
void LogTable::setFastRead(bool on) { d->fastRead = on; }
bool LogTable::fastRead() const { return d->fastRead; }

int64_t LogTable::recCount() const { return d->recCount; }
int64_t LogTable::count() const { return d->visible.visible().count(); }
int LogTable::fieldCount() const { return d->db ? kFieldCount : 0; }

int64_t LogTable::append(const std::string_view *values, int n)
{
    d->requireOpen();
    std::string_view stored[kFieldCount];
    // The filter below sees these stored forms, not the raw values, so a record is judged as it
    // will later be read. Fields from n upwards stay empty.
    for (int i = 0; i < kFieldCount; ++i)
        stored[i] = i < n ? storedForm(i, values[i]) : std::string_view();
    d->writing([&] { d->writer->append(stored); });
    // Counted only after the writer accepted the record, so a failed append uses up no number. The
    // cached record stays valid, since appending alters no earlier one.
    const int64_t recno = ++d->recCount;
    ++d->changes;
    const bool passes = d->filter.empty() || d->filter.evaluate(ViewFields(stored));
    d->visible.append(passes);
    if (passes)
        d->notify(Change::Appended, recno);
    return recno;
}

int64_t LogTable::append(const Record &record)
{
    std::string_view views[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i)
        views[i] = record[i];
    return append(views, kFieldCount);
}

void LogTable::writeField(int64_t recno, int field, std::string_view value) { d->writeField(recno, field, value); }

void LogTable::markDeleted(int64_t recno, bool deleted)
{
    d->requireOpen();
    d->requireRecord(recno);
    d->write([&](sqlite3 *c) {
        sqlite3_stmt *s = d->markOne.get();
        sqlite3_bind_int64(s, 1, recno);
        // An unmarked record holds NULL in _deleted rather than 0, the same as after a mark is
        // taken back.
        if (deleted)
            sqlite3_bind_int(s, 2, 1);
        else
            sqlite3_bind_null(s, 2);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw TableError(std::string("Cannot mark the record: ") + sqlite3_errmsg(c));
    });
    ++d->changes;
    const bool moved = d->visible.setDeleted(recno, deleted);
    d->notify(moved ? Change::Reset : Change::Changed, recno);
}

bool LogTable::isDeleted(int64_t recno) const
{
    return recno >= 1 && recno <= d->recCount && d->visible.deleted(recno);
}

void LogTable::flush()
{
    if (d->db)
        d->commit();
}

int64_t LogTable::current() const { return d->current; }
int64_t LogTable::recNo() const { return d->current ? d->current : d->recCount + 1; }

// A number outside the file is not an error: it leaves no current record, as 0 does.
void LogTable::go(int64_t recno) { d->current = recno >= 1 && recno <= d->recCount ? recno : 0; }

bool LogTable::first()
{
    const int64_t i = d->visible.visible().nextSet(0);
    // Unlike next() and prior(), which stay put on failure, first() and last() clear the current
    // record when nothing is visible.
    d->current = i < 0 ? 0 : i + 1;
    return i >= 0;
}

bool LogTable::last()
{
    const int64_t i = d->visible.visible().prevSet(d->recCount - 1);
    d->current = i < 0 ? 0 : i + 1;
    return i >= 0;
}

bool LogTable::next()
{
    // With records 1, 4 and 7 visible and 4 current, the search starts at index 4, finds index 6
    // and moves to record 7. Without a current record it starts at index 0, so next() then acts
    // like first().
    const int64_t i = d->visible.visible().nextSet(d->current);   // index of record current + 1 onwards
    if (i < 0)
        return false;
    d->current = i + 1;
    return true;
}

bool LogTable::prior()
{
    if (d->current <= 1)
        return false;
    // Index current - 2 is the record just before the current one: from 7 the search runs down
    // from index 5 and finds index 3, record 4. Record 1 and no current record were both turned
    // away above.
    const int64_t i = d->visible.visible().prevSet(d->current - 2);
    if (i < 0)
        return false;
    d->current = i + 1;
    return true;
}

std::optional<std::string> LogTable::field(int index) const
{
    // A closed table, no current record, an index out of range and an empty value all give the
    // same nullopt.
    if (!d->db || d->current == 0 || index < 0 || index >= kFieldCount)
        return std::nullopt;
    Record r = d->readRecord(d->current);
    if (r[index].empty())
        return std::nullopt;
    return std::move(r[index]);
}

std::optional<std::string> LogTable::fieldByName(std::string_view name) const
{
    const int i = fieldIndexOf(name);
    // The name is looked up before anything else, so an unknown one throws even when no table is
    // open.
    if (i < 0)
        throw TableError("Field '" + std::string(name) + "' not found");
    return field(i);
}

bool LogTable::isVisible(int64_t recno) const
{
    return recno >= 1 && recno <= d->recCount && d->visible.visible().test(recno - 1);
}

int64_t LogTable::visibleAt(int64_t ordinal) const
{
    const int64_t i = d->visible.visible().select(ordinal);
    return i < 0 ? 0 : i + 1;
}

// The inverse of visibleAt for a visible record: with 2, 5 and 9 visible, ordinalOf(5) is 1 and
// visibleAt(1) is 5.
int64_t LogTable::ordinalOf(int64_t recno) const { return d->visible.visible().rank(recno - 1); }

Record LogTable::read(int64_t recno) const { return d->readRecord(recno); }

// ---- scans ----

struct LogTable::Scanner::State {
    // Read at every step of an unfinished scan, so the LogTable has to outlive the stepping.
    // Releasing the scan goes through the weak writer reference instead.
    Impl *impl = nullptr;
    std::weak_ptr<AppendWriter> writer;   // while the table is open
    uint64_t changes = 0;   // the table's changes when the scan began or its owner last wrote
    std::string sql;        // the columns asked, FROM log
    Statement stmt;
    int columnOf[kFieldCount];
    int64_t last = 0;       // the record stepped to last
    bool done = false;
    bool seek = true;       // the statement is to be placed after the record stepped to last
    // fast reading
    std::unique_ptr<table::ReadAhead> readAhead;
    const table::ReadAheadBlock *block = nullptr;
    size_t inBlock = 0;
    int maskFields = 0;
    // The values of the record stood on, kept when the owner writes during the scan.
    std::string kept[kFieldCount];

    ~State() { release(); }

    // The plain statement, prepared on the table's connection when first needed.
    void preparePlain()
    {
        // Reading ahead ends here for good: its workers show the records as of the scan's start,
        // while the plain statement shows the owner's write. Setting seek makes the next step
        // start after the last record visited.
        readAhead.reset();
        block = nullptr;
        if (!stmt)
            stmt = Statement(impl->connection(), sql + " WHERE rowid >= ?1 ORDER BY rowid");
        sqlite3_reset(stmt.get());
        seek = true;
    }

    void release()
    {
        readAhead.reset();
        block = nullptr;
        if (!stmt)
            return;
        // The writer may be writing appends made since the scan ended on the same connection.
        if (auto w = writer.lock())
            w->waitIdle();
        stmt = Statement();
    }
};

LogTable::Scanner::Scanner(std::unique_ptr<State> state) : state_(std::move(state)) {}
LogTable::Scanner::Scanner(Scanner &&) noexcept = default;
LogTable::Scanner::~Scanner() = default;

static TableError changedUnderScan()
{
    return TableError("The log table was changed while it was being read; the reading was stopped.");
}

bool LogTable::Scanner::next()
{
    State &s = *state_;
    // Tested before the counter, so a scan that has ended keeps returning false whatever happens
    // to the table later.
    if (s.done)
        return false;
    if (s.impl->changes != s.changes) {
        finish();
        throw changedUnderScan();
    }
    return s.readAhead ? nextReadAhead() : nextPlain();
}

bool LogTable::Scanner::nextPlain()
{
    State &s = *state_;
    const RecordBits &visible = s.impl->visible.visible();
    // s.last is a record number and so also the index of the record after it; at 0 the search
    // begins with record 1.
    const int64_t want = visible.nextSet(s.last);   // index of the next visible record
    if (want < 0)
        return finish();
    sqlite3_stmt *st = s.stmt.get();
    // Jump over long runs of hidden records; step through short ones.
    if (s.seek || want + 1 - s.last > 64) {
        // With s.last at 100, a next visible record of 164 is 64 away and is reached by stepping,
        // while 165 is 65 away and is looked up by rowid. A pending seek always rebinds, because
        // the statement has no position yet.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, want + 1);
        s.seek = false;
    }
    while (true) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            return finish();
        if (rc != SQLITE_ROW) {
            // The message is copied before finish() finalizes the statement, which could replace
            // it.
            const std::string error = sqlite3_errmsg(s.impl->db);
            finish();
            throw TableError("Cannot read the log table: " + error);
        }
        const int64_t recno = sqlite3_column_int64(st, 0);
        s.last = recno;
        if (recno >= 1 && recno <= visible.size() && visible.test(recno - 1))
            break;
    }
    recno_ = s.last;
    // Every field of the mask is read once here; field() only hands the values out.
    for (int i = 0; i < kFieldCount; ++i)
        if (s.columnOf[i] >= 0)
            fields_[i] = columnText(st, s.columnOf[i]);
    return true;
}

bool LogTable::Scanner::nextReadAhead()
{
    State &s = *state_;
    // A loop rather than a single fetch, so that a block without records is passed over. A null
    // block is the end of the scan.
    while (!s.block || s.inBlock >= s.block->recnos.size()) {
        s.block = s.readAhead->next();
        s.inBlock = 0;
        if (!s.block)
            return finish();
        if (!s.block->error.empty()) {
            // Copied because finish() destroys the reader that supplied the block.
            const std::string error = s.block->error;
            finish();
            throw TableError(table::readFailure(error));
        }
    }
    s.block->recordFields(s.inBlock, s.maskFields, s.columnOf, fields_);
    recno_ = s.last = s.block->recnos[s.inBlock++];
    return true;
}

bool LogTable::Scanner::finish()
{
    state_->done = true;
    state_->release();
    // The views point into the statement or block just released, so they are emptied. The false
    // returned lets the step methods end with return finish().
    for (auto &f : fields_)
        f = {};
    return false;
}

LogTable::Scanner LogTable::scan(uint32_t fieldMask) const
{
    auto state = std::make_unique<Scanner::State>();
    state->impl = d.get();
    state->writer = d->writer;
    state->changes = d->changes;
    if (!d->db) {
        state->done = true;
        return Scanner(std::move(state));
    }
    state->sql = "SELECT rowid";
    // maskColumns extends the SELECT list and fills columnOf; rowid stays column 0, where
    // nextPlain() reads the record number. A negative columnOf marks a field the scan does not
    // read.
    state->maskFields = table::maskColumns(fieldMask, state->sql, state->columnOf);
    state->sql += " FROM log";
    if (d->fastRead && d->recCount >= table::kReadAheadMinimum && !d->path.empty()) {
        // The workers read the file: everything appended so far must be in it.
        d->commit();
        state->readAhead = std::make_unique<table::ReadAhead>(
            d->path, state->sql + table::kBlockRange, state->maskFields,
            d->visible.visible(), d->recCount);
        return Scanner(std::move(state));
    }
    state->preparePlain();
    return Scanner(std::move(state));
}

// ---- scans split into ranges ----

LogTable::RangeScan::RangeScan(RangeScan &&) noexcept = default;
LogTable::RangeScan::~RangeScan() = default;

int64_t LogTable::RangeScan::rangeSize(int i) const
{
    const RecordBits &visible = source_->visible;
    // Bounds are record numbers and rank takes an index, hence the two subtractions of one.
    return visible.rank(bounds_[size_t(i) + 1] - 1) - visible.rank(bounds_[size_t(i)] - 1);
}

std::unique_ptr<table::RangeReader> LogTable::RangeScan::reader(int i) const
{
    return std::make_unique<table::RangeReader>(source_, bounds_[size_t(i)], bounds_[size_t(i) + 1]);
}

void LogTable::RangeScan::check() const
{
    if (impl_->changes != changes_)
        throw changedUnderScan();
}

LogTable::RangeScan LogTable::scanRanges(uint32_t fieldMask, int parts) const
{
    RangeScan ranges;
    ranges.impl_ = d.get();
    ranges.changes_ = d->changes;
    const RecordBits &visible = d->visible.visible();
    if (!d->db || d->path.empty() || visible.count() == 0 || parts < 1)
        return ranges;
    // The readers read the file: everything appended so far must be in it.
    d->commit();
    auto source = std::make_shared<table::RangeSource>();
    source->path = d->path;
    source->sql = "SELECT rowid";
    source->fieldsPerRecord = table::maskColumns(fieldMask, source->sql, source->columnOf);
    source->sql += " FROM log";
    source->sql += table::kBlockRange;
    source->visible = visible;
    // Range k begins at the visible record numbered k * count / parts (0-based).
    const int64_t count = visible.count();
    // Never more ranges than visible records, so none is empty. Ten visible records in three parts
    // start at ordinals 0, 3 and 6, giving ranges of 3, 3 and 4.
    const int64_t n = std::min<int64_t>(parts, count);
    // The outer bounds are record 1 and one past the last record, not the first and last visible
    // ones, so together the ranges cover the whole file.
    ranges.bounds_.push_back(1);
    for (int64_t k = 1; k < n; ++k)
        ranges.bounds_.push_back(visible.select(k * count / n) + 1);
    ranges.bounds_.push_back(d->recCount + 1);
    ranges.source_ = std::move(source);
    return ranges;
}

void LogTable::rewriteField0(int64_t recno, std::string_view value, Scanner *ownScan)
{
    Scanner::State *own = ownScan ? ownScan->state_.get() : nullptr;
    if (own && own->impl != d.get())
        throw TableError("The scan named as the writer's own is a scan of another table.");
    // A scan its owner writes under goes on where it was, reading the table as the write leaves it.
    const bool ownerGoesOn = own && !own->done && own->changes == d->changes;
    if (ownerGoesOn) {
        // The values of the record stood on stay as they were until the scan's next step.
        for (int i = 0; i < kFieldCount; ++i) {
            // The write may invalidate the memory behind these views, so the texts move into the
            // state and the views follow. On a second write at the same record a kept text is
            // assigned from itself, which std::string permits.
            own->kept[i].assign(ownScan->fields_[i]);
            ownScan->fields_[i] = own->kept[i];
        }
    }
    const int64_t keep = d->current;
    d->writeField(recno, 0, value);
    // A listener told of the write may have moved the current record; it is put back here.
    d->current = keep;
    if (ownerGoesOn) {
        own->changes = d->changes;
        own->preparePlain();
    }
}

// ---- the bound view ----

int LogTable::addListener(Listener listener)
{
    const int id = d->nextListener++;
    d->listeners.emplace(id, std::move(listener));
    return id;
}

void LogTable::removeListener(int id) { d->listeners.erase(id); }

void LogTable::disableControls() { ++d->suspended; }

void LogTable::enableControls()
{
    // An unmatched call is ignored, so the count cannot go below zero. Otherwise only the
    // outermost call sends the Reset that stands in for the notifications dropped meanwhile.
    if (d->suspended == 0)
        return;
    if (--d->suspended == 0)
        d->notify(Change::Reset, 0);
}

bool LogTable::controlsDisabled() const { return d->suspended > 0; }

} // namespace vantrel
