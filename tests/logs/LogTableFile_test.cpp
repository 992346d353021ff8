// The table file after a crash, under another program's lock, on a read-only medium, hand-made, and
// when its last commit fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>

#include "LogTableTestSupport.h"
#include "logs/LogTable.h"
#include "logs/LogTableFile.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::execOn;
using vantrel::test::integrity;
using vantrel::test::makeRecord;
using vantrel::test::readFile;
using vantrel::test::TempDir;

namespace {

// Runs body in a child process; its exit status (body's result, 99 for an exception).
int inChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A program that dies during an import: 20,000 records committed, then a batch large enough that the
// engine has begun to write it into the file, and no close.
void crashDuringAnImport(const std::string &path)
{
    ASSERT_TRUE(LogTable::create(path));
    ASSERT_EQ(inChild([&] {
        LogTable t;
        t.openPath(path);
        for (int i = 0; i < 20000; ++i)
            t.append(makeRecord("committed"));
        t.flush();
        // Less than a batch, but more than the engine keeps in its cache, so that it writes into the file
        // before the commit.
        const std::string longName(240, 'u');
        for (int i = 0; i < 40000; ++i) {
            Record r = makeRecord(longName + std::to_string(i));
            r[fDirectory] = r[fFile] = longName;
            t.append(r);
        }
        t.read(1);   // every appended record is with the engine
        _exit(0);
        return 1;
    }), 0);
    ASSERT_TRUE(std::filesystem::exists(path + "-journal")) << "the crash left no journal to play back";
}

std::string openError(LogTable &table, const std::string &path)
{
    try {
        table.openPath(path);
    } catch (const TableError &e) {
        return e.what();
    }
    return "(opened)";
}

class LogTableFileTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("access.dbf");
    LogTable table;
};

} // namespace

// The old table's journal is never played into the table that replaces it.
TEST_F(LogTableFileTest, ATableCreatedAfterACrashTakesNothingFromTheOldOne)
{
    crashDuringAnImport(path);
    ASSERT_TRUE(LogTable::create(path));
    table.openPath(path);
    for (int i = 0; i < 3; ++i)
        table.append(makeRecord("new"));
    table.close();
    EXPECT_EQ(integrity(path), "ok");
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 3);
    EXPECT_EQ(table.read(1)[fDomain], "new");
}

// Our own table after the crash is recovered to its last commit.
TEST_F(LogTableFileTest, ATableOpenedAfterACrashHoldsItsCommittedRecords)
{
    crashDuringAnImport(path);
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 20000);
    EXPECT_EQ(integrity(path), "ok");
}

// A file that is not ours is refused before the engine would play back a journal beside it.
TEST_F(LogTableFileTest, AForeignFileWithAJournalBesideItIsLeftAsItIs)
{
    const std::string other = dir.file("other.db");
    ASSERT_TRUE(execOn(other, "CREATE TABLE t(a TEXT); INSERT INTO t VALUES('kept')"));
    ASSERT_EQ(inChild([&] {
        sqlite3 *db = nullptr;
        sqlite3_open(other.c_str(), &db);
        sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE t SET a = 'changed';"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                         "INSERT INTO t SELECT printf('%.200c', 'x') FROM n",
                     nullptr, nullptr, nullptr);
        _exit(0);
        return 1;
    }), 0);
    ASSERT_TRUE(std::filesystem::exists(other + "-journal"));
    const std::string bytes = readFile(other), journal = readFile(other + "-journal");
    EXPECT_NE(openError(table, other).find("is not a Vantrel log table"), std::string::npos);
    EXPECT_EQ(readFile(other), bytes);
    EXPECT_EQ(readFile(other + "-journal"), journal);
}

struct NumberingCase {
    const char *name;
    const char *sql;   // run on a new table
};

class HandMadeNumbers : public testing::TestWithParam<NumberingCase> {};

// Record numbers that are not 1..N are refused at open with a message that says so, and the file is
// left unchanged; nothing is taken by the size of a number stored in the file.
TEST_P(HandMadeNumbers, AreRefusedAndLeftUnchanged)
{
    TempDir dir;
    const std::string path = dir.file("hand.dbf");
    ASSERT_TRUE(LogTable::create(path));
    ASSERT_TRUE(execOn(path, GetParam().sql));
    const std::string bytes = readFile(path);
    LogTable table;
    table.setFilter("Code == \"200\"");
    const std::string error = openError(table, path);
    EXPECT_NE(error.find("are not numbered from 1 to"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(readFile(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, HandMadeNumbers, testing::Values(
    NumberingCase{"Negative", "INSERT INTO log(rowid, Code) VALUES(-5, '200'), (-1, '200')"},
    NumberingCase{"NegativeAndPositive", "INSERT INTO log(rowid, Code) VALUES(-1, '200'), (1, '200'), (2, '404')"},
    NumberingCase{"TwoToThe33", "INSERT INTO log(rowid, Code) VALUES(1, '200'), (2, '200'), (8589934592, '200')"},
    NumberingCase{"Gap", "INSERT INTO log(rowid, Code) VALUES(1, '200'), (3, '200')"},
    NumberingCase{"StartsAtTwo", "INSERT INTO log(rowid, Code) VALUES(2, '200'), (3, '200')"}),
    [](const testing::TestParamInfo<NumberingCase> &i) { return std::string(i.param.name); });

// Another program's write in progress is waited for; a lock held for longer is named as such.
TEST_F(LogTableFileTest, ALockOfAnotherProgramIsWaitedForAndThenNamed)
{
    ASSERT_TRUE(LogTable::create(path));
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Another program: 's' holds the table for a short write, 'l' until told 'r'.
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        char c = 0;
        while (read(toChild[0], &c, 1) == 1 && c != 'q') {
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            if (write(fromChild[1], "L", 1) != 1)
                break;
            if (c == 's')
                usleep(300 * 1000);
            else if (read(toChild[0], &c, 1) != 1)
                break;
            sqlite3_exec(db, "INSERT INTO log(Domain) VALUES('theirs'); COMMIT", nullptr, nullptr, nullptr);
            if (write(fromChild[1], "D", 1) != 1)
                break;
        }
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    auto tell = [&](const char *what) {
        char c = 0;
        return write(toChild[1], what, 1) == 1 && read(fromChild[0], &c, 1) == 1;
    };
    std::string shortWrite, longLock;
    int64_t afterShortWrite = -1;
    if (tell("s")) {
        shortWrite = openError(table, path);   // waits for the short write
        afterShortWrite = table.recCount();
        char c = 0;
        if (read(fromChild[0], &c, 1) == 1 && tell("l")) {
            longLock = openError(table, path);   // held until the open has given up
            tell("r");
        }
    }
    close(toChild[1]);   // the other program ends
    close(fromChild[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(shortWrite, "(opened)");
    EXPECT_EQ(afterShortWrite, 1);
    EXPECT_NE(longLock.find("another program holds it locked"), std::string::npos) << longLock;
    EXPECT_FALSE(table.isOpen());
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 2);
}

// A table left with a journal to play back on a medium that cannot be written is not called damaged.
TEST_F(LogTableFileTest, AJournalThatCannotBePlayedBackOnAReadOnlyMediumIsNamed)
{
    crashDuringAnImport(path);
    chmod(dir.path().c_str(), 0555);
    chmod(path.c_str(), 0444);
    chmod((path + "-journal").c_str(), 0444);
    const std::string bytes = readFile(path);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int status = inChild([&] {
        // Root writes whatever the permissions say: read as an ordinary user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 2;
        LogTable t;
        const std::string error = openError(t, path);
        return write(pipeFds[1], error.data(), error.size()) == ssize_t(error.size()) ? 0 : 3;
    });
    close(pipeFds[1]);
    char buf[1024] = {};
    const ssize_t n = read(pipeFds[0], buf, sizeof buf - 1);
    close(pipeFds[0]);
    chmod(dir.path().c_str(), 0755);
    ASSERT_EQ(status, 0);
    const std::string error(buf, size_t(n > 0 ? n : 0));
    EXPECT_NE(error.find("cannot be recovered on a read-only medium"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(readFile(path), bytes);
}

// An open that fails leaves no table open, whatever was open before, and the filter as it was.
TEST_F(LogTableFileTest, AFailedOpenLeavesNoTableOpen)
{
    ASSERT_TRUE(LogTable::create(path));
    table.openPath(path);
    table.append(makeRecord("a"));
    table.setFilter("Code == \"200\"");
    std::vector<LogTable::Change> changes;
    table.addListener([&](LogTable::Change c, int64_t) { changes.push_back(c); });
    const std::string bad = dir.file("bad.dbf");
    ASSERT_TRUE(LogTable::create(bad));
    ASSERT_TRUE(execOn(bad, "INSERT INTO log(rowid) VALUES(-1)"));
    EXPECT_THROW(table.openPath(bad), TableError);
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.path(), "");
    EXPECT_EQ(table.recCount(), 0);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.fieldCount(), 0);
    EXPECT_EQ(table.filter(), "Code == \"200\"");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), LogTable::Change::Reset);
    table.openPath(path);
    EXPECT_EQ(table.count(), 1);
}

// A last commit that fails at close is raised; the table is closed and the file keeps the commit before.
TEST_F(LogTableFileTest, AFailedLastCommitAtCloseIsRaised)
{
    ASSERT_TRUE(LogTable::create(path));
    table.openPath(path);
    for (int i = 0; i < 50; ++i)
        table.append(makeRecord("committed"));
    table.close();
    EXPECT_EQ(inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        LogTable t;
        t.openPath(path);
        for (int i = 0; i < 20000; ++i)
            t.append(makeRecord("more"));
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(std::filesystem::file_size(path) + 64 * 1024);
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            t.close();
        } catch (const TableError &) {
            return t.isOpen() ? 11 : 0;
        }
        return 10;   // the failure was swallowed
    }), 0);
    EXPECT_EQ(integrity(path), "ok");
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 50);
}

struct StaleCase {
    const char *name;
    bool byCreate;   // else by an open
};

class StaleTemporary : public testing::TestWithParam<StaleCase> {};

// What an interrupted create leaves (the new file under its temporary name and its journal) is
// recognised and removed by the next create or open of that table.
TEST_P(StaleTemporary, IsRemovedByTheNextCreateOrOpen)
{
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    const std::string tmp = table::temporaryName(path);
    ASSERT_TRUE(LogTable::create(path));
    vantrel::test::writeFile(tmp, "SQLite format 3");
    vantrel::test::writeFile(tmp + "-journal", std::string(512, 'j'));
    LogTable table;
    if (GetParam().byCreate)
        ASSERT_TRUE(LogTable::create(path));
    else
        table.openPath(path);
    EXPECT_FALSE(std::filesystem::exists(tmp));
    EXPECT_FALSE(std::filesystem::exists(tmp + "-journal"));
    table.openPath(path);
    EXPECT_EQ(table.recCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, StaleTemporary, testing::Values(StaleCase{"Create", true}, StaleCase{"Open", false}),
                         [](const testing::TestParamInfo<StaleCase> &i) { return std::string(i.param.name); });
