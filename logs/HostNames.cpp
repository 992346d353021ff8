/*
 * Scans a log table once and replaces plain IPv4 addresses in the Domain field with names found by
 * reverse look-up. The button handler prepares session, table and grid, then run() drives a loop
 * that hands records to visit() and lets the event loop deliver answers to
 * IPInfo1RequestComplete(), which writes the names. Both sides share tracker_, waiting_ and
 * inFlight_ for open look-ups and answered_ for finished ones, so these must change together.
 * endSteps() follows run() on success, Cancel and failure alike.
 */
#include "logs/HostNames.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "logs/LogFields.h"
#include "logs/LogTable.h"
#include "logs/ReverseLookup.h"
#include "logs/Session.h"
#include "base/Messages.h"

namespace vantrel {

namespace {

constexpr size_t kMaxNameLength = 254;   // what the Domain field holds
constexpr int64_t kRewritesPerCommit = 8192;

// True for an empty text as well, so callers test for emptiness first.
bool digitsAndPoints(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

} // namespace

bool isDottedNumeric(std::string_view text) { return !text.empty() && digitsAndPoints(text); }

bool isPlainIPv4Address(std::string_view text)
{
    if (text.empty() || text.size() > 15 || !digitsAndPoints(text))
        return false;
    const std::string copy(text);
    in_addr addr{};
    if (inet_pton(AF_INET, copy.c_str(), &addr) != 1)
        return false;
    // Only the form the address prints as: no leading zeros, nothing left out.
    char back[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &addr, back, sizeof back) && copy == back;
}

bool isUsableHostName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength || digitsAndPoints(name))
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

std::string progressLabelText(int64_t position, int64_t total)
{
    return "Analyzing record # " + std::to_string(position) + " of " + std::to_string(total) + " records.";
}

void HostNamesHost::processEvents() { QCoreApplication::processEvents(); }

void HostNamesHost::waitForEvents() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

// ---- the pass ----

struct HostNamePass::Waiting {
    // An answer carries only its request number; this text leads back to the keys of inFlight_ and
    // answered_.
    std::string address;
    std::vector<int64_t> more;   // records after the first that hold the address
};

size_t HostNamePass::TextHash::operator()(std::string_view text) const noexcept
{
    // Hashing through string_view lets the maps be searched with a view, without building a
    // std::string for each record.
    return std::hash<std::string_view>()(text);
}

HostNamePass::HostNamePass(HostNamesHost &host) : host_(host) {}

HostNamePass::~HostNamePass() = default;

void HostNamePass::ResolveIPAddressesButtonClick()
{
    Session &session = host_.session();
    if (!session.Idle()) {
        showMessage(Session::kBusyMessage);
        return;
    }
    const Session::Token busy = session.begin(Operation::HostNames, [&session] { session.setRunning(false); });
    if (!busy)
        return;
    LogTable &table = host_.table();
    if (!table.isOpen()) {
        showMessage("No log table is open.");
        return;
    }
    table.setFilter("");
    session.setIdle(false);
    active_ = true;
    tracker_.clear();
    waiting_.clear();
    inFlight_.clear();
    answered_.clear();
    answerError_ = nullptr;
    figures_ = {};
    ReverseLookup &lookup = host_.lookup();
    ReverseLookup::RequestCompleteEvent previous = lookup.OnRequestComplete;
    const bool fastRead = table.fastRead();
    try {
        // The scan writes behind itself: it reads the table as it is, not ahead.
        table.setFastRead(false);
        lookup.OnRequestComplete = [this](ReverseLookup &sender, int id, int status, const std::string &) {
            IPInfo1RequestComplete(sender, id, status);
        };
        table.first();
        table.disableControls();
        host_.disableGrid();
        total_ = table.count();
        position_ = 0;
        session.setRunning(true);
        host_.showProgress(total_);
        run();
    } catch (...) {
        // Failures of the end steps are dropped here, so that the error which ended the pass is
        // the one rethrown.
        endSteps(false);
        lookup.OnRequestComplete = previous;
        table.setFastRead(fastRead);
        throw;
    }
    // Restored before endSteps(true), because that call may throw.
    lookup.OnRequestComplete = previous;
    table.setFastRead(fastRead);
    endSteps(true);
}

void HostNamePass::run()
{
    LogTable &table = host_.table();
    LogTable::Scanner scan = table.scan(1u << fDomain);
    scan_ = &scan;
    // The scanner is local to run(), so scan_ must be cleared on every exit, exceptions included,
    // or it would dangle.
    struct Forget {
        LogTable::Scanner *&scan;
        ~Forget() { scan = nullptr; }
    } forget{scan_};
    bool more = scan.next();   // the scan has not passed the last record
    std::string domain;
    // After the last record the loop keeps going until the open look-ups are answered. A Cancel
    // with none open ends it here; otherwise the branch below drops them.
    while ((more && host_.session().Running()) || !tracker_.empty()) {
        if (answerError_)
            std::rethrow_exception(answerError_);
        if (!host_.session().Running()) {
            // Cancel: the look-ups in flight are dropped, and none starts after it.
            host_.lookup().setPendingRequests(0);
            tracker_.clear();
            break;
        }
        bool waitForAnswer = !more;
        if (more) {
            domain.assign(scan.field(fDomain));
            // The record is not consumed: the scan stays put and the next round tests the same
            // address again. With 10 look-ups in flight an eleventh new address waits, while a
            // record whose address is known or already in flight still passes.
            if (tracker_.size() >= size_t(kMaxInFlight) && needsNewLookup(domain)) {
                waitForAnswer = true;
            } else {
                const int64_t recno = scan.recNo();
                table.go(recno);
                visit(recno, domain);
                more = scan.next();
            }
        }
        // Blocks only when nothing can go on without an answer. Otherwise pending messages are
        // handled and the scan continues.
        if (!waitForAnswer)
            host_.processEvents();
        else if (!tracker_.empty())
            host_.waitForEvents();
    }
    // The last answer may have failed to write and also emptied tracker_, which ends the loop
    // before the check at its top is reached again.
    if (answerError_)
        std::rethrow_exception(answerError_);
}

void HostNamePass::endSteps(bool passOnFailure)
{
    LogTable &table = host_.table();
    host_.session().setRunning(false);
    host_.session().setIdle(true);
    host_.hideProgress();
    // From here on a late answer is ignored. answered_ and the figures stay until the next pass
    // starts.
    active_ = false;
    // Each step runs even when one before it fails; the first failure is passed on.
    std::exception_ptr failure;
    auto attempt = [&failure](auto &&f) {
        try {
            f();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    attempt([&] { table.flush(); });
    if (table.controlsDisabled())
        table.enableControls();
    host_.enableGrid();
    attempt([&] { host_.lookup().setPendingRequests(0); });
    tracker_.clear();
    waiting_.clear();
    inFlight_.clear();
    attempt([&] { host_.refilter(); });
    if (failure && passOnFailure)
        std::rethrow_exception(failure);
}

bool HostNamePass::needsNewLookup(std::string_view domain) const
{
    // Must match the tests in visit(): whatever is false here has to be handled there without a
    // new tracker entry, or the limit on look-ups in flight would be exceeded.
    return isPlainIPv4Address(domain) && !answered_.count(domain) && !inFlight_.count(domain);
}

void HostNamePass::visit(int64_t recno, const std::string &domain)
{
    if (!isPlainIPv4Address(domain)) {
        // A host name, an empty value, or digits and points that are no plain address (a failed look-up):
        // the record keeps its text.
        countDone(1);
        return;
    }
    if (auto known = answered_.find(domain); known != answered_.end()) {
        // An empty name marks a failed look-up: the record keeps its address and the address is
        // not tried again in this pass.
        if (!known->second.empty())
            writeName(recno, known->second);
        countDone(1);
        return;
    }
    if (auto flying = inFlight_.find(domain); flying != inFlight_.end()) {
        // Not counted yet; the record is counted when the answer arrives.
        waiting_.at(flying->second)->more.push_back(recno);
        return;
    }
    ReverseLookup &lookup = host_.lookup();
    lookup.setWinsockLoaded(true);
    // The number is known only once the call returns, so the answer has to come later, through the
    // event loop. One raised inside the call would match no tracker entry and be ignored.
    const int id = lookup.HostAddress(domain);
    tracker_.push_back({std::to_string(id), std::make_unique<TMyIntObject>(recno)});
    auto waiting = std::make_unique<Waiting>();
    waiting->address = domain;
    waiting_[id] = std::move(waiting);
    inFlight_.emplace(domain, id);
    ++figures_.lookups;
    figures_.mostInFlight = std::max(figures_.mostInFlight, int(tracker_.size()));
}

void HostNamePass::IPInfo1RequestComplete(ReverseLookup &Sender, int RequestID, int StatusCode)
{
    // An answer for a look-up that is not in flight (cancelled, or from another pass) changes nothing.
    const std::string text = std::to_string(RequestID);
    const auto entry = std::find_if(tracker_.begin(), tracker_.end(), [&](const TrackerEntry &e) { return e.text == text; });
    if (!active_ || entry == tracker_.end())
        return;
    // Copied out now, since erasing the entry destroys the object that holds it.
    const int64_t first = entry->object->RecordNumber;
    const auto w = waiting_.find(RequestID);
    std::unique_ptr<Waiting> waiting = w != waiting_.end() ? std::move(w->second) : std::make_unique<Waiting>();
    if (w != waiting_.end())
        waiting_.erase(w);
    tracker_.erase(entry);
    inFlight_.erase(waiting->address);

    const std::string name = StatusCode == 0 ? Sender.HostName() : std::string();
    const bool found = isUsableHostName(name);
    // Stored for failures too, so later records with this address are settled in visit() without
    // another look-up.
    answered_[waiting->address] = found ? name : std::string();
    if (found) {
        try {
            writeName(first, name);
            for (const int64_t recno : waiting->more)
                writeName(recno, name);
        } catch (...) {
            // Raised by the pass once the event loop has given it back control.
            if (!answerError_)
                answerError_ = std::current_exception();
        }
    }
    // Counts the first record and those that joined it, whether or not a name was found: an
    // address held by 3 records adds 1 + 2 = 3.
    countDone(1 + int64_t(waiting->more.size()));
}

void HostNamePass::countDone(int64_t records)
{
    // Counts settled records, not the scan's place, so it can lag behind the scan while look-ups
    // are open and stay below total_ after a Cancel.
    position_ += records;
    host_.setProgress(position_, total_);
}

void HostNamePass::writeName(int64_t recno, const std::string &name)
{
    host_.table().rewriteField0(recno, name, scan_);
    // The answers go to the file in batches small enough that committing one keeps the GUI live.
    if (++figures_.rewritten % kRewritesPerCommit == 0)
        host_.table().flush();
}

} // namespace vantrel
