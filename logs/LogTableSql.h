#pragma once
// What the units of the log table share about the engine: the prepared statement, the column text as
// the table reads it back, the column lists and the engine's one-time configuration.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "logs/FilterExpression.h"
#include "logs/LogFields.h"

namespace vantrel::table {

// Appends are committed in batches of this many writes, and written this many rows a statement.
constexpr int kBatchSize = 65536;
constexpr int kRowsPerInsert = 32;

std::string quoted(std::string_view name);
// The 16 field names, quoted, comma-separated.
std::string allColumns();
// ", <name>" for every field whose bit is set in mask, and the column of each field in columnOf
// (first is the column of the first such field; -1 for the others). Returns the number of fields.
int maskColumns(uint32_t mask, std::string &sql, int columnOf[kFieldCount], int first = 1);

// A column's text without its trailing blanks.
std::string_view columnText(sqlite3_stmt *stmt, int col);

// The engine keeps no memory statistics (they take a lock at every allocation); before its first use.
void configureEngine();

// Runs SQL, throwing TableError("Table error: …") on failure.
void execOrThrow(sqlite3 *db, const char *sql);

// Owns a prepared statement.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, const std::string &sql);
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

// The fields of the row a statement stands on, for the filter.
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

// Sixteen values in field order, for the filter.
class ViewFields final : public FieldSource {
public:
    explicit ViewFields(const std::string_view *values) : values_(values) {}
    std::string_view field(int index) const override { return values_[index]; }

private:
    const std::string_view *values_;
};

} // namespace vantrel::table
