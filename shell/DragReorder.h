#pragma once
// Reordering a list by dragging one of its entries onto another, with the list scrolling by one entry
// a second while the pointer is held near its top or bottom edge.
//
// One DragReorder per list. The window tells it what happens (the pointer moving over the list during
// a drag, a drop, the end of the drag, a tick of the list's timer) and it decides: whether the drop is
// allowed, where the entry goes, when the timer runs and where the list's top entry goes. The entry is
// moved by `move`, the list's own move (the one its up and down buttons use), which also moves the
// lists that mirror it and keeps the selection on the moved entry.
#include <functional>

namespace vantrel {

// The list's auto-scroll timer, ticking every second while it runs.
class DragScrollTimer {
public:
    virtual ~DragScrollTimer() = default;
    virtual bool isActive() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Where the pointer is and the list's measures, in the list's client coordinates.
struct DragPoint {
    int y = 0;
    bool insideClient = false;   // inside the list's client area (its entries and the space below them)
    int entryHeight = 0;         // height of one entry
    int outerHeight = 0;         // height of the list with its border
};

class DragReorder {
public:
    // scrollUp is shared by every list (one drag at a time): the direction of the next tick.
    DragReorder(DragScrollTimer &timer, bool &scrollUp) : timer_(timer), scrollUp_(scrollUp) {}

    // Moves entry `from` to index `to`; the list's mirrors follow. Nothing until set.
    std::function<void(int from, int to)> move;

    // The pointer over this list during a drag that began in `fromThisList` or elsewhere: whether a
    // drop there is allowed. A refused point changes nothing, so a timer switched on in an edge zone
    // keeps running while the pointer is outside the list.
    bool dragOver(bool fromThisList, const DragPoint &point);

    // A drop on this list: entryUnderPoint is the index of the entry under the point (-1 when the
    // point is below the last entry), selected the list's selected index (-1 for none).
    void drop(int entryUnderPoint, int count, int selected);

    // The drag that began in this list has ended, dropped or cancelled.
    void endDrag();

    // A tick of the timer for a list whose first visible entry is `top` of `count`: the new top index.
    // At the end that scrollUp points to the timer stops and the top stays.
    int tick(int top, int count);

    // The index a drop moves the entry to.
    static int dropTarget(int entryUnderPoint, int count);

private:
    void switchOn();

    DragScrollTimer &timer_;
    bool &scrollUp_;
};

} // namespace vantrel
