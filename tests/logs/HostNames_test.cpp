/*
 * Exercises a pass over a log table that replaces plain IPv4 addresses in the Domain field with
 * names from reverse look-ups. The first tests check the text rules case by case: which texts are
 * looked up and which answers may be stored. The later ones write records to a table in a
 * temporary directory, point the look-up component at a local test server and start the pass
 * through its button handler. That call returns only when the pass has ended, so each test then
 * compares the table, the queries the server received and what TestHost recorded. TestHost shares
 * its session, table and component with the pass, which lets a test cancel or refuse it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ftp/FtpTestServer.h"   // ensureCoreApplication
#include "dns/PtrTestServer.h"
#include "logs/HostNames.h"
#include "logs/Session.h"
#include "logs/IPInfo.h"
#include "logs/LogTable.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::PtrTestServer;
using vantrel::test::TempDir;

namespace {

// ---- the rules ----

struct DomainCase {
    std::string name;
    std::string text;
    bool numeric;    // digits and points only
    bool lookedUp;   // a plain dotted IPv4 address
};

class DomainRules : public testing::TestWithParam<DomainCase> {};

TEST_P(DomainRules, WhichTextsAreLookedUp)
{
    EXPECT_EQ(isDottedNumeric(GetParam().text), GetParam().numeric);
    EXPECT_EQ(isPlainIPv4Address(GetParam().text), GetParam().lookedUp);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DomainRules,
    testing::Values(DomainCase{"Plain", "192.0.2.1", true, true}, DomainCase{"Zeros", "0.0.0.0", true, true},
                    DomainCase{"Top", "255.255.255.255", true, true}, DomainCase{"EmptyPart", "1..2", true, false},
                    DomainCase{"PartTooLarge", "999.1.1.1", true, false}, DomainCase{"ThreeParts", "1.2.3", true, false},
                    DomainCase{"LeadingZero", "010.0.0.1", true, false},
                    DomainCase{"OneNumber", "4294967295", true, false},
                    DomainCase{"TrailingPoint", "1.2.3.4.", true, false}, DomainCase{"Points", "...", true, false},
                    DomainCase{"HostName", "host.example", false, false},
                    DomainCase{"Letter", "1.2.3.a", false, false}, DomainCase{"Blank", "1.2.3 .4", false, false},
                    DomainCase{"IPv6", "::1", false, false}, DomainCase{"Empty", "", false, false}),
    [](const auto &info) { return info.param.name; });

struct NameCase {
    std::string name;
    std::string hostName;
    bool usable;
};

class NameRules : public testing::TestWithParam<NameCase> {};

// An answer goes into a record in place of the address, so a text that would break a line, split a
// field or pass for a different address has to be turned down before it is written.
TEST_P(NameRules, NamesFromDnsAreOutsideInput)
{
    EXPECT_EQ(isUsableHostName(GetParam().hostName), GetParam().usable);
}

// Room and TooLong fix the limit: 254 characters pass, 255 do not. In "\x01host" and "\x7fhost"
// the escape ends only because h is not a hexadecimal digit; a following letter from a to f would
// be swallowed into it.
INSTANTIATE_TEST_SUITE_P(
    Rules, NameRules,
    testing::Values(NameCase{"Plain", "host1.example", true}, NameCase{"Hyphens", "a-b.c-d.example", true},
                    NameCase{"Room", std::string(254, 'a'), true}, NameCase{"TooLong", std::string(255, 'a'), false},
                    NameCase{"Empty", "", false}, NameCase{"AnotherAddress", "10.0.0.1", false},
                    NameCase{"Digits", "12345", false}, NameCase{"Blank", "evil host.example", false},
                    NameCase{"Tab", "evil\thost", false}, NameCase{"LineBreak", "evil\nhost", false},
                    NameCase{"Control", std::string("evil\x01host"), false}, NameCase{"Delete", "evil\x7fhost", false}),
    [](const auto &info) { return info.param.name; });

TEST(HostNameProgress, LabelText)
{
    EXPECT_EQ(progressLabelText(12, 250), "Analyzing record # 12 of 250 records.");
}

// ---- the pass ----

// The window the pass runs in: flags, the progress it was shown, and what the end steps did.
class TestHost : public HostNamesHost {
public:
    TestHost(LogTable &table, ReverseLookup &lookup) : table_(table), lookup_(lookup) {}

    LogTable &table() override { return table_; }
    ReverseLookup &lookup() override { return lookup_; }
    Session &session() override { return state; }
    // The label starts at record 0, while highest is left alone: it and the other counters run on
    // across passes of the same host.
    void showProgress(int64_t maximum) override
    {
        shown = true;
        this->maximum = maximum;
        label = progressLabelText(0, maximum);
    }
    // Samples the component's own count of pending requests at each step, which gives a check on
    // the in-flight limit that does not depend on the pass's figures.
    void setProgress(int64_t position, int64_t maximum) override
    {
        highest = std::max(highest, position);
        label = progressLabelText(position, maximum);
        inFlightSeen = std::max(inFlightSeen, lookup_.PendingRequests());
    }
    void hideProgress() override { shown = false; }
    void disableGrid() override { gridEnabled = false; }
    void enableGrid() override { gridEnabled = true; }
    // The cursor is noted before the filter is set, so currentAtEnd is the position the pass left
    // and not one that filtering may have chosen.
    void refilter() override
    {
        ++refilters;
        currentAtEnd = table_.current();
        table_.setFilter(filter);
    }
    void processEvents() override
    {
        ++processCalls;
        HostNamesHost::processEvents();
        if (everyRecord)
            everyRecord();
    }
    // Counted apart from processEvents so that a test can tell a pass that blocks until something
    // happens from one that keeps polling.
    void waitForEvents() override
    {
        ++waits;
        HostNamesHost::waitForEvents();
    }

    Session state;
    bool shown = false;
    bool gridEnabled = true;
    // Still -1 after a test if the progress window was never shown; 0 would be indistinguishable
    // from an empty table.
    int64_t maximum = -1;
    int64_t highest = 0;
    int inFlightSeen = 0;
    std::string label;
    int refilters = 0;
    int waits = 0;
    int processCalls = 0;
    int64_t currentAtEnd = -1;
    std::string filter;   // the global filter the end steps put back
    std::function<void()> everyRecord;

private:
    // Held by reference, so the table and the component must outlive this host.
    LogTable &table_;
    ReverseLookup &lookup_;
};

// The end steps ran: flags, window, grid, the table's view, the filter rebuilt once, nothing in flight.
void expectEnded(const TestHost &host, const LogTable &table, const HostNamePass &pass, const ReverseLookup &lookup)
{
    EXPECT_TRUE(host.state.Idle());
    EXPECT_FALSE(host.state.Running());
    EXPECT_FALSE(host.shown);
    EXPECT_TRUE(host.gridEnabled);
    EXPECT_FALSE(table.controlsDisabled());
    // Exactly one, and the counter is never reset, so this helper fits a host only after its first
    // pass.
    EXPECT_EQ(host.refilters, 1);
    EXPECT_TRUE(pass.TrackerLB().empty());
    EXPECT_EQ(lookup.PendingRequests(), 0);
}

class HostNamePassTest : public testing::Test {
protected:
    // GoogleTest calls SetUp after the fixture's members are constructed, so their constructors
    // cannot count on the application object being there.
    void SetUp() override { test::ensureCoreApplication(); }

    // A table holding one record per Domain value, in order.
    void makeTable(const std::vector<std::string> &domains)
    {
        ASSERT_TRUE(LogTable::create(path));
        table.openPath(path);
        for (const auto &d : domains) {
            Record r;
            r[fDomain] = d;
            r[fCode] = "200";
            table.append(r);
        }
        table.flush();
    }

    // Reads by record number, which starts at 1, up to recCount. A filter does not shorten the
    // result: with one record visible out of three, all three are still returned.
    std::vector<std::string> domains()
    {
        std::vector<std::string> out;
        for (int64_t i = 1; i <= table.recCount(); ++i)
            out.push_back(table.read(i)[fDomain]);
        return out;
    }

    // May be called again between passes to point the same component at another server. The
    // timeout is what ends a look-up that the server leaves unanswered.
    void useServer(const PtrTestServer &server)
    {
        ipinfo.setServer("127.0.0.1", server.port());
        ipinfo.setTimeout(1000, 1);
    }

    // The order of these members matters: path needs dir, host refers to table and ipinfo, and
    // pass refers to host. Destruction runs in reverse, so the pass goes first and the directory
    // last, after the table that uses a file in it.
    TempDir dir;
    std::string path = dir.file("access.dbf");
    LogTable table;
    TIPInfo ipinfo;
    TestHost host{table, ipinfo};
    HostNamePass pass{host};
    test::RecordedMessages messages;
};

// Each distinct plain address is looked up once; every other text keeps its value and counts at once.
TEST_F(HostNamePassTest, LooksUpEachPlainAddressOnce)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "one.example"}, "192.0.2.2": {"name": "two.example"}})");
    useServer(server);
    makeTable({"192.0.2.1", "host.example", "1.2.3", "010.0.0.1", "", "192.0.2.2", "1..2", "192.0.2.1",
               "4294967295", "1.2.3.4.", "999.1.1.1"});
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(domains(), (std::vector<std::string>{"one.example", "host.example", "1.2.3", "010.0.0.1", "",
                                                   "two.example", "1..2", "one.example", "4294967295", "1.2.3.4.",
                                                   "999.1.1.1"}));
    // Several look-ups can be under way together, so the order in which the server receives them
    // is not part of the rule; sorting leaves only which addresses were asked and how often.
    std::vector<std::string> queries = server.queries();
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(queries, (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
    EXPECT_EQ(pass.figures().lookups, 2);
    EXPECT_EQ(pass.figures().rewritten, 3);
    EXPECT_EQ(host.label, "Analyzing record # 11 of 11 records.");
    EXPECT_TRUE(messages.texts.empty());
}

// Failed look-ups and names that could not go into a record leave the record as it was.
struct AnswerCase {
    std::string name;
    std::string rule;   // the server's rule for 192.0.2.7
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one inherited from HostNamePassTest.
class HostNamePassAnswers : public HostNamePassTest, public testing::WithParamInterface<AnswerCase> {};

// The bad address stands in records 1 and 3 with a good one between them. The neighbour must still
// get its name, and two look-ups in all mean that the failing address is not asked again for
// record 3.
TEST_P(HostNamePassAnswers, RecordKeepsItsAddress)
{
    PtrTestServer server("{\"192.0.2.7\": " + GetParam().rule + ", \"192.0.2.8\": {\"name\": \"good.example\"}}");
    useServer(server);
    makeTable({"192.0.2.7", "192.0.2.8", "192.0.2.7"});
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(domains(), (std::vector<std::string>{"192.0.2.7", "good.example", "192.0.2.7"}));
    EXPECT_EQ(host.label, "Analyzing record # 3 of 3 records.");
    EXPECT_EQ(pass.figures().lookups, 2);
}

INSTANTIATE_TEST_SUITE_P(Rules, HostNamePassAnswers,
                         testing::Values(AnswerCase{"NoName", R"({"nxdomain": true})"},
                                         AnswerCase{"Silence", R"({"silent": true})"},
                                         AnswerCase{"AnotherAddress", R"({"name": "10.0.0.9"})"},
                                         AnswerCase{"Blank", R"({"name": "evil host.example"})"},
                                         AnswerCase{"Control", R"({"name": "evil\u0001.example"})"},
                                         AnswerCase{"LineBreak", R"({"name": "evil\n.example"})"},
                                         AnswerCase{"Root", R"({"name": ""})"}),
                         [](const auto &info) { return info.param.name; });

TEST_F(HostNamePassTest, AnswersOutOfOrderReachTheirOwnRecords)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "one.example", "delay": 0.4},
                             "192.0.2.2": {"name": "two.example", "delay": 0.3},
                             "192.0.2.3": {"name": "three.example", "delay": 0.2},
                             "192.0.2.4": {"name": "four.example", "delay": 0.1},
                             "192.0.2.5": {"name": "five.example"}})");
    useServer(server);
    makeTable({"192.0.2.1", "192.0.2.2", "x.example", "192.0.2.3", "192.0.2.4", "192.0.2.5", "192.0.2.2"});
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(domains(), (std::vector<std::string>{"one.example", "two.example", "x.example", "three.example",
                                                   "four.example", "five.example", "two.example"}));
    EXPECT_EQ(host.label, "Analyzing record # 7 of 7 records.");
}

// The scan has passed the last record when the first record's answer comes: writing it leaves the scan
// finished, nothing is visited again, and the cursor stays where the scan left it.
TEST_F(HostNamePassTest, AnswerAfterTheScanEndedLeavesTheScanFinished)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "late.example", "delay": 0.4},
                             "192.0.2.2": {"name": "two.example"}})");
    useServer(server);
    makeTable({"192.0.2.1", "192.0.2.2", "a.example", "b.example"});
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(domains(), (std::vector<std::string>{"late.example", "two.example", "a.example", "b.example"}));
    EXPECT_EQ(host.currentAtEnd, 4);
    // It waited for the late answer instead of spinning: messages were processed without waiting only
    // once per record.
    EXPECT_GT(host.waits, 0);
    EXPECT_LE(host.processCalls, 4);
    EXPECT_EQ(server.queries().size(), 2u);
    EXPECT_EQ(host.highest, 4);
    EXPECT_EQ(host.label, "Analyzing record # 4 of 4 records.");
}

// A full-size run with mixed values and some failures, checking the limit on simultaneous
// look-ups, the number of queries and that no name lands in another address's record.
TEST_F(HostNamePassTest, TwoHundredFiftyOfTwoHundredFifty)
{
    PtrTestServer server("{}", {"--default-name", "h-{c}-{d}.example", "--nxdomain-percent", "20"});
    useServer(server);
    std::vector<std::string> values;
    for (int i = 0; i < 250; ++i)
        values.push_back(i % 3 == 0 ? "name" + std::to_string(i) + ".example" : "192.0." + std::to_string(i % 7) + "." + std::to_string(i % 40));
    makeTable(values);
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(host.maximum, 250);
    EXPECT_EQ(host.highest, 250);
    EXPECT_EQ(host.label, "Analyzing record # 250 of 250 records.");
    // The limit is checked twice, by the pass's own figure and by the count TestHost took from the
    // component.
    EXPECT_LE(pass.figures().mostInFlight, HostNamePass::kMaxInFlight);
    EXPECT_LE(host.inFlightSeen, HostNamePass::kMaxInFlight);
    const std::set<std::string> distinct(values.begin(), values.end());
    // Counted over the distinct values because a repeated address costs one look-up; the
    // expectation holds even if the values above are changed to contain repeats.
    EXPECT_EQ(pass.figures().lookups, int64_t(std::count_if(distinct.begin(), distinct.end(), isPlainIPv4Address)));
    EXPECT_EQ(server.queries().size(), size_t(pass.figures().lookups));
    // Every record holds its own address's answer.
    const std::vector<std::string> after = domains();
    for (size_t i = 0; i < values.size(); ++i) {
        // A record that still holds its address is skipped, since the server refuses a share of
        // the addresses by design.
        if (isPlainIPv4Address(values[i]) && after[i] != values[i]) {
            const auto dot = values[i].find('.', values[i].find('.') + 1);
            const std::string cd = values[i].substr(dot + 1);
            EXPECT_EQ(after[i], "h-" + cd.substr(0, cd.find('.')) + "-" + cd.substr(cd.find('.') + 1) + ".example");
        }
    }
}

// The failure arrives when the scan has nothing left to visit, so it alone has to bring the pass
// to its end. The count of one shows that the address is not retried.
TEST_F(HostNamePassTest, FailingLastRecordEndsThePassOnItsAnswer)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "one.example"}, "192.0.2.9": {"nxdomain": true, "delay": 0.2}})");
    useServer(server);
    makeTable({"192.0.2.1", "x.example", "192.0.2.9"});
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(domains(), (std::vector<std::string>{"one.example", "x.example", "192.0.2.9"}));
    const std::vector<std::string> queries = server.queries();
    EXPECT_EQ(std::count(queries.begin(), queries.end(), "192.0.2.9"), 1);
    EXPECT_EQ(host.label, "Analyzing record # 3 of 3 records.");
    EXPECT_TRUE(host.state.Idle());
}

// With nothing to look up the pass must not wait for an answer that cannot come, yet its end steps
// still run once.
TEST_F(HostNamePassTest, AllHostNamesAlready)
{
    PtrTestServer server;
    useServer(server);
    makeTable({"a.example", "b.example", "c.example"});
    pass.ResolveIPAddressesButtonClick();
    EXPECT_TRUE(server.queries().empty());
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.label, "Analyzing record # 3 of 3 records.");
    EXPECT_EQ(host.refilters, 1);
}

// Cancel with eight look-ups in flight: the pass ends at once, those records keep their addresses, and
// a second pass looks them up.
TEST_F(HostNamePassTest, CancelWithEightInFlightThenASecondPass)
{
    std::string slow = "{";
    std::vector<std::string> values;
    for (int i = 1; i <= 8; ++i) {
        const std::string a = "192.0.2." + std::to_string(i);
        // The long delay keeps the answers away until Cancel has happened; a slow.example in the
        // table would mean that an answer was written after all.
        slow += std::string(i > 1 ? ", " : "") + "\"" + a + "\": {\"name\": \"slow.example\", \"delay\": 3}";
        values.push_back(a);
    }
    slow += "}";
    values.push_back("x.example");
    PtrTestServer slowServer(slow);
    useServer(slowServer);
    makeTable(values);
    // The progress window's Cancel, once eight look-ups wait.
    QTimer cancel;
    // The click below does not return until the pass ends, so this slot can run only while the
    // pass itself processes events. It polls until eight entries wait, then clears the flag that
    // the pass watches.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (pass.TrackerLB().size() == 8)
            host.state.setRunning(false);
    });
    cancel.start(20);
    pass.ResolveIPAddressesButtonClick();
    cancel.stop();
    EXPECT_EQ(domains(), values);
    expectEnded(host, table, pass, ipinfo);
    EXPECT_EQ(slowServer.queries().size(), 8u);

    PtrTestServer fastServer("{}", {"--default-name", "h{d}.example"});
    useServer(fastServer);
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(domains(), (std::vector<std::string>{"h1.example", "h2.example", "h3.example", "h4.example", "h5.example",
                                                   "h6.example", "h7.example", "h8.example", "x.example"}));
    EXPECT_EQ(host.label, "Analyzing record # 9 of 9 records.");
    // One for the cancelled pass and one for this one, as the host's counters carry over.
    EXPECT_EQ(host.refilters, 2);
}

TEST_F(HostNamePassTest, VisitsEveryRecordUnderAFilterAndPutsTheFilterBack)
{
    PtrTestServer server("{}", {"--default-name", "h{d}.example"});
    useServer(server);
    makeTable({"192.0.2.1", "x.example", "192.0.2.2"});
    // Matches x.example by its beginning, as the count of 1 below confirms. The pass has to visit
    // the two hidden records as well, hence a maximum of 3, and refilter then sets this same text
    // again.
    host.filter = "upper(Domain) = \"X\"";
    table.setFilter(host.filter);
    ASSERT_EQ(table.count(), 1);
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(host.maximum, 3);
    EXPECT_EQ(domains(), (std::vector<std::string>{"h1.example", "x.example", "h2.example"}));
    EXPECT_EQ(table.filter(), host.filter);
    EXPECT_EQ(table.count(), 1);
}

TEST_F(HostNamePassTest, AnswerOutsideAPassChangesNothing)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "one.example"}})");
    useServer(server);
    makeTable({"192.0.2.1"});
    pass.ResolveIPAddressesButtonClick();
    ASSERT_EQ(domains(), std::vector<std::string>{"one.example"});
    // Puts the address back so that a stray write of the name would show; with one.example still
    // in the record it would go unnoticed.
    table.rewriteField0(1, "192.0.2.1");
    const std::string label = host.label;
    pass.IPInfo1RequestComplete(ipinfo, 1, 0);   // the number the pass's look-up had
    EXPECT_EQ(domains(), std::vector<std::string>{"192.0.2.1"});
    EXPECT_EQ(host.label, label);
}

struct RefusalCase {
    std::string name;
    bool idle;
    bool open;
    std::string message;
    Operation running = Operation::None;   // a long operation that holds the session meanwhile
};

// Joins the table fixture with a parameter, in the same way as HostNamePassAnswers.
class HostNamePassRefused : public HostNamePassTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(HostNamePassRefused, ChangesNothing)
{
    PtrTestServer server("{}", {"--default-name", "h{d}.example"});
    useServer(server);
    makeTable({"192.0.2.1"});
    table.setFilter("upper(Domain) = \"X\"");
    if (!GetParam().open)
        table.close();
    host.state.setIdle(GetParam().idle);
    // Declared outside the if so that the token lives through the click; one local to that branch
    // would be destroyed before the pass is tried.
    Session::Token other;
    if (GetParam().running != Operation::None)
        other = host.state.begin(GetParam().running);
    pass.ResolveIPAddressesButtonClick();
    EXPECT_EQ(messages.texts, std::vector<std::string>{GetParam().message});
    EXPECT_EQ(host.state.Idle(), GetParam().idle);
    // A refused pass must leave the session as it found it, including an operation that belongs to
    // someone else.
    EXPECT_EQ(host.state.operation(), GetParam().running);
    EXPECT_EQ(host.refilters, 0);
    EXPECT_EQ(table.filter(), "upper(Domain) = \"X\"");
    EXPECT_TRUE(server.queries().empty());
}

// The first two cases separate the two reasons for the same message: a session that is not idle
// though no operation is named, and one whose idle flag is set while a Run holds it. Either is
// enough to refuse.
INSTANTIATE_TEST_SUITE_P(Rules, HostNamePassRefused,
                         testing::Values(RefusalCase{"AnotherOperationRuns", false, true,
                                                     "Please cancel the current operation first."},
                                         RefusalCase{"ARunHoldsTheSession", true, true,
                                                     "Please cancel the current operation first.", Operation::Run},
                                         RefusalCase{"NoTableOpen", true, false, "No log table is open."}),
                         [](const auto &info) { return info.param.name; });

// A component that takes a few look-ups and then refuses, as a full queue does; it never answers.
class FullQueue : public ReverseLookup {
public:
    explicit FullQueue(int accepts) : accepts_(accepts) {}
    void setWinsockLoaded(bool loaded) override { loaded_ = loaded; }
    bool WinsockLoaded() const override { return loaded_; }
    // The running count serves as the request number. As no request ever completes, the numbers 1,
    // 2 and so on stay distinct until a cancel sets the count back to 0.
    int HostAddress(const std::string &) override
    {
        // Makes the order of calls visible: a pass that asks before setWinsockLoaded(true) gets
        // this text instead of the queue error the test expects.
        if (!loaded_)
            throw LookupError("not loaded");
        if (pending_ >= accepts_)
            throw LookupError("Request queue is full.");
        return ++pending_;
    }
    int PendingRequests() const override { return pending_; }
    // Setting the count to 0 is how a caller drops all requests; other values are ignored here.
    void setPendingRequests(int count) override
    {
        if (count == 0) {
            pending_ = 0;
            ++cancels;
        }
    }
    std::string HostName() const override { return {}; }
    int cancels = 0;

private:
    int accepts_;
    int pending_ = 0;
    bool loaded_ = false;
};

// Two of the four look-ups are accepted and the third throws, so the error strikes with requests
// still in flight. The pass has to run its end steps, filter included, and still let the error
// reach the caller.
TEST_F(HostNamePassTest, RefusedLookUpEndsThePassWithItsError)
{
    makeTable({"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"});
    FullQueue full(2);
    // The fixture's host and pass are bound to ipinfo, so this test builds its own pair around the
    // same table.
    TestHost fullHost(table, full);
    fullHost.filter = "upper(Domain) = \"X\"";
    HostNamePass fullPass(fullHost);
    try {
        fullPass.ResolveIPAddressesButtonClick();
        FAIL() << "the pass did not end with the error";
    } catch (const LookupError &e) {
        EXPECT_STREQ(e.what(), "Request queue is full.");
    }
    expectEnded(fullHost, table, fullPass, full);
    EXPECT_EQ(table.filter(), fullHost.filter);
    EXPECT_GE(full.cancels, 1);
    // The handler must be detached, or the component could later call into a pass that has ended.
    EXPECT_FALSE(full.OnRequestComplete);   // no longer the pass's
}

} // namespace
