// clog_insert_floor CLOG TABLE: the engine's own cost of storing a CLOG file's records, to set beside
// clog_import's figure. The lines are parsed into memory first; then the records go into a new table at
// TABLE (made and opened as the table layer makes and opens one) through the statement the append writer
// uses, every value bound, on one thread, committed every kAppendBatch records. Prints the seconds of the
// parse, of the inserts and of the last commit, and the peak memory.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"
#include "logs/ClogImport.h"
#include "logs/ClogParser.h"
#include "logs/LogFields.h"
#include "logs/LogTableFile.h"
#include "logs/LogTableSql.h"
#include "logs/LogTableWriter.h"
#include "support/BenchSupport.h"

namespace {

using namespace vantrel;

// Every record's stored values, one after another.
struct Records {
    std::vector<char> bytes;
    std::vector<uint32_t> offset, length;   // kFieldCount a record
    size_t count() const { return offset.size() / kFieldCount; }
};

Records parse(const std::string &path)
{
    Records r;
    ClogLineReader reader;
    reader.open(path);
    std::string_view line;
    ClogRecord record;
    while (reader.next(line)) {
        parseClogLine(line, record);
        for (int f = 0; f < kFieldCount; ++f) {
            const std::string_view v = storedForm(f, record[f]);
            r.offset.push_back(uint32_t(r.bytes.size()));
            r.length.push_back(uint32_t(v.size()));
            r.bytes.insert(r.bytes.end(), v.begin(), v.end());
        }
    }
    r.bytes.push_back('\0');   // never empty: an empty value is bound as empty text
    return r;
}

void step(sqlite3 *db, sqlite3_stmt *st)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        throw TableError(std::string("Cannot store the record: ") + sqlite3_errmsg(db));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLOG TABLE\n", argv[0]);
        return 2;
    }
    const std::string table = argv[2];
    std::remove(table.c_str());
    try {
        bench::Stopwatch watch;
        const Records records = parse(argv[1]);
        const double parseSeconds = watch.seconds();

        std::string error;
        if (!table::createTableFile(table, &error))
            throw TableError(error);
        const table::OpenedFile file = table::openTableFile(table);
        sqlite3 *db = file.db;
        double commitSeconds = 0;
        double insertSeconds = 0;
        {
            const table::Statement one(db, table::appendStatement(1));
            const table::Statement all(db, table::appendStatement(table::kRowsPerInsert));
            const char *base = records.bytes.data();
            auto bind = [&](sqlite3_stmt *st, size_t rec, int firstParam) {
                for (int f = 0; f < kFieldCount; ++f) {
                    const size_t k = rec * kFieldCount + size_t(f);
                    sqlite3_bind_text(st, firstParam + f, base + records.offset[k], int(records.length[k]),
                                      SQLITE_STATIC);
                }
            };
            watch.restart();
            table::execOrThrow(db, "BEGIN");
            const size_t n = records.count();
            size_t rec = 0, batched = 0;
            for (; rec + table::kRowsPerInsert <= n; rec += table::kRowsPerInsert) {
                for (int k = 0; k < table::kRowsPerInsert; ++k)
                    bind(all.get(), rec + size_t(k), k * kFieldCount + 1);
                step(db, all.get());
                batched += table::kRowsPerInsert;
                if (batched >= size_t(table::kAppendBatch)) {
                    table::execOrThrow(db, "COMMIT");
                    table::execOrThrow(db, "BEGIN");
                    batched = 0;
                }
            }
            for (; rec < n; ++rec) {
                bind(one.get(), rec, 1);
                step(db, one.get());
            }
            bench::Stopwatch commit;
            table::execOrThrow(db, "COMMIT");
            commitSeconds = commit.seconds();
            insertSeconds = watch.seconds();
        }
        sqlite3_close(db);
        std::printf("records         %zu\n", records.count());
        std::printf("parse seconds   %.3f\n", parseSeconds);
        std::printf("insert seconds  %.3f\n", insertSeconds);
        std::printf("last commit     %.3f\n", commitSeconds);
        std::printf("peak memory     %.1f MiB\n", bench::peakMemoryMiB());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
