// The handler edge, the event pump and the shell-open helper.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "base/Errors.h"
#include "shell/EventPump.h"
#include "base/Guard.h"
#include "shell/FakeOpener.h"
#include "shell/ShellOpen.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// guarded() catches what its body throws, shows the text as an error and returns false; a body
// that ends normally gives true. Both failures land in errors in the order they were thrown.
TEST(GuardTest, FailureEndsTheHandlerAndIsShownAsError)
{
    test::RecordedMessages messages;
    bool after = false;
    EXPECT_FALSE(guarded([&] {
        throw TableError("Table is damaged");
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(guarded([] {}));
    // An int has no what() text to show, so the general "Unexpected error" is expected for it.
    EXPECT_FALSE(guarded([] { throw 42; }));
    const std::vector<std::string> expected{"Table is damaged", "Unexpected error"};
    EXPECT_EQ(messages.errors, expected);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(GuardTest, SlotPassesTheSignalsArgumentsOrNone)
{
    test::RecordedMessages messages;
    int seen = 0;
    guardedSlot([&](int v) { seen = v; })(7);
    EXPECT_EQ(seen, 7);
    // A handler without parameters still fits a signal that carries one: the true is dropped.
    guardedSlot([&] { seen = -1; })(true);
    EXPECT_EQ(seen, -1);
    guardedSlot([](int) { throw std::runtime_error("bad"); })(1);
    EXPECT_EQ(messages.errors, std::vector<std::string>{"bad"});
}

// The pump and the opener run under an application object, as in the program.
void ensureApplication()
{
    // QCoreApplication goes on referring to argc and argv, so they must live as long as it does.
    // The statics also make later calls do nothing.
    static int argc = 1;
    static char name[] = "shell_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

class EventPumpTest : public testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_F(EventPumpTest, RunsTheLoopAtMostOncePerInterval)
{
    // An hour, so that the thousand later requests all fall within one interval.
    EventPump pump(60 * 60 * 1000);
    int delivered = 0;
    // A zero timer fires only when the event loop turns, so delivered tells whether it ran.
    QTimer::singleShot(0, [&] { ++delivered; });
    EXPECT_TRUE(pump.process());   // the first request runs the loop
    EXPECT_EQ(delivered, 1);
    QTimer::singleShot(0, [&] { ++delivered; });
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(pump.process());
    EXPECT_EQ(delivered, 1);
    pump.processNow();
    EXPECT_EQ(delivered, 2);
    // Only process() counts as a request, 1 + 1000 of them; processNow() adds to the runs alone.
    EXPECT_EQ(pump.requests(), 1001);
    EXPECT_EQ(pump.runs(), 2);
}

TEST_F(EventPumpTest, ZeroIntervalRunsEveryTime)
{
    EventPump pump(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(pump.process());
    EXPECT_EQ(pump.runs(), 5);
}

TEST(ShellOpenTest, TargetTheDesktopCannotOpenIsFalse)
{
    ensureApplication();
    test::RecordedMessages messages;
    test::TempDir dir;
    EXPECT_FALSE(ShellOpen(""));
    EXPECT_FALSE(ShellOpen(dir.file("no such page.htm")));
    EXPECT_FALSE(ShellOpen("-no-such-option"));
    // ShellOpen tells of a failure by its result only; showing a message is left to the caller.
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());
}

struct SlowOpenerCase {
    const char *name;
    int status;
    bool result;
};

class SlowOpenerTest : public testing::TestWithParam<SlowOpenerCase> {};

// An opener that takes its time: the event loop goes on meanwhile, and the result is its exit status.
TEST_P(SlowOpenerTest, EventLoopRunsWhileTheOpenerWorks)
{
    ensureApplication();
    test::FakeOpener opener(GetParam().status, "0.5");
    int ticks = 0;
    QTimer ticker;
    // The ticker can fire only if ShellOpen turns the event loop while it waits. Half a second
    // holds about 25 ticks of 20 ms; asking for 5 leaves room for a busy machine.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    EXPECT_EQ(ShellOpen("/some/page.htm"), GetParam().result);
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(opener.opened(), "/some/page.htm");
}

INSTANTIATE_TEST_SUITE_P(Opener, SlowOpenerTest,
                         testing::Values(SlowOpenerCase{"Accepted", 0, true}, SlowOpenerCase{"Refused", 3, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShellOpenTest, NoOpenerOnThePathIsFalse)
{
    ensureApplication();
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    test::TempDir empty;
    // With an empty folder as the whole PATH there is no opener to start, so no exit status exists
    // to give the result.
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_FALSE(ShellOpen("/some/page.htm"));
    setenv("PATH", old.c_str(), 1);
}

} // namespace
} // namespace vantrel
