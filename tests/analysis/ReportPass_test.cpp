/*
 * Counts eight visible log records through a pass on its default settings and compares the
 * finished grids, written out as text, with expected rows. A pass receives pointers to query
 * objects, prepare gives them empty grids, scan or countRecord fills these, and finishAll sorts
 * and totals them; the steps have to come in that order. The table and the queries belong to the
 * test fixture and must outlive the pass. Further tests stop the scan or the finishing early, or
 * change the table from the progress callback.
 */
#include <gtest/gtest.h>

#include "QueryTestSupport.h"
#include "base/Clock.h"
#include "analysis/QueryEngine.h"
#include "analysis/QueryGrid.h"
#include "analysis/ReportPass.h"
#include "logs/ClogImport.h"
#include "logs/Dates.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

using namespace vantrel;
using test::gridRows;
using test::queryOn;
using Rows = std::vector<std::string>;

namespace {

// Finds the data next to this source file through __FILE__, so the source tree has to be present
// when the tests run.
std::string fixture(const std::string &name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/fixtures/query/" + name;
}

// A log table imported from the CLOG fixture, as an update makes it. Its last record is then marked
// deleted, so no scan visits it.
class ReportPassTest : public testing::Test {
protected:
    void SetUp() override
    {
        ImportCLOGFile(table, fixture("small.clog"), dir.file("log.dbf"));
        ASSERT_TRUE(table.isOpen());
        ASSERT_EQ(table.recCount(), 9);
        // The record stays in the file, so recCount remains 9 while count drops to 8. The totals
        // in the tests below rest on that 8.
        table.markDeleted(9);
        table.flush();
        ASSERT_EQ(table.count(), 8);
    }

    // The reference stays valid when more queries are added, because the vector moves only the
    // owning pointers and not the objects.
    TQueryObject &add(TQueryRecord r)
    {
        queries.push_back(std::make_unique<TQueryObject>(r));
        return *queries.back();
    }

    // Runs the queries added so far in one complete pass. It expects 8 counted records, so tests
    // that filter the table or stop early build their own pass.
    void runAll(int64_t today = toDateValue(CivilDate{1998, 3, 15}))
    {
        std::vector<TQueryObject *> list;
        for (auto &q : queries)
            list.push_back(q.get());
        ReportPass pass(list);
        const CivilDate day = fromDateValue(today);
        // Set before prepare and kept until finishing ends, so the whole pass works with one
        // today.
        const FixedClock fixed(QDate(day.year, day.month, day.day));
        pass.prepare();
        EXPECT_TRUE(pass.scan(table));
        EXPECT_EQ(pass.recordsCounted(), 8);
        EXPECT_EQ(pass.finishAll(), queries.size());
    }

    // Declared before the table so that it is destroyed after it: the table lets go of its file
    // before the folder is removed.
    test::TempDir dir;
    LogTable table;
    std::vector<std::unique_ptr<TQueryObject>> queries;
};

// Turns off sorting by count on both axes. Labels then keep their natural order and not a textual
// one: Sunday precedes Monday, and 01/02/00 follows 04/01/98.
TQueryRecord byAlphabet(TQueryRecord r)
{
    r.FirstSortByCount = 0;
    r.SecondSortByCount = 0;
    return r;
}

TEST_F(ReportPassTest, OnePassFillsEveryGridOfTheList)
{
    TQueryObject &hours = add(byAlphabet(queryOn("Hour")));
    TQueryObject &files = add(queryOn("File", "", 1));
    TQueryObject &days = add(byAlphabet(queryOn("DayOfWeek", "Code")));
    TQueryRecord week = byAlphabet(queryOn("Date"));
    week.DateType = 2;
    TQueryObject &lastWeek = add(week);
    TQueryRecord crit = queryOn("File");
    // Only the first two of the four criteria are on; the unused slots hold -1 and empty text.
    crit.FilterOn = {1, 1, 0, 0};
    crit.FilterField = {0, 5, -1, -1};      // Domain, Command
    crit.FilterOperator = {0, 1, -1, -1};   // Contains, Is
    crit.FilterText = {"example", "get", "", ""};
    crit.Conjunction = {0, -1, -1};
    TQueryObject &criteria = add(crit);
    // The finished grid totals 7 of the 8 visible records (3 + 2 + 2), so a grid's SubTotal can be
    // lower than recordsCounted.
    TQueryObject &extByMonth = add(queryOn("DomExt", "Month"));
    runAll();

    EXPECT_EQ(gridRows(*hours.aGrid), (Rows{"Hour|Hits|SubTotal", "||", "00:00|1|1", "08:00|1|1", "09:00|2|2",
                                            "10:00|2|2", "14:00|1|1", "23:00|1|1", "SubTotal|8|8"}));
    // INDEX.HTML counts under index.html; "-" adds no bytes; a single "0123" keeps its text; the
    // record without a File value is not counted.
    EXPECT_EQ(gridRows(*files.aGrid), (Rows{"File|Bytes|SubTotal", "||", "index.html|1000|1000", "logo.gif|507|507",
                                            "a.html|300|300", "form.cgi|0123|123", "SubTotal|1930|1930"}));
    // Rows and columns add up to the same 8: 3 + 1 + 1 + 3 down and 5 + 1 + 1 + 1 across. A
    // combination that never occurred is an empty cell, not a zero.
    EXPECT_EQ(gridRows(*days.aGrid),
              (Rows{"DayOfWeek|200|304|404|500|SubTotal", "|||||", "Sunday|1||1|1|3", "Monday|1||||1",
                    "Wednesday|1||||1", "Saturday|2|1|||3", "SubTotal|5|1|1|1|8"}));
    // Last week on 15 March 1998; 01/02/00 is 2 January 2000, after today, so it is inside.
    EXPECT_EQ(gridRows(*lastWeek.aGrid), (Rows{"Date|Hits|SubTotal", "||", "03/14/98|3|3", "03/15/98|2|2",
                                               "03/16/98|1|1", "04/01/98|1|1", "01/02/00|1|1", "SubTotal|8|8"}));
    EXPECT_EQ(gridRows(*criteria.aGrid), (Rows{"File|Hits|SubTotal", "||", "index.html|2|2", "a.html|1|1", "SubTotal|3|3"}));
    // Equal totals (de and org, Jan and Apr) in the order of the sort; months rewritten after it.
    EXPECT_EQ(gridRows(*extByMonth.aGrid), (Rows{"DomExt|Mar|Jan|Apr|SubTotal", "||||", "com|2|1||3", "de|1||1|2",
                                                 "org|2|||2", "SubTotal|5|1|1|7"}));
}

TEST_F(ReportPassTest, TheTableFilterDecidesWhatThePassSees)
{
    // Five of the eight records have code 200, the same five as in the 200 column of the DayOfWeek
    // grid above.
    table.setFilter("Code == \"200\"");
    TQueryObject &hours = add(byAlphabet(queryOn("Hour")));
    std::vector<TQueryObject *> list{&hours};
    ReportPass pass(list);
    pass.prepare();
    EXPECT_TRUE(pass.scan(table));
    EXPECT_EQ(pass.recordsCounted(), 5);
    pass.finishAll();
    EXPECT_EQ(gridRows(*hours.aGrid), (Rows{"Hour|Hits|SubTotal", "||", "00:00|1|1", "09:00|2|2", "10:00|1|1",
                                            "23:00|1|1", "SubTotal|5|5"}));
}

TEST_F(ReportPassTest, StoppingTheScanAndTheFinishing)
{
    TQueryObject &a = add(queryOn("Hour"));
    TQueryObject &b = add(queryOn("Code"));
    std::vector<TQueryObject *> list{&a, &b};
    ReportPass pass(list);
    pass.prepare();
    // The callback is asked after a record is counted, so refusing at n = 3 leaves three records
    // in the grids and not two.
    EXPECT_FALSE(pass.scan(table, [](int64_t n) { return n < 3; }));
    EXPECT_EQ(pass.recordsCounted(), 3);
    int asked = 0;
    // The question comes before each query: the first answer is yes and finishes a, the second is
    // no and leaves b untouched, so one is returned.
    EXPECT_EQ(pass.finishAll([&] { return asked++ == 0; }), 1u);
    EXPECT_TRUE(a.aGrid->finished());
    EXPECT_FALSE(b.aGrid->finished());
    // The column comes first, then the row; the last row is the SubTotal, which holds the three
    // records counted before the stop.
    EXPECT_EQ(a.aGrid->cell(1, a.aGrid->rowCount() - 1), "3");
    // Preparing again gives fresh grids.
    pass.prepare();
    EXPECT_EQ(gridRows(*b.aGrid), (Rows{"Code|", "|"}));
}

TEST_F(ReportPassTest, RecordsFedDirectlyCountLikeScannedOnes)
{
    TQueryObject &q = add(queryOn("Command"));
    std::vector<TQueryObject *> list{&q};
    ReportPass pass(list);
    pass.prepare();
    // No table is involved here. The two spellings share one row, which shows the one fed first.
    pass.countRecord(test::Rec{{fCommand, "GET"}});
    pass.countRecord(test::Rec{{fCommand, "get"}});
    pass.finishAll();
    EXPECT_EQ(gridRows(*q.aGrid), (Rows{"Command|Hits|SubTotal", "||", "GET|2|2", "SubTotal|2|2"}));
}

struct TableChange {
    const char *name;
    std::function<void(LogTable &)> change;
};

class ReportPassTableChanged : public ReportPassTest, public testing::WithParamInterface<TableChange> {};

// A pass whose table is closed or re-filtered while the GUI has its turn fails; it never reports the
// records counted so far as the whole.
TEST_P(ReportPassTableChanged, FailsInsteadOfCountingPartOfTheTable)
{
    TQueryObject &hours = add(queryOn("Hour"));
    std::vector<TQueryObject *> list{&hours};
    ReportPass pass(list);
    pass.prepare();
    // The change happens after the third record and the callback still returns true, so the pass
    // itself has to notice before it counts a fourth. The Marked case touches record 8, which the
    // scan has not reached yet.
    EXPECT_THROW(pass.scan(table,
                           [&](int64_t n) {
                               if (n == 3)
                                   GetParam().change(table);
                               return true;
                           }),
                 TableError);
    EXPECT_EQ(pass.recordsCounted(), 3);
}

INSTANTIATE_TEST_SUITE_P(Changes, ReportPassTableChanged, testing::Values(
    TableChange{"Closed", [](LogTable &t) { t.close(); }},
    TableChange{"Refiltered", [](LogTable &t) { t.setFilter("Code == \"200\""); }},
    TableChange{"Marked", [](LogTable &t) { t.markDeleted(8); }}),
    [](const testing::TestParamInfo<TableChange> &i) { return std::string(i.param.name); });

} // namespace
