#pragma once
// The host-name pass: one run over the open log table that turns the numeric client addresses of its
// Domain field into host names, with reverse look-ups in flight beside the scan (at most ten at a time),
// progress, Cancel and the end steps on every way out. The main window owns one and forwards its
// button and its component's answers to it.
//
// Each distinct address is looked up once in a pass: the records that hold it take its answer, in
// flight or already known; the progress still counts every record (a record that needs no look-up when
// the scan passes it, a looked-up record when its address's answer is there).
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>
#include <vector>

#include "logs/LogTable.h"

namespace vantrel {

class ReverseLookup;
class Session;

// ---- the rules ----

// Not empty and made only of the digits 0 to 9 and points: the Domain values the pass takes for
// numeric addresses.
bool isDottedNumeric(std::string_view text);
// An IPv4 address in its plain dotted form (four decimal parts 0 to 255, no leading zeros), the only
// form that is looked up: "1.2.3" or "010.0.0.1" would be read as other addresses by some resolvers.
bool isPlainIPv4Address(std::string_view text);
// A name from DNS that may go into a record: not empty, no longer than the field holds (254), not
// made only of digits and points (it would pass for an address), and without blanks or control
// characters.
bool isUsableHostName(std::string_view name);
// The progress label: "Analyzing record # 12 of 250 records."
std::string progressLabelText(int64_t position, int64_t total);

// ---- the pass ----

// One pending look-up's record.
class TMyIntObject {
public:
    explicit TMyIntObject(int64_t recordNumber) : RecordNumber(recordNumber) {}
    int64_t RecordNumber;
};

// What the pass needs of the window it runs in. The main window implements it; the hooks do nothing by
// default, except the two that let the event loop run.
class HostNamesHost {
public:
    virtual ~HostNamesHost() = default;

    virtual LogTable &table() = 0;
    virtual ReverseLookup &lookup() = 0;
    // The session: the pass holds its busy state; its Idle is false for the whole pass (and while an
    // import runs); its Running is true while the pass may start look-ups (the progress window's
    // Cancel clears it).
    virtual Session &session() = 0;

    // The progress window: shown with its bar's maximum, position 0 (showProgress), moved on
    // (setProgress, with progressLabelText for its label), hidden at the end.
    virtual void showProgress(int64_t /*maximum*/) {}
    virtual void setProgress(int64_t /*position*/, int64_t /*maximum*/) {}
    virtual void hideProgress() {}
    // The grid (and whatever else edits the table by hand) during the pass.
    virtual void disableGrid() {}
    virtual void enableGrid() {}
    // The global filter is rebuilt and applied again (RefilterNeeded := true, UpdateDatabaseFilter).
    virtual void refilter() {}
    // Lets the GUI process its pending messages without waiting; called after every record, it may let
    // the event loop run less often.
    virtual void processEvents();
    // Processes messages, waiting for the next one when there is none (an answer, a click, a timer).
    virtual void waitForEvents();
};

class HostNamePass {
public:
    static constexpr int kMaxInFlight = 10;

    explicit HostNamePass(HostNamesHost &host);
    ~HostNamePass();
    HostNamePass(const HostNamePass &) = delete;
    HostNamePass &operator=(const HostNamePass &) = delete;

    // The button: the whole pass. Refused with a message while another long operation runs (or Idle is
    // false) or when no table is open. An error of the component or the table ends the pass and is passed on after the
    // end steps.
    void ResolveIPAddressesButtonClick();
    // The component's completion event (connected to it for the length of a pass).
    void IPInfo1RequestComplete(ReverseLookup &Sender, int RequestID, int StatusCode);

    // One look-up in flight: the request number in decimal and the record that waits for it.
    struct TrackerEntry {
        std::string text;
        std::unique_ptr<TMyIntObject> object;
    };
    const std::vector<TrackerEntry> &TrackerLB() const { return tracker_; }

    // Figures of the last pass.
    struct Figures {
        int64_t lookups = 0;       // look-ups started
        int mostInFlight = 0;      // the most seen in flight at once
        int64_t rewritten = 0;     // records given a host name
    };
    const Figures &figures() const { return figures_; }
    int64_t position() const { return position_; }
    int64_t total() const { return total_; }

private:
    struct Waiting;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept;
    };
    using TextMap = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;
    using NameMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

    void run();
    // The end steps, each one run; the first failure among them is raised when passOnFailure is set.
    void endSteps(bool passOnFailure);
    bool needsNewLookup(std::string_view domain) const;
    void visit(int64_t recno, const std::string &domain);
    void countDone(int64_t records);
    void writeName(int64_t recno, const std::string &name);

    HostNamesHost &host_;
    std::vector<TrackerEntry> tracker_;
    // Per look-up in flight (by request number): its address and the further records that hold it.
    std::unordered_map<int, std::unique_ptr<Waiting>> waiting_;
    TextMap inFlight_;      // address -> request number
    NameMap answered_;      // address -> name, empty when its look-up failed
    std::exception_ptr answerError_;   // a failure of the answer step, raised by the pass
    LogTable::Scanner *scan_ = nullptr;   // the pass's scan while it runs: the answers are its own writes
    Figures figures_;
    int64_t position_ = 0;
    int64_t total_ = 0;
    bool active_ = false;
};

} // namespace vantrel
