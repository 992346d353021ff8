#pragma once
// The "All Queries:" list and its commands: New, Edit (also the double-click), Delete and the
// selection, over the query definitions it owns. The list widget only shows what this class holds:
// row i is always definition i of definitions().
#include <functional>

#include "analysis/QueriesFile.h"
#include "analysis/QueryEditorRules.h"

namespace vantrel {

// The Query Editor as the commands use it: its controls (and the Filter Editor's) as values, and its
// modal showing.
class QueryEditor {
public:
    virtual ~QueryEditor() = default;
    virtual QueryEditorValues values() const = 0;
    virtual void setValues(const QueryEditorValues &values) = 0;
    virtual void focusName() = 0;
    virtual void showFirstPage() = 0;
    virtual void setValidate(bool validate) = 0;
    // Shows the editor modally; true when it closed with OK.
    virtual bool runModal() = 0;
};

class QueryListCommands {
public:
    // skipQueryNameCheck: the main window's SkipQueryNameCheck, which New, Edit and the editor's Cancel set.
    explicit QueryListCommands(bool &skipQueryNameCheck) : skip_(skipQueryNameCheck) {}

    QueryList &definitions() { return list_; }
    const QueryList &definitions() const { return list_; }
    // The selected row, -1 for none.
    long selected() const { return selected_; }

    // The buttons this list enables and disables.
    bool editEnabled = false;      // AllQueriesEdit
    bool deleteEnabled = false;    // AllQueriesDelete
    bool runQueryEnabled = false;  // AllQueriesRunQuery
    // "<< Add": whether the report list has a selection, and how its state is set.
    std::function<bool()> reportSelected;
    std::function<void(bool)> setAddQueryToReportEnabled;

    QueryEditor *editor = nullptr;
    // Today's date for New.
    std::function<QDate()> today;

    // AllQueriesLBClick: the current row changed to row (-1 for none).
    void AllQueriesLBClick(long row);
    // BitBtn4Click ("New..."). A failed conversion after OK throws ConversionError; nothing is added.
    void BitBtn4Click();
    // AllQueriesEditClick ("Edit...", also the double-click). A failed conversion after OK throws
    // ConversionError and leaves the definition as it was.
    void AllQueriesEditClick();
    void AllQueriesLBDblClick() { AllQueriesEditClick(); }
    // AllQueriesDeleteClick ("Delete").
    void AllQueriesDeleteClick();

    // Puts the list back to no selection after the definitions were replaced (start-up).
    void reset();

private:
    bool &skip_;
    QueryList list_;
    long selected_ = -1;
};

} // namespace vantrel
