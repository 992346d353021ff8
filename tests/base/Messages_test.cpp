/*
 * Checks that questions reach the installed message sink and that a guarded slot turns whatever
 * its body throws into one shown error, then returns normally to its caller. RecordedMessages
 * stands in for the user, giving a preset answer and keeping the texts.
 */
#include "base/Guard.h"
#include "base/Messages.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/Errors.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

TEST(Messages, QuestionsGoThroughTheSink)
{
    test::RecordedMessages messages;
    messages.answer = false;
    EXPECT_FALSE(ask("Delete record?"));
    messages.answer = true;
    EXPECT_TRUE(ask("Delete record?"));
    EXPECT_EQ(messages.questions, (std::vector<std::string>{"Delete record?", "Delete record?"}));
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Messages, TheDefaultSinkAnswersCancel)
{
    // The call returns the sink set before it; nullptr here shows that no recorder of an earlier
    // test is still installed.
    ASSERT_EQ(setMessageSink(nullptr), nullptr);
    EXPECT_FALSE(ask("Delete record?"));
}

struct ThrowCase {
    const char *name;
    void (*raise)();
    std::string shown;
};

class GuardedSlot : public testing::TestWithParam<ThrowCase> {};

TEST_P(GuardedSlot, ShowsOneErrorAndReturns)
{
    test::RecordedMessages messages;
    int calls = 0;
    auto slot = guardedSlot([&](int n) {
        // Starting from 0, a total of 2 shows both that the argument arrived and that the body ran
        // once.
        calls += n;
        GetParam().raise();
    });
    slot(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(messages.errors, std::vector<std::string>{GetParam().shown});
}

// 42 carries no text of its own, so a fixed message is expected for it.
const ThrowCase kThrows[] = {
    {"FileError", [] { throw FileError("Cannot write file \"x\". No space left on device"); },
     "Cannot write file \"x\". No space left on device"},
    {"StandardException", [] { throw std::length_error("too long"); }, "too long"},
    {"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory"},
    {"NotAnException", [] { throw 42; }, "Unexpected error"},
};

INSTANTIATE_TEST_SUITE_P(Throws, GuardedSlot, testing::ValuesIn(kThrows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
