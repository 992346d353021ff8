/*
 * Formats the record status line and works out grid column widths from an open log table. Sizing
 * moves the table's own cursor: each field starts again at the first record under the filter, so a
 * caller that cares about the current record must save and restore it.
 */
#include "shell/TableView.h"

#include "logs/LogTable.h"

namespace vantrel {
namespace {

// Suspends the controls bound to a table for its lifetime.
class ControlsSuspended {
public:
    explicit ControlsSuspended(LogTable &table) : table_(table) { table_.disableControls(); }
    // Runs on any exit from the scope, so the controls come back even when reading a field throws.
    ~ControlsSuspended() { table_.enableControls(); }
    ControlsSuspended(const ControlsSuspended &) = delete;
    ControlsSuspended &operator=(const ControlsSuspended &) = delete;

private:
    LogTable &table_;
};

} // namespace

std::string recordStatusText(int64_t recNo, int64_t filtered, int64_t total)
{
    return "Rec #:" + std::to_string(recNo) + "  (" + std::to_string(filtered) + "/" + std::to_string(total) +
           " selected)";
}

std::string recordStatusText(const LogTable &table)
{
    return recordStatusText(table.recNo(), table.count(), table.recCount());
}

std::vector<int> gridColumnWidths(LogTable &table)
{
    std::vector<int> widths;
    if (!table.isOpen())
        return widths;
    const int fields = table.fieldCount();
    widths.reserve(size_t(fields));
    for (int i = 0; i < fields; ++i) {
        bool onRecord = table.first();
        ControlsSuspended suspended(table);
        // Integer division rounds down: a 5-character title gives 7, and a 12-byte value raises
        // that to 12, or 84 pixels.
        size_t width = kLogFields[size_t(i)].name.size() * 3 / 2;
        for (int visited = 0; visited < 3 && onRecord; ++visited) {
            if (std::optional<std::string> value = table.field(i); value && value->size() > width)
                width = value->size();
            onRecord = table.next();
        }
        widths.push_back(int(width) * kGridPixelsPerChar);
    }
    return widths;
}

} // namespace vantrel
