// The rules of drag reordering: which points accept a drop, the edge zones and their timer, the drop's
// target and the timer's ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ListMove.h"
#include "shell/DragReorder.h"

namespace vantrel {
namespace {

// A timer that records its starts: a start while running would restart its interval.
struct RecordingTimer : DragScrollTimer {
    // Open to the tests, so a case can begin with a running timer without adding to starts.
    bool active = false;
    int starts = 0;
    bool isActive() const override { return active; }
    void start() override
    {
        active = true;
        ++starts;
    }
    void stop() override { active = false; }
};

// An entry is 13 high and the list 200, so the edge zones used below are y under 13 at the top and
// y over 187 at the bottom.
constexpr int kEntry = 13;
constexpr int kOuter = 200;

// Points count as inside the client area unless a case says otherwise.
DragPoint at(int y, bool inside = true) { return DragPoint{y, inside, kEntry, kOuter}; }

struct OverCase {
    const char *name;
    bool fromThisList;
    DragPoint point;
    // The before and after pairs show both what a drag changes and what it has to leave alone.
    bool timerBefore;
    bool scrollUpBefore;
    bool accepted;
    bool timerAfter;
    bool scrollUpAfter;
};

class DragOverTest : public testing::TestWithParam<OverCase> {};

TEST_P(DragOverTest, AcceptsAndSwitchesTheTimer)
{
    const OverCase &c = GetParam();
    RecordingTimer timer;
    timer.active = c.timerBefore;
    bool scrollUp = c.scrollUpBefore;
    // The rules work on the caller's timer and flag, so both are declared first and read back
    // directly after the call.
    DragReorder rules(timer, scrollUp);
    EXPECT_EQ(rules.dragOver(c.fromThisList, c.point), c.accepted);
    EXPECT_EQ(timer.active, c.timerAfter);
    EXPECT_EQ(scrollUp, c.scrollUpAfter);
}

// Each zone is tested on both sides of its limit: 188 scrolls down but 187 does not, 12 scrolls up
// but 13 does not. Outside the zones a running timer stops and the direction is kept. A refused
// point changes neither timer nor direction. In the list 10 high, y = 5 lies in both zones and
// scrolls down.
INSTANTIATE_TEST_SUITE_P(
    Points, DragOverTest,
    testing::Values(
        OverCase{"Middle", true, at(100), false, true, true, false, true},
        OverCase{"MiddleStopsARunningTimer", true, at(100), true, false, true, false, false},
        OverCase{"BottomZone", true, at(kOuter - kEntry + 1), false, true, true, true, false},
        OverCase{"JustAboveTheBottomZone", true, at(kOuter - kEntry), true, true, true, false, true},
        OverCase{"TopZone", true, at(kEntry - 1), false, false, true, true, true},
        OverCase{"JustBelowTheTopZone", true, at(kEntry), true, false, true, false, false},
        // A list shorter than two entries: the bottom zone is tested first.
        OverCase{"BothZonesBottomFirst", true, DragPoint{5, true, kEntry, 10}, false, true, true, true, false},
        OverCase{"FromAnotherListRefusedAndNothingChanges", false, at(kOuter - 1), true, true, false, true, true},
        OverCase{"FromAnotherListInTheMiddleKeepsTheTimer", false, at(100), true, false, false, true, false},
        OverCase{"OutsideTheClientAreaKeepsTheTimer", true, at(kOuter + 30, false), true, false, false, true,
                 false}),
    [](const testing::TestParamInfo<OverCase> &info) { return std::string(info.param.name); });

TEST(DragOver, HeldInAnEdgeZoneTheTimerIsNotRestarted)
{
    RecordingTimer timer;
    bool scrollUp = false;
    DragReorder rules(timer, scrollUp);
    // 198, 197 and 196 all lie in the bottom zone. If each move restarted the timer, its interval
    // would begin anew and a moving mouse could hold off the scrolling.
    for (int y : {kOuter - 2, kOuter - 3, kOuter - 4})
        EXPECT_TRUE(rules.dragOver(true, at(y)));
    EXPECT_EQ(timer.starts, 1);
    // From one edge straight to the other the direction changes, the running timer goes on.
    EXPECT_TRUE(rules.dragOver(true, at(2)));
    EXPECT_TRUE(scrollUp);
    EXPECT_EQ(timer.starts, 1);
    // Ending the drag has to stop the timer, or the list would go on scrolling with nothing being
    // dragged.
    rules.endDrag();
    EXPECT_FALSE(timer.active);
}

struct DropCase {
    const char *name;
    std::vector<std::string> entries;
    // The index of the dragged entry, or -1 when none is selected.
    int selected;
    int entryUnderPoint;   // -1: below the last entry
    std::vector<std::string> after;
};

class DropTest : public testing::TestWithParam<DropCase> {};

TEST_P(DropTest, MovesTheSelectedEntryToTheTarget)
{
    const DropCase &c = GetParam();
    RecordingTimer timer;
    bool scrollUp = false;
    DragReorder rules(timer, scrollUp);
    std::vector<std::string> list = c.entries;
    // The rules only choose the indices and leave the moving to this callback. An index pair that
    // moveEntry refuses fails the test.
    rules.move = [&](int from, int to) { EXPECT_TRUE(moveEntry(list, from, to)); };
    rules.drop(c.entryUnderPoint, int(list.size()), c.selected);
    EXPECT_EQ(list, c.after);
}

const std::vector<std::string> kABCD{"A", "B", "C", "D"};

// The target is the index the entry has afterwards. Moving A from 0 to 2 first leaves B, C, D and
// then gives B, C, A, D, so A lands behind C; moving D from 3 to 1 gives A, D, B, C, so D lands
// before B. With no selection or no entries the list stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    testing::Values(DropCase{"FirstOntoC", kABCD, 0, 2, {"B", "C", "A", "D"}},
                    DropCase{"LastOntoB", kABCD, 3, 1, {"A", "D", "B", "C"}},
                    DropCase{"OntoItself", kABCD, 2, 2, kABCD},
                    DropCase{"BelowTheLastEntry", kABCD, 1, -1, {"A", "C", "D", "B"}},
                    DropCase{"LastBelowTheLastEntry", kABCD, 3, -1, kABCD},
                    DropCase{"NothingSelected", kABCD, -1, 0, kABCD},
                    DropCase{"EmptyList", {}, -1, -1, {}}),
    [](const testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST(DropTarget, BeyondTheEntriesIsTheLastEntry)
{
    // Both -1 and an index past the end mean the last entry, here 4 - 1 = 3; an index within the
    // list is kept.
    EXPECT_EQ(DragReorder::dropTarget(-1, 4), 3);
    EXPECT_EQ(DragReorder::dropTarget(7, 4), 3);
    EXPECT_EQ(DragReorder::dropTarget(1, 4), 1);
}

struct TickCase {
    const char *name;
    bool scrollUp;
    // The index of the entry at the top of the view, which a tick moves by one.
    int top;
    int count;
    int topAfter;
    bool running;
};

class TickTest : public testing::TestWithParam<TickCase> {};

TEST_P(TickTest, StepsOneEntryOrStopsAtTheEnd)
{
    const TickCase &c = GetParam();
    RecordingTimer timer;
    // Set directly, as ticks come only from a running timer; the test then sees whether the tick
    // stopped it.
    timer.active = true;
    bool scrollUp = c.scrollUp;
    DragReorder rules(timer, scrollUp);
    // The tick returns the new top index and leaves the scrolling itself to the caller.
    EXPECT_EQ(rules.tick(c.top, c.count), c.topAfter);
    EXPECT_EQ(timer.active, c.running);
}

// With 30 entries the last index is 29. A tick at 28 moves to 29 and keeps the timer running; the
// next tick finds no further entry, stays at 29 and stops it. An empty list gives 0, not -1.
INSTANTIATE_TEST_SUITE_P(Ticks, TickTest,
                         testing::Values(TickCase{"Up", true, 5, 30, 4, true},
                                         TickCase{"UpAtTheFirstEntryStops", true, 0, 30, 0, false},
                                         TickCase{"Down", false, 5, 30, 6, true},
                                         TickCase{"DownBeforeTheLastEntry", false, 28, 30, 29, true},
                                         TickCase{"DownAtTheLastEntryStops", false, 29, 30, 29, false},
                                         TickCase{"DownInAnEmptyListStops", false, 0, 0, 0, false}),
                         [](const testing::TestParamInfo<TickCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
