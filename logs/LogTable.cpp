#include "logs/LogTable.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "base/Paths.h"
#include "logs/RecordBits.h"

namespace vantrel {
namespace {

// Marks a database file as one of our log tables ("VTLG").
constexpr int kApplicationId = 0x56544C47;
constexpr int kFormatVersion = 1;
// Appends are committed in batches of this many records, and written this many rows a statement.
constexpr int kBatchSize = 65536;
constexpr int kRowsPerInsert = 32;
// Fast reading: scans of tables at least this large are read ahead by worker threads, each on its own
// connection, a block of record numbers at a time.
constexpr int64_t kReadAheadMinimum = 50000;
constexpr int64_t kReadAheadBlock = 4096;

constexpr int kReadAheadDepth = 8;   // blocks in flight

std::string quoted(std::string_view name)
{
    std::string q;
    q.reserve(name.size() + 2);
    q += '"';
    q.append(name);
    q += '"';
    return q;
}

std::string allColumns()
{
    std::string cols;
    for (int i = 0; i < kFieldCount; ++i) {
        if (i)
            cols += ", ";
        cols += quoted(kLogFields[i].name);
    }
    return cols;
}

std::string_view trimmed(const unsigned char *text, int bytes)
{
    std::string_view v(reinterpret_cast<const char *>(text ? text : reinterpret_cast<const unsigned char *>("")),
                       size_t(bytes > 0 ? bytes : 0));
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

std::string_view columnText(sqlite3_stmt *stmt, int col)
{
    const unsigned char *text = sqlite3_column_text(stmt, col);
    return trimmed(text, sqlite3_column_bytes(stmt, col));
}

// Owns a prepared statement.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, const std::string &sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            throw TableError(std::string("Table error: ") + sqlite3_errmsg(db));
    }
    Statement(Statement &&o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
    Statement &operator=(Statement &&o) noexcept
    {
        std::swap(stmt_, o.stmt_);
        return *this;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt *get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

class StmtFields final : public FieldSource {
public:
    StmtFields(sqlite3_stmt *stmt, const int *columnOf) : stmt_(stmt), columnOf_(columnOf) {}
    std::string_view field(int index) const override
    {
        const int col = columnOf_[index];
        return col < 0 ? std::string_view() : columnText(stmt_, col);
    }

private:
    sqlite3_stmt *stmt_;
    const int *columnOf_;
};

class ViewFields final : public FieldSource {
public:
    explicit ViewFields(const std::string_view *values) : values_(values) {}
    std::string_view field(int index) const override { return values_[index]; }

private:
    const std::string_view *values_;
};

// The engine's memory statistics take a lock at every allocation; nothing here reads them. This has to
// happen before the engine's first use.
void configureEngine()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

void execOrThrow(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw TableError("Table error: " + msg);
    }
}

} // namespace

struct LogTable::Impl {
    // ---- settings that outlive a table ----
    std::string filterText;
    FilterExpression filter;
    bool deletedHidden = true;
    bool fastRead = false;

    // ---- the open table ----
    sqlite3 *db = nullptr;
    std::string directory, fileName, path;
    uint64_t generation = 0;   // changes at every open and close; scanners compare it
    Statement insert, insertMany, readOne, markOne;
    Statement updateField[kFieldCount];
    int64_t recCount = 0;
    RecordBits pass;      // the filter lets the record through
    RecordBits deleted;   // the record is marked deleted
    RecordBits visible;   // what scans, counts and the grid see
    int64_t current = 0;
    bool inBatch = false;
    int batched = 0;            // records written since the transaction began
    int64_t committedCount = 0; // records in the file at the last commit

    // Appended records not yet handed to the engine: their stored bytes and where each value lies.
    struct Pending {
        std::string bytes;
        uint32_t offset[kRowsPerInsert][kFieldCount];
        uint32_t length[kRowsPerInsert][kFieldCount];
        int rows = 0;
        int64_t lastRecNo = 0;
    };
    std::unique_ptr<Pending> pending = std::make_unique<Pending>();

    // Full blocks of appended records are written by a thread of the table's own while the caller
    // goes on appending. The connection is used by one thread at a time: whatever the caller does
    // with the table other than appending first waits until the writer has written everything
    // (drain), and the writer touches nothing else of the object.
    struct Writer {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::unique_ptr<Pending>> queue, spare;
        bool busy = false;
        bool stop = false;
        std::string error;
        std::atomic<bool> failed{false};
    } writer;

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
        auto copy = listeners;   // a listener may remove itself
        for (auto &[id, l] : copy)
            l(change, recno);
    }

    void fail(const char *what) const
    {
        throw TableError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no table is open"));
    }

    void requireOpen() const
    {
        if (!db)
            throw TableError("No log table is open.");
    }

    void beginBatch()
    {
        if (!inBatch) {
            execOrThrow(db, "BEGIN");
            inBatch = true;
        }
    }

    // Counts one more write in the batch, and commits a full one.
    void wrote(int n)
    {
        batched += n;
        if (batched >= kBatchSize)
            commitBatch();
    }

    // Writes one block of records inside the open batch and commits a full batch. Throws TableError.
    void writeBlock(const Pending &block)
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
                fail("Cannot store the record");
        };
        if (block.rows == kRowsPerInsert) {
            for (int r = 0; r < kRowsPerInsert; ++r)
                bindRow(insertMany.get(), r, r * kFieldCount + 1);
            run(insertMany.get());
        } else {
            for (int r = 0; r < block.rows; ++r) {
                bindRow(insert.get(), r, 1);
                run(insert.get());
            }
        }
        batched += block.rows;
        if (batched >= kBatchSize) {
            inBatch = false;
            batched = 0;
            execOrThrow(db, "COMMIT");
            committedCount = block.lastRecNo;
        }
    }

    void writerLoop()
    {
        std::unique_lock lock(writer.mutex);
        while (true) {
            writer.changed.wait(lock, [&] { return writer.stop || !writer.queue.empty(); });
            if (writer.queue.empty())
                return;
            std::unique_ptr<Pending> block = std::move(writer.queue.front());
            writer.queue.pop_front();
            writer.busy = true;
            lock.unlock();
            std::string error;
            if (!writer.failed) {
                try {
                    writeBlock(*block);
                } catch (const std::exception &e) {
                    error = e.what();
                }
            }
            block->rows = 0;
            block->bytes.clear();
            lock.lock();
            writer.busy = false;
            writer.spare.push_back(std::move(block));
            if (!error.empty() && !writer.failed) {
                writer.error = error;
                writer.failed = true;
            }
            writer.changed.notify_all();
        }
    }

    void startWriter() { writer.thread = std::thread([this] { writerLoop(); }); }

    void stopWriter()
    {
        if (!writer.thread.joinable())
            return;
        {
            std::lock_guard lock(writer.mutex);
            writer.stop = true;
        }
        writer.changed.notify_all();
        writer.thread.join();
        writer.stop = false;
        writer.queue.clear();
        writer.failed = false;
        writer.error.clear();
    }

    // Hands the full block of appended records to the writer and starts a new one.
    void handOff()
    {
        std::unique_lock lock(writer.mutex);
        // Keep the records in memory bounded: wait while the writer is far behind.
        writer.changed.wait(lock, [&] { return writer.queue.size() < 64 || writer.failed; });
        writer.queue.push_back(std::move(pending));
        if (writer.spare.empty()) {
            pending = std::make_unique<Pending>();
        } else {
            pending = std::move(writer.spare.back());
            writer.spare.pop_back();
        }
        writer.changed.notify_all();
    }

    // Waits until the writer has written every block handed to it; a failed write rolls the table
    // back to the last commit and is raised here.
    void drain()
    {
        if (!writer.thread.joinable())
            return;
        std::string error;
        {
            std::unique_lock lock(writer.mutex);
            writer.changed.wait(lock, [&] { return writer.queue.empty() && !writer.busy; });
            if (writer.failed) {
                error = writer.error;
                writer.failed = false;
                writer.error.clear();
            }
        }
        if (!error.empty()) {
            rollBack();
            throw TableError(error);
        }
    }

    // Hands every appended record to the engine, inside the open batch.
    void writePending()
    {
        drain();
        if (pending->rows == 0)
            return;
        try {
            writeBlock(*pending);
            pending->rows = 0;
            pending->bytes.clear();
        } catch (...) {
            rollBack();
            throw;
        }
    }

    void commitBatch()
    {
        writePending();
        if (!inBatch)
            return;
        inBatch = false;
        batched = 0;
        try {
            execOrThrow(db, "COMMIT");
        } catch (...) {
            rollBack();
            throw;
        }
        committedCount = recCount;
    }

    // After a failed write: the file keeps what the last commit stored, and so does the object.
    void rollBack()
    {
        if (inBatch || sqlite3_get_autocommit(db) == 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        inBatch = false;
        batched = 0;
        pending->rows = 0;
        pending->bytes.clear();
        recCount = committedCount;
        pass.truncate(recCount);
        deleted.truncate(recCount);
        visible.truncate(recCount);
        if (current > recCount)
            current = 0;
        cachedRecNo = 0;
        // Edits and marks of the batch are undone too: read them back from the file.
        try {
            loadDeleted();
            computePass();
        } catch (const TableError &) {
        }
        recomputeVisible();
    }

    [[noreturn]] void failWrite(const char *what)
    {
        const std::string msg = std::string(what) + ": " + sqlite3_errmsg(db);
        rollBack();
        throw TableError(msg);
    }

    void recomputeVisible()
    {
        if (deletedHidden)
            visible.assignAndNot(pass, deleted);
        else
            visible = pass;
    }

    // Evaluates the filter over every record of the file.
    void computePass()
    {
        if (filter.empty()) {
            pass.assign(recCount, true);
            return;
        }
        pass.assign(recCount, false);
        const uint32_t used = filter.fieldsUsed();
        std::string sql = "SELECT rowid";
        int columnOf[kFieldCount];
        int col = 1;
        for (int i = 0; i < kFieldCount; ++i) {
            if (used & (1u << i)) {
                sql += ", " + quoted(kLogFields[i].name);
                columnOf[i] = col++;
            } else {
                columnOf[i] = -1;
            }
        }
        sql += " FROM log ORDER BY rowid";
        Statement s(db, sql);
        StmtFields fields(s.get(), columnOf);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const int64_t recno = sqlite3_column_int64(s.get(), 0);
            if (recno >= 1 && recno <= recCount && filter.evaluate(fields))
                pass.set(recno - 1, true);
        }
        if (rc != SQLITE_DONE)
            fail("Cannot read the log table");
    }

    void loadDeleted()
    {
        deleted.assign(recCount, false);
        Statement s(db, "SELECT rowid FROM log WHERE _deleted IS NOT NULL");
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const int64_t recno = sqlite3_column_int64(s.get(), 0);
            if (recno >= 1 && recno <= recCount)
                deleted.set(recno - 1, true);
        }
        if (rc != SQLITE_DONE)
            fail("Cannot read the log table");
    }

    void refreshPass(int64_t recno)
    {
        if (filter.empty())
            return;
        Record r = readRecord(recno);
        std::string_view views[kFieldCount];
        for (int i = 0; i < kFieldCount; ++i)
            views[i] = r[i];
        pass.set(recno - 1, filter.evaluate(ViewFields(views)));
    }

    void refreshVisible(int64_t recno)
    {
        const int64_t i = recno - 1;
        visible.set(i, pass.test(i) && !(deletedHidden && deleted.test(i)));
    }

    Record readRecord(int64_t recno)
    {
        requireOpen();
        writePending();
        if (recno < 1 || recno > recCount)
            throw TableError("Record " + std::to_string(recno) + " is not in the table.");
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
            sqlite3_reset(s);
            fail("Cannot read the log table");
        }
        sqlite3_reset(s);
        cachedRecNo = recno;
        cached = r;
        return r;
    }

    void closeDb()
    {
        if (!db)
            return;
        try {
            commitBatch();
        } catch (const TableError &) {
        }
        stopWriter();
        insert = Statement();
        insertMany = Statement();
        readOne = Statement();
        markOne = Statement();
        for (auto &s : updateField)
            s = Statement();
        sqlite3_close_v2(db);
        db = nullptr;
        ++generation;
        directory.clear();
        fileName.clear();
        path.clear();
        recCount = 0;
        current = 0;
        cachedRecNo = 0;
        pass.assign(0, false);
        deleted.assign(0, false);
        visible.assign(0, false);
    }
};

// ---------------------------------------------------------------------------------------------------

LogTable::LogTable() : d(std::make_unique<Impl>()) { configureEngine(); }

LogTable::~LogTable() { d->closeDb(); }

static bool createSchema(sqlite3 *db, std::string *error)
{
    std::string sql = "PRAGMA page_size = 16384; PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
                      "PRAGMA user_version = " + std::to_string(kFormatVersion) + ";"
                      "PRAGMA journal_mode = DELETE;"
                      "CREATE TABLE log(";
    for (int i = 0; i < kFieldCount; ++i)
        sql += quoted(kLogFields[i].name) + " TEXT, ";
    sql += "_deleted INTEGER);"
           "CREATE INDEX log_deleted ON log(_deleted) WHERE _deleted IS NOT NULL;";
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        if (error)
            *error = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool LogTable::create(const std::string &path, std::string *error)
{
    configureEngine();
    // Build the new table beside the target and put it in place only when it is complete, so that a
    // failure leaves whatever was there.
    std::string tmpl = path + ".new-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(tmpl.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (!ok && error)
        *error = db ? sqlite3_errmsg(db) : "out of memory";
    if (ok)
        ok = createSchema(db, error);
    if (ok && sqlite3_close(db) != SQLITE_OK) {
        if (error)
            *error = sqlite3_errmsg(db);
        ok = false;
    }
    if (!ok) {
        sqlite3_close_v2(db);
        std::remove(tmpl.c_str());
        std::remove((tmpl + "-wal").c_str());
        std::remove((tmpl + "-shm").c_str());
        return false;
    }
    // A write-ahead log left beside an old table would be applied to the new one.
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    if (std::rename(tmpl.c_str(), path.c_str()) != 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        std::remove(tmpl.c_str());
        return false;
    }
    return true;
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
    close();
    const std::string path = withSeparator(directory) + fileName;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        throw TableError("Cannot open log table " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw TableError("Cannot open log table " + path + ": it is not a file.");

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw TableError("Cannot open log table " + path + ": " + msg);
    }
    const std::string notOurs = path + " is not a Vantrel log table, or it is damaged.";
    auto reject = [&](const std::string &msg) {
        sqlite3_close_v2(db);
        throw TableError(msg);
    };
    // Read only what identifies the file before anything could write to it.
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            reject(notOurs);
        }
        const bool ours = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == kApplicationId;
        sqlite3_finalize(s);
        if (!ours)
            reject(notOurs);
        if (sqlite3_prepare_v2(db, "PRAGMA table_info(log)", -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            reject(notOurs);
        }
        int n = 0;
        bool fits = true;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string_view name = columnText(s, 1);
            if (n < kFieldCount ? name != kLogFields[n].name : (n > kFieldCount || name != "_deleted"))
                fits = false;
            ++n;
        }
        sqlite3_finalize(s);
        if (!fits || n != kFieldCount + 1)
            reject(notOurs);
    }
    sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY; "
                     "PRAGMA cache_size = -16384",
                 nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 2000);

    d->db = db;
    ++d->generation;
    try {
        // Record numbers are rowids given by the engine: one past the largest, which is recCount.
        std::string row = "(?";
        for (int i = 1; i < kFieldCount; ++i)
            row += ", ?";
        row += ")";
        const std::string insert = "INSERT INTO log(" + allColumns() + ") VALUES";
        d->insert = Statement(db, insert + row);
        std::string many = insert;
        for (int r = 0; r < kRowsPerInsert; ++r)
            many += (r ? ", " : "") + row;
        d->insertMany = Statement(db, many);
        d->readOne = Statement(db, "SELECT " + allColumns() + " FROM log WHERE rowid = ?1");
        d->markOne = Statement(db, "UPDATE log SET _deleted = ?2 WHERE rowid = ?1");
        Statement count(db, "SELECT max(rowid) FROM log");
        if (sqlite3_step(count.get()) != SQLITE_ROW)
            d->fail("Cannot read the log table");
        d->recCount = sqlite3_column_int64(count.get(), 0);
        d->committedCount = d->recCount;
        d->loadDeleted();
        d->computePass();
    } catch (...) {
        d->closeDb();
        throw;
    }
    d->startWriter();
    d->directory = directory;
    d->fileName = fileName;
    d->path = path;
    d->recomputeVisible();
    d->current = d->visible.count() ? d->visible.select(0) + 1 : 0;
    d->notify(Change::Reset, 0);
}

void LogTable::close()
{
    if (!d->db)
        return;
    d->closeDb();
    d->notify(Change::Reset, 0);
}

bool LogTable::isOpen() const { return d->db != nullptr; }
std::string LogTable::path() const { return d->path; }
std::string LogTable::directory() const { return d->directory; }
std::string LogTable::fileName() const { return d->fileName; }

void LogTable::setFilter(const std::string &expression)
{
    if (d->db)
        d->writePending();
    FilterExpression compiled;
    std::string error;
    try {
        compiled = FilterExpression::compile(expression);
    } catch (const FilterSyntaxError &e) {
        error = e.what();
    }
    d->filter = std::move(compiled);
    d->filterText = error.empty() ? expression : std::string();
    if (d->db) {
        d->computePass();
        d->recomputeVisible();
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
    if (d->db) {
        d->recomputeVisible();
        d->notify(Change::Reset, 0);
    }
}

bool LogTable::deletedHidden() const { return d->deletedHidden; }
void LogTable::setFastRead(bool on) { d->fastRead = on; }
bool LogTable::fastRead() const { return d->fastRead; }

int64_t LogTable::recCount() const { return d->recCount; }
int64_t LogTable::count() const { return d->visible.count(); }
int LogTable::fieldCount() const { return d->db ? kFieldCount : 0; }

int64_t LogTable::append(const std::string_view *values, int n)
{
    d->requireOpen();
    if (d->writer.failed)
        d->drain();   // raises the writer's failure
    Impl::Pending &p = *d->pending;
    const int row = p.rows;
    std::string_view stored[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i) {
        stored[i] = i < n ? storedForm(i, values[i]) : std::string_view();
        p.offset[row][i] = uint32_t(p.bytes.size());
        p.length[row][i] = uint32_t(stored[i].size());
        p.bytes.append(stored[i]);
    }
    const int64_t recno = d->recCount + 1;
    d->recCount = recno;
    ++p.rows;
    p.lastRecNo = recno;
    const bool passes = d->filter.empty() || d->filter.evaluate(ViewFields(stored));
    d->pass.push_back(passes);
    d->deleted.push_back(false);
    d->visible.push_back(passes);
    if (p.rows == kRowsPerInsert)
        d->handOff();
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

void LogTable::writeField(int64_t recno, int field, std::string_view value)
{
    d->requireOpen();
    if (field < 0 || field >= kFieldCount)
        throw TableError("Field " + std::to_string(field) + " is not in the table.");
    if (recno < 1 || recno > d->recCount)
        throw TableError("Record " + std::to_string(recno) + " is not in the table.");
    d->writePending();
    d->beginBatch();
    Statement &u = d->updateField[field];
    if (!u)
        u = Statement(d->db, "UPDATE log SET " + quoted(kLogFields[field].name) + " = ?2 WHERE rowid = ?1");
    const std::string_view stored = storedForm(field, value);
    sqlite3_bind_int64(u.get(), 1, recno);
    sqlite3_bind_text(u.get(), 2, stored.data() ? stored.data() : "", int(stored.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(u.get());
    sqlite3_reset(u.get());
    sqlite3_clear_bindings(u.get());
    if (rc != SQLITE_DONE)
        d->failWrite("Cannot store the record");
    d->cachedRecNo = 0;
    d->wrote(1);
    const bool before = d->visible.test(recno - 1);
    d->refreshPass(recno);
    d->refreshVisible(recno);
    d->notify(before == d->visible.test(recno - 1) ? Change::Changed : Change::Reset, recno);
}

void LogTable::rewriteField0(int64_t recno, std::string_view value)
{
    const int64_t keep = d->current;
    writeField(recno, 0, value);
    d->current = keep;
}

void LogTable::markDeleted(int64_t recno, bool deleted)
{
    d->requireOpen();
    if (recno < 1 || recno > d->recCount)
        throw TableError("Record " + std::to_string(recno) + " is not in the table.");
    d->writePending();
    d->beginBatch();
    sqlite3_stmt *s = d->markOne.get();
    sqlite3_bind_int64(s, 1, recno);
    if (deleted)
        sqlite3_bind_int(s, 2, 1);
    else
        sqlite3_bind_null(s, 2);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        d->failWrite("Cannot mark the record");
    d->wrote(1);
    const bool before = d->visible.test(recno - 1);
    d->deleted.set(recno - 1, deleted);
    d->refreshVisible(recno);
    d->notify(before == d->visible.test(recno - 1) ? Change::Changed : Change::Reset, recno);
}

bool LogTable::isDeleted(int64_t recno) const
{
    return recno >= 1 && recno <= d->recCount && d->deleted.test(recno - 1);
}

void LogTable::flush()
{
    if (d->db)
        d->commitBatch();
}

int64_t LogTable::current() const { return d->current; }
int64_t LogTable::recNo() const { return d->current ? d->current : d->recCount + 1; }

void LogTable::go(int64_t recno) { d->current = recno >= 1 && recno <= d->recCount ? recno : 0; }

bool LogTable::first()
{
    const int64_t i = d->visible.nextSet(0);
    d->current = i < 0 ? 0 : i + 1;
    return i >= 0;
}

bool LogTable::last()
{
    const int64_t i = d->visible.prevSet(d->recCount - 1);
    d->current = i < 0 ? 0 : i + 1;
    return i >= 0;
}

bool LogTable::next()
{
    const int64_t i = d->visible.nextSet(d->current);   // index of record current + 1 onwards
    if (i < 0)
        return false;
    d->current = i + 1;
    return true;
}

bool LogTable::prior()
{
    if (d->current <= 1)
        return false;
    const int64_t i = d->visible.prevSet(d->current - 2);
    if (i < 0)
        return false;
    d->current = i + 1;
    return true;
}

std::optional<std::string> LogTable::field(int index) const
{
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
    if (i < 0)
        throw TableError("Field '" + std::string(name) + "' not found");
    return field(i);
}

bool LogTable::isVisible(int64_t recno) const
{
    return recno >= 1 && recno <= d->recCount && d->visible.test(recno - 1);
}

int64_t LogTable::visibleAt(int64_t ordinal) const
{
    const int64_t i = d->visible.select(ordinal);
    return i < 0 ? 0 : i + 1;
}

int64_t LogTable::ordinalOf(int64_t recno) const { return d->visible.rank(recno - 1); }

Record LogTable::read(int64_t recno) const { return d->readRecord(recno); }

// ---- scans ----

// Records read ahead: the values of one block of record numbers, field by field of the scan's mask.
struct ReadAheadBlock {
    std::vector<int64_t> recnos;
    std::string bytes;
    std::vector<uint32_t> offset, length;   // per record, per field of the mask
    std::string error;
};

// Worker threads that read blocks of the visible records in order into a ring of slots. Each reads on
// a read-only connection of its own, one short read transaction a block, so that the table's own
// connection can commit in between.
class ReadAhead {
public:
    ReadAhead(const std::string &path, std::string sql, int fieldsPerRecord, RecordBits visible, int64_t recCount)
        : path_(path), sql_(std::move(sql)), fields_(fieldsPerRecord), visible_(std::move(visible)),
          blocks_((recCount + kReadAheadBlock - 1) / kReadAheadBlock), slots_(kReadAheadDepth)
    {
        for (int i = 0; i < kReadAheadDepth; ++i)
            slots_[size_t(i)].nextBlock = i;
        for (int t = 0; t < threadCount_; ++t)
            threads_.emplace_back([this, t] { work(t); });
    }

    ~ReadAhead()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (auto &t : threads_)
            t.join();
    }

    // The next block in order, or nullptr at the end. Valid until the next call.
    const ReadAheadBlock *next()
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

private:
    struct Slot {
        int64_t block = -1;       // the block it holds, -1 when free
        int64_t nextBlock = -1;   // the only block that may take it next
        bool ready = false;
        ReadAheadBlock data;
    };

    void work(int thread)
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

    // Up to four readers, leaving half of the processors to the one that counts and to the GUI.
    const int threadCount_ = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    std::string path_, sql_;
    int fields_;
    RecordBits visible_;   // as it was when the scan began
    int64_t blocks_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t taken_ = -1;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

struct LogTable::Scanner::State {
    const Impl *impl = nullptr;
    uint64_t generation = 0;
    Statement stmt;
    int columnOf[kFieldCount];
    int64_t last = 0;   // the record stepped to last
    bool done = false;
    // fast reading
    std::unique_ptr<ReadAhead> readAhead;
    const ReadAheadBlock *block = nullptr;
    size_t inBlock = 0;
    int maskFields = 0;

    void seek(int64_t from)
    {
        sqlite3_reset(stmt.get());
        sqlite3_bind_int64(stmt.get(), 1, from);
    }
};

LogTable::Scanner::Scanner(std::unique_ptr<State> state) : state_(std::move(state)) {}
LogTable::Scanner::Scanner(Scanner &&) noexcept = default;
LogTable::Scanner::~Scanner() = default;

bool LogTable::Scanner::next()
{
    State &s = *state_;
    if (s.done || !s.impl || s.impl->generation != s.generation || !s.impl->db)
        return finish();
    if (s.readAhead)
        return nextReadAhead();
    const RecordBits &visible = s.impl->visible;
    const int64_t want = visible.nextSet(s.last);   // index of the next visible record
    if (want < 0)
        return finish();
    // Jump over long runs of hidden records; step through short ones.
    if (want + 1 - s.last > 64)
        s.seek(want + 1);
    sqlite3_stmt *st = s.stmt.get();
    while (true) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            return finish();
        if (rc != SQLITE_ROW) {
            finish();
            s.impl->fail("Cannot read the log table");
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
    while (!s.block || s.inBlock >= s.block->recnos.size()) {
        s.block = s.readAhead->next();
        s.inBlock = 0;
        if (!s.block)
            return finish();
        if (!s.block->error.empty()) {
            const std::string error = s.block->error;
            finish();
            throw TableError("Cannot read the log table: " + error);
        }
    }
    const ReadAheadBlock &b = *s.block;
    const size_t base = s.inBlock * size_t(s.maskFields);
    for (int i = 0; i < kFieldCount; ++i) {
        const int col = s.columnOf[i];
        if (col >= 0)
            fields_[i] = std::string_view(b.bytes.data() + b.offset[base + size_t(col - 1)],
                                          b.length[base + size_t(col - 1)]);
    }
    recno_ = s.last = b.recnos[s.inBlock++];
    return true;
}

bool LogTable::Scanner::finish()
{
    state_->done = true;
    state_->readAhead.reset();
    state_->block = nullptr;
    for (auto &f : fields_)
        f = {};
    return false;
}

LogTable::Scanner LogTable::scan(uint32_t fieldMask) const
{
    auto state = std::make_unique<Scanner::State>();
    state->impl = d.get();
    state->generation = d->generation;
    if (!d->db) {
        state->done = true;
        return Scanner(std::move(state));
    }
    std::string sql = "SELECT rowid";
    int col = 1;
    for (int i = 0; i < kFieldCount; ++i) {
        if (fieldMask & (1u << i)) {
            sql += ", " + quoted(kLogFields[i].name);
            state->columnOf[i] = col++;
        } else {
            state->columnOf[i] = -1;
        }
    }
    state->maskFields = col - 1;
    if (d->fastRead && d->recCount >= kReadAheadMinimum && !d->path.empty()) {
        // The workers read the file: everything appended so far must be in it.
        d->commitBatch();
        state->readAhead = std::make_unique<ReadAhead>(
            d->path, sql + " FROM log WHERE rowid >= ?1 AND rowid < ?2 ORDER BY rowid", col - 1, d->visible,
            d->recCount);
        return Scanner(std::move(state));
    }
    sql += " FROM log WHERE rowid >= ?1 ORDER BY rowid";
    d->writePending();
    state->stmt = Statement(d->db, sql);
    state->seek(1);
    return Scanner(std::move(state));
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
    if (d->suspended == 0)
        return;
    if (--d->suspended == 0)
        d->notify(Change::Reset, 0);
}

bool LogTable::controlsDisabled() const { return d->suspended > 0; }

} // namespace vantrel
