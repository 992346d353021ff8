#include "logs/LogTableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/Errors.h"
#include "logs/LogFields.h"
#include "logs/LogTableSql.h"

namespace vantrel::table {

namespace {

// Marks a database file as one of our log tables ("VTLG").
constexpr uint32_t kApplicationId = 0x56544C47;
constexpr int kFormatVersion = 1;
// How long an open waits for another program's write to end.
constexpr int kBusyMilliseconds = 2000;

// The files the engine keeps beside a database file.
void removeWithCompanions(const std::string &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}

void removeStaleTemporary(const std::string &path) { removeWithCompanions(temporaryName(path)); }

bool createSchema(sqlite3 *db, std::string *error)
{
    // One transaction: each commit waits for the disk several times.
    std::string sql = "PRAGMA page_size = 16384; PRAGMA journal_mode = DELETE; BEGIN;"
                      "PRAGMA application_id = " + std::to_string(kApplicationId) + ";"
                      "PRAGMA user_version = " + std::to_string(kFormatVersion) + ";"
                      "CREATE TABLE log(";
    for (int i = 0; i < kFieldCount; ++i)
        sql += quoted(kLogFields[i].name) + " TEXT, ";
    sql += "_deleted INTEGER);"
           "CREATE INDEX log_deleted ON log(_deleted) WHERE _deleted IS NOT NULL;"
           "COMMIT;";
    char *err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        if (error)
            *error = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        return false;
    }
    return true;
}

// The application id in the file's header, read before the engine sees the file: the engine would
// play back a journal left beside it, which changes the file, before it answers anything.
bool headerIsOurs(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[100];
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return false;
    const uint32_t id = uint32_t(header[68]) << 24 | uint32_t(header[69]) << 16 | uint32_t(header[70]) << 8 |
                        uint32_t(header[71]);
    return id == kApplicationId;
}

bool fileExists(const std::string &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// The engine could not read the file: say why, where it is something the user can act on.
[[noreturn]] void refuse(sqlite3 *db, const std::string &path)
{
    const int code = sqlite3_extended_errcode(db);
    std::string msg;
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
        msg = "Cannot open log table " + path +
              ": another program holds it locked. Try again when that program has finished with it.";
    else if (code == SQLITE_READONLY_ROLLBACK ||
             (fileExists(path + "-journal") && ((code & 0xFF) == SQLITE_READONLY || (code & 0xFF) == SQLITE_CANTOPEN)))
        msg = "Cannot open log table " + path +
              ": a write to it was interrupted, and it cannot be recovered on a read-only medium.";
    else
        msg = path + " is not a Vantrel log table, or it is damaged.";
    sqlite3_close_v2(db);
    throw TableError(msg);
}

int64_t singleInteger(sqlite3 *db, const std::string &path, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    int64_t value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK || sqlite3_step(s) != SQLITE_ROW) {
        sqlite3_finalize(s);
        refuse(db, path);
    }
    value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

} // namespace

std::string temporaryName(const std::string &path) { return path + ".new"; }

bool createTableFile(const std::string &path, std::string *error)
{
    configureEngine();
    // Build the new table beside the target and put it in place only when it is complete, so that a
    // failure leaves whatever was there.
    const std::string tmp = temporaryName(path);
    removeStaleTemporary(path);
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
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
        removeStaleTemporary(path);
        return false;
    }
    // A journal left beside the old table would be played into the new one at its first open.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        removeStaleTemporary(path);
        return false;
    }
    return true;
}

OpenedFile openTableFile(const std::string &path)
{
    configureEngine();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        throw TableError("Cannot open log table " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw TableError("Cannot open log table " + path + ": it is not a file.");
    const std::string notOurs = path + " is not a Vantrel log table, or it is damaged.";
    if (!headerIsOurs(path))
        throw TableError(notOurs);
    removeStaleTemporary(path);

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw TableError("Cannot open log table " + path + ": " + msg);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another program's write in progress is waited for before anything is read.
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA table_info(log)", -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            refuse(db, path);
        }
        int n = 0;
        bool fits = true;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::string_view name = columnText(s, 1);
            if (n < kFieldCount ? name != kLogFields[n].name : (n > kFieldCount || name != "_deleted"))
                fits = false;
            ++n;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            refuse(db, path);
        if (!fits || n != kFieldCount + 1) {
            sqlite3_close_v2(db);
            throw TableError(notOurs);
        }
    }
    // Records are numbered 1 … N by the engine's rowids; memory for the visible set is taken by that
    // number, so a file numbered otherwise (changed by another program) is refused before.
    const int64_t count = singleInteger(db, path, "SELECT count(*) FROM log");
    if (count > 0) {
        const int64_t lowest = singleInteger(db, path, "SELECT min(rowid) FROM log");
        const int64_t highest = singleInteger(db, path, "SELECT max(rowid) FROM log");
        if (lowest != 1 || highest != count) {
            sqlite3_close_v2(db);
            throw TableError("Cannot open log table " + path + ": its " + std::to_string(count) +
                             " records are not numbered from 1 to " + std::to_string(count) +
                             " (numbers " + std::to_string(lowest) + " to " + std::to_string(highest) +
                             "), so it was changed by another program.");
        }
    }
    sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -2048",
                 nullptr, nullptr, nullptr);
    return {db, count};
}

} // namespace vantrel::table
