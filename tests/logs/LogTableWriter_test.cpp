#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "logs/ClogImport.h"
#include "logs/ClogParser.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::TempDir;

namespace {

// The first n lines of the generated log (n = 0: all of it), each ended by a line feed.
std::vector<std::string> generatedLines(size_t n)
{
    const std::string bytes = test::readFile(test::fixturePath("logs/fixtures/generated.clog"));
    std::vector<std::string> out;
    size_t from = 0;
    while (from < bytes.size() && (n == 0 || out.size() < n)) {
        size_t end = bytes.find('\n', from);
        if (end == std::string::npos)
            end = bytes.size();
        out.push_back(bytes.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Every row of the file as the engine holds it: the record number, each column's type and bytes, the
// deleted mark; read with a connection of its own.
std::vector<std::string> storedRows(const std::string &path)
{
    sqlite3 *db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"cannot open " + path};
    }
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, * FROM log ORDER BY rowid", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            row += std::to_string(sqlite3_column_type(s, c)) + ":";
            const unsigned char *text = sqlite3_column_text(s, c);
            row.append(text ? reinterpret_cast<const char *>(text) : "", size_t(sqlite3_column_bytes(s, c)));
            row += '\x1f';
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

struct ImportCase {
    const char *name;
    size_t lines;   // 0: the whole generated log
};

class ImportedRows : public ::testing::TestWithParam<ImportCase> {
protected:
    TempDir dir;
};

// The import hands records to the table's writer in blocks; the reference goes one record at a time,
// each written by itself before the next is appended. Both files must hold the same rows, byte for byte.
TEST_P(ImportedRows, EqualTheRecordByRecordAppends)
{
    const std::vector<std::string> lines = generatedLines(GetParam().lines);
    std::string clog;
    for (const auto &l : lines)
        clog += l + "\n";
    test::writeFile(dir.file("access.log"), clog);

    LogTable imported;
    ImportCLOGFile(imported, dir.file("access.log"), dir.file("imported.dbf"));
    ASSERT_EQ(imported.recCount(), int64_t(lines.size()));
    imported.close();

    const std::string reference = dir.file("reference.dbf");
    ASSERT_TRUE(LogTable::create(reference));
    {
        LogTable table;
        table.openPath(reference);
        for (const auto &l : lines) {
            ClogRecord record;
            parseClogLine(l, record);
            const int64_t recno = table.append(record.fields.data(), kFieldCount);
            table.read(recno);   // written on its own before the next one is appended
        }
        table.close();
    }

    const std::vector<std::string> want = storedRows(reference);
    const std::vector<std::string> got = storedRows(dir.file("imported.dbf"));
    ASSERT_EQ(got.size(), lines.size());
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "record " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(GeneratedLog, ImportedRows,
                         ::testing::Values(ImportCase{"FewerThanOneStatement", 7},
                                           ImportCase{"OneStatementAndARest", 45},
                                           ImportCase{"ExactlyOneBlock", 1024},
                                           ImportCase{"BlocksAndARest", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Records made to a pattern: field f of record i holds kValues[(i / period + f) % 5], so that the same
// field of neighbouring records (or of records a statement or a block apart) keeps its value, changes
// its bytes but not its length, becomes a prefix of itself, or empty. flushAt: record numbers after
// which the appended records are written on their own (a read), so that the next records start a new
// block in the middle of a statement.
struct PatternCase {
    const char *name;
    int records;
    int period;
    std::vector<int> flushAt;
};

class PatternedRows : public ::testing::TestWithParam<PatternCase> {
protected:
    TempDir dir;
};

TEST_P(PatternedRows, EqualTheRecordByRecordAppends)
{
    static const std::string kValues[] = {"abc", "abd", "ab", "", "abcdefghij"};
    const PatternCase &c = GetParam();
    auto record = [&](int i) {
        Record r;
        for (int f = 0; f < kFieldCount; ++f)
            r[size_t(f)] = kValues[(i / c.period + f) % 5];
        return r;
    };
    const std::string blocks = dir.file("blocks.dbf"), reference = dir.file("reference.dbf");
    ASSERT_TRUE(LogTable::create(blocks));
    ASSERT_TRUE(LogTable::create(reference));
    {
        LogTable table;
        table.openPath(blocks);
        for (int i = 0; i < c.records; ++i) {
            const int64_t recno = table.append(record(i));
            if (std::find(c.flushAt.begin(), c.flushAt.end(), recno) != c.flushAt.end())
                table.read(recno);
        }
        table.close();
    }
    {
        LogTable table;
        table.openPath(reference);
        for (int i = 0; i < c.records; ++i)
            table.read(table.append(record(i)));
        table.close();
    }
    const std::vector<std::string> want = storedRows(reference);
    const std::vector<std::string> got = storedRows(blocks);
    ASSERT_EQ(want.size(), size_t(c.records));
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "record " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Values, PatternedRows,
                         ::testing::Values(PatternCase{"ChangingEveryRecord", 2100, 1, {}},
                                           PatternCase{"ChangingEveryStatement", 2100, 32, {}},
                                           PatternCase{"ChangingOneRecordAfterAStatement", 2100, 33, {}},
                                           PatternCase{"ChangingEveryBlock", 3100, 1024, {}},
                                           PatternCase{"WrittenOnTheirOwnMidBlock", 3100, 32, {45, 1100, 1101, 2200}},
                                           PatternCase{"AllAlike", 2100, 1 << 20, {70}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
