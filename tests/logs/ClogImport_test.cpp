/*
 * Checks the import of a web server log into a table, from splitting bytes into lines up to the
 * state left after success, cancel or error. ImportCLOGFile reads the file through a line reader,
 * appends records to a LogTable and calls back into an ImportHost for progress, events and the
 * closing steps. The hosts here record those calls together with the state at that moment, so both
 * order and side effects can be compared. Separate SQLite connections look at the table file to
 * tell committed records from pending ones.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <filesystem>
#include <string>
#include <vector>

#include "logs/ClogImport.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::readFile;
using vantrel::test::RecordedMessages;
using vantrel::test::TempDir;
using vantrel::test::writeFile;

namespace {

// A line whose client host is host.
std::string line(const std::string &host)
{
    // Everything but the host is fixed, so records differ in the domain, and a test can expect
    // 2326 as the byte count.
    return host + " - - [10/Oct/2000:13:55:36 -0700] \"GET /docs/index.html HTTP/1.0\" 200 2326";
}

// n lines with hosts h1 .. hn, each ended by a line feed.
std::string lines(int n, int from = 1)
{
    std::string s;
    // With from set, a second batch continues the numbering: lines(20, 5) gives h5 to h24.
    for (int i = from; i < from + n; ++i)
        s += line("h" + std::to_string(i)) + "\n";
    return s;
}

std::vector<std::string> domains(LogTable &table)
{
    std::vector<std::string> out;
    // The mask has one bit for each wanted field; here the domain alone is requested.
    auto scan = table.scan(1u << fDomain);
    while (scan.next())
        out.emplace_back(scan.field(fDomain));
    return out;
}

// How many records a fresh connection sees in the table file: only what was committed.
int64_t committedRecords(const std::string &path)
{
    sqlite3 *db = nullptr;
    // Stays -1 when the file cannot be opened or has no log table, a value that no record count
    // can equal.
    int64_t n = -1;
    // Opened read-only and without the create flag, so looking at a missing file does not bring it
    // into being.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM log", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    // SQLite usually hands back a handle even when opening fails, so the close runs on both ways;
    // on a null handle it does nothing.
    sqlite3_close(db);
    return n;
}

// Gives "ok" for a sound database, and an empty text when the check could not be run at all.
std::string integrity(const std::string &path)
{
    sqlite3 *db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        // The column's text belongs to the statement, so it had to be copied into result before
        // this call frees it.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

// Whether this process holds a descriptor open on path.
bool isOpenHere(const std::string &path)
{
    std::error_code ec;
    // On Linux each entry here is a link to what the descriptor has open. The comparison is by
    // exact path, so path has to be absolute and free of links.
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code ec2;
        // A descriptor may be gone by the time it is looked up; the error code form then returns
        // an empty path, which does not match, instead of throwing.
        if (std::filesystem::read_symlink(e.path(), ec2) == std::filesystem::path(path))
            return true;
    }
    return false;
}

// The import's host with a session of its own; every other hook does nothing.
class SessionHost : public ImportHost {
public:
    Session &session() override { return session_; }
    // Lets const code such as state() read the session, as session() itself is not const.
    const Session &sessionState() const { return session_; }

private:
    Session session_;
};

// Records every hook with the state around it.
class RecordingHost : public SessionHost {
public:
    // Without clogPath the first letter of each state is '?', because there is no file to look
    // for. The table is held by reference and must outlive the host.
    RecordingHost(LogTable &table, std::string clogPath = {}) : table_(table), clogPath_(std::move(clogPath)) {}

    std::vector<std::string> events;
    std::vector<std::string> labels;
    std::string cancelAtLabel;   // processEvents sets CancelImport once the label shows this

    void showImportProgress() override { events.push_back("show " + state()); }
    void hideImportProgress() override { events.push_back("hide " + state()); }
    void setImportProgressLabel(const std::string &count) override { labels.push_back(count); }
    void processEvents() override
    {
        // The last label is compared, so the cancel comes in the same turn in which that number
        // was shown.
        if (!cancelAtLabel.empty() && !labels.empty() && labels.back() == cancelAtLabel)
            session().setCancelImport(true);
    }
    void UpdateDatabaseFilter() override { events.push_back("UpdateDatabaseFilter " + state()); }
    void SizeGridColumns() override { events.push_back("SizeGridColumns " + state()); }

private:
    // file open, grid suspended, deleted hidden, RefilterNeeded, Idle, records committed
    std::string state() const
    {
        // A capital letter means yes and a small one no. "FsdriC" says: log file open, grid not
        // suspended, deleted records not hidden, no refilter needed, import busy, records all
        // committed.
        std::string s;
        s += clogPath_.empty() ? '?' : isOpenHere(clogPath_) ? 'F' : 'f';
        s += table_.controlsDisabled() ? 'S' : 's';
        s += table_.deletedHidden() ? 'D' : 'd';
        s += sessionState().RefilterNeeded() ? 'R' : 'r';
        s += sessionState().Idle() ? 'I' : 'i';
        // With no table open there is nothing to count, so the state ends after the Idle letter,
        // as in "fsdri".
        if (table_.isOpen())
            s += committedRecords(table_.path()) == table_.recCount() ? 'C' : 'c';
        return s;
    }

    LogTable &table_;
    std::string clogPath_;
};

// ---- line splitting ----

struct SplitCase {
    const char *name;
    std::string bytes;
    std::vector<std::string> lines;
};

// A carriage return directly followed by a line feed is one break, the reverse order is two, and a
// break at the very end starts no further line. In "a\n\n\r\n\rb\n" the breaks are LF, LF, CR LF,
// CR and LF, which gives a, three empty lines and b. The byte 0x1A ends the file wherever it
// stands.
const SplitCase kSplitCases[] = {
    {"LineFeeds", "a\nb\nc", {"a", "b", "c"}},
    {"LineFeedAtTheEnd", "a\nb\nc\n", {"a", "b", "c"}},
    {"CarriageReturnLineFeeds", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
    {"CarriageReturnsAlone", "a\rb\rc\r", {"a", "b", "c"}},
    {"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"LineFeedThenCarriageReturnIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
    {"EmptyLinesKept", "a\n\n\r\n\rb\n", {"a", "", "", "", "b"}},
    {"OnlyABreak", "\n", {""}},
    {"OnlyACarriageReturnLineFeed", "\r\n", {""}},
    {"EmptyFile", "", {}},
    {"CtrlZEndsTheFile", "a\nb\x1a" "c\nd\n", {"a", "b"}},
    {"CtrlZAfterABreak", "a\r\n\x1a\r\nb", {"a"}},
    {"CtrlZAfterACarriageReturn", "a\r\x1a\nb", {"a"}},
    {"CtrlZFirst", "\x1a" "a\n", {}},
    {"EightBitAndNulBytesKept", std::string("\xff\x80\0x\n\xe4", 6), {std::string("\xff\x80\0x", 4), "\xe4"}},
    {"LongLines", std::string(100, 'x') + "\r\n" + std::string(37, 'y') + "\r" + std::string(250, 'z'),
     {std::string(100, 'x'), std::string(37, 'y'), std::string(250, 'z')}},
};

// Every case read with blocks of several sizes, so that each break also falls across a block boundary.
class LineSplitting : public testing::TestWithParam<std::tuple<SplitCase, size_t>> {};

TEST_P(LineSplitting, GivesTheLines)
{
    const auto &[c, block] = GetParam();
    TempDir dir;
    writeFile(dir.file("log"), c.bytes);
    // With a block of 1, a carriage return and its line feed arrive in separate reads, so the
    // reader has to remember the first across them.
    ClogLineReader reader(block);
    reader.open(dir.file("log"));
    std::vector<std::string> got;
    std::string_view l;
    // Each line is copied into got, so the result does not depend on how long a view from next
    // stays valid.
    while (reader.next(l))
        got.emplace_back(l);
    EXPECT_EQ(got, c.lines);
    // Asking again after the end must give the end once more.
    EXPECT_FALSE(reader.next(l));
}

// The block of 65536 takes each of these files whole, the small ones cut them at different places,
// and the results must be equal.
INSTANTIATE_TEST_SUITE_P(Files, LineSplitting,
                         testing::Combine(testing::ValuesIn(kSplitCases), testing::Values(1, 2, 3, 7, 65536)),
                         [](const auto &info) {
                             // Joins case and block size, as in "Mixed_Block3", because test names
                             // within a suite have to be unique.
                             return std::string(std::get<0>(info.param).name) + "_Block"
                                    + std::to_string(std::get<1>(info.param));
                         });

// ---- the length of one line is bounded, whatever the block size ----

struct LongLineCase {
    const char *name;
    std::string bytes;
    // Counts the bytes of the line without its break: "abcde\r\n" still fits a limit of 5.
    size_t maxLine;
    std::vector<std::string> lines;  // read before the error, or all of them
    size_t failingLine;              // 0: no error
};

const LongLineCase kLongLineCases[] = {
    {"AtTheLimit", "abcde\r\nfghij\rklmno", 5, {"abcde", "fghij", "klmno"}, 0},
    {"OneOverTheLimit", "abc\nabcdef\nx\n", 5, {"abc"}, 2},
    {"OverTheLimitWithoutAnyBreak", std::string(40, 'z'), 5, {}, 1},
    {"OverTheLimitAtTheEndOfTheFile", "a\nb\nabcdef", 5, {"a", "b"}, 3},
    {"OverTheLimitBeforeACarriageReturn", "ab\rabcdef\r\nc", 5, {"ab"}, 2},
    {"CtrlZBeforeTheLongPart", "abc\n\x1a" "abcdefgh", 5, {"abc"}, 0},
};

class LongLines : public testing::TestWithParam<std::tuple<LongLineCase, size_t>> {};

TEST_P(LongLines, EndTheReadingWithTheLineNumber)
{
    const auto &[c, block] = GetParam();
    TempDir dir;
    writeFile(dir.file("log"), c.bytes);
    ClogLineReader reader(block, c.maxLine);
    reader.open(dir.file("log"));
    std::vector<std::string> got;
    std::string_view l;
    try {
        while (reader.next(l))
            got.emplace_back(l);
        // Reached when the reading ended without an exception, which is right just for the rows
        // with failingLine 0.
        EXPECT_EQ(c.failingLine, 0u) << "no error";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Line " + std::to_string(c.failingLine) + " of file \"" + dir.file("log")
                                             + "\" is longer than 5 bytes; the import stops there.");
    }
    EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Files, LongLines,
                         testing::Combine(testing::ValuesIn(kLongLineCases), testing::Values(1, 2, 3, 7, 65536)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_Block"
                                    + std::to_string(std::get<1>(info.param));
                         });

class ClogImport : public testing::Test {
protected:
    // Declared first because clog and db are built from it. Members are destroyed in reverse
    // order, so table goes before the folder that holds its file.
    TempDir dir;
    std::string clog = dir.file("access.log");
    std::string db = dir.file("log.dbf");
    LogTable table;
    RecordedMessages messages;
};

TEST_F(ClogImport, SameRecordsWhateverTheBreaksAndTheEndOfTheFile)
{
    // One body mixes all three kinds of break and leaves its last line without any; the loop then
    // adds different endings, the last one with a line behind 0x1A that must not be imported.
    const std::string body = line("a.com") + "\r\n" + line("b.org") + "\n" + line("c.net") + "\r" + line("d.uk");
    for (const std::string &bytes : {body, body + "\n", body + "\r\n", body + "\x1a" + line("e.de") + "\n"}) {
        // With the table closed, each round makes db anew; into an open table the import would
        // append, and the second round would show eight records.
        table.close();
        writeFile(clog, bytes);
        RecordingHost host(table);
        ImportCLOGFile(host, table, clog, db);
        EXPECT_EQ(domains(table), (std::vector<std::string>{"a.com", "b.org", "c.net", "d.uk"}));
        // Records are numbered from 1, so 4 is the last one, d.uk.
        auto all = table.read(4);
        EXPECT_EQ(all[fDomExt], "uk");
        EXPECT_EQ(all[fBytes], "2326");
    }
}

TEST_F(ClogImport, ALineLongerThanTheReadBlock)
{
    // Three blocks of path alone make the line span several reads, so it has to be put together
    // from pieces.
    const std::string longPath = "/" + std::string(3 * ClogLineReader::kDefaultBlockSize, 'p') + "/f.html";
    writeFile(clog, line("a") + "\n" + "b - - [10/Oct/2000:13:55:36 -0700] \"GET " + longPath + " HTTP/1.0\" 200 7\r\n"
                        + line("c"));
    RecordingHost host(table);
    ImportCLOGFile(host, table, clog, db);
    ASSERT_EQ(domains(table), (std::vector<std::string>{"a", "b", "c"}));
    const Record r = table.read(2);
    EXPECT_EQ(r[fFile], "f.html");
    EXPECT_EQ(r[fDirectory], longPath.substr(0, kVFieldLimit));   // cut to the field's room
    EXPECT_EQ(r[fBytes], "7");
}

TEST_F(ClogImport, EmptyFileCreatesTheTableWithoutMessage)
{
    writeFile(clog, "");
    RecordingHost host(table);
    ImportCLOGFile(host, table, clog, db);
    EXPECT_TRUE(table.isOpen());
    // An empty log still makes a table, at the path given for it.
    EXPECT_EQ(table.path(), db);
    EXPECT_EQ(table.recCount(), 0);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(host.session().Idle());
}

TEST_F(ClogImport, ProgressEveryTenthRecordAndCancelAtTheNextOne)
{
    writeFile(clog, lines(100));
    RecordingHost host(table);
    // Meant for the second import below; the first runs with late, which presses Cancel one step
    // later.
    host.cancelAtLabel = "20";
    // Cancel pressed while the label shows 20 is seen in the events of the step at 30.
    struct : RecordingHost {
        using RecordingHost::RecordingHost;
        bool pressed = false;
        void processEvents() override
        {
            // The test comes before the setting, so the turn at 20 merely notes the press and the
            // turn at 30 passes it on. By then 30 records are stored.
            if (pressed)
                session().setCancelImport(true);
            // back() needs at least one label, so this hook relies on the import setting the label
            // before it lets events run.
            if (labels.back() == "20")
                pressed = true;
        }
    } late(table);
    ImportCLOGFile(late, table, clog, db);
    EXPECT_EQ(late.labels, (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(table.recCount(), 30);
    EXPECT_EQ(domains(table).back(), "h30");
    EXPECT_TRUE(late.session().Idle());
    EXPECT_TRUE(messages.texts.empty());

    // Cancel already set when the label shows 20 stops right after that line.
    LogTable other;
    ImportCLOGFile(host, other, clog, dir.file("other.dbf"));
    EXPECT_EQ(other.recCount(), 20);
    // A cancelled import leaves the flag set, so the caller can still see how it ended.
    EXPECT_TRUE(host.session().CancelImport());

    // The flag is cleared at the start of the next import.
    SessionHost quiet;
    quiet.session().setCancelImport(true);
    LogTable third;
    ImportCLOGFile(quiet, third, clog, dir.file("third.dbf"));
    EXPECT_EQ(third.recCount(), 100);
    EXPECT_FALSE(quiet.session().CancelImport());
}

// A filter that something sets on the table while the GUI has its turn hides most records: the
// progress (and with it the GUI's turns and the Cancel) still comes at every tenth record stored.
TEST_F(ClogImport, AFilterSetMidImportDoesNotStarveTheProgress)
{
    writeFile(clog, lines(100));
    struct : RecordingHost {
        using RecordingHost::RecordingHost;
        LogTable *target = nullptr;
        void processEvents() override
        {
            // The first label is 10, so the filter comes on with ten records stored. It lets only
            // h5 through: a step counted from the visible records would stay at 1 and no further
            // label would come.
            if (labels.size() == 1)
                target->setFilter("Domain = \"h5\"");
            // Ending at 60 shows that Cancel still works with the filter on, as 40 lines are left.
            if (labels.back() == "60")
                session().setCancelImport(true);
        }
    } host(table);
    host.target = &table;
    ImportCLOGFile(host, table, clog, db);
    EXPECT_EQ(host.labels, (std::vector<std::string>{"10", "20", "30", "40", "50", "60"}));
    EXPECT_EQ(table.recCount(), 60);
}

TEST_F(ClogImport, IntoAnOpenTableCountsFromWhatItHeld)
{
    ASSERT_TRUE(LogTable::create(db));
    table.openPath(db);
    // Starting at 1005, twelve more records reach 1017. The one multiple of ten on the way is
    // 1010, which explains the single label below.
    for (int i = 0; i < 1005; ++i)
        table.append(Record{"old"});
    table.markDeleted(3);   // visible and counted during the import
    table.setFilter("Domain = \"zzz\"");   // removed for the import
    ASSERT_EQ(table.count(), 0);
    writeFile(clog, lines(12));
    RecordingHost host(table);
    // The last path would be used to create a table; as one is open already, no file may appear
    // there.
    ImportCLOGFile(host, table, clog, dir.file("unused.dbf"));
    EXPECT_EQ(host.labels, (std::vector<std::string>{"1010"}));
    EXPECT_EQ(table.recCount(), 1017);
    EXPECT_EQ(table.read(1006)[fDomain], "h1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("unused.dbf")));
    EXPECT_TRUE(table.deletedHidden());
    // All 1017 records less the one marked deleted, which is hidden again after the import.
    EXPECT_EQ(table.count(), 1016);
    // The global filter is put back by UpdateDatabaseFilter, which this host leaves alone.
    EXPECT_EQ(table.filter(), "");
    EXPECT_TRUE(host.session().RefilterNeeded());
}

TEST_F(ClogImport, ConversionErrorKeepsTheRecordsBeforeIt)
{
    // The empty line in fifth place has no number to convert and raises the error. The twenty good
    // lines behind it must not be imported.
    writeFile(clog, lines(4) + "\n" + lines(20, 5));
    // Given the log's path, the host can report whether the file is still open at each step.
    RecordingHost host(table, clog);
    try {
        ImportCLOGFile(host, table, clog, db);
        FAIL() << "no error";
    } catch (const ConversionError &e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
    EXPECT_TRUE(host.session().Idle());
    EXPECT_TRUE(table.deletedHidden());
    EXPECT_FALSE(table.controlsDisabled());
    EXPECT_EQ(table.recCount(), 4);
    EXPECT_EQ(committedRecords(db), 4);
    // The closing steps have run before the exception reaches the caller: file closed, grid
    // released, deleted records hidden, refilter requested, Idle set and the four records
    // committed.
    EXPECT_EQ(host.events.back(), "SizeGridColumns fsDRIC");
    // Closing and reopening shows that the records are in the file and not just in this
    // connection.
    table.close();
    EXPECT_EQ(integrity(db), "ok");
    table.openPath(db);
    EXPECT_EQ(domains(table), (std::vector<std::string>{"h1", "h2", "h3", "h4"}));
}

TEST_F(ClogImport, CreateFailedIsShownOnceAndLeavesNoTableOpen)
{
    writeFile(clog, lines(5));
    RecordingHost host(table, clog);
    // The folder does not exist, so the table cannot be created. That is told to the user as a
    // message, and no exception leaves the import.
    ImportCLOGFile(host, table, clog, dir.file("missing-dir/log.dbf"));
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Create failed"}));
    EXPECT_FALSE(table.isOpen());
    EXPECT_TRUE(host.session().Idle());
    EXPECT_TRUE(table.deletedHidden());
    EXPECT_TRUE(host.labels.empty());
    // The progress window is never shown; the end steps run all the same.
    EXPECT_EQ(host.events, (std::vector<std::string>{"hide fsdri", "UpdateDatabaseFilter fsDRi",
                                                     "SizeGridColumns fsDRI"}));
}

TEST_F(ClogImport, UnreadableClogFileLeavesAnExistingTableUntouched)
{
    ASSERT_TRUE(LogTable::create(db));
    table.openPath(db);
    table.append(Record{"kept"});
    table.close();
    // Keeping the bytes makes the comparison strict: even a rewrite with the same records could
    // show up as a difference.
    const std::string before = readFile(db);
    std::filesystem::create_directory(dir.file("a-directory"));

    for (const std::string &bad : {dir.file("no-such.log"), dir.file("a-directory")}) {
        // A new host for each path, so that no session state is carried over from the round
        // before.
        RecordingHost host(table);
        try {
            ImportCLOGFile(host, table, bad, db);
            FAIL() << "no error for " << bad;
        } catch (const FileError &e) {
            // Linux lets a directory be opened for reading and fails on the read, yet both cases
            // must be reported in the same form, as a failed open.
            const std::string reason = bad == dir.file("no-such.log") ? "No such file or directory" : "Is a directory";
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + bad + "\": " + reason);
        }
        EXPECT_FALSE(table.isOpen());
        EXPECT_TRUE(host.session().Idle());
        EXPECT_TRUE(table.deletedHidden());
        EXPECT_EQ(readFile(db), before);
        EXPECT_TRUE(messages.texts.empty());
    }
    table.openPath(db);
    EXPECT_EQ(domains(table), (std::vector<std::string>{"kept"}));
}

TEST_F(ClogImport, EndStepsInTheirOrder)
{
    writeFile(clog, lines(25));
    RecordingHost host(table, clog);
    // The log file is closed and the records are committed before the progress window goes. The
    // grid is still suspended at that point and is released before the filter is restored. Idle is
    // set between UpdateDatabaseFilter and SizeGridColumns.
    ImportCLOGFile(host, table, clog, db);
    // F/f CLOG file open, S/s grid suspended, D/d deleted hidden, R/r RefilterNeeded, I/i Idle,
    // C/c records committed.
    EXPECT_EQ(host.events, (std::vector<std::string>{"show FsdriC", "hide fSdriC", "UpdateDatabaseFilter fsDRiC",
                                                     "SizeGridColumns fsDRIC"}));
    // With 25 lines the last five reach no multiple of ten, so no label follows 20.
    EXPECT_EQ(host.labels, (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(table.recCount(), 25);
}

TEST_F(ClogImport, ErrorOfAnEndStepIsPassedOnAfterTheOthers)
{
    writeFile(clog, lines(3));
    struct : RecordingHost {
        using RecordingHost::RecordingHost;
        // Throws in place of recording, so this step leaves no entry in events.
        void UpdateDatabaseFilter() override { throw Error("bad filter"); }
    } host(table);
    EXPECT_THROW(ImportCLOGFile(host, table, clog, db), Error);
    EXPECT_TRUE(host.session().Idle());
    ASSERT_FALSE(host.events.empty());
    // rfind with position 0 tests for a prefix, since the state letters follow the name. The step
    // after the failing one has therefore still run.
    EXPECT_EQ(host.events.back().rfind("SizeGridColumns", 0), 0u);
    EXPECT_EQ(committedRecords(db), 3);
}

// A line of more than 16 MiB ends the import like a conversion error: the records before it stay.
TEST_F(ClogImport, ALineLongerThanSixteenMebibytesEndsTheImportNamingIt)
{
    // Two good lines, then one a single byte over the limit, then h3 to h5, which must not be
    // reached.
    writeFile(clog, lines(2) + std::string(ClogLineReader::kMaxLineLength + 1, 'x') + "\n" + lines(3, 3));
    RecordingHost host(table, clog);
    try {
        ImportCLOGFile(host, table, clog, db);
        FAIL() << "no error";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "Line 3 of file \"" + clog + "\" is longer than 16 MiB; the import stops there.");
    }
    EXPECT_TRUE(host.session().Idle());
    EXPECT_EQ(host.events.back(), "SizeGridColumns fsDRIC");
    EXPECT_EQ(domains(table), (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(committedRecords(db), 2);
}

// Only a regular file is read: a named pipe without a writer, a device or a socket is refused at once,
// before any table is created and before the progress window is shown.
struct NotAFileCase {
    const char *name;
    // A plain function pointer, so a row can name a function or use a lambda without captures.
    std::string (*make)(const TempDir &dir);  // the path to import
    const char *reason;
};

// Opening a named pipe for reading normally blocks until a writer opens it, so an import that just
// opened the path would hang.
std::string makeFifo(const TempDir &dir)
{
    const std::string p = dir.file("pipe");
    if (::mkfifo(p.c_str(), 0600) != 0)
        ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    return p;
}

std::string makeSocket(const TempDir &dir)
{
    const std::string p = dir.file("sock");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is left out of the copy, so the path stays
    // ended by a zero. The room is small, 108 bytes on Linux, so the folder's path must be short.
    std::strncpy(a.sun_path, p.c_str(), sizeof a.sun_path - 1);
    // Binding is what creates the socket's file. It stays in the folder after the descriptor is
    // closed, which is all the import has to meet.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        ADD_FAILURE() << "bind: " << std::strerror(errno);
    ::close(fd);
    return p;
}

std::string linkToDevZero(const TempDir &dir)
{
    const std::string p = dir.file("zero.log");
    // The import has to judge what the link leads to, not the link. /dev/zero delivers bytes
    // without end and without a line break.
    std::filesystem::create_symlink("/dev/zero", p);
    return p;
}

const NotAFileCase kNotAFileCases[] = {
    {"NamedPipeWithoutWriter", makeFifo, "Is a named pipe, not a regular file"},
    {"DevZero", [](const TempDir &) { return std::string("/dev/zero"); }, "Is a device, not a regular file"},
    {"LinkToDevZero", linkToDevZero, "Is a device, not a regular file"},
    {"Socket", makeSocket, "Is a socket, not a regular file"},
};

class NotARegularFile : public testing::TestWithParam<NotAFileCase> {};

TEST_P(NotARegularFile, IsRefusedBeforeAnythingElse)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    const std::string db = dir.file("log.dbf");
    // Holds plain values, so the thread only collects them and the expectations are checked in the
    // test itself.
    struct Outcome {
        std::string error;
        bool tableOpen = false, idle = false, progressShown = false;
    };
    // The import runs on a thread of its own, so that a hang fails the test instead of stopping it.
    auto promise = std::make_shared<std::promise<Outcome>>();
    // The detached thread may outlive this function after a failure. It therefore shares ownership
    // of the promise and copies both paths, and refers to nothing on this stack.
    std::future<Outcome> future = promise->get_future();
    std::thread([promise, path, db] {
        Outcome out;
        LogTable table;
        RecordingHost host(table);
        try {
            ImportCLOGFile(host, table, path, db);
        } catch (const FileError &e) {
            out.error = e.what();
        }
        out.tableOpen = table.isOpen();
        out.idle = host.session().Idle();
        // Each event starts with the name of its hook, so the prefix tells whether the progress
        // window was shown.
        for (const std::string &event : host.events)
            out.progressShown |= event.rfind("show", 0) == 0;
        promise->set_value(out);
    }).detach();
    // The write end is opened without blocking: on a pipe that nobody reads this fails at once, so
    // letting the reader go cannot hang in turn.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let a reader of the pipe go: a writer opens it and closes it at once.
        if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close(fd);
        // An assertion rather than an expectation, because get() below would wait without limit
        // for a thread that is still stuck.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the import hangs";
        ADD_FAILURE() << "the import hung until a writer came";
    }
    const Outcome out = future.get();
    EXPECT_EQ(out.error, "Cannot open file \"" + path + "\": " + GetParam().reason);
    EXPECT_FALSE(out.tableOpen);
    EXPECT_TRUE(out.idle);
    EXPECT_FALSE(out.progressShown);
    // The check of the file type comes before the table is created, so a refused path leaves no
    // database behind.
    EXPECT_FALSE(std::filesystem::exists(db));
}

INSTANTIATE_TEST_SUITE_P(Paths, NotARegularFile, testing::ValuesIn(kNotAFileCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
