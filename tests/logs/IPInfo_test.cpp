/*
 * Runs reverse look-ups by TIPInfo against a PtrTestServer on the loopback address, whose JSON
 * rules decide what an address gets: a name, a negative reply, a delay or silence. The fixture's
 * component() builds the object under test with a callback that copies answers into the fixture's
 * list, and the tests start requests with HostAddress(). They then drive the Qt event loop with
 * runUntil() so that answers can arrive before the list is examined. Cancelling, the limit on
 * pending requests, refused input and destruction during a look-up are covered as well.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ares.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/FtpTestServer.h"   // ensureCoreApplication
#include "dns/PtrTestServer.h"
#include "logs/IPInfo.h"

using namespace vantrel;
using vantrel::test::PtrTestServer;

namespace {

struct Answer {
    int id;
    // Zero when a name was found; the tests expect a nonzero value for a failed look-up.
    int status;
    std::string name;
};

// Lets the event loop run until done() holds or ms have passed.
bool runUntil(const std::function<bool()> &done, int ms = 5000)
{
    // WaitForMoreEvents blocks until some event comes. The 10 ms tick supplies one, so the time
    // limit is tested even while the network stays quiet.
    QTimer tick;
    tick.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition met by the last batch of events counts although the time is
    // up.
    return done();
}

class IPInfoTest : public testing::Test {
protected:
    void SetUp() override { test::ensureCoreApplication(); }

    // A component that sends its queries to server and records every answer.
    std::unique_ptr<TIPInfo> component(const PtrTestServer &server, int timeoutMs = 0, int tries = 0)
    {
        auto c = std::make_unique<TIPInfo>();
        c->setServer("127.0.0.1", server.port());
        c->setTimeout(timeoutMs, tries);
        // The host name has to be copied here, since HostName() is empty again after the callback.
        // The callback points at the fixture, which outlives the components because they are
        // locals of the test bodies.
        c->OnRequestComplete = [this](ReverseLookup &sender, int id, int status, const std::string &) {
            answers.push_back({id, status, sender.HostName()});
        };
        // HostAddress() throws LookupError while this is false, as the SocketLayerNotLoaded case
        // shows.
        c->setWinsockLoaded(true);
        return c;
    }

    std::vector<Answer> answers;
};

struct AnswerCase {
    std::string name;
    std::string rule;          // the server's rule for 192.0.2.1
    bool found;
    std::string hostName;      // when found
};

class IPInfoAnswers : public IPInfoTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(IPInfoAnswers, OneAnswerPerLookUp)
{
    const AnswerCase &c = GetParam();
    PtrTestServer server("{\"192.0.2.1\": " + c.rule + "}");
    // The short timeout with one try lets the Silence case end in a failed answer well within
    // runUntil's default 5000 ms.
    auto ipinfo = component(server, 300, 1);
    const int id = ipinfo->HostAddress("192.0.2.1");
    EXPECT_EQ(ipinfo->PendingRequests(), 1);
    ASSERT_TRUE(runUntil([&] { return !answers.empty(); }));
    runUntil([] { return false; }, 100);   // nothing more comes
    // Fatal on a mismatch, because the next checks index the first element.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, id);
    EXPECT_EQ(answers[0].status == 0, c.found);
    // "No name" is never the address echoed back.
    EXPECT_EQ(answers[0].name, c.found ? c.hostName : "");
    EXPECT_EQ(ipinfo->PendingRequests(), 0);
    EXPECT_EQ(ipinfo->HostName(), "");   // only during the call
}

INSTANTIATE_TEST_SUITE_P(Rules, IPInfoAnswers,
                         testing::Values(AnswerCase{"NameFound", R"({"name": "host1.example"})", true, "host1.example"},
                                         AnswerCase{"NoName", R"({"nxdomain": true})", false, ""},
                                         AnswerCase{"Silence", R"({"silent": true})", false, ""}),
                         [](const auto &info) { return info.param.name; });

TEST_F(IPInfoTest, AnswersComeInTheOrderTheyArriveEachWithItsRequestNumber)
{
    // The delays run against the order of the requests, so the last one started answers first.
    // Matching numbers to names shows that an answer carries its own request's number, not the
    // oldest pending one.
    PtrTestServer server(R"({"192.0.2.1": {"name": "slow.example", "delay": 0.4},
                             "192.0.2.2": {"name": "middle.example", "delay": 0.2},
                             "192.0.2.3": {"name": "fast.example"}})");
    auto ipinfo = component(server);
    const int slow = ipinfo->HostAddress("192.0.2.1");
    const int middle = ipinfo->HostAddress("192.0.2.2");
    const int fast = ipinfo->HostAddress("192.0.2.3");
    EXPECT_EQ(ipinfo->PendingRequests(), 3);
    ASSERT_TRUE(runUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[0].id, fast);
    EXPECT_EQ(answers[0].name, "fast.example");
    EXPECT_EQ(answers[1].id, middle);
    EXPECT_EQ(answers[1].name, "middle.example");
    EXPECT_EQ(answers[2].id, slow);
    EXPECT_EQ(answers[2].name, "slow.example");
}

TEST_F(IPInfoTest, CancelledLookUpsNeverAnswer)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "a.example", "delay": 0.2},
                             "192.0.2.2": {"name": "b.example", "delay": 0.2},
                             "192.0.2.3": {"name": "c.example"}})");
    auto ipinfo = component(server);
    ipinfo->HostAddress("192.0.2.1");
    ipinfo->HostAddress("192.0.2.2");
    ipinfo->HostAddress("192.0.2.3");
    ipinfo->setPendingRequests(0);
    EXPECT_EQ(ipinfo->PendingRequests(), 0);
    // A condition that never holds turns runUntil() into a fixed wait, here giving cancelled
    // look-ups time to answer wrongly.
    runUntil([] { return false; }, 500);
    EXPECT_TRUE(answers.empty());
    // The component goes on working after a cancel.
    const int id = ipinfo->HostAddress("192.0.2.3");
    ASSERT_TRUE(runUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].id, id);
    EXPECT_EQ(answers[0].name, "c.example");
}

TEST_F(IPInfoTest, CancelInsideAnAnswerDropsTheAnswersBehindIt)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "a.example"}, "192.0.2.2": {"name": "b.example"}})");
    auto ipinfo = component(server);
    // Replaces the recorder set by component(). It cancels from within the callback, so the object
    // must cope with its pending requests being dropped while it is still delivering an answer.
    ipinfo->OnRequestComplete = [&](ReverseLookup &sender, int id, int status, const std::string &) {
        answers.push_back({id, status, sender.HostName()});
        sender.setPendingRequests(0);
    };
    ipinfo->HostAddress("192.0.2.1");
    ipinfo->HostAddress("192.0.2.2");
    runUntil([&] { return !answers.empty(); });
    runUntil([] { return false; }, 300);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(ipinfo->PendingRequests(), 0);
}

TEST_F(IPInfoTest, RefusesPastNinetyFiveInFlight)
{
    // With every query left unanswered and a 10000 ms timeout, no request finishes while the queue
    // is being filled.
    PtrTestServer server("{}", {"--silent-per-mille", "1000"});
    auto ipinfo = component(server, 10000, 1);
    for (int i = 0; i < 96; ++i)
        ipinfo->HostAddress("192.0.2." + std::to_string(i + 1));
    EXPECT_EQ(ipinfo->PendingRequests(), 96);
    try {
        ipinfo->HostAddress("192.0.2.200");
        FAIL() << "a 97th look-up started";
    } catch (const LookupError &e) {
        EXPECT_STREQ(e.what(), "Request queue is full.");
    }
    // Cancelling empties the queue, so the address refused a moment ago is now accepted.
    ipinfo->setPendingRequests(0);
    EXPECT_NO_THROW(ipinfo->HostAddress("192.0.2.200"));
}

struct RefusedCase {
    std::string name;
    bool loaded;
    std::string address;
};

class IPInfoRefused : public IPInfoTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(IPInfoRefused, CannotStart)
{
    PtrTestServer server;
    auto ipinfo = component(server);
    if (!GetParam().loaded)
        ipinfo->setWinsockLoaded(false);
    EXPECT_THROW(ipinfo->HostAddress(GetParam().address), LookupError);
    EXPECT_EQ(ipinfo->PendingRequests(), 0);
    EXPECT_TRUE(server.queries().empty());
}

// The first case has a valid address, so only the flag can cause the refusal; the others have the
// flag set, so only the text can. Short forms and leading zeros are refused although inet_aton
// would take them.
INSTANTIATE_TEST_SUITE_P(Rules, IPInfoRefused,
                         testing::Values(RefusedCase{"SocketLayerNotLoaded", false, "192.0.2.1"},
                                         RefusedCase{"ShortForm", true, "1.2.3"},
                                         RefusedCase{"LeadingZero", true, "010.0.0.1"},
                                         RefusedCase{"HostName", true, "host.example"},
                                         RefusedCase{"Empty", true, ""}),
                         [](const auto &info) { return info.param.name; });

TEST_F(IPInfoTest, DestroyedWithLookUpsInFlight)
{
    PtrTestServer server(R"({"192.0.2.1": {"name": "a.example", "delay": 0.3}})");
    {
        // The inner block destroys the component while both requests wait for the delayed reply.
        // The server and the answer list live on, so a late callback would show up in the check
        // below.
        auto ipinfo = component(server);
        ipinfo->HostAddress("192.0.2.1");
        ipinfo->HostAddress("192.0.2.1");
    }
    runUntil([] { return false; }, 400);
    EXPECT_TRUE(answers.empty());
}

} // namespace
