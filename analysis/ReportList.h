#pragma once
// The report definitions and the lists that show them, apart from their windows.
//
// A report is a name and an ordered list of query names. ReportsLB (the "Reports/Query Builder" page)
// holds the definitions; ReportsNameLB (the "Log Files" page) and AutoRunReportName (the Log File Setup
// dialog) show the same names in the same order. Every change to the names is made at the same index in
// all three: ReportsLB and ReportsNameLB are this class's own state, and the dialog binds to names()
// and nameChanged. QueriesLB shows the query list of the report selected in ReportsLB, nothing while
// none is.
//
// The window shows what this class holds (the lists, their selections, the edit's text, which buttons
// are enabled) after every `changed`, and hands each user action to the handler of the same name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct ReportDefinition {
    std::string name;
    std::vector<std::string> queries;   // query names, in report order; the same name may recur

    bool operator==(const ReportDefinition &) const = default;
};

// A change of the report names, to be made at the same index in every list that mirrors them.
struct ReportNameChange {
    enum class Kind {
        Added,     // name appended (index is its new index)
        Renamed,   // entry index takes name
        Removed,   // entry index goes
        Moved,     // entry index is taken out and inserted at `to`
        Reset,     // the whole list was replaced by `all`
    };
    Kind kind = Kind::Reset;
    int index = -1;
    int to = -1;
    std::string name;
    std::vector<std::string> all;
};

// Applies a change to a plain list of names (a mirror such as the dialog's list of report names).
void applyReportNameChange(std::vector<std::string> &names, const ReportNameChange &change);

// The buttons and lists whose enabled state the handlers set. All start disabled.
struct ReportControls {
    bool ReportsAdd = false;
    bool ChangeReport = false;
    bool DeleteReport = false;
    bool RunReport = false;
    bool ReportUp = false;
    bool ReportDown = false;
    bool AddQueryToReport = false;
    bool QueriesLB = false;
    bool RunReportQueryButton = false;
    bool ReportQueriesUp = false;
    bool ReportQueriesDown = false;
    bool ReportQueryDelete = false;
    bool ReportsByNameRunReport = false;
    bool ReportsByNameUp = false;
    bool ReportsByNameDown = false;

    bool operator==(const ReportControls &) const = default;
};

class ReportList {
public:
    // ---- the definitions ----
    const std::vector<ReportDefinition> &reports() const { return reports_; }
    std::vector<std::string> names() const;
    // The first report whose name equals name apart from letter case; nullptr when there is none.
    const ReportDefinition *find(std::string_view name) const;
    // Replaces every definition (start-up's reading of the report list); no selection afterwards.
    void setReports(std::vector<ReportDefinition> reports);

    // ---- what the window shows ----
    int selectedReport() const { return selected_; }       // ReportsLB, -1 for none
    int selectedName() const { return selectedName_; }     // ReportsNameLB, -1 for none
    int selectedQuery() const { return selectedQuery_; }   // QueriesLB, -1 for none
    // The rows of QueriesLB: the query list of the report selected in ReportsLB.
    const std::vector<std::string> &shownQueries() const;
    const std::string &reportNameEdit() const { return edit_; }
    const ReportControls &controls() const { return controls_; }
    // The name selected in ReportsLB or ReportsNameLB, the entry selected in QueriesLB.
    std::optional<std::string> selectedReportName() const;
    std::optional<std::string> selectedNameOnLogPage() const;
    std::optional<std::string> selectedQueryEntry() const;

    // ---- hooks ----
    // After every change of what the window shows.
    std::function<void()> changed;
    // After every change of the names, with the change (the dialog's AutoRunReportName follows it).
    std::vector<std::function<void(const ReportNameChange &)>> nameChanged;
    // The query list ("All Queries:"): whether it has a selection, and the selected query's name.
    std::function<std::optional<std::string>()> selectedQueryDefinition;

    // ---- handlers ----
    void ReportsLBClick(int index);
    void ReportNameEditChange(const std::string &text);
    void ReportsAddClick();
    void ChangeReportClick();
    // Deletes the selected report and its query-list file home/reports/<name> at once.
    void DeleteReportClick(const std::string &home);
    void ReportUpClick();
    void ReportDownClick();
    void ReportsByNameUpClick();
    void ReportsByNameDownClick();
    void ReportsNameLBClick(int index);
    void QueriesLBClick(int row);
    void AddQueryToReportClick();
    void ReportQueryDeleteClick();
    void ReportQueriesUpClick();
    void ReportQueriesDownClick();
    // The part of the query list's selection handler that sets "<< Add": disabled when no query is
    // selected, enabled when one is and a report is selected, else unchanged.
    void allQueriesSelectionChanged(bool querySelected);
    void setAddQueryToReportEnabled(bool enabled);
    bool hasSelectedReport() const { return selected_ >= 0; }

    // ---- moves (the buttons, and drag reordering) ----
    // Report a to b in all three lists; the selections of ReportsLB and ReportsNameLB follow the
    // reports they stood on. False when a or b is not an index.
    bool moveReport(int from, int to);
    // Entry a to b in the shown report's query list and in QueriesLB, whose selection follows it.
    bool moveShownQuery(int from, int to);

private:
    bool isNameTaken(std::string_view name, int except = -1) const;
    bool nameAllowed(std::string_view name, int except = -1) const;
    void applyAddRule();
    void applyChangeRule();
    void showSelected();
    void setNameSelection(int index);
    void notify();
    void notifyNames(const ReportNameChange &change);

    std::vector<ReportDefinition> reports_;
    int selected_ = -1;
    int selectedName_ = -1;
    int selectedQuery_ = -1;
    std::string edit_;
    ReportControls controls_;
};

} // namespace vantrel
