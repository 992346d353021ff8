#pragma once
// Binds the "All Queries:" list box and its buttons to the query list: the box shows the definitions
// in the list's order (it never sorts itself), its current row is the list's selection (mouse and
// keyboard alike), a double-click anywhere on it edits, and the buttons follow the list's states.
#include <QObject>

class QListWidget;
class QPushButton;

namespace vantrel {

class QueryListCommands;

class QueryListView : public QObject {
    Q_OBJECT
public:
    QueryListView(QueryListCommands &commands, QListWidget *list, QPushButton *newButton, QPushButton *editButton,
                  QPushButton *deleteButton, QPushButton *runQueryButton, QObject *parent = nullptr);

    // Shows the list's definitions, selection and button states.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs a command of the list (its failure is shown), then shows the list as it now stands.
    template <class F>
    void run(F &&command);

    QueryListCommands &commands_;
    QListWidget *list_;
    QObject *viewport_;
    QPushButton *edit_, *delete_, *runQuery_;
};

} // namespace vantrel
