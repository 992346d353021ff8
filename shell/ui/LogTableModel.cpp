/*
 * Gives a Qt view the visible records of a log table and keeps the two in step. Reads go through
 * data to a window of cached records that a miss refills from the table. Cell edits go to the
 * table, whose listener calls onTableChange to turn the change into a new row, repainted cells or
 * a full reset. Moves set the table's current record and then signal the bound controls. A new
 * record waits in insertBuffer_ on one extra row until post or cancel. While rows come and go
 * changing_ is set, so the view's own reactions are not taken for moves.
 */
#include "shell/ui/LogTableModel.h"

#include <algorithm>

#include "logs/LogTable.h"
#include "base/Guard.h"
#include "base/Text.h"

namespace vantrel {

LogTableModel::LogTableModel(LogTable &table, QObject *parent) : QAbstractTableModel(parent), table_(table)
{
    setObjectName(QStringLiteral("DataSource1"));
    // The callback captures this, so the destructor has to take the listener off the table again.
    listener_ = table_.addListener([this](LogTable::Change change, int64_t recno) { onTableChange(int(change), recno); });
    records_ = table_.count();
    rows_ = viewRows(records_);
    columns_ = table_.fieldCount();
}

bool LogTableModel::changeRefused() const { return refuseChange && refuseChange(); }

LogTableModel::~LogTableModel() { table_.removeListener(listener_); }

// The clamp comes before the narrowing to int: 40,000,000 visible records give 33,554,431 rows,
// and the records past that have no row.
int LogTableModel::viewRows(int64_t records) { return int(std::clamp<int64_t>(records, 0, kMaxViewRows)); }

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_ + (inserting_ ? 1 : 0);
}

int LogTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns_; }

const Record *LogTableModel::cachedRecord(int row) const
{
    if (row < 0 || row >= rows_)
        return nullptr;
    // A miss refills the window with a quarter of it above the wanted row: row 1000 loads rows 936
    // to 1191, so scrolling a little either way still hits the cache.
    if (row < cacheStart_ || row >= cacheStart_ + int(cache_.size())) {
        cache_.clear();
        cacheStart_ = std::max(0, row - kCacheRows / 4);
        const int end = std::min(rows_, cacheStart_ + kCacheRows);
        cache_.reserve(size_t(end - cacheStart_));
        try {
            for (int r = cacheStart_; r < end; ++r) {
                const int64_t recno = table_.visibleAt(r);
                // The table has no visible record at this place. The window ends short, and the
                // check after the loop answers null for a row past its end.
                if (recno == 0)
                    break;
                cache_.emplace_back(recno, table_.read(recno));
                ++recordsRead_;
            }
        } catch (...) {
            // Painting cannot stop for a message: the rows stay empty and the failure is shown once
            // the event in hand has ended.
            cache_.clear();
            reportReadFailure(std::current_exception());
            return nullptr;
        }
        if (row >= cacheStart_ + int(cache_.size()))
            return nullptr;
    }
    // The pointer reaches into cache_ and holds only until the next miss or reset; callers copy
    // what they need at once.
    return &cache_[size_t(row - cacheStart_)].second;
}

void LogTableModel::reportReadFailure(std::exception_ptr error) const
{
    if (failurePending_)
        return;
    // One message stands for a burst of failed reads: further failures are dropped until the
    // queued call has cleared the flag.
    failurePending_ = true;
    const std::string text = describeException(error);
    QMetaObject::invokeMethod(
        const_cast<LogTableModel *>(this),
        [this, text] {
            failurePending_ = false;
            showError(text);
        },
        Qt::QueuedConnection);
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int field = index.column();
    if (field < 0 || field >= kFieldCount)
        return {};
    if (inserting_ && index.row() == rows_)
        return latin1(insertBuffer_[size_t(field)]);
    const Record *record = cachedRecord(index.row());
    return record ? QVariant(latin1((*record)[size_t(field)])) : QVariant();
}

bool LogTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= kFieldCount || changeRefused())
        return false;
    // The view below points into bytes, which therefore has to live until the write is done.
    const std::string bytes = latin1Bytes(value.toString());
    const std::string_view text(bytes);
    const int field = index.column();
    if (inserting_ && index.row() == rows_) {
        // An edit of the insert row stays in the buffer and does not touch the table.
        // insertModified_ is what makes leaveInsert post the record instead of dropping it.
        insertBuffer_[size_t(field)] = std::string(storedForm(field, text));
        insertModified_ = true;
        emit dataChanged(index, index);
        emit dataChange();
        return true;
    }
    const int64_t recno = table_.visibleAt(index.row());
    if (recno == 0)
        return false;
    // The grid's editor commits from inside its own events: a failed write is shown here.
    return guarded([&] {
        table_.go(recno);
        table_.writeField(recno, field, text);   // the table tells the change to onTableChange
        table_.flush();
    });
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_ ||
        section >= kFieldCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const std::string_view name = kLogFields[size_t(section)].name;
    return latin1(name);
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void LogTableModel::onTableChange(int change, int64_t recno)
{
    switch (LogTable::Change(change)) {
    case LogTable::Change::Reset:
        reset();
        return;
    case LogTable::Change::Appended: {
        const int64_t count = table_.count();
        // Only a single visible append with no insert row open can be told to the view as one new
        // row. An append hidden by the filter leaves the count as it was and just refreshes the
        // bound controls.
        if (count == records_ + 1 && !inserting_ && table_.isVisible(recno)) {
            records_ = count;
            // At the row limit the count grows but the view gets no further row.
            if (viewRows(count) != rows_) {
                changing_ = true;
                beginInsertRows(QModelIndex(), rows_, rows_);
                rows_ = viewRows(count);
                endInsertRows();
                changing_ = false;
            }
        } else if (count != records_) {
            reset();
            return;
        }
        emit dataChange();
        return;
    }
    case LogTable::Change::Changed: {
        // The edit moved a record into or out of view, say from 10 visible records to 9, so the
        // rows after it have shifted and the cached window no longer fits.
        if (table_.count() != records_) {
            reset();
            return;
        }
        if (table_.isVisible(recno) && table_.ordinalOf(recno) < rows_) {
            const int row = int(table_.ordinalOf(recno));
            if (row >= cacheStart_ && row < cacheStart_ + int(cache_.size()))
                cache_[size_t(row - cacheStart_)].second = table_.read(recno);
            emit dataChanged(index(row, 0), index(row, std::max(0, columns_ - 1)));
        }
        emit dataChange();
        return;
    }
    }
}

void LogTableModel::reset()
{
    changing_ = true;
    beginResetModel();
    inserting_ = false;
    insertModified_ = false;
    cache_.clear();
    cacheStart_ = 0;
    records_ = table_.count();
    rows_ = viewRows(records_);
    columns_ = table_.fieldCount();
    // Reads the new records_, so it follows the recount. It runs before endResetModel, so whoever
    // reacts to the reset already finds a valid current record.
    showFirstIfCurrentHidden();
    endResetModel();
    changing_ = false;
    emit currentMoved(currentRow());
    emit dataChange();
}

void LogTableModel::showFirstIfCurrentHidden()
{
    // A filter or an edit that takes the current record out of view makes the first visible record
    // current, as a filtered dataset does; with none visible there is no current record.
    if (!table_.isOpen())
        return;
    const int64_t recno = table_.current();
    if (recno != 0 && table_.isVisible(recno))
        return;
    table_.go(records_ > 0 ? table_.visibleAt(0) : 0);
}

int LogTableModel::currentRow() const
{
    if (inserting_)
        return rows_;
    const int64_t recno = table_.current();
    if (recno == 0 || !table_.isVisible(recno))
        return -1;
    const int64_t ordinal = table_.ordinalOf(recno);
    return ordinal < rows_ ? int(ordinal) : -1;
}

void LogTableModel::moved()
{
    // Both signals go out because the grid has to follow this move; moveToRow sends only
    // dataChange, since there the grid moved first.
    emit currentMoved(currentRow());
    emit dataChange();
}

void LogTableModel::leaveInsert()
{
    if (!inserting_)
        return;
    if (insertModified_)
        post();
    else
        cancel();
}

void LogTableModel::moveToRow(int row)
{
    if (changing_)
        return;
    if (inserting_ && row == rows_)
        return;
    leaveInsert();
    if (row < 0 || row >= rows_)
        return;
    const int64_t recno = table_.visibleAt(row);
    if (recno == 0 || recno == table_.current())
        return;
    table_.go(recno);
    emit dataChange();
}

void LogTableModel::first()
{
    leaveInsert();
    table_.first();
    moved();
}

void LogTableModel::prior()
{
    leaveInsert();
    table_.prior();
    moved();
}

void LogTableModel::next()
{
    leaveInsert();
    table_.next();
    moved();
}

void LogTableModel::last()
{
    leaveInsert();
    table_.last();
    moved();
}

bool LogTableModel::atFirst() const
{
    if (inserting_)
        return false;
    const int64_t recno = table_.current();
    return recno == 0 || !table_.isVisible(recno) || table_.ordinalOf(recno) == 0;
}

bool LogTableModel::atLast() const
{
    if (inserting_)
        return true;
    const int64_t recno = table_.current();
    // Compares with records_, not rows_: the navigator can go on to records beyond the grid's last
    // row.
    return recno == 0 || !table_.isVisible(recno) || table_.ordinalOf(recno) >= records_ - 1;
}

void LogTableModel::insert()
{
    if (!table_.isOpen() || changeRefused())
        return;
    leaveInsert();
    changing_ = true;
    beginInsertRows(QModelIndex(), rows_, rows_);
    inserting_ = true;
    insertModified_ = false;
    insertBuffer_ = Record{};
    endInsertRows();
    changing_ = false;
    moved();
}

void LogTableModel::post()
{
    if (!inserting_ || changeRefused())
        return;
    // Drop the insert row first: the append then arrives as an ordinary new row.
    const Record record = insertBuffer_;
    // With inserting_ still set, onTableChange would answer the append with a full reset.
    dropInsertRow();
    const int64_t recno = table_.append(record);
    table_.flush();
    table_.go(recno);
    moved();
}

void LogTableModel::dropInsertRow()
{
    changing_ = true;
    beginRemoveRows(QModelIndex(), rows_, rows_);
    inserting_ = false;
    insertModified_ = false;
    endRemoveRows();
    changing_ = false;
}

int64_t LogTableModel::recNo() const { return inserting_ ? table_.recCount() + 1 : table_.recNo(); }

void LogTableModel::cancel()
{
    if (!inserting_)
        return;
    dropInsertRow();
    moved();
}

void LogTableModel::remove()
{
    if (changeRefused())
        return;
    if (inserting_) {
        cancel();
        return;
    }
    const int64_t recno = table_.current();
    if (recno == 0 || !table_.isVisible(recno))
        return;
    // Taken before the mark, while the record still has a place in the view. Deleting ordinal 2 of
    // 5 leaves the following record at 2; deleting ordinal 4 leaves 4 records, and min(4, 3) picks
    // the new last one.
    const int64_t ordinal = table_.ordinalOf(recno);
    table_.markDeleted(recno, true);
    table_.flush();
    const int64_t count = table_.count();
    table_.go(count == 0 ? 0 : table_.visibleAt(std::min(ordinal, count - 1)));
    moved();
}

} // namespace vantrel
