#pragma once
// Drag reordering of list boxes: pressing an entry and moving the mouse with the button held drags
// the selected entry; releasing it over an entry of the same list moves it there. Held near the top or
// bottom edge the list scrolls by one entry a second on its own timer.
//
// The drag is the lists' own, not the platform's drag and drop: a list's built-in drag deletes the
// moved rows after a drop that reports a move and its internal move inserts before the target, where
// a drop here moves the entry to the target's index through the list's own move. One ListDrag serves
// the lists of a window; one drag exists at a time.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "shell/DragReorder.h"

class QListWidget;
class QTimer;

namespace vantrel {

class ListDrag : public QObject {
public:
    // scrollUp: the direction of the next auto-scroll step, shared by the lists.
    ListDrag(bool &scrollUp, QObject *parent = nullptr);
    ~ListDrag() override;

    // Lets `list` be reordered by dragging, scrolled by `timer` (its interval is the caller's), with
    // `move` moving an entry from a to b in the list and its mirrors and keeping the selection on it.
    void bind(QListWidget *list, QTimer *timer, std::function<void(int from, int to)> move);
    // Replaces the move of a bound list.
    void setMove(QListWidget *list, std::function<void(int from, int to)> move);

    bool dragging() const { return source_ != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Bound;
    Bound *boundOf(QObject *watched) const;
    // The bound list whose client area holds the global point, and the point in its client coordinates.
    Bound *listAt(const QPoint &global, QPoint &local) const;
    // The pointer at `global` during the drag: the list that accepts a drop there, or null.
    Bound *over(const QPoint &global);
    void finish(const QPoint *dropAt);
    void scrollStep(Bound &bound);

    bool &scrollUp_;
    std::vector<std::unique_ptr<Bound>> bound_;
    Bound *pressed_ = nullptr;   // the list whose entry the button went down on
    QPoint pressAt_;
    Bound *source_ = nullptr;    // the list the drag began in
};

} // namespace vantrel
