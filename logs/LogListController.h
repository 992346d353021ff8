#pragma once
// The "Log Files" page: the list of log definitions, its selection and buttons, New, Edit, Delete, the
// moves, and opening the selected log's table from disk. The page's rules are LogListPage's; this class
// runs the handlers in their order against the program around it, which it reaches through LogListHost.
#include <string>
#include <vector>

#include "logs/LogDefinitionRules.h"
#include "logs/Session.h"
#include "logs/LogsFile.h"

namespace vantrel {

// What the log list page needs of the program around it.
class LogListHost {
public:
    virtual ~LogListHost() = default;
    // Shows the Log File Setup dialog modally on the page's dialog values and puts the controls back
    // into them; true only for a close by OK that passed the checks.
    virtual bool showLogFileSetup() = 0;
    // Rebuilds and applies the global filter when it may have changed.
    virtual void UpdateDatabaseFilter() = 0;
    // Sizes the columns of the log table's grid.
    virtual void SizeGridColumns() = 0;
    // DatabaseNameLabel from the open table: its path, or "No database selected" when none is open.
    virtual void showDatabaseName() = 0;
};

namespace LogListMessages {
inline constexpr const char *NoDatabase = "Database does not exist.";
} // namespace LogListMessages

class LogListController {
public:
    // The session holds the open table and the one long operation at a time.
    LogListController(Session &session, LogListHost &host) : session_(session), host_(host) {}
    LogListController(const LogListController &) = delete;
    LogListController &operator=(const LogListController &) = delete;

    LogList &logs() { return logs_; }
    const LogList &logs() const { return logs_; }
    // The rules and the dialog's values; the Log File Setup dialog binds to them.
    LogListPage &page() { return page_; }

    // What LogLB shows: item i is the name of definition i, in the user's order.
    std::vector<std::string> names() const;
    // The selected item; -1 when none.
    long selected() const { return page_.selected(); }
    // EditLog, DeleteLog, UpdateLog, OpenLocalDatabaseButton, LogUp and LogDown are usable.
    bool buttonsEnabled() const { return page_.buttonsEnabled(); }

    // ---- handlers ----
    // The selection changed, by mouse or keyboard: row is LogLB's current row (-1 for none).
    void LogLBClick(long row);
    void NewLogClick();
    void EditLogClick();
    void LogLBDblClick() { EditLogClick(); }
    void DeleteLogClick();
    void LogUpClick();
    void LogDownClick();
    // Opens the selected log's table from disk, filtered and with sized columns. Refused while a long
    // operation runs. A missing file says "Database does not exist." and leaves everything as it was; a
    // file the table layer refuses raises its error with the table closed.
    void OpenLocalDatabaseButtonClick();

private:
    Session &session_;
    LogListHost &host_;
    LogList logs_;
    LogListPage page_{logs_};
};

} // namespace vantrel
