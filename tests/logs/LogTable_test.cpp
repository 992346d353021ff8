/*
 * Runs LogTable against real files in a temporary directory and checks record numbers, stored
 * values, hidden records, filters, scans and the state left by a failure. The fixture supplies a
 * path and a closed table; a test calls createAndOpen where it needs an open one, appends records
 * from makeRecord and reads them back through the same object or after a reopen. recCount covers
 * all records, while count covers those that pass both the deleted setting and the filter, and
 * many checks rest on the gap between the two. Crashes and full disks are played out in a forked
 * child, and the parent then inspects the file.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>

#include "logs/LogTable.h"
#include "logs/LogTableWriter.h"
#include "LogTableTestSupport.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::TempDir;
using vantrel::test::integrity;
using vantrel::test::makeRecord;

namespace {

// The order of the members matters: path is built from dir, so dir comes first, and since members
// are destroyed in reverse, the table is gone before the directory object that holds its file.
class LogTableTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("access.dbf");
    LogTable table;

    // Returns void because ASSERT_TRUE can only be used in such a function. A failed create leaves
    // this helper before openPath, so the table then stays closed.
    void createAndOpen()
    {
        ASSERT_TRUE(LogTable::create(path));
        table.openPath(path);
    }
};

} // namespace

TEST_F(LogTableTest, NewTableIsEmptyAndNumbersRecordsFromOne)
{
    createAndOpen();
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(table.fieldCount(), 16);
    EXPECT_EQ(table.recCount(), 0);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.recNo(), 1);   // no current record: count of all + 1
    EXPECT_EQ(table.append(makeRecord("a.example.com")), 1);
    EXPECT_EQ(table.append(makeRecord("b.example.com")), 2);
    EXPECT_EQ(table.recCount(), 2);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.path(), path);
    EXPECT_EQ(table.directory(), dir.path() + "/");
    EXPECT_EQ(table.fileName(), "access.dbf");
}

// The 40-character domain fits its room, while the command has room for four bytes, so "PROPFIND"
// comes back as "PROP". Names given to fieldByName match in any case, and an unknown name throws
// instead of reading as no value.
TEST_F(LogTableTest, ValuesAreCutToTheirRoomAndReadBackWithoutTrailingBlanks)
{
    createAndOpen();
    Record r = makeRecord(std::string(40, 'h'));
    r[fCommand] = "PROPFIND";
    r[fUser] = "frank123";
    r[fProtocol] = "HTTP/1.0 ";
    r[fCode] = "   ";
    table.append(r);
    // field and fieldByName read the current record, so the table has to be moved to record 1
    // first; read takes the number itself and needs no such step.
    table.go(1);
    EXPECT_EQ(table.field(fDomain), std::string(40, 'h'));
    EXPECT_EQ(table.field(fCommand), "PROP");
    EXPECT_EQ(table.fieldByName("user"), "frank123");
    EXPECT_EQ(table.fieldByName("PROTOCOL"), "HTTP/1.0");
    EXPECT_EQ(table.field(fCode), std::nullopt);      // all blanks read as no value
    EXPECT_EQ(table.field(fDomExt), std::nullopt);
    EXPECT_THROW(table.fieldByName("Nope"), TableError);
}

TEST_F(LogTableTest, EveryByteRoundTrips)
{
    createAndOpen();
    std::string bytes;
    // Zero and the blank are left out, which gives 254 bytes. Zero is tested separately in the
    // user field, and trailing blanks would not come back.
    for (int c = 1; c < 256; ++c)
        if (c != ' ')
            bytes += char(c);
    // The two pieces overlap and together cover the whole set: the first 200 bytes run from 1 to
    // 201, and the piece from index 100 runs from 102 to 255.
    Record r = makeRecord(bytes.substr(0, 200));
    r[fFile] = bytes.substr(100);
    // The explicit length 3 is needed, because a string built from the bare literal would stop at
    // the zero byte and hold only "a".
    r[fUser] = std::string("a\0b", 3);
    table.append(r);
    table.flush();
    table.close();
    table.openPath(path);
    Record back = table.read(1);
    EXPECT_EQ(back[fDomain], bytes.substr(0, 200));
    EXPECT_EQ(back[fFile], bytes.substr(100));
    EXPECT_EQ(back[fUser], std::string("a\0b", 3));
}

TEST_F(LogTableTest, RecordsSurviveCloseAndReopen)
{
    createAndOpen();
    for (int i = 0; i < 1000; ++i)
        table.append(makeRecord("h" + std::to_string(i)));
    // There is no flush before this, so close itself has to commit whatever is still waiting.
    // Records are numbered from one and names from h0, so record 1000 holds "h999".
    table.close();
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.fieldCount(), 0);
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 1000);
    EXPECT_EQ(table.read(1000)[fDomain], "h999");
    EXPECT_EQ(integrity(path), "ok");
}

TEST_F(LogTableTest, CreateReplacesAnExistingFile)
{
    vantrel::test::writeFile(path, "not a table at all");
    ASSERT_TRUE(LogTable::create(path));
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 0);
}

TEST_F(LogTableTest, CreateFailsWithoutLeavingAFile)
{
    std::string error;
    EXPECT_FALSE(LogTable::create(dir.file("missing/dir/t.dbf"), &error));
    EXPECT_FALSE(error.empty());
    // An empty directory shows that neither a partial file nor the missing parent folders were
    // made.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// name becomes the suffix of the test's name, so it has to be letters, digits or underscores.
// bytes is the whole file content, zero bytes included.
struct ForeignCase {
    const char *name;
    std::string bytes;
};

class ForeignFiles : public testing::TestWithParam<ForeignCase> {};

// A file that is not one of our tables gives a clear error at open and is never modified.
TEST_P(ForeignFiles, AreRefusedAndLeftUntouched)
{
    TempDir dir;
    std::string path = dir.file("x.dbf");
    vantrel::test::writeFile(path, GetParam().bytes);
    LogTable table;
    // The exception is caught by hand because its text is checked too: it has to contain the path
    // of the refused file. FAIL leaves the test at once if the open succeeds.
    try {
        table.openPath(path);
        FAIL() << "opened";
    } catch (const TableError &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(vantrel::test::readFile(path), GetParam().bytes);
    // SQLite keeps its write-ahead log beside the database under this name, so a refused file must
    // not gain one either.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

// A sound SQLite file that even has a table called log, but with a single column "a": neither the
// file header nor the table name is enough to be accepted. The connection is closed before the
// bytes are read, so that the row is in the file.
static std::string otherSqliteDatabase()
{
    TempDir dir;
    std::string p = dir.file("other.db");
    sqlite3 *db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE log(a TEXT); INSERT INTO log VALUES('x')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return vantrel::test::readFile(p);
}

// Keeps the first 100 bytes, which are SQLite's database header, and overwrites the rest at the
// same length. The file still looks like a database at its start, so the refusal has to come from
// what follows.
static std::string damagedTable()
{
    TempDir dir;
    std::string p = dir.file("t.dbf");
    LogTable::create(p);
    std::string bytes = vantrel::test::readFile(p);
    return bytes.substr(0, 100) + std::string(bytes.size() - 100, '\x5a');
}

// The header case passes its length 8, because the literal contains zero bytes and would otherwise
// be cut to its first four.
INSTANTIATE_TEST_SUITE_P(Files, ForeignFiles, testing::Values(
    ForeignCase{"Empty", ""},
    ForeignCase{"Text", "Domain,User\nexample.com,-\n"},
    ForeignCase{"XBaseHeader", std::string("\x03\x7a\x01\x01\x00\x00\x00\x00", 8) + std::string(600, ' ')},
    ForeignCase{"OtherSqliteDatabase", otherSqliteDatabase()},
    ForeignCase{"DamagedTable", damagedTable()}),
    [](const testing::TestParamInfo<ForeignCase> &i) { return std::string(i.param.name); });

TEST_F(LogTableTest, MissingFileIsAnError)
{
    EXPECT_THROW(table.openPath(dir.file("none.dbf")), TableError);
    EXPECT_THROW(table.open(dir.path(), ""), TableError);
    EXPECT_FALSE(table.isOpen());
}

// The slash stays with the directory part, so joining the two parts gives the input back, also for
// a file directly under the root.
TEST_F(LogTableTest, SplitPathAtTheLastSlash)
{
    EXPECT_EQ(LogTable::splitPath("/var/log/a.dbf"), std::make_pair(std::string("/var/log/"), std::string("a.dbf")));
    EXPECT_EQ(LogTable::splitPath("a.dbf"), std::make_pair(std::string(), std::string("a.dbf")));
    EXPECT_EQ(LogTable::splitPath("/a.dbf"), std::make_pair(std::string("/"), std::string("a.dbf")));
}

// With 2 and 5 marked, recCount stays 5 and count drops to 3. Moving back from the end therefore
// lands on 4, 3 and 1, stepping over 2, and the next prior fails because no visible record is
// left.
TEST_F(LogTableTest, DeletedRecordsAreHiddenFromScansCountsAndMovesUnlessShown)
{
    createAndOpen();
    for (int i = 1; i <= 5; ++i)
        table.append(makeRecord("h" + std::to_string(i)));
    table.markDeleted(2);
    table.markDeleted(5);
    EXPECT_EQ(table.recCount(), 5);
    EXPECT_EQ(table.count(), 3);
    std::vector<int64_t> seen;
    for (auto s = table.scan(); s.next();)
        seen.push_back(s.recNo());
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 3, 4}));
    ASSERT_TRUE(table.last());
    EXPECT_EQ(table.recNo(), 4);
    ASSERT_TRUE(table.prior());
    EXPECT_EQ(table.recNo(), 3);
    ASSERT_TRUE(table.prior());
    EXPECT_EQ(table.recNo(), 1);
    EXPECT_FALSE(table.prior());

    table.setDeletedHidden(false);
    EXPECT_EQ(table.count(), 5);
    table.close();
    table.openPath(path);   // marks are kept in the file; the setting in the object
    EXPECT_EQ(table.count(), 5);
    table.setDeletedHidden(true);
    EXPECT_EQ(table.count(), 3);
    EXPECT_TRUE(table.isDeleted(2));
    table.markDeleted(2, false);
    EXPECT_EQ(table.count(), 4);
    // Positions in the view count from zero: with 1 to 4 visible, position 1 is record 2. Record 5
    // is still hidden, and its ordinal 4 is the number of visible records before it.
    EXPECT_EQ(table.visibleAt(1), 2);
    EXPECT_EQ(table.ordinalOf(5), 4);
}

TEST_F(LogTableTest, RewriteField0KeepsThePosition)
{
    createAndOpen();
    for (int i = 1; i <= 3; ++i)
        table.append(makeRecord("10.0.0." + std::to_string(i)));
    table.go(3);
    table.rewriteField0(1, "host.example.com");
    EXPECT_EQ(table.recNo(), 3);
    // Going to 0 leaves no current record: current gives 0 and recNo gives 3 + 1 = 4. The rewrite
    // of record 2 must not make it the current one.
    table.go(0);
    table.rewriteField0(2, "other.example.org");
    EXPECT_EQ(table.current(), 0);
    EXPECT_EQ(table.recNo(), 4);
    EXPECT_EQ(table.read(1)[fDomain], "host.example.com");
    EXPECT_EQ(table.read(2)[fDomain], "other.example.org");
    EXPECT_EQ(table.read(3)[fDomain], "10.0.0.3");
}

TEST_F(LogTableTest, ScanReadsOnlyTheFieldsAsked)
{
    createAndOpen();
    table.append(makeRecord("a", "404"));
    // The mask has one bit per field. The domain was stored as "a" but not asked for, so the scan
    // gives it as empty.
    auto s = table.scan((1u << fCode) | (1u << fDate));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.field(fCode), "404");
    EXPECT_EQ(s.field(fDate), "10/10/00");
    EXPECT_EQ(s.field(fDomain), "");
    EXPECT_FALSE(s.next());
}

// Nine records are still to come when the table closes. The first next reports this with an
// exception, field then gives an empty value and not the old "a", and later calls just return
// false.
TEST_F(LogTableTest, AScanWhoseTableWasClosedEndsWithAnError)
{
    createAndOpen();
    for (int i = 0; i < 10; ++i)
        table.append(makeRecord("a"));
    auto s = table.scan();
    ASSERT_TRUE(s.next());
    table.close();
    EXPECT_THROW(s.next(), TableError);
    EXPECT_EQ(s.field(fDomain), "");
    EXPECT_FALSE(s.next());   // ended
}

// Records 9 to 2998 are hidden, 2990 in a row, so one call of next has to pass them all without
// taking the long gap for the end of the table.
TEST_F(LogTableTest, ScanSkipsLongRunsOfHiddenRecords)
{
    createAndOpen();
    for (int i = 1; i <= 3000; ++i)
        table.append(makeRecord(std::to_string(i)));
    for (int i = 1; i <= 3000; ++i)
        if (i != 7 && i != 8 && i != 2999)
            table.markDeleted(i);
    std::vector<std::string> seen;
    for (auto s = table.scan(1u << fDomain); s.next();)
        seen.emplace_back(s.field(fDomain));
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "8", "2999"}));
}

TEST_F(LogTableTest, AnExpressionThatDoesNotCompileRemovesTheFilter)
{
    createAndOpen();
    table.append(makeRecord("a"));
    // The outer parenthesis is not closed. setFilter throws and leaves the table without a filter,
    // so the record still counts.
    EXPECT_THROW(table.setFilter("(upper(Code)==\"404\""), FilterSyntaxError);
    EXPECT_EQ(table.filter(), "");
    EXPECT_EQ(table.count(), 1);
}

TEST_F(LogTableTest, SuspensionsNestAndTheViewFollowsAgainAtTheLastResume)
{
    createAndOpen();
    std::vector<LogTable::Change> changes;
    int id = table.addListener([&](LogTable::Change c, int64_t) { changes.push_back(c); });
    table.append(makeRecord("a"));
    EXPECT_EQ(changes, (std::vector{LogTable::Change::Appended}));
    changes.clear();
    table.disableControls();
    table.disableControls();
    table.append(makeRecord("b"));
    table.enableControls();
    EXPECT_TRUE(table.controlsDisabled());
    EXPECT_TRUE(changes.empty());
    // The append of "b" is not reported afterwards as Appended; the one Reset stands for whatever
    // changed during the suspension.
    table.enableControls();
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_EQ(changes, (std::vector{LogTable::Change::Reset}));
    // The listener writes to a local vector, while the table belongs to the fixture and outlives
    // it, so it has to be removed before the test ends.
    table.removeListener(id);
    table.append(makeRecord("c"));
    EXPECT_EQ(changes.size(), 1u);
}

// A process that dies in the middle of a batch loses only that batch: the file stays sound and holds
// every record committed before.
TEST_F(LogTableTest, AnInterruptedBatchLeavesASoundTable)
{
    createAndOpen();
    // An SQLite connection must not be carried across a fork, so the parent closes its table and
    // the child opens one of its own.
    table.close();
    pid_t pid = fork();
    if (pid == 0) {
        LogTable t;
        t.openPath(path);
        for (int i = 0; i < 100; ++i)
            t.append(makeRecord("committed"));
        t.flush();
        for (int i = 0; i < 100000; ++i)
            t.append(makeRecord("lost"));
        // _exit skips destructors, so the child's table gets no chance to commit, and the child
        // does not return into the test runner.
        _exit(0);   // no flush, no close
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    table.openPath(path);
    EXPECT_EQ(integrity(path), "ok");
    EXPECT_GE(table.recCount(), 100);
    // The flush commits 100 records and later commits add kAppendBatch each, so the total is 100
    // plus a multiple of it. Any other remainder would mean that part of a batch was stored.
    EXPECT_EQ(table.recCount() % table::kAppendBatch, 100);   // whole batches only
    EXPECT_EQ(table.read(100)[fDomain], "committed");
    const int64_t before = table.recCount();
    EXPECT_EQ(table.append(makeRecord("next")), before + 1);
}

// A disk that fills in the middle of a batch: the append reports the failure, the table and its counts
// go back to what the last commit stored, and the file stays sound.
TEST_F(LogTableTest, AFailedWriteRollsBackToTheLastCommit)
{
    createAndOpen();
    for (int i = 0; i < 50; ++i)
        table.append(makeRecord("committed"));
    table.close();
    pid_t pid = fork();
    if (pid == 0) {
        // A write beyond the file size limit raises this signal, which would end the process.
        // Ignored, it lets the write fail with an error that SQLite can report.
        signal(SIGXFSZ, SIG_IGN);
        LogTable t;
        t.openPath(path);
        // Done before the failing appends, so the rollback has to take back this mark as well as
        // the new records; record 3 must read as not deleted below.
        t.markDeleted(3);
        rlimit limit{};
        // The limit holds for each file the process writes, and a lowered hard limit cannot
        // normally be raised again, which is why this happens in the child. It leaves 256 KiB of
        // growth, far less than 200000 records need.
        limit.rlim_cur = limit.rlim_max = rlim_t(std::filesystem::file_size(path) + 256 * 1024);
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            for (int i = 0; i < 200000; ++i)
                t.append(makeRecord("more"));
            t.flush();
            _exit(10);   // the write should have failed
        } catch (const TableError &) {
        }
        // Test assertions in the child would not reach the parent, so the result travels as the
        // exit code: 10 if no write failed, 11 if the state was not rolled back, 0 if all held.
        if (t.recCount() != 50 || t.count() != 50 || t.isDeleted(3))
            _exit(11);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(integrity(path), "ok");
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 50);
}

TEST_F(LogTableTest, TheFilterIsKeptByTheObjectAndAppliedToTheNextTable)
{
    createAndOpen();
    for (auto code : {"200", "404", "404", "500"})
        table.append(makeRecord("a", code));
    table.setFilter("(upper(Code)==\"404\")");
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.recCount(), 4);
    table.append(makeRecord("b", "404"));   // appends are tested against the filter
    table.append(makeRecord("c", "200"));
    EXPECT_EQ(table.count(), 3);
    std::vector<int64_t> seen;
    // A mask of 0 asks for no field values; the scan still applies the filter, which needs the
    // code, and gives the record numbers.
    for (auto s = table.scan(0); s.next();)
        seen.push_back(s.recNo());
    EXPECT_EQ(seen, (std::vector<int64_t>{2, 3, 5}));

    const std::string other = dir.file("other.dbf");
    ASSERT_TRUE(LogTable::create(other));
    table.openPath(other);
    table.append(makeRecord("x", "404"));
    table.append(makeRecord("y", "200"));
    EXPECT_EQ(table.filter(), "(upper(Code)==\"404\")");
    EXPECT_EQ(table.count(), 1);
    table.openPath(path);
    EXPECT_EQ(table.count(), 3);

    // Records 2, 3 and 5 pass at this point. Giving record 1 the code 404 makes four, and taking
    // it from record 2 makes three again: 1, 3 and 5, the order in which first and next walk them.
    table.writeField(1, fCode, "404");       // an edit that lets a record through
    EXPECT_EQ(table.count(), 4);
    table.writeField(2, fCode, "200");
    EXPECT_EQ(table.count(), 3);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.recNo(), 1);
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.recNo(), 3);

    table.setFilter("");
    EXPECT_EQ(table.count(), table.recCount());
}

// Fast reading reads large tables ahead on worker threads: the records, their order and their values
// are those of a plain scan, under a filter and with deleted records hidden.
TEST_F(LogTableTest, FastReadingSeesWhatAPlainScanSees)
{
    createAndOpen();
    const int n = 70001;
    for (int i = 1; i <= n; ++i)
        table.append(makeRecord("h" + std::to_string(i), i % 7 == 0 ? "404" : "200"));
    for (int i = 5000; i < 20000; ++i)   // whole blocks without a visible record
        table.markDeleted(i);
    table.markDeleted(n);
    // The comparison with = matches beginnings: "2" accepts code 200, and "H6" accepts h63
    // although its code is 404. Record 70, also a 404, is left out because H70 does not begin with
    // H6.
    table.setFilter("upper(Code) = \"2\" .OR. upper(Domain) = \"H6\"");
    auto collect = [&](bool fast) {
        table.setFastRead(fast);
        std::vector<std::pair<int64_t, std::string>> out;
        for (auto s = table.scan((1u << fDomain) | (1u << fCode)); s.next();)
            out.emplace_back(s.recNo(), std::string(s.field(fDomain)) + "/" + std::string(s.field(fCode)));
        return out;
    };
    const auto plain = collect(false);
    const auto fast = collect(true);
    // The table's own count is a third witness, so records missed by both kinds of scan would
    // still show.
    ASSERT_EQ(int64_t(plain.size()), table.count());
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(fast.back().first, n - 2);   // n is deleted, n - 1 has code 404
}

TEST_F(LogTableTest, FastReadingSeesRecordsAppendedJustBeforeAndStopsEarlyWithoutHarm)
{
    createAndOpen();
    table.setFastRead(true);
    for (int i = 1; i <= 60000; ++i)
        table.append(makeRecord("a"));   // the last batch is not committed yet
    int64_t seen = 0;
    for (auto s = table.scan(1u << fDomain); s.next();)
        ++seen;
    EXPECT_EQ(seen, 60000);
    {
        auto s = table.scan(1u << fDomain);
        ASSERT_TRUE(s.next());
        table.writeField(1, fDomain, "edited");   // writes are not refused during a scan
        table.flush();
    }   // a scan given up half way stops its readers
    // Closing the table under a running fast scan has to end it with the same exception as a plain
    // scan.
    auto s = table.scan(1u << fDomain);
    ASSERT_TRUE(s.next());
    table.close();
    EXPECT_THROW(s.next(), TableError);
}
