// libFuzzer target of the Queries.dat reader: any bytes as a file of query records. Every whole record
// must decode, survive a write and read back the same, and run through a grid without fault; a tail
// shorter than a record must be reported, never read past.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "analysis/GridSort.h"
#include "analysis/QueriesFile.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "base/Errors.h"

using namespace vantrel;

namespace {

class FuzzRecord final : public FieldSource {
public:
    explicit FuzzRecord(const TQueryRecord &q) : q_(q) {}
    std::string_view field(int index) const override
    {
        // Values drawn from the record itself, so that criteria and break-downs meet their texts.
        switch (index % 4) {
        case 0: return q_.FilterText[0];
        case 1: return q_.FilterText[1];
        case 2: return q_.Name;
        default: return "03/15/98";
        }
    }

private:
    const TQueryRecord &q_;
};

std::string tempPath()
{
    static const std::string path = [] {
        char tmpl[] = "/tmp/fuzz_queries_dat_XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        return std::string(tmpl);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = tempPath();
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    QueryList list;
    bool threw = false;
    try {
        readQueriesFile(path, list);
    } catch (const FileError &) {
        threw = true;
    }
    if (threw != (size % kQueryRecordSize != 0) || list.size() != size / kQueryRecordSize)
        __builtin_trap();

    // What is read is written back and reads the same.
    writeQueriesFile(path, list);
    QueryList again;
    readQueriesFile(path, again);
    if (again.size() != list.size())
        __builtin_trap();
    for (size_t i = 0; i < list.size(); ++i)
        if (!again.at(i).Query.sameAs(list.at(i).Query))
            __builtin_trap();

    // Any record can run: count a few records, finish the grid.
    for (size_t i = 0; i < list.size() && i < 4; ++i) {
        TQueryObject &q = list.at(i);
        InitializeQuery(q);
        const FuzzRecord rec(q.Query);
        for (int k = 0; k < 3; ++k)
            DoQuery(q, rec, 36000 + k);
        try {
            FinishQueryGrid(q);
        } catch (const ConversionError &) {
            // a Month label that is not a number
        }
        const QueryGrid &g = *q.aGrid;
        for (int r = 0; r < g.rowCount(); ++r)
            for (int c = 0; c < g.colCount(); ++c)
                (void)g.cell(c, r);
    }
    return 0;
}
