#pragma once
// The host-name pass as the main window runs it: the progress window's label and bar, the controls
// that could move or edit the table under the pass (the grid and the navigator) disabled for its
// length, the event loop at the pump's pace, and the global filter rebuilt at its end. The main window
// owns one and forwards its button to it.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "logs/HostNames.h"

namespace vantrel {

class ReverseLookup;
class Session;
class TProgressWindow;

class HostNamesView final : public HostNamesHost {
public:
    // Lets the GUI process its pending messages at the window's pace, running beforeRun just before the
    // event loop does.
    using Pump = std::function<void(const std::function<void()> &beforeRun)>;

    // progress: the main window's pointer to the progress window (set by program start, may be null).
    // editors: the controls disabled during the pass. updateDatabaseFilter rebuilds and sets the global
    // filter when a rebuild is pending.
    HostNamesView(Session &session, ReverseLookup &lookup, Pump pump, const QPointer<TProgressWindow> &progress,
                  std::vector<QWidget *> editors, std::function<void()> updateDatabaseFilter);

    // "Get Host Names for IP Addresses".
    void ResolveIPAddressesButtonClick() { pass_.ResolveIPAddressesButtonClick(); }
    const HostNamePass &pass() const { return pass_; }

    // ---- what the pass needs of the window ----
    LogTable &table() override;
    ReverseLookup &lookup() override { return lookup_; }
    Session &session() override { return session_; }
    void showProgress(int64_t maximum) override;
    void setProgress(int64_t position, int64_t maximum) override;
    void hideProgress() override;
    void disableGrid() override;
    void enableGrid() override;
    void refilter() override;
    void processEvents() override;
    void waitForEvents() override;

private:
    // The label and the bar take the last position before the GUI gets its turn.
    void showPosition();

    Session &session_;
    ReverseLookup &lookup_;
    Pump pump_;
    const QPointer<TProgressWindow> &progress_;
    std::vector<QPointer<QWidget>> editors_;
    std::function<void()> updateDatabaseFilter_;
    std::vector<std::pair<QPointer<QWidget>, bool>> disabled_;   // what disableGrid changed, to give back
    int64_t pending_ = -1;   // position not shown yet
    int64_t total_ = 0;
    int64_t scale_ = 1;      // records per step of the bar, for tables beyond its range
    HostNamePass pass_{*this};
};

} // namespace vantrel
