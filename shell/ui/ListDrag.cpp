/*
 * Lets the user drag entries with the mouse in any of the bound list widgets, by filtering the
 * events of each list and its viewport. A press on an entry sets pressed_, and moving far enough
 * sets source_, which marks a drag under way. From then on each move asks the rules of the list
 * under the pointer whether a drop is accepted, and finish() ends the drag by dropping or
 * cancelling. Timer ticks scroll a list through scrollStep.
 */
#include "shell/ui/ListDrag.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "base/Guard.h"

namespace vantrel {

namespace {

// Adapts a QTimer to the interface the drag rules work with; the timer is not owned.
class QtScrollTimer final : public DragScrollTimer {
public:
    explicit QtScrollTimer(QTimer *timer) : timer_(timer) {}
    bool isActive() const override { return timer_->isActive(); }
    void start() override { timer_->start(); }
    void stop() override { timer_->stop(); }

private:
    QTimer *timer_;
};

} // namespace

// The member order matters: rules is constructed from qtTimer, and members are initialised in the
// order of their declaration.
struct ListDrag::Bound {
    Bound(QListWidget *l, QTimer *t, bool &scrollUp)
        : list(l), viewport(l->viewport()), timer(t), qtTimer(t), rules(qtTimer, scrollUp)
    {
    }
    QListWidget *list;
    QObject *viewport;   // compared only: events come while the list is being destroyed
    QTimer *timer;
    QtScrollTimer qtTimer;
    DragReorder rules;
};

// scrollUp is held by reference and shared by all bound lists, so the caller's variable must
// outlive this object.
ListDrag::ListDrag(bool &scrollUp, QObject *parent) : QObject(parent), scrollUp_(scrollUp) {}

ListDrag::~ListDrag() = default;

void ListDrag::bind(QListWidget *list, QTimer *timer, std::function<void(int, int)> move)
{
    auto bound = std::make_unique<Bound>(list, timer, scrollUp_);
    bound->rules.move = std::move(move);
    // The list's own dragging and its scrolling while the button is held near an edge stay off: this
    // drag and its timer do both.
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setDragEnabled(false);
    list->setAutoScroll(false);
    // One step of the scroll bar is one entry, its value the first visible entry.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Both are watched because mouse events arrive at the viewport, while key presses go to the
    // list.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // The Bound lives on the heap, so this pointer stays valid in the slot when bound_ grows.
    Bound *b = bound.get();
    connect(timer, &QTimer::timeout, this, guardedSlot([this, b] { scrollStep(*b); }));
    bound_.push_back(std::move(bound));
}

void ListDrag::setMove(QListWidget *list, std::function<void(int, int)> move)
{
    for (auto &b : bound_)
        if (b->list == list)
            b->rules.move = std::move(move);
}

ListDrag::Bound *ListDrag::boundOf(QObject *watched) const
{
    for (const auto &b : bound_)
        if (watched == b->list || watched == b->viewport)
            return b.get();
    return nullptr;
}

ListDrag::Bound *ListDrag::listAt(const QPoint &global, QPoint &local) const
{
    for (const auto &b : bound_) {
        QWidget *client = b->list->viewport();
        // A hidden list, such as one on another tab, still has a geometry and could otherwise
        // claim the point.
        if (!client->isVisible())
            continue;
        const QPoint p = client->mapFromGlobal(global);
        if (client->rect().contains(p)) {
            local = p;
            return b.get();
        }
    }
    return nullptr;
}

ListDrag::Bound *ListDrag::over(const QPoint &global)
{
    QPoint local;
    Bound *target = listAt(global, local);
    if (!target)
        return nullptr;
    DragPoint point;
    point.y = local.y();
    point.insideClient = true;
    // sizeHintForRow gives -1 for an empty list; the lower limit of 1 keeps the height positive.
    point.entryHeight = std::max(target->list->sizeHintForRow(0), 1);
    point.outerHeight = target->list->height();
    return target->rules.dragOver(target == source_, point) ? target : nullptr;
}

// Needs a drag under way, which each caller checks first; a null dropAt cancels. source_ stays set
// during the drop because over() compares the target with it.
void ListDrag::finish(const QPoint *dropAt)
{
    Bound *source = source_;
    // Undoes the one setOverrideCursor made when the drag began; the changes in between replaced
    // that cursor without stacking more.
    QApplication::restoreOverrideCursor();
    guarded([&] {
        if (dropAt) {
            if (Bound *target = over(*dropAt)) {
                QListWidget *list = target->list;
                const QPoint local = list->viewport()->mapFromGlobal(*dropAt);
                const QListWidgetItem *current = list->currentItem();
                // The current entry counts only while it is selected, otherwise -1 is passed. The
                // row under the pointer is likewise -1 below the last entry.
                const int selected = current && current->isSelected() ? list->currentRow() : -1;
                target->rules.drop(list->indexAt(local).row(), list->count(), selected);
            }
        }
    });
    source_ = nullptr;
    pressed_ = nullptr;
    guarded([&] { source->rules.endDrag(); });
}

void ListDrag::scrollStep(Bound &bound)
{
    QScrollBar *bar = bound.list->verticalScrollBar();
    const int top = bound.rules.tick(bar->value(), bound.list->count());
    // With scrolling per item the bar's value is a row number, so the result of tick() can be set
    // directly.
    if (top != bar->value())
        bar->setValue(top);
}

bool ListDrag::eventFilter(QObject *watched, QEvent *event)
{
    Bound *b = boundOf(watched);
    if (!b)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press on the empty area below the entries matches no item and starts nothing.
        if (watched == b->viewport && mouse->button() == Qt::LeftButton && !source_ &&
            b->list->itemAt(mouse->position().toPoint())) {
            pressed_ = b;
            pressAt_ = mouse->globalPosition().toPoint();
        }
        return false;   // the list selects the entry and runs its click handling
    }
    case QEvent::MouseMove: {
        // While the button is held the list it went down on receives the moves, wherever the pointer is.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint at = mouse->globalPosition().toPoint();
        if (!source_) {
            // The distance adds both directions: with a limit of 10, moving by 4 and 3 gives 7 and
            // is still a click. The move is swallowed even then, so the selection stays put.
            if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance())
                return true;
            source_ = pressed_;
            QApplication::setOverrideCursor(Qt::DragMoveCursor);
        }
        const bool accepted = over(at) != nullptr;
        QApplication::changeOverrideCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        // Moving with the button held would otherwise move the selection of the list.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (source_) {
            const QPoint at = mouse->globalPosition().toPoint();
            finish(&at);
            // The list does not get the release that ends a drag, so it is not handled there as a
            // click.
            return true;
        }
        // No drag began, so the press is forgotten and the list finishes its normal click.
        pressed_ = nullptr;
        return false;
    }
    case QEvent::KeyPress:
        // Escape counts only in the list the drag started from, and is swallowed so that it does
        // not also close a dialog.
        if (source_ == b && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finish(nullptr);
            return true;
        }
        return false;
    case QEvent::Hide:
        // The drag cannot go on without its list: it ends as a cancelled one.
        if (source_ == b && watched == b->list)
            finish(nullptr);
        return false;
    default:
        return false;
    }
}

} // namespace vantrel
