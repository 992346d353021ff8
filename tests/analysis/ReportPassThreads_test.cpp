// The pass counting on several threads against the pass on the calling thread alone, over a generated
// table: random queries must come out the same grid for grid (rows, columns, cells, the order of the
// sorts); progress, Cancel, a table changed under the pass and failures while counting behave as the
// pass on one thread does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "QueryTestSupport.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "analysis/ReportPass.h"
#include "base/Clock.h"
#include "logs/Dates.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

using namespace vantrel;
using test::gridRows;
using Rows = std::vector<std::string>;

namespace {

// The generated table's row count. Records 5 and kRecords - 5 (2995) carry codes found nowhere
// else, and neither is among the deleted rows, so the failure tests depend on both staying
// visible. Check the stepping in generatedTable before changing this number.
constexpr int kRecords = 3000;
constexpr int kThreads = 4;

// Values with case variants, nulls, odd byte counts and dates around the fixed today (15 March 1998).
Record generatedRecord(int recno, std::mt19937 &rnd)
{
    // Each listed value is equally likely, so writing one twice doubles its share: "200" stands
    // twice among the six codes below and comes up in a third of the draws.
    const auto pick = [&](std::initializer_list<const char *> values) {
        std::uniform_int_distribution<size_t> d(0, values.size() - 1);
        return std::string(*(values.begin() + long(d(rnd))));
    };
    const auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    Record r;
    const int host = number(0, 40);
    // Host 0 leaves the whole field empty, since the conditional covers the entire concatenation.
    // Otherwise a quarter of the names start in capitals, and one suffix has a capital variant, so
    // the same host turns up in several spellings.
    r[fDomain] = host == 0 ? "" : (number(0, 3) == 0 ? "HOST" : "host") + std::to_string(host) + pick({".com", ".de", ".org", ".COM"});
    r[fUser] = pick({"-", "a", "B", ""});
    r[fPassword] = pick({"-", ""});
    // The dates lie on both sides of today and in other years. One value is no date and one is
    // empty, so range checks also meet dates they cannot read.
    r[fDate] = pick({"02/27/98", "03/01/98", "03/08/98", "03/09/98", "03/14/98", "03/15/98", "03/16/98", "12/31/97",
                     "01/02/00", "bad", ""});
    r[fTime] = pick({"10:00:00 +0100", "23:59:59 +0100"});
    r[fCommand] = pick({"GET", "get", "POST", "HEAD", ""});
    r[fDirectory] = pick({"/", "/docs/", "/DOCS/", "/img/", ""});
    // About one name in five gets a number appended, which widens the set of distinct files. An
    // empty pick can get one too, leaving a name made of digits only.
    r[fFile] = pick({"index.html", "INDEX.HTML", "logo.gif", "a.html", "form.cgi", ""}) + (number(0, 4) == 0 ? std::to_string(number(0, 30)) : "");
    r[fProtocol] = pick({"HTTP/1.0", "HTTP/1.1"});
    // 501 and 502 are not in the random list, so each occurs in exactly one record. The failure
    // tests use them to aim a query at a single known row.
    r[fCode] = recno == 5 ? "501" : recno == kRecords - 5 ? "502" : pick({"200", "200", "304", "404", "500", ""});
    // "123" and "0123" have the same number but different text, and signs, a dash and an empty
    // value are mixed in, so a grid that treats text and sums differently on two threads would
    // show it.
    r[fBytes] = pick({"0", "123", "0123", "-", "-5", "4096", "99999", "+7", ""});
    r[fDayOfWeek] = pick({"Sunday", "Monday", "Tuesday", "Saturday"});
    r[fMonth] = pick({"1", "2", "3", "12"});
    r[fWeek] = std::to_string(number(1, 12));
    r[fHour] = pick({"00", "08", "09", "14", "23"});
    r[fDomExt] = pick({"com", "de", "org", "COM", ""});
    return r;
}

// Built once for the test program; every test opens it.
const std::string &generatedTable()
{
    // The folder has to be constructed before the path, whose initializer writes into it. Being
    // static, it also outlives every test that opens the file.
    static test::TempDir dir;
    static const std::string path = [] {
        const std::string p = dir.file("generated.dbf");
        LogTable t;
        LogTable::create(p);
        t.openPath(p);
        // The fixed seed gives the same records on every run of one build, so a failing comparison
        // can be repeated.
        std::mt19937 rnd(20261226);
        for (int i = 1; i <= kRecords; ++i)
            t.append(generatedRecord(i, rnd));
        // Marks 7, 104, 201 and so on up to 2917, 31 records spread over the whole table, so that
        // ranges given to different threads contain rows to be skipped. Records 1, 5 and 2995 are
        // not hit.
        for (int i = 7; i <= kRecords; i += 97)
            t.markDeleted(i);
        t.close();
        return p;
    }();
    return path;
}

// Chooses which parts of a definition randomQuery draws; the parts switched off keep the defaults
// of TQueryRecord. The case table fills these flags by position, so their order matters.
struct QueryKind {
    bool second = false;      // a second break-down
    bool bytes = false;       // count types 0, 1 and others
    bool dates = false;       // date ranges
    bool criteria = false;    // field criteria
};

// Draws one definition from the generator. How many numbers are taken depends on the kind, so a
// seed stands for a fixed set of queries only together with its kind.
TQueryRecord randomQuery(const QueryKind &kind, std::mt19937 &rnd)
{
    const auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    TQueryRecord r;
    r.Name = "q" + std::to_string(number(0, 999));
    r.FirstBreakDown = FieldIndexToName(number(0, kFieldCount - 1));
    // Even when a second break-down is allowed, a quarter of the queries go without one, which
    // mixes both grid shapes in one pass.
    if (kind.second && number(0, 3) != 0)
        r.SecondBreakDown = FieldIndexToName(number(0, kFieldCount - 1));
    r.FirstSortByCount = RecordBool(number(0, 1));
    r.SecondSortByCount = RecordBool(number(0, 1));
    // Type 2 comes up in a quarter of the queries; 0 and 1 share the rest evenly.
    if (kind.bytes)
        r.CountType = number(0, 3) == 0 ? 2 : number(0, 1);
    // The start falls on day 1 to 10 of March and the end on day 9 to 20, so the pair can be
    // reversed: from the 10th to the 9th is a possible draw.
    if (kind.dates) {
        r.DateType = number(0, 4);
        r.FromDate = double(toDateValue(CivilDate{1998, 3, number(1, 10)}));
        r.ToDate = double(toDateValue(CivilDate{1998, 3, number(9, 20)}));
    }
    if (kind.criteria) {
        // The index drawn below runs from 0 to 9, so this list has to keep ten entries or the
        // bounds must change with it.
        static const char *const texts[] = {"200", "host1", "GET", "get", "html", "03/14/98", "100", "0123", "", "Sunday"};
        for (int k = 0; k < kCriteria; ++k) {
            // Each criterion is on with a chance of one in three. Its field, operator and text are
            // drawn even when it is off, so leftovers in an unused criterion must not affect the
            // counts.
            r.FilterOn[size_t(k)] = RecordBool(number(0, 2) == 0);
            r.FilterField[size_t(k)] = number(0, 14);
            r.FilterOperator[size_t(k)] = number(0, 7);
            r.FilterText[size_t(k)] = texts[number(0, 9)];
        }
        // A conjunction joins two neighbouring criteria, so there is one fewer of them than of
        // criteria.
        for (int k = 0; k < kCriteria - 1; ++k)
            r.Conjunction[size_t(k)] = number(0, 1);
    }
    return r;
}

// One parameter set: the seed fixes the sixteen queries, and an empty tableFilter leaves the table
// unfiltered.
struct RandomCase {
    const char *name;
    QueryKind kind;
    unsigned seed;
    const char *tableFilter;
};

const RandomCase kRandomCases[] = {
    {"OneBreakDownHits", {}, 1, ""},
    {"TwoBreakDowns", {true, false, false, false}, 2, ""},
    {"CountTypes", {true, true, false, false}, 3, ""},
    {"DateRanges", {false, false, true, false}, 4, ""},
    {"Criteria", {true, false, false, true}, 5, ""},
    {"EverythingTogether", {true, true, true, true}, 6, ""},
    {"UnderTheTableFilter", {true, true, true, true}, 7, "Code <> \"404\""},
};

// Working copies of the definitions and a prepared pass over them.
struct Copies {
    Copies(const std::vector<TQueryRecord> &defs, int threads)
    {
        // The list holds plain pointers to objects owned by copies. Each object sits behind its
        // own unique_ptr, so the pointers stay valid while the vector grows.
        for (const TQueryRecord &r : defs)
            list.push_back(copies.emplace_back(std::make_unique<TQueryObject>(r)).get());
        pass = std::make_unique<ReportPass>(list);
        // The second argument is the table size below which the pass stays on the calling thread;
        // 0 lets it use the threads whatever the size. Both are set before prepare.
        pass->setThreads(threads, 0);
        pass->prepare();
    }
    // Members are destroyed in reverse order, so the pass goes before the query objects it was
    // given.
    std::vector<std::unique_ptr<TQueryObject>> copies;
    std::vector<TQueryObject *> list;
    std::unique_ptr<ReportPass> pass;
};

class PassThreadsTest : public testing::Test {
protected:
    // Each test opens the same file through its own LogTable. Some tests mark or append records,
    // so totals are compared with table.count() and not with a fixed number.
    void SetUp() override { table.openPath(generatedTable()); }

    // Copies of the definitions, counted in one pass and finished; the grids as text.
    std::vector<Rows> run(const std::vector<TQueryRecord> &defs, int threads, bool *complete = nullptr,
                          const std::function<bool(int64_t)> &afterRecord = {})
    {
        Copies run(defs, threads);
        // The result is false when afterRecord asked to stop. If the scan throws, the lines below
        // are skipped and counted and threadsUsed keep their earlier values.
        const bool done = run.pass->scan(table, afterRecord);
        if (complete)
            *complete = done;
        counted = run.pass->recordsCounted();
        threadsUsed = run.pass->threadsUsed();
        // Finishing also follows a stopped scan, so the grids can be compared with the partial
        // count. The text is read only after this step.
        run.pass->finishAll();
        std::vector<Rows> grids;
        for (const TQueryObject *q : run.list)
            grids.push_back(gridRows(*q->aGrid));
        return grids;
    }

    // Keeps today the same for each pass a test makes, so date ranges relative to today cannot
    // differ between them.
    const FixedClock fixed{QDate(1998, 3, 15)};
    LogTable table;
    // This and threadsUsed describe the latest run only, so a test has to check them before it
    // calls run again.
    int64_t counted = 0;
    int threadsUsed = 0;
};

class PassThreadsRandom : public PassThreadsTest, public testing::WithParamInterface<RandomCase> {};

TEST_P(PassThreadsRandom, EqualsThePassOnOneThread)
{
    // The filter has to be on before the first run, because both runs and the visible count must
    // see the same records.
    if (*GetParam().tableFilter)
        table.setFilter(GetParam().tableFilter);
    std::mt19937 rnd(GetParam().seed);
    std::vector<TQueryRecord> defs;
    for (int i = 0; i < 16; ++i)
        defs.push_back(randomQuery(GetParam().kind, rnd));
    const std::vector<Rows> alone = run(defs, 1);
    EXPECT_EQ(threadsUsed, 1);
    const int64_t visible = table.count();
    EXPECT_EQ(counted, visible);
    const std::vector<Rows> threaded = run(defs, kThreads);
    // Without this check a pass that quietly fell back to one thread would be compared with itself
    // and the test would prove nothing.
    EXPECT_EQ(threadsUsed, kThreads);
    EXPECT_EQ(counted, visible);
    // A size mismatch must end the test here, since the loop indexes both vectors by query.
    ASSERT_EQ(threaded.size(), alone.size());
    for (size_t q = 0; q < defs.size(); ++q)
        EXPECT_EQ(threaded[q], alone[q]) << "query " << q << " by " << defs[q].FirstBreakDown << "/"
                                         << defs[q].SecondBreakDown;
}

INSTANTIATE_TEST_SUITE_P(Queries, PassThreadsRandom, testing::ValuesIn(kRandomCases),
                         [](const testing::TestParamInfo<RandomCase> &i) { return std::string(i.param.name); });

// A query listed again with the very same definition gets the grid it would have counted itself, a
// grid of its own; a query that differs in anything counts for itself.
TEST_F(PassThreadsTest, RepeatedQueriesCountOnceAndFinishApart)
{
    std::mt19937 rnd(11);
    const TQueryRecord a = randomQuery({true, true, false, true}, rnd);
    TQueryRecord b = test::queryOn("File", "", 1);
    // Differs from a only in a sort setting. The counts would be equal, but the finished grid need
    // not be, so it may not borrow the grid of a.
    TQueryRecord aSorted = a;
    aSorted.FirstSortByCount = RecordBool(!a.FirstSortByCount);
    for (const int threads : {1, kThreads}) {
        // Positions 0, 2 and 4 hold a, 1 and 5 hold b, and 3 holds the re-sorted variant, so
        // repeats are not next to each other.
        const std::vector<Rows> together = run({a, b, a, aSorted, a, b}, threads);
        const std::vector<Rows> aAlone = run({a}, threads), bAlone = run({b}, threads),
                                sortedAlone = run({aSorted}, threads);
        EXPECT_EQ(together[0], aAlone[0]);
        EXPECT_EQ(together[2], aAlone[0]);
        EXPECT_EQ(together[4], aAlone[0]);
        EXPECT_EQ(together[1], bAlone[0]);
        EXPECT_EQ(together[5], bAlone[0]);
        EXPECT_EQ(together[3], sortedAlone[0]);
    }
}

TEST_F(PassThreadsTest, ProgressAscendsOnTheCallingThreadToTheTotal)
{
    std::vector<int64_t> seen;
    bool elsewhere = false;
    const auto caller = std::this_thread::get_id();
    bool complete = false;
    run({test::queryOn("Domain"), test::queryOn("Hour", "Code")}, kThreads, &complete, [&](int64_t n) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        seen.push_back(n);
        return true;
    });
    EXPECT_TRUE(complete);
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(seen.empty());
    // Sorted with no two neighbours equal means strictly ascending: a position reported twice
    // fails as well as one that goes back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()) && std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    EXPECT_EQ(seen.back(), table.count());
}

TEST_F(PassThreadsTest, CancelStopsEveryThreadAndKeepsWhatWasCounted)
{
    int calls = 0;
    bool complete = true;
    // The callback refuses at its first call. It must not be asked again, even though several
    // threads are counting at that moment.
    const std::vector<Rows> grids = run({test::queryOn("Hour")}, kThreads, &complete, [&](int64_t) {
        ++calls;
        return false;
    });
    EXPECT_FALSE(complete);
    EXPECT_EQ(calls, 1);
    // Only an upper bound is checked, because how far the other threads got before they stopped is
    // not fixed.
    EXPECT_LE(counted, table.count());
    // The finished grid totals what was counted.
    EXPECT_EQ(grids[0].back(), "SubTotal|" + std::to_string(counted) + "|" + std::to_string(counted));
}

struct ChangeCase {
    const char *name;
    std::function<void(LogTable &)> change;
};

class PassThreadsTableChanged : public PassThreadsTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(PassThreadsTableChanged, FailsInsteadOfCountingPartOfTheTable)
{
    // Limits the change to the first progress call; the callback may be called again before the
    // pass notices. It returns true throughout, so the scan can only end early through the error
    // and not through Cancel.
    bool changed = false;
    EXPECT_THROW(run({test::queryOn("Hour")}, kThreads, nullptr,
                     [&](int64_t) {
                         if (!changed)
                             GetParam().change(table);
                         changed = true;
                         return true;
                     }),
                 TableError);
}

INSTANTIATE_TEST_SUITE_P(Changes, PassThreadsTableChanged, testing::Values(
    ChangeCase{"Closed", [](LogTable &t) { t.close(); }},
    ChangeCase{"Refiltered", [](LogTable &t) { t.setFilter("Code == \"200\""); }},
    ChangeCase{"Marked", [](LogTable &t) { t.markDeleted(1); }},
    ChangeCase{"Appended", [](LogTable &t) { t.append(Record{}); }}),
    [](const testing::TestParamInfo<ChangeCase> &i) { return std::string(i.param.name); });

// Two queries that fail at the first record they count, each with its own message: one counts only
// record 5 (Code 501, at the start of the first range), the other only record kRecords - 5 (Code 502,
// in the last range). Whichever comes first in the list, the failure raised is the one of record 5, as
// counting one record after the other meets it first.
struct FailureCase {
    const char *name;
    bool earlyFirst;
};

class PassThreadsFailure : public PassThreadsTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PassThreadsFailure, TheFailureOfTheLowestRecordIsRaised)
{
    // Builds a query whose single active criterion compares Code with one value; the other three
    // slots are off. With a code that occurs once, the query counts exactly one record.
    const auto onlyCode = [](const char *code, const char *second) {
        TQueryRecord r = test::queryOn("Code", second);
        r.FilterOn = {1, 0, 0, 0};
        r.FilterField = {8, -1, -1, -1};   // Code
        r.FilterOperator = {1, -1, -1, -1};   // Is
        r.FilterText = {code, "", "", ""};
        return r;
    };
    // A sparse grid refuses new columns first, a dense one new rows.
    const TQueryRecord early = onlyCode("501", "Hour"), late = onlyCode("502", "");
    std::vector<TQueryRecord> defs = GetParam().earlyFirst ? std::vector{early, late} : std::vector{late, early};
    // One thread is the reference for which failure comes first. With several threads the
    // exception also has to reach the calling thread, where the catch below waits for it.
    for (const int threads : {1, kThreads}) {
        Copies failing(defs, threads);
        // Has to come after the Copies constructor, because prepare makes fresh grids and would
        // undo it.
        for (TQueryObject *q : failing.list)
            q->aGrid->permuteRows(2, {});   // finishing has begun: counting fails
        try {
            failing.pass->scan(table);
            ADD_FAILURE() << "no failure on " << threads << " threads";
        } catch (const std::logic_error &e) {
            // The message tells the two queries apart: the query for 501 complains about columns,
            // the one for 502 would complain about rows.
            EXPECT_STREQ(e.what(), "QueryGrid: columns added to a grid being finished") << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, PassThreadsFailure,
                         testing::Values(FailureCase{"EarlyQueryListedFirst", true}, FailureCase{"EarlyQueryListedLast", false}),
                         [](const testing::TestParamInfo<FailureCase> &i) { return std::string(i.param.name); });

TEST_F(PassThreadsTest, SmallTablesAndClosedTablesCountOnTheCallingThread)
{
    TQueryObject q(test::queryOn("Hour"));
    ReportPass pass({&q});
    // The threshold is one more than the rows generated, so the table counts as small and the four
    // threads asked for are not used.
    pass.setThreads(kThreads, kRecords + 1);
    pass.prepare();
    EXPECT_TRUE(pass.scan(table));
    EXPECT_EQ(pass.threadsUsed(), 1);
    EXPECT_EQ(pass.recordsCounted(), table.count());
    // A table closed before the scan gives a complete pass over zero records, while one closed
    // during the scan raises TableError. The threshold is set to 0 below, so that table size no
    // longer explains the single thread.
    table.close();
    pass.setThreads(kThreads, 0);
    pass.prepare();
    EXPECT_TRUE(pass.scan(table));
    EXPECT_EQ(pass.threadsUsed(), 1);
    EXPECT_EQ(pass.recordsCounted(), 0);
}

} // namespace
