#pragma once
// Records and checks shared by the log table's tests.
#include <sqlite3.h>

#include <string>

#include "logs/LogFields.h"

namespace vantrel::test {

inline Record makeRecord(const std::string &domain, const std::string &code = "200")
{
    Record r;
    r[fDomain] = domain;
    r[fUser] = "-";
    r[fPassword] = "-";
    r[fDate] = "10/10/00";
    r[fTime] = "13:55:36 -0700";
    r[fCommand] = "GET";
    r[fDirectory] = "/docs/";
    r[fFile] = "index.html";
    r[fProtocol] = "HTTP/1.0";
    r[fCode] = code;
    r[fBytes] = "2326";
    r[fDayOfWeek] = "Tuesday";
    r[fMonth] = "10";
    r[fWeek] = "41";
    r[fHour] = "13";
    r[fDomExt] = "";
    return r;
}

// The engine's own check of a file, read-only: "ok" for a sound one.
inline std::string integrity(const std::string &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    std::string result =
        sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char *>(sqlite3_column_text(s, 0)) : sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
}

// Runs SQL on a file with a connection of its own, as another program would.
inline bool execOn(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace vantrel::test
