/*
 * Keeps a list box and its buttons in step with the QueryListCommands object, which holds the real
 * state. User actions, from a row change to a double-click, go through run(), which executes one
 * command and then calls refresh(). That copies names, selection and enabled states back into the
 * widgets, so a command never has to touch them itself.
 */
#include "analysis/ui/QueryListView.h"

#include <QEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "analysis/QueryListCommands.h"
#include "base/Guard.h"
#include "base/Text.h"

namespace vantrel {

QueryListView::QueryListView(QueryListCommands &commands, QListWidget *list, QPushButton *newButton,
                             QPushButton *editButton, QPushButton *deleteButton, QPushButton *runQueryButton,
                             QObject *parent)
    : QObject(parent), commands_(commands), list_(list), edit_(editButton), delete_(deleteButton),
      runQuery_(runQueryButton)
{
    list_->setSortingEnabled(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    viewport_ = list_->viewport();
    viewport_->installEventFilter(this);
    connect(list_, &QListWidget::currentRowChanged, this,
            guardedSlot([this](int row) { run([&] { commands_.AllQueriesLBClick(row); }); }));
    connect(newButton, &QPushButton::clicked, this, guardedSlot([this] { run([this] { commands_.BitBtn4Click(); }); }));
    connect(editButton, &QPushButton::clicked, this,
            guardedSlot([this] { run([this] { commands_.AllQueriesEditClick(); }); }));
    connect(deleteButton, &QPushButton::clicked, this,
            guardedSlot([this] { run([this] { commands_.AllQueriesDeleteClick(); }); }));
}

template <class F>
void QueryListView::run(F &&command)
{
    // Two separate guards: when the command fails, the refresh still runs and the box shows
    // whatever state the command left behind.
    guarded(command);
    guarded([this] { refresh(); });
}

void QueryListView::refresh()
{
    // Without this, setting the current row below would emit currentRowChanged and start
    // AllQueriesLBClick from inside the refresh.
    const QSignalBlocker blocker(list_);
    const QueryList &definitions = commands_.definitions();
    // takeItem hands the item over to the caller, hence the delete. With 5 rows and 3 definitions,
    // rows 4 and 3 go and the first three are reused.
    while (size_t(list_->count()) > definitions.size())
        delete list_->takeItem(list_->count() - 1);
    for (size_t i = 0; i < definitions.size(); ++i) {
        const QString name = latin1(definitions.at(i).Query.Name);
        if (i < size_t(list_->count())) {
            if (list_->item(int(i))->text() != name)
                list_->item(int(i))->setText(name);
        } else {
            list_->addItem(name);
        }
    }
    const long selected = commands_.selected();
    if (selected >= 0) {
        list_->setCurrentRow(int(selected));
    } else {
        list_->clearSelection();
        list_->setCurrentRow(-1);
    }
    edit_->setEnabled(commands_.editEnabled);
    delete_->setEnabled(commands_.deleteEnabled);
    runQuery_->setEnabled(commands_.runQueryEnabled);
}

bool QueryListView::eventFilter(QObject *watched, QEvent *event)
{
    // AllQueriesLBDblClick: anywhere on the list, empty space included.
    if (event->type() == QEvent::MouseButtonDblClick && watched == viewport_) {
        run([this] { commands_.AllQueriesLBDblClick(); });
        // Swallowed here, so the list box does no double-click handling of its own.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
