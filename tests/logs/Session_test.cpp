// The one long operation at a time and the close protocol, without a screen.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "logs/Session.h"
#include "logs/ftp/FtpTestServer.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

class SessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::ensureCoreApplication();   // the queued close needs an event loop
        QObject::connect(&session, &Session::busyChanged, [this](bool busy) { changes.push_back(busy); });
        QObject::connect(&session, &Session::closeDue, [this] { ++closesDue; });
    }

    test::RecordedMessages messages;
    Session session;
    std::vector<bool> changes;
    int closesDue = 0;
};

TEST_F(SessionTest, ASecondOperationIsRefusedWithTheMessageUntilTheFirstEnds)
{
    {
        const Session::Token first = session.begin(Operation::Run);
        ASSERT_TRUE(first);
        EXPECT_TRUE(session.busy());
        EXPECT_EQ(session.operation(), Operation::Run);

        const Session::Token second = session.begin(Operation::Import);
        EXPECT_FALSE(second);
        EXPECT_EQ(session.operation(), Operation::Run);
        EXPECT_TRUE(session.refuseWhileBusy());
        EXPECT_EQ(messages.texts, (std::vector<std::string>{Session::kBusyMessage, Session::kBusyMessage}));
    }
    // The refused token gave nothing back: the first one's end is the only change after its start.
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(session.refuseWhileBusy());
    EXPECT_TRUE(session.begin(Operation::Import));
    EXPECT_EQ(messages.texts.size(), 2u);
}

TEST_F(SessionTest, TheBusyStateGoesBackOnEveryWayOut)
{
    EXPECT_THROW(
        {
            const Session::Token busy = session.begin(Operation::Transfer);
            throw std::runtime_error("the transfer failed");
        },
        std::runtime_error);
    EXPECT_FALSE(session.busy());

    Session::Token moved;
    {
        Session::Token busy = session.begin(Operation::Update);
        moved = std::move(busy);
    }
    EXPECT_TRUE(session.busy());   // the moved-from token gives nothing back
    moved.release();
    EXPECT_FALSE(session.busy());
    moved.release();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(messages.texts.empty());
}

struct CloseCase {
    const char *name;
    bool idle;              // false: an import or a host-name pass holds the session
    Operation operation;    // None: nothing runs
    bool closesNow;         // the close goes ahead at once
    bool cancelled;         // the operation's cancel was called
    int dueAfterUnwind;     // closeDue once the operation has ended and the loop has run
};

class CloseProtocol : public SessionTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseProtocol, DuringAnOperation)
{
    const CloseCase &c = GetParam();
    int cancels = 0;
    {
        Session::Token busy;
        if (c.operation != Operation::None)
            busy = session.begin(c.operation, [&] { ++cancels; });
        session.setIdle(c.idle);

        EXPECT_EQ(session.requestClose(), c.closesNow);
        EXPECT_EQ(cancels, c.cancelled ? 1 : 0);
        // Nothing is due while the operation is still under way, whatever the loop does meanwhile.
        QCoreApplication::processEvents();
        EXPECT_EQ(closesDue, 0);
        session.setIdle(true);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(closesDue, c.dueAfterUnwind);
    EXPECT_FALSE(session.closePending());
    // A refused close is never shown.
    EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Session, CloseProtocol,
                         testing::Values(CloseCase{"Idle", true, Operation::None, true, false, 0},
                                         CloseCase{"Import", false, Operation::Import, false, false, 0},
                                         CloseCase{"HostNamePass", false, Operation::HostNames, false, false, 0},
                                         CloseCase{"Run", true, Operation::Run, false, true, 1},
                                         CloseCase{"Transfer", true, Operation::Transfer, false, true, 1},
                                         CloseCase{"UpdateDownload", true, Operation::Update, false, true, 1}),
                         [](const testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// The close is due once: a second request during the same operation cancels again but remembers one
// close, and a cancel that ends the operation at once still leaves the close to the loop.
TEST_F(SessionTest, ACloseIsRememberedOnceAndRunsFromTheLoop)
{
    Session::Token busy;
    int cancels = 0;
    busy = session.begin(Operation::Transfer, [&] {
        ++cancels;
        busy.release();   // an abort that unwinds the transfer at once
    });
    EXPECT_FALSE(session.requestClose());
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(closesDue, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(closesDue, 1);
    EXPECT_EQ(cancels, 1);

    busy = session.begin(Operation::Run, [&] { ++cancels; });
    EXPECT_FALSE(session.requestClose());
    EXPECT_FALSE(session.requestClose());
    EXPECT_EQ(cancels, 3);
    busy.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(closesDue, 2);
    // Once nothing runs, the close goes ahead.
    EXPECT_TRUE(session.requestClose());
}

} // namespace
} // namespace vantrel
