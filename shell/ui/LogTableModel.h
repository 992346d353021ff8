#pragma once
// The data source of the log table view: a table model over the open log table that reads only the
// rows the view asks for (through a cached window of rows), stores cell edits through the table, and
// carries the current record between the table, the grid and the navigator.
//
// Rows are the visible records (filter and deleted marks) in record order; while a new record is being
// inserted it is one more row at the end. Text is bytes, shown and stored as Latin-1.
#include <QAbstractTableModel>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "logs/LogFields.h"

namespace vantrel {

class LogTable;

class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(LogTable &table, QObject *parent = nullptr);
    ~LogTableModel() override;

    LogTable &table() const { return table_; }

    // Asked before every edit of the table (a cell, insert, post, delete); true refuses it (the hook
    // has said why). Unset: every edit goes ahead.
    std::function<bool()> refuseChange;
    bool changeRefused() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // ---- the current record ----
    // Row of the current record (the insert row while inserting), -1 when there is none.
    int currentRow() const;
    // Makes the record of a row current (the grid moved); leaving an inserted record posts it when it
    // was edited and cancels it otherwise.
    void moveToRow(int row);
    void first();
    void prior();
    void next();
    void last();
    // Starts a new, empty record as the last row; post() appends it, cancel() drops it.
    void insert();
    // Marks the current record deleted; the next record becomes current.
    void remove();
    void post();
    void cancel();
    bool inserting() const { return inserting_; }
    // The current record number for the status line: the table's, or one past the last record while
    // a new one is being inserted.
    int64_t recNo() const;
    bool atFirst() const;
    bool atLast() const;

    // Rows of the cached window (for tests and benchmarks).
    static constexpr int kCacheRows = 256;
    // The most rows the grid is given: its header keeps every row's position in pixels as an int, so
    // rows times the row height must stay below 2^31. Records past it are counted, reached by the
    // navigator and named in the status line, but have no row in the grid.
    static constexpr int kMaxViewRows = (1 << 25) - 1;
    // The grid's row count for a number of visible records.
    static int viewRows(int64_t records);
    int64_t recordsRead() const { return recordsRead_; }

signals:
    // The current record or the data changed for the bound controls (moves, edits, opening the
    // table, the end of a suspension).
    void dataChange();
    // The current record moved by the data source's own doing; the grid follows.
    void currentMoved(int row);

private:
    void onTableChange(int change, int64_t recno);
    void reset();
    const Record *cachedRecord(int row) const;
    void reportReadFailure(std::exception_ptr error) const;
    void leaveInsert();
    void dropInsertRow();
    void moved();
    void showFirstIfCurrentHidden();

    LogTable &table_;
    int listener_ = 0;
    int64_t records_ = 0;   // visible records, as last told to the view
    int rows_ = 0;          // the view's rows for them (viewRows)
    int columns_ = 0;
    bool inserting_ = false;
    bool changing_ = false;   // rows are being added or removed: the view's moves are not ours to follow
    bool insertModified_ = false;
    Record insertBuffer_;

    mutable int cacheStart_ = 0;
    mutable std::vector<std::pair<int64_t, Record>> cache_;
    mutable int64_t recordsRead_ = 0;
    mutable bool failurePending_ = false;
};

} // namespace vantrel
