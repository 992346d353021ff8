#include "logs/LogListController.h"

#include <sys/stat.h>

#include "base/Messages.h"
#include "base/Paths.h"
#include "base/Text.h"

namespace vantrel {

std::vector<std::string> LogListController::names() const
{
    std::vector<std::string> out;
    out.reserve(logs_.size());
    for (size_t i = 0; i < logs_.size(); ++i)
        out.push_back(logs_.at(i).Log.LogName);
    return out;
}

void LogListController::LogLBClick(long row) { page_.select(row); }

void LogListController::NewLogClick()
{
    page_.beginNew();
    page_.finishNew(host_.showLogFileSetup());
}

void LogListController::EditLogClick()
{
    if (!page_.beginEdit())
        return;
    page_.finishEdit(host_.showLogFileSetup());
}

void LogListController::DeleteLogClick() { page_.deleteSelected(); }

void LogListController::LogUpClick() { page_.moveUp(); }

void LogListController::LogDownClick() { page_.moveDown(); }

void LogListController::OpenLocalDatabaseButtonClick()
{
    const long i = page_.selected();
    if (i < 0)
        return;
    // An import, a host-name pass or a run works on the open table.
    if (session_.refuseWhileBusy())
        return;
    // The record names the file by its stored (8-bit) text.
    const std::string path = pathOfName(logs_.at(size_t(i)).Log.DatabaseFile);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        showMessage(LogListMessages::NoDatabase);
        return;
    }
    LogTable &table = session_.table();
    table.close();
    try {
        table.open(folderOf(path), fileNameOf(path));
    } catch (...) {
        // The table stays closed and the label says so; the layer's message is the one shown.
        table.close();
        host_.showDatabaseName();
        throw;
    }
    host_.UpdateDatabaseFilter();
    host_.SizeGridColumns();
    host_.showDatabaseName();
}

} // namespace vantrel
