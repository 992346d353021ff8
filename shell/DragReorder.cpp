/*
 * Turns pointer positions near the list's edges into a shared scroll direction and a running
 * timer, whose ticks move the top index by one entry, and turns a drop into a move of the selected
 * entry.
 */
#include "shell/DragReorder.h"

namespace vantrel {

void DragReorder::switchOn()
{
    // Starting a running timer would restart its interval: held in an edge zone, the list would
    // never scroll while the pointer moves.
    if (!timer_.isActive())
        timer_.start();
}

bool DragReorder::dragOver(bool fromThisList, const DragPoint &point)
{
    if (!fromThisList || !point.insideClient)
        return false;
    // With entries 20 high in a list 200 high, a y above 180 scrolls down and a y below 20 scrolls
    // up.
    if (point.y > point.outerHeight - point.entryHeight) {
        scrollUp_ = false;
        switchOn();
    } else if (point.y < point.entryHeight) {
        scrollUp_ = true;
        switchOn();
    } else {
        timer_.stop();
    }
    return true;
}

int DragReorder::dropTarget(int entryUnderPoint, int count)
{
    // With 5 entries, a point below the last gives 5, then 4; an empty list gives -1, which drop()
    // refuses.
    int target = entryUnderPoint < 0 ? count : entryUnderPoint;
    if (target >= count)
        target = count - 1;
    return target;
}

void DragReorder::drop(int entryUnderPoint, int count, int selected)
{
    const int target = dropTarget(entryUnderPoint, count);
    if (selected < 0 || selected >= count || target < 0)
        return;
    if (move)
        move(selected, target);
}

void DragReorder::endDrag()
{
    timer_.stop();
}

int DragReorder::tick(int top, int count)
{
    if (scrollUp_) {
        if (top > 0)
            return top - 1;
    } else if (top < count - 1) {
        return top + 1;
    }
    timer_.stop();
    return top;
}

} // namespace vantrel
