#pragma once
// The record navigator of the log table view: first, prior, next, last, insert, delete (a deleted
// mark), post and cancel, acting on the data source it is bound to.
#include <QWidget>
#include <array>

class QToolButton;

namespace vantrel {

class LogTableModel;

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel };
    static constexpr int kButtons = 8;

    explicit TDBNavigator(QWidget *parent = nullptr);

    void setDataSource(LogTableModel *source);
    QToolButton *button(Button which) const { return buttons_[size_t(which)]; }
    // Deleting asks "Delete record?" first (on by default).
    void setConfirmDelete(bool on) { confirmDelete_ = on; }
    // Enables the buttons that make sense for the data source's state.
    void updateButtons();

private:
    void click(Button which);

    LogTableModel *source_ = nullptr;
    std::array<QToolButton *, kButtons> buttons_{};
    bool confirmDelete_ = true;
};

} // namespace vantrel
