#pragma once
// The log table: one table file per log, one record per imported CLOG line, the 16 fields of
// LogFields.h. It stands for the table component, its engine-level work area and the engine-wide
// settings together: the filter expression and the deleted-records setting belong to the object, not to
// a file, and apply to whichever table is opened next.
//
// Records are numbered from 1 in append order; deleting only marks. Counts are kept, never recounted:
// the set of visible records (the filter and the deleted setting) is computed when a table is opened or
// the filter is set, and kept up to date as records are appended, edited and marked.
//
// Text is bytes. Values are stored cut to their field's room and read back without trailing blanks; a
// value that is all blanks reads as null.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "logs/FilterExpression.h"
#include "logs/LogFields.h"

namespace vantrel {

namespace table {
class RangeReader;
struct RangeSource;
} // namespace table

class LogTable {
public:
    struct Impl;

    LogTable();
    ~LogTable();
    LogTable(const LogTable &) = delete;
    LogTable &operator=(const LogTable &) = delete;

    // Creates a new, empty, closed table file with the 16 fields at path; an existing file there is
    // replaced (only once the new one is complete). False on failure, with the reason in *error.
    static bool create(const std::string &path, std::string *error = nullptr);

    // Directory part (up to and including the last "/") and file part of a path.
    static std::pair<std::string, std::string> splitPath(const std::string &path);

    // Opens the table; the filter last set is applied to it. Closes the table that was open first.
    // Throws TableError when the file does not exist, is not a log table, is damaged, is locked by
    // another program or cannot be recovered; such a file is never modified. Whatever an open throws,
    // no table is open afterwards.
    void open(const std::string &directory, const std::string &fileName);
    void openPath(const std::string &path);
    // Commits what was written and closes the table. The table is closed even when that last commit
    // fails; the failure is then raised (TableError), and the file keeps what the commit before stored.
    void close();
    bool isOpen() const;
    std::string path() const;        // full path of the open table, empty when none
    std::string directory() const;   // as given to open
    std::string fileName() const;

    // ---- the filter and the deleted-records setting (kept across opens) ----
    // Sets the filter; the empty expression removes it. An expression that does not compile removes
    // the filter and throws FilterSyntaxError.
    void setFilter(const std::string &expression);
    const std::string &filter() const;
    // Deleted records hidden (true, the normal state) or visible and counted (false, during an import).
    void setDeletedHidden(bool hidden);
    bool deletedHidden() const;
    // Fast reading around read-only scans; changes nothing that a scan sees. With it on, scans of large
    // tables are read ahead by worker threads and see the records as they were when the scan began.
    void setFastRead(bool on);
    bool fastRead() const;

    // ---- counts ----
    int64_t recCount() const;            // every record of the file
    int64_t count() const;               // the records a scan visits
    int fieldCount() const;              // 16 when a table is open, else 0

    // ---- writing ----
    // Writes are grouped into transactions: a batch is committed when it is full, by flush() and by
    // close. Whoever ends a piece of work (an import, an edit in the grid, a host-name pass) flushes.
    //
    // Appends a record (values in field order; fewer than 16 leave the rest empty); returns its number.
    int64_t append(const std::string_view *values, int n);
    int64_t append(const Record &record);
    // Sets one field of record recno (1-based).
    void writeField(int64_t recno, int field, std::string_view value);
    // Rewrites field 0 of record recno, keeping the current record number as it was. A write made by
    // the owner of a running scan names the scan: that scan goes on (see Scanner).
    class Scanner;
    void rewriteField0(int64_t recno, std::string_view value, Scanner *ownScan = nullptr);
    void markDeleted(int64_t recno, bool deleted = true);
    bool isDeleted(int64_t recno) const;
    void flush();

    // ---- the current record ----
    // 0 when there is no current record.
    int64_t current() const;
    // The number of the current record; recCount() + 1 when there is none.
    int64_t recNo() const;
    // Moves to record recno (any record of the file, visible or not); 0 leaves no current record.
    void go(int64_t recno);
    bool first();
    bool last();
    bool next();    // false (and no move) at the last visible record
    bool prior();
    std::optional<std::string> field(int index) const;            // of the current record
    std::optional<std::string> fieldByName(std::string_view name) const;

    // ---- random access to visible records (the grid) ----
    bool isVisible(int64_t recno) const;
    int64_t visibleAt(int64_t ordinal) const;   // number of the ordinal-th visible record (0-based), 0 if none
    int64_t ordinalOf(int64_t recno) const;     // visible records before recno
    Record read(int64_t recno) const;           // throws TableError for a number outside the file

    // ---- scans ----
    // A scan sees the table as it was when the scan began. When the table is changed by anyone but
    // the scan's owner while the scan runs (closed, opened again or replaced, re-filtered, the deleted
    // setting changed, a record appended, edited or marked), the scan's next step throws TableError:
    // a scan never yields a partial or mixed result as a whole one. The owner's own writes (named in
    // the write) do not end it: it goes on with the record it would have visited next, as the table
    // is after the write.
    class Scanner {
    public:
        Scanner(Scanner &&) noexcept;
        ~Scanner();
        // Steps to the next visible record; false at the end. Throws TableError once the table changed.
        bool next();
        int64_t recNo() const { return recno_; }
        // A field of the record stepped to; only fields of the scan's mask are read, the others are
        // empty. Valid until the next step.
        std::string_view field(int index) const
        {
            return index >= 0 && index < kFieldCount ? fields_[index] : std::string_view();
        }

    private:
        friend class LogTable;
        struct State;
        explicit Scanner(std::unique_ptr<State> state);
        bool finish();
        bool nextPlain();
        bool nextReadAhead();
        std::unique_ptr<State> state_;
        int64_t recno_ = 0;
        std::string_view fields_[kFieldCount];
    };
    // A scan of the visible records in record order, reading the fields whose bits are set in mask.
    Scanner scan(uint32_t fieldMask = 0xFFFFu) const;

    // A scan of the visible records split into contiguous ranges of record numbers, in record order and
    // with about as many visible records each, for reading on several threads at once: each range is
    // read by a reader of its own on a read-only connection of its own, and sees the records as they
    // were when the scan began. The readers never look at the table object; its owner calls check()
    // on its own thread while they run, and after they have ended.
    class RangeScan {
    public:
        RangeScan(RangeScan &&) noexcept;
        ~RangeScan();
        int rangeCount() const { return bounds_.empty() ? 0 : int(bounds_.size()) - 1; }
        // Visible records in range i.
        int64_t rangeSize(int i) const;
        // A reader of range i, for one thread (any thread).
        std::unique_ptr<table::RangeReader> reader(int i) const;
        // Throws TableError when the table was changed by anyone since the scan began, as a Scanner's
        // step does.
        void check() const;

    private:
        friend class LogTable;
        RangeScan() = default;
        const Impl *impl_ = nullptr;
        uint64_t changes_ = 0;
        std::shared_ptr<const table::RangeSource> source_;
        std::vector<int64_t> bounds_;   // range i is [bounds_[i], bounds_[i + 1])
    };
    // At most parts ranges (none on a closed table or one without visible records), reading the fields
    // of mask. What was appended so far is committed first.
    RangeScan scanRanges(uint32_t fieldMask, int parts) const;

    // ---- the bound view ----
    enum class Change { Reset, Appended, Changed };
    using Listener = std::function<void(Change, int64_t recno)>;
    int addListener(Listener listener);
    void removeListener(int id);
    // Nested suspension of the bound view: no notifications while suspended; one Reset when the last
    // suspension is resumed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

private:
    std::unique_ptr<Impl> d;
};

} // namespace vantrel
