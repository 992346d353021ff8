/*
 * Keeps an ordered list of reports, the selections made in it and the enabled state of the buttons
 * around it, and alters them in answer to user actions. The selections are plain indexes, so a
 * removal or a move has to correct them along with the list. A handler that finds its indexes or
 * text unusable returns early or clears the selection; otherwise it edits the state and ends in
 * notify. Where report names or their order change, notifyNames runs before notify, so a mirror
 * can repeat the edit through applyReportNameChange. Deleting a report also removes its file from
 * disk, while the other edits stay in memory.
 */
#include "analysis/ReportList.h"

#include <QFile>

#include "analysis/ReportsFile.h"
#include "base/Ascii.h"
#include "base/ListMove.h"
#include "base/Text.h"

namespace vantrel {

// Changes must be applied one by one in the order they were sent, because each index refers to the
// list as the previous change left it. For example, Moved with index 0 and to 2 turns A, B, C into
// B, C, A. An index outside the list leaves it untouched for Renamed and Removed, and Added
// appends without looking at its index.
void applyReportNameChange(std::vector<std::string> &names, const ReportNameChange &change)
{
    const auto n = int(names.size());
    switch (change.kind) {
    case ReportNameChange::Kind::Added:
        names.push_back(change.name);
        break;
    case ReportNameChange::Kind::Renamed:
        if (change.index >= 0 && change.index < n)
            names[size_t(change.index)] = change.name;
        break;
    case ReportNameChange::Kind::Removed:
        if (change.index >= 0 && change.index < n)
            names.erase(names.begin() + change.index);
        break;
    case ReportNameChange::Kind::Moved:
        moveEntry(names, change.index, change.to);
        break;
    case ReportNameChange::Kind::Reset:
        names = change.all;
        break;
    }
}

// ---- the definitions ----

std::vector<std::string> ReportList::names() const
{
    std::vector<std::string> out;
    out.reserve(reports_.size());
    for (const ReportDefinition &r : reports_)
        out.push_back(r.name);
    return out;
}

// The pointer leads into reports_, so it must not be kept across an add, delete, move or
// setReports.
const ReportDefinition *ReportList::find(std::string_view name) const
{
    for (const ReportDefinition &r : reports_)
        if (equalsFolded(r.name, name))
            return &r;
    return nullptr;
}

void ReportList::setReports(std::vector<ReportDefinition> reports)
{
    // The new list has to be in place before names() fills the Reset change below.
    reports_ = std::move(reports);
    selected_ = selectedName_ = selectedQuery_ = -1;
    ReportNameChange change;
    change.kind = ReportNameChange::Kind::Reset;
    change.all = names();
    notifyNames(change);
    notify();
}

const std::vector<std::string> &ReportList::shownQueries() const
{
    // The empty list is static so that the returned reference stays valid after the call when no
    // report is selected.
    static const std::vector<std::string> none;
    return selected_ >= 0 ? reports_[size_t(selected_)].queries : none;
}

std::optional<std::string> ReportList::selectedReportName() const
{
    if (selected_ < 0)
        return std::nullopt;
    return reports_[size_t(selected_)].name;
}

std::optional<std::string> ReportList::selectedNameOnLogPage() const
{
    if (selectedName_ < 0)
        return std::nullopt;
    return reports_[size_t(selectedName_)].name;
}

std::optional<std::string> ReportList::selectedQueryEntry() const
{
    const std::vector<std::string> &rows = shownQueries();
    if (selectedQuery_ < 0 || size_t(selectedQuery_) >= rows.size())
        return std::nullopt;
    return rows[size_t(selectedQuery_)];
}

// ---- rules ----

bool ReportList::isNameTaken(std::string_view name, int except) const
{
    // Names that differ only in letter case count as the same. The entry at except is skipped; its
    // default of -1 matches no index, so then the whole list is searched.
    for (size_t i = 0; i < reports_.size(); ++i)
        if (int(i) != except && equalsFolded(reports_[i].name, name))
            return true;
    return false;
}

bool ReportList::nameAllowed(std::string_view name, int except) const
{
    return !name.empty() && isUsableReportName(name) && !isNameTaken(name, except);
}

void ReportList::applyAddRule() { controls_.ReportsAdd = nameAllowed(edit_); }

void ReportList::applyChangeRule()
{
    // A name that cannot serve as a file and folder name is refused as it is typed.
    controls_.ChangeReport = selected_ >= 0 && isUsableReportName(edit_);
}

void ReportList::notify()
{
    if (changed)
        changed();
}

// Listeners run synchronously, after reports_ has been changed. They must not add to or remove
// from nameChanged while being called, since that would break this loop.
void ReportList::notifyNames(const ReportNameChange &change)
{
    for (const auto &listener : nameChanged)
        if (listener)
            listener(change);
}

// ---- handlers ----

void ReportList::ReportsLBClick(int index)
{
    if (index < 0 || size_t(index) >= reports_.size()) {
        selected_ = -1;
        selectedQuery_ = -1;
        for (bool *b : {&controls_.QueriesLB, &controls_.AddQueryToReport, &controls_.ChangeReport,
                        &controls_.DeleteReport, &controls_.RunReport, &controls_.ReportUp, &controls_.ReportDown})
            *b = false;
        notify();
        return;
    }
    // Set before showSelected, which uses selected_ as an index without checking it.
    selected_ = index;
    showSelected();
    notify();
}

// The selected report shown: its name in the edit, its queries in QueriesLB with no row selected. The
// four query buttons keep their state.
void ReportList::showSelected()
{
    controls_.QueriesLB = true;
    if (selectedQueryDefinition && selectedQueryDefinition())
        controls_.AddQueryToReport = true;
    controls_.DeleteReport = controls_.RunReport = controls_.ReportUp = controls_.ReportDown = true;
    // The edit is filled before the two rules run, because both judge its text. As it now holds an
    // existing name, the add rule turns ReportsAdd off until the user types a different one.
    edit_ = reports_[size_t(selected_)].name;
    applyAddRule();
    applyChangeRule();
    selectedQuery_ = -1;
}

void ReportList::ReportNameEditChange(const std::string &text)
{
    edit_ = text;
    applyAddRule();
    applyChangeRule();
    notify();
}

void ReportList::ReportsAddClick()
{
    if (!nameAllowed(edit_))
        return;
    // The new report starts with no queries and is not selected; the selections stay valid because
    // it goes at the end.
    reports_.push_back(ReportDefinition{edit_, {}});
    ReportNameChange change;
    change.kind = ReportNameChange::Kind::Added;
    change.index = int(reports_.size()) - 1;
    change.name = edit_;
    notifyNames(change);
    // An empty name is not allowed, so clearing the edit makes the add rule below disable the
    // button.
    edit_.clear();
    applyAddRule();
    applyChangeRule();
    notify();
}

void ReportList::ChangeReportClick()
{
    // The button's rule does not look for duplicates, so a name taken by another report is refused
    // here, without a message. Passing a as the exception lets a report change only the letter
    // case of its own name, such as "daily" to "Daily".
    const int a = selected_;
    if (a < 0 || !nameAllowed(edit_, a))
        return;
    reports_[size_t(a)].name = edit_;
    ReportNameChange change;
    change.kind = ReportNameChange::Kind::Renamed;
    change.index = a;
    change.name = edit_;
    notifyNames(change);
    applyAddRule();
    notify();
}

void ReportList::DeleteReportClick(const std::string &home)
{
    const int a = selected_;
    if (a < 0)
        return;
    // Copied before the erase, since both the file path and the Removed change need it.
    const std::string name = reports_[size_t(a)].name;
    // A name that would leave the reports folder is never made into a path.
    if (isUsableReportName(name))
        QFile::remove(pathText(queryListPath(home, name)));   // a file that cannot go stays, without a word
    reports_.erase(reports_.begin() + a);
    // Keeps the log page's selection on the same report: with entry 2 deleted, a selection of 4
    // becomes 3, one of 1 stays, and one of 2 is cleared together with its buttons.
    if (selectedName_ == a)
        setNameSelection(-1);
    else if (selectedName_ > a)
        --selectedName_;
    ReportNameChange change;
    change.kind = ReportNameChange::Kind::Removed;
    change.index = a;
    change.name = name;
    notifyNames(change);

    if (!reports_.empty()) {
        // The report that moved into the gap is selected, or the new last one if the end was
        // deleted: removing index 2 of three reports selects 1, removing index 0 selects 0 again.
        selected_ = std::min(a, int(reports_.size()) - 1);
        showSelected();
    } else {
        selected_ = -1;
        selectedQuery_ = -1;
        edit_.clear();
        controls_.QueriesLB = false;
        for (bool *b : {&controls_.RunReportQueryButton, &controls_.AddQueryToReport, &controls_.ReportQueriesUp,
                        &controls_.ReportQueriesDown, &controls_.ReportQueryDelete, &controls_.ChangeReport,
                        &controls_.DeleteReport, &controls_.RunReport, &controls_.ReportUp, &controls_.ReportDown})
            *b = false;
    }
    applyAddRule();
    applyChangeRule();
    notify();
}

void ReportList::ReportUpClick()
{
    if (selected_ > 0)
        moveReport(selected_, selected_ - 1);
}

void ReportList::ReportDownClick()
{
    if (selected_ >= 0 && selected_ < int(reports_.size()) - 1)
        moveReport(selected_, selected_ + 1);
}

// Works on the same reports_ as ReportUpClick, so the order changes in both lists, though the row
// is taken from the log page's own selection.
void ReportList::ReportsByNameUpClick()
{
    if (selectedName_ > 0)
        moveReport(selectedName_, selectedName_ - 1);
}

void ReportList::ReportsByNameDownClick()
{
    if (selectedName_ >= 0 && selectedName_ < int(reports_.size()) - 1)
        moveReport(selectedName_, selectedName_ + 1);
}

// Turns any index outside the list into -1 and sets the three log page buttons to match. It does
// not call notify; that is left to the caller.
void ReportList::setNameSelection(int index)
{
    selectedName_ = index >= 0 && size_t(index) < reports_.size() ? index : -1;
    const bool on = selectedName_ >= 0;
    controls_.ReportsByNameRunReport = controls_.ReportsByNameUp = controls_.ReportsByNameDown = on;
}

void ReportList::ReportsNameLBClick(int index)
{
    setNameSelection(index);
    notify();
}

void ReportList::QueriesLBClick(int row)
{
    // With no report selected shownQueries is empty, so every row ends as -1 and the four query
    // buttons go off.
    selectedQuery_ = row >= 0 && size_t(row) < shownQueries().size() ? row : -1;
    const bool on = selectedQuery_ >= 0;
    controls_.RunReportQueryButton = controls_.ReportQueriesUp = controls_.ReportQueriesDown =
        controls_.ReportQueryDelete = on;
    notify();
}

void ReportList::AddQueryToReportClick()
{
    if (selected_ < 0 || !selectedQueryDefinition)
        return;
    const std::optional<std::string> name = selectedQueryDefinition();
    if (!name)
        return;
    // Appended without a duplicate check, as a report may run the same query more than once.
    reports_[size_t(selected_)].queries.push_back(*name);
    notify();
}

void ReportList::ReportQueryDeleteClick()
{
    // selectedQueryEntry also proves that selectedQuery_ lies inside the list, which the erase
    // below relies on.
    if (selected_ < 0 || !selectedQueryEntry())
        return;
    std::vector<std::string> &queries = reports_[size_t(selected_)].queries;
    const int a = selectedQuery_;
    queries.erase(queries.begin() + a);
    if (queries.empty()) {
        selectedQuery_ = -1;
        controls_.ReportQueriesUp = controls_.ReportQueriesDown = controls_.RunReportQueryButton =
            controls_.ReportQueryDelete = false;
    } else {
        // The selection stays at the same row, or moves to the new last one: deleting row 3 of
        // four selects row 2.
        selectedQuery_ = std::min(a, int(queries.size()) - 1);
    }
    notify();
}

void ReportList::ReportQueriesUpClick()
{
    if (selectedQuery_ > 0)
        moveShownQuery(selectedQuery_, selectedQuery_ - 1);
}

void ReportList::ReportQueriesDownClick()
{
    if (selectedQuery_ >= 0 && selectedQuery_ < int(shownQueries().size()) - 1)
        moveShownQuery(selectedQuery_, selectedQuery_ + 1);
}

void ReportList::allQueriesSelectionChanged(bool querySelected)
{
    if (!querySelected)
        controls_.AddQueryToReport = false;
    else if (selected_ >= 0)
        controls_.AddQueryToReport = true;
    notify();
}

void ReportList::setAddQueryToReportEnabled(bool enabled)
{
    controls_.AddQueryToReport = enabled;
    notify();
}

// ---- moves ----

bool ReportList::moveReport(int from, int to)
{
    if (!moveEntry(reports_, from, to))
        return false;
    // The selections of ReportsLB and ReportsNameLB follow the reports they stood on, so QueriesLB
    // keeps showing the report selected in ReportsLB.
    selected_ = followMove(selected_, from, to);
    selectedName_ = followMove(selectedName_, from, to);
    // A move onto its own place alters no order, so the mirrors are not told, but the window still
    // gets its notify.
    if (from != to) {
        ReportNameChange change;
        change.kind = ReportNameChange::Kind::Moved;
        change.index = from;
        change.to = to;
        // Read at to, because the report already stands there after moveEntry.
        change.name = reports_[size_t(to)].name;
        notifyNames(change);
    }
    notify();
    return true;
}

bool ReportList::moveShownQuery(int from, int to)
{
    // The selection test must come first, as it guards the index into reports_. Report names are
    // untouched, so only notify is called.
    if (selected_ < 0 || !moveEntry(reports_[size_t(selected_)].queries, from, to))
        return false;
    selectedQuery_ = followMove(selectedQuery_, from, to);
    notify();
    return true;
}

} // namespace vantrel
