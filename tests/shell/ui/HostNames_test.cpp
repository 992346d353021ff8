// "Get Host Names for IP Addresses" as the user meets it in the main window, against a real PTR server
// on 127.0.0.1: the names written into the table and the grid, the progress window's label and bar,
// its Cancel, the grid and the navigator disabled for the pass and given back on every way out, the
// global filter applied again, and the commands refused while the pass runs.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/QueryObject.h"
#include "logs/IPInfo.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "logs/dns/PtrTestServer.h"
#include "logs/ui/HostNamesView.h"
#include "logs/ui/ProgressWindow.h"
#include "shell/ui/DBNavigator.h"
#include "shell/ui/LogTableModel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

using test::PtrTestServer;

class HostNamesWindowTest : public testing::Test {
public:
    HostNamesWindowTest() { form().HomeDir = dir.path(); }

    TForm1 &form() { return *windows.Form1; }
    TProgressWindow &progress() { return *windows.ProgressWindow; }

    // Opens a new table holding one record per Domain value, in order; codes[i] (200 when missing)
    // goes into its Code.
    void openTable(const std::vector<std::string> &domains, const std::vector<std::string> &codes = {})
    {
        const std::string path = dir.file("access.dbf");
        ASSERT_TRUE(LogTable::create(path));
        form().openLogTable(path);
        for (size_t i = 0; i < domains.size(); ++i) {
            Record r;
            r[fDomain] = domains[i];
            r[fCode] = i < codes.size() ? codes[i] : "200";
            form().Table1.append(r);
        }
        form().Table1.flush();
    }

    std::vector<std::string> domains()
    {
        std::vector<std::string> out;
        for (int64_t i = 1; i <= form().Table1.recCount(); ++i)
            out.push_back(form().Table1.read(i)[fDomain]);
        return out;
    }

    void useServer(const PtrTestServer &server)
    {
        form().IPInfo1->setServer("127.0.0.1", server.port());
        form().IPInfo1->setTimeout(1000, 1);
    }

    // What the user can see of the end steps: window hidden, grid and navigator usable, the flags and
    // the session given back, nothing in flight.
    void expectEnded()
    {
        EXPECT_FALSE(progress().isVisible());
        EXPECT_TRUE(form().DBGrid1->isEnabled());
        EXPECT_TRUE(form().DBNavigator1->isEnabled());
        EXPECT_TRUE(form().Idle());
        EXPECT_FALSE(form().Running());
        EXPECT_FALSE(form().session().busy());
        EXPECT_EQ(form().IPInfo1->PendingRequests(), 0);
        EXPECT_TRUE(form().HostNames->pass().TrackerLB().empty());
    }

    // A query definition in "All Queries:", row 0.
    void addQuery()
    {
        TQueryRecord query;
        query.Name = "Hits by Status";
        query.FirstBreakDown = "Code";
        query.OutputGraph = 0;
        form().AllQueries.definitions().add(std::make_unique<TQueryObject>(query));
    }

    std::string cell(int row)
    {
        return form().DataSource1->data(form().DataSource1->index(row, fDomain)).toString().toStdString();
    }

    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

// ---- a whole pass ----

struct PassCase {
    const char *name;
    std::vector<std::string> domains;
    std::string server;                  // the PTR server's table
    std::vector<std::string> expected;   // the Domain values after the pass
    std::vector<std::string> queries;    // the addresses asked, sorted
};

class ButtonPass : public HostNamesWindowTest, public testing::WithParamInterface<PassCase> {};

TEST_P(ButtonPass, WritesNamesKeepsFailuresAndCountsEveryRecord)
{
    const PassCase &c = GetParam();
    PtrTestServer server(c.server);
    useServer(server);
    openTable(c.domains);
    form().show();
    form().ResolveIPAddressesButton->click();

    EXPECT_EQ(domains(), c.expected);
    std::vector<std::string> asked = server.queries();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, c.queries);
    const std::string n = std::to_string(c.domains.size());
    EXPECT_EQ(progress().Label3->text().toStdString(), "Analyzing record # " + n + " of " + n + " records.");
    EXPECT_EQ(progress().Progress1->maximum(), int(c.domains.size()));
    EXPECT_EQ(progress().Progress1->value(), int(c.domains.size()));
    expectEnded();
    // The grid shows the table as the pass left it.
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(cell(int(i)), c.expected[i]) << "row " << i;
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, ButtonPass,
    testing::Values(
        PassCase{"NamesAndFailures",
                 {"192.0.2.1", "host.example", "192.0.2.2", "192.0.2.3", "", "192.0.2.1", "192.0.2.4", "1.2.3",
                  "192.0.2.5"},
                 R"({"192.0.2.1": {"name": "one.example", "delay": 0.2}, "192.0.2.2": {"nxdomain": true},
                     "192.0.2.3": {"name": "evil host.example"}, "192.0.2.4": {"silent": true},
                     "192.0.2.5": {"name": "five.example"}})",
                 {"one.example", "host.example", "192.0.2.2", "192.0.2.3", "", "one.example", "192.0.2.4", "1.2.3",
                  "five.example"},
                 {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5"}},
        PassCase{"AllHostNames", {"a.example", "b.example", "c.example"}, "{}",
                 {"a.example", "b.example", "c.example"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The global filter of the "Filter" page is off for the pass (every record is visited) and applied
// again at its end.
TEST_F(HostNamesWindowTest, FilterOnBeforeThePassIsAppliedAgainAfterIt)
{
    PtrTestServer server("{}", {"--default-name", "h{d}.example"});
    useServer(server);
    openTable({"192.0.2.1", "192.0.2.2", "192.0.2.3"}, {"200", "404", "200"});
    GlobalFilterPage page;
    page.rows[0] = FilterCriterion{true, "Code", "Is", "404"};
    form().setFilterPage(page);
    form().ActivateFilteringButton->click();
    ASSERT_EQ(form().Table1.count(), 1);
    ASSERT_EQ(form().FilterStatusLabel->text(), "Filtering on");

    form().ResolveIPAddressesButton->click();
    EXPECT_EQ(domains(), (std::vector<std::string>{"h1.example", "h2.example", "h3.example"}));
    EXPECT_EQ(progress().Label3->text(), "Analyzing record # 3 of 3 records.");
    EXPECT_EQ(form().Table1.count(), 1);
    EXPECT_EQ(form().FilterStatusLabel->text(), "Filtering on");
    EXPECT_EQ(cell(0), "h2.example");
    expectEnded();
}

// The progress window's Cancel with eight look-ups in flight: the pass ends at once, no further
// look-up starts, and the records without an answer keep their addresses.
TEST_F(HostNamesWindowTest, CancelMidPass)
{
    std::string rules = "{";
    std::vector<std::string> values;
    for (int i = 1; i <= 8; ++i) {
        const std::string a = "192.0.2." + std::to_string(i);
        rules += "\"" + a + "\": {\"silent\": true}, ";
        values.push_back(a);
    }
    rules += R"("192.0.2.9": {"name": "nine.example"}})";
    values.insert(values.end(), {"192.0.2.9", "x.example", "192.0.2.9"});
    PtrTestServer server(rules);
    form().IPInfo1->setServer("127.0.0.1", server.port());
    form().IPInfo1->setTimeout(5000, 1);   // no answer comes before Cancel
    openTable(values);
    form().Pump.setIntervalMs(0);

    int inFlightAtCancel = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (inFlightAtCancel < 0 && form().IPInfo1->PendingRequests() == 8 && progress().isVisible()) {
            inFlightAtCancel = form().IPInfo1->PendingRequests();
            progress().BitBtn1->click();
        }
    });
    watch.start(0);
    form().ResolveIPAddressesButton->click();
    watch.stop();

    EXPECT_EQ(inFlightAtCancel, 8);
    EXPECT_EQ(domains(), values);
    for (const std::string &asked : server.queries())
        EXPECT_NE(asked, "192.0.2.9");
    expectEnded();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

// A look-up that cannot start ends the pass with its error; the end steps still run.
TEST_F(HostNamesWindowTest, ComponentErrorEndsThePassAndGivesEverythingBack)
{
    openTable({"x.example", "192.0.2.1"});
    form().IPInfo1->setServer("not-an-address", 53);
    form().ResolveIPAddressesButton->click();
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("cannot be used"), std::string::npos) << messages.errors[0];
    EXPECT_EQ(domains(), (std::vector<std::string>{"x.example", "192.0.2.1"}));
    expectEnded();
}

// ---- while the pass runs ----

// A command given in the pass's first turn of the GUI, with a look-up in flight; checked right after it
// ran, while the pass still runs.
struct DuringCase {
    const char *name;
    std::function<void(TForm1 &)> command;
    std::function<bool(TForm1 &)> unchanged;
    bool refused;   // answered with the busy message
};

class CommandDuringPass : public HostNamesWindowTest, public testing::WithParamInterface<DuringCase> {};

TEST_P(CommandDuringPass, IsRefused)
{
    const DuringCase &c = GetParam();
    PtrTestServer server(R"({"192.0.2.1": {"name": "one.example", "delay": 0.2}})");
    useServer(server);
    openTable({"192.0.2.1", "x.example"});
    ASSERT_TRUE(LogTable::create(dir.file("other.dbf")));
    addQuery();
    form().show();
    form().Pump.setIntervalMs(0);

    bool ran = false, gridEnabled = true, navigatorEnabled = true, idle = true, shown = false, unchanged = false;
    int inFlight = 0;
    std::vector<std::string> shownAfter;
    QTimer::singleShot(0, &form(), [&] {
        ran = true;
        gridEnabled = form().DBGrid1->isEnabled();
        navigatorEnabled = form().DBNavigator1->isEnabled();
        idle = form().Idle();
        shown = progress().isVisible();
        inFlight = form().IPInfo1->PendingRequests();
        c.command(form());
        unchanged = c.unchanged(form());
        shownAfter = messages.texts;
    });
    form().ResolveIPAddressesButton->click();

    ASSERT_TRUE(ran);
    EXPECT_FALSE(gridEnabled);
    EXPECT_FALSE(navigatorEnabled);
    EXPECT_FALSE(idle);
    EXPECT_TRUE(shown);
    EXPECT_EQ(inFlight, 1);
    EXPECT_TRUE(unchanged);
    if (c.refused)
        EXPECT_EQ(shownAfter, std::vector<std::string>{Session::kBusyMessage});
    else
        EXPECT_TRUE(shownAfter.empty());
    // The pass went on to its end.
    EXPECT_EQ(domains(), (std::vector<std::string>{"one.example", "x.example"}));
    EXPECT_EQ(progress().Label3->text(), "Analyzing record # 2 of 2 records.");
    expectEnded();
    EXPECT_TRUE(form().isVisible());
    EXPECT_TRUE(messages.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, CommandDuringPass,
    testing::Values(
        DuringCase{"QueryRun", [](TForm1 &f) { f.Runs.AllQueriesRunQueryClick(0); },
                   [](TForm1 &f) { return f.Output.ResultsTextBox.empty() && f.Running(); }, true},
        DuringCase{"SecondPass", [](TForm1 &f) { f.ResolveIPAddressesButton->click(); },
                   [](TForm1 &f) { return f.IPInfo1->PendingRequests() == 1; }, true},
        DuringCase{"Update", [](TForm1 &f) { (void)f.session().begin(Operation::Update); },
                   [](TForm1 &f) { return f.session().operation() == Operation::HostNames; }, true},
        DuringCase{"OpenAnotherTable", [](TForm1 &f) { f.openLogTable(f.HomeDir + "/other.dbf"); },
                   [](TForm1 &f) { return f.Table1.path().ends_with("access.dbf"); }, true},
        DuringCase{"CloseSilently", [](TForm1 &f) { f.close(); },
                   [](TForm1 &f) { return f.isVisible() && !f.session().closePending(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- refused passes ----

struct RefusedCase {
    const char *name;
    // Runs click (the button) where the pass is to be refused.
    std::function<void(HostNamesWindowTest &, const std::function<void()> &click)> setting;
    std::string message;
};

class RefusedPass : public HostNamesWindowTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPass, ChangesNothingAndSaysWhy)
{
    const RefusedCase &c = GetParam();
    PtrTestServer server("{}", {"--default-name", "h{d}.example"});
    useServer(server);
    form().Pump.setIntervalMs(0);
    bool clicked = false;
    c.setting(*this, [&] {
        clicked = true;
        form().ResolveIPAddressesButton->click();
    });
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(server.queries().empty());
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0], c.message);
    for (const std::string &d : domains())
        EXPECT_FALSE(d.ends_with(".example")) << d;
    EXPECT_TRUE(form().DBGrid1->isEnabled());
    EXPECT_TRUE(form().DBNavigator1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Window, RefusedPass,
    testing::Values(
        RefusedCase{"NoTable", [](HostNamesWindowTest &, const std::function<void()> &click) { click(); },
                    "No log table is open."},
        RefusedCase{"DuringImport",
                    [](HostNamesWindowTest &t, const std::function<void()> &click) {
                        std::string clog;
                        for (int i = 1; i <= 30; ++i)
                            clog += "192.0.2." + std::to_string(i) +
                                    " - - [10/Mar/2024:13:55:36 -0700] \"GET / HTTP/1.0\" 200 10\n";
                        test::writeFile(t.dir.file("in.log"), clog);
                        QTimer::singleShot(0, &t.form(), click);
                        t.form().ImportCLOGFile(t.dir.file("in.log"), t.dir.file("imported.dbf"));
                        EXPECT_EQ(t.form().Table1.recCount(), 30);
                    },
                    Session::kBusyMessage},
        RefusedCase{"DuringQueryRun",
                    [](HostNamesWindowTest &t, const std::function<void()> &click) {
                        t.openTable({"192.0.2.1", "192.0.2.2"});
                        t.addQuery();
                        QTimer::singleShot(0, &t.form(), click);
                        EXPECT_EQ(t.form().Runs.AllQueriesRunQueryClick(0), RunOutcome::Completed);
                    },
                    Session::kBusyMessage}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
