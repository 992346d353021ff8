// Any bytes as a log table file: the open either refuses it with a TableError, or gives a table that
// can be scanned, filtered, appended to and marked, whose counts agree with its scans, and that opens
// again with the record appended. Nothing else: no crash, no other exception, no hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "logs/LogTable.h"

using namespace vantrel;

namespace {

const std::string &tablePath()
{
    static const std::string path = [] {
        char dir[] = "/tmp/fuzz_log_table-XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        return std::string(dir) + "/t.dbf";
    }();
    return path;
}

void removeTable(const std::string &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm", ".new", ".new-journal"})
        std::remove((path + suffix).c_str());
}

int64_t scanned(LogTable &table)
{
    int64_t n = 0;
    for (auto s = table.scan(); s.next();)
        ++n;
    return n;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &path = tablePath();
    removeTable(path);
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        check(std::fwrite(data, 1, size, f) == size);
        std::fclose(f);
    }
    LogTable table;
    try {
        table.openPath(path);
    } catch (const TableError &) {
        check(!table.isOpen());
        return 0;
    }
    try {
        const int64_t records = table.recCount();
        check(table.count() == records && scanned(table) == records);
        table.setFilter("upper(Code) = \"2\" .AND. .NOT. (upper(Domain) = \"A\")");
        check(table.count() <= records && scanned(table) == table.count());
        Record r;
        r[fDomain] = "fuzz.example.org";
        r[fCode] = "200";
        check(table.append(r) == records + 1);
        table.markDeleted(1);
        check(table.isDeleted(1) && scanned(table) == table.count());
        table.setFilter("");
        check(table.count() == records);
        table.close();
        table.openPath(path);
        check(table.recCount() == records + 1 && table.isDeleted(1));
    } catch (const TableError &) {
        // A damaged file can fail any read or write with a TableError, and only with one.
    }
    return 0;
}
