/*
 * Carries a query definition from the list through the modal editor and back, keeping the selected
 * row and the button flags in step. New and Edit load the editor, show it, and change the list
 * only after OK. Since adding and resorting can move definitions, both then correct the selected
 * index.
 */
#include "analysis/QueryListCommands.h"

#include <memory>

#include "base/Clock.h"

namespace vantrel {

void QueryListCommands::AllQueriesLBClick(long row)
{
    // A row outside the list counts as no selection: with three definitions, row 3 becomes -1.
    selected_ = row >= 0 && size_t(row) < list_.size() ? row : -1;
    const bool any = selected_ >= 0;
    editEnabled = deleteEnabled = runQueryEnabled = any;
    if (!any) {
        if (setAddQueryToReportEnabled)
            setAddQueryToReportEnabled(false);
    } else if (reportSelected && reportSelected() && setAddQueryToReportEnabled) {
        setAddQueryToReportEnabled(true);
    }
}

void QueryListCommands::BitBtn4Click()
{
    if (!editor)
        return;
    editor->focusName();
    QueryEditorValues values = editor->values();
    prepareForNew(values, today ? today() : clock().today());
    skip_ = false;
    editor->setValues(values);
    editor->showFirstPage();
    editor->setValidate(true);
    if (!editor->runModal())
        return;
    const TQueryRecord record = CopyWindowToQuery(editor->values(), TQueryRecord{});
    const size_t at = list_.add(std::make_unique<TQueryObject>(record));
    // An insertion at or before the selected row pushes it down by one: selected 2, added at 1,
    // becomes 3. No selection stays -1.
    if (selected_ >= long(at))
        ++selected_;
}

void QueryListCommands::AllQueriesEditClick()
{
    if (!editor)
        return;
    editor->focusName();
    skip_ = true;
    if (selected_ < 0)
        return;
    QueryEditorValues values = editor->values();
    loadForEdit(list_.at(size_t(selected_)).Query, values);
    editor->setValues(values);
    editor->showFirstPage();
    editor->setValidate(true);
    if (!editor->runModal())
        return;
    // Converted whole into a scratch record first: a box that does not convert leaves the definition
    // and its place in the list as they were.
    TQueryObject &query = list_.at(size_t(selected_));
    // Assigning to Query bypasses the TQueryObject constructor, so the cut to the field lengths is
    // made here.
    query.Query = cutToRooms(CopyWindowToQuery(editor->values(), query.Query));
    list_.resort(size_t(selected_));
    selected_ = list_.find(query.Query.Name);
}

void QueryListCommands::AllQueriesDeleteClick()
{
    long i = selected_;
    if (i < 0)
        return;
    list_.remove(size_t(i));
    // Deleting the last of three rows moves the selection from 2 to 1; deleting the only row gives
    // -1. Otherwise the index stays and now means the following definition.
    if (i > long(list_.size()) - 1)
        --i;
    if (i >= 0 && i <= long(list_.size()) - 1) {
        selected_ = i;
        return;
    }
    selected_ = -1;
    editEnabled = deleteEnabled = runQueryEnabled = false;
}

void QueryListCommands::reset()
{
    selected_ = -1;
    editEnabled = deleteEnabled = runQueryEnabled = false;
}

} // namespace vantrel
