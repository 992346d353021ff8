/*
 * Builds column lists for the table's statements, reads column text back and turns engine errors
 * into TableError.
 */
#include "logs/LogTableSql.h"

#include "base/Errors.h"

namespace vantrel::table {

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

// The leading comma lets the list follow rowid, which is column 0. Mask 5 with first 1 gives
// fields 0 and 2 the columns 1 and 2, and returns 2.
int maskColumns(uint32_t mask, std::string &sql, int columnOf[kFieldCount], int first)
{
    int col = first;
    for (int i = 0; i < kFieldCount; ++i) {
        if (mask & (1u << i)) {
            sql += ", " + quoted(kLogFields[i].name);
            columnOf[i] = col++;
        } else {
            columnOf[i] = -1;
        }
    }
    return col - first;
}

std::string_view columnText(sqlite3_stmt *stmt, int col)
{
    // The text is fetched before its size, as fetching may convert the value and change its
    // length. NULL gives an empty view.
    const unsigned char *text = sqlite3_column_text(stmt, col);
    const int bytes = sqlite3_column_bytes(stmt, col);
    std::string_view v(text ? reinterpret_cast<const char *>(text) : "", size_t(bytes > 0 ? bytes : 0));
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

void configureEngine()
{
    // The static runs this once even when threads arrive together; the engine accepts the setting
    // only before it is initialized.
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

Statement::Statement(sqlite3 *db, const std::string &sql)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        throw TableError(std::string("Table error: ") + sqlite3_errmsg(db));
}

} // namespace vantrel::table
