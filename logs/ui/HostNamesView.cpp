/*
 * Carries the host-name pass's progress and control locking over to the GUI. setProgress only
 * notes the newest position; the label and bar change in showPosition, which runs when events are
 * processed, before a wait and on hiding, so positions in between are skipped. The progress window
 * and the controls may vanish meanwhile, hence the null checks on their QPointers.
 */
#include "logs/ui/HostNamesView.h"

#include <QLabel>
#include <QProgressBar>

#include <limits>

#include "base/Text.h"
#include "logs/Session.h"
#include "logs/ui/ProgressWindow.h"

namespace vantrel {

HostNamesView::HostNamesView(Session &session, ReverseLookup &lookup, Pump pump,
                             const QPointer<TProgressWindow> &progress, std::vector<QWidget *> editors,
                             std::function<void()> updateDatabaseFilter)
    : session_(session), lookup_(lookup), pump_(std::move(pump)), progress_(progress),
      updateDatabaseFilter_(std::move(updateDatabaseFilter))
{
    for (QWidget *w : editors)
        editors_.emplace_back(w);
}

LogTable &HostNamesView::table() { return session_.table(); }

void HostNamesView::showProgress(int64_t maximum)
{
    total_ = maximum;
    // The bar takes int values: 5,000,000,000 records give 2 + 1 = 3 records per step and a range
    // of 1,666,666,666.
    scale_ = maximum / std::numeric_limits<int>::max() + 1;
    pending_ = -1;
    if (!progress_)
        return;
    progress_->Progress1->setRange(0, int(maximum / scale_));
    progress_->Progress1->setValue(0);
    progress_->Label3->setText(latin1(progressLabelText(0, maximum)));
    progress_->show();
}

void HostNamesView::setProgress(int64_t position, int64_t maximum)
{
    total_ = maximum;
    pending_ = position;
}

void HostNamesView::showPosition()
{
    if (pending_ < 0)
        return;
    if (progress_) {
        progress_->Progress1->setValue(int(pending_ / scale_));
        progress_->Label3->setText(latin1(progressLabelText(pending_, total_)));
    }
    pending_ = -1;
}

void HostNamesView::hideProgress()
{
    // The label keeps the pass's last count.
    showPosition();
    if (progress_)
        progress_->hide();
}

void HostNamesView::disableGrid()
{
    for (const QPointer<QWidget> &w : editors_) {
        if (!w)
            continue;
        // The old state is kept so that a control already off stays off after enableGrid.
        disabled_.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
}

void HostNamesView::enableGrid()
{
    for (auto &[w, enabled] : disabled_)
        if (w)
            w->setEnabled(enabled);
    disabled_.clear();
}

void HostNamesView::refilter()
{
    // Must come first: the callback rebuilds the filter only when a rebuild is pending.
    session_.setRefilterNeeded(true);
    if (updateDatabaseFilter_)
        updateDatabaseFilter_();
}

void HostNamesView::processEvents() { pump_([this] { showPosition(); }); }

void HostNamesView::waitForEvents()
{
    showPosition();
    HostNamesHost::waitForEvents();
}

} // namespace vantrel
