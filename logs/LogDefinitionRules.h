#pragma once
// The rules of the log list and of the Log File Setup dialog, apart from their windows: what the dialog's
// controls hold, how they map to a log's record, the checks made when the dialog closes, the server
// prefix rule, and New, Edit, Delete and the moves of the list with its selection.
#include <string>
#include <string_view>
#include <vector>

#include "logs/LogsFile.h"

namespace vantrel {

// The values of the Log File Setup dialog's controls, named after them. Texts are 8-bit, as stored.
struct LogDialogValues {
    std::string LogNameEdit;
    bool FileIsRemoteCB = true;   // its partner FileIsLocalCB shows the opposite
    std::string RemoteFileServerEdit;
    std::string RemoteFilePathEdit;
    std::string RemoteUserNameEdit;
    std::string RemotePasswordEdit;
    std::string LocalCLOGFileEdit;
    std::string LocalFileLocationEdit;
    bool ReplaceLocalFileCB = false;
    bool DeleteAfterDownloadingCB = false;
    bool AutoRunReportCB = false;
    std::string AutoRunReportName;   // the selected report's text; empty when none is selected
    bool SaveRemoteReportCB = false;
    std::string UploadFileServerEdit;
    std::string RemoteReportFileNameEdit;
    std::string UploadUserNameEdit;
    std::string UploadPasswordEdit;
    int page = 0;   // PageControl1: 0 "Log File Information", 1 "Auto-Report Settings"

    bool operator==(const LogDialogValues &) const = default;
};

// A server name as stored: a leading "ftp://" (the three letters in any case) is removed once; any
// other text is kept as it stands.
std::string withoutFtpPrefix(std::string_view server);

// The first of the items equal to name apart from letter case; empty when none is.
std::string findReport(const std::vector<std::string> &reportNames, std::string_view name);

// Edit's filling of the dialog from a log: every control but the page. The report is the item of
// reportNames equal to the record's (apart from letter case), none when the report is gone.
void showLogInDialog(const TLogRecord &record, const std::vector<std::string> &reportNames,
                     LogDialogValues &dialog);

// New's preparation of the dialog: name, location and upload directory empty, remote on, the three
// check boxes of delete, auto-run and auto-upload off, the first page. The other controls keep what
// they held at the last close.
void prepareDialogForNew(LogDialogValues &dialog);

// Stores the dialog into a log (every field but Spare): texts cut to 255 characters, the server prefix
// rule on both servers. A password that differs from the log's is the user's new password; one left as
// it was keeps whatever is known of it.
void storeDialogInLog(const LogDialogValues &dialog, TLogObject &log);

// The messages of one close of the dialog, in order; none when the dialog may close. skipNameCheck is
// TForm1.SkipLogNameCheck, validate TLogFileSetupWindow.Validate; logs gives the existing names.
std::vector<std::string> logDialogCloseMessages(const LogDialogValues &dialog, bool skipNameCheck, bool validate,
                                                const LogList &logs);

namespace LogDialogMessages {
inline constexpr const char *DuplicateName =
    "The name you chose already exists. Please choose a different name for the log.";
inline constexpr const char *NoName = "You need to choose a name for the log.";
inline constexpr const char *NoLocation = "You need to choose a local database location.";
inline constexpr const char *NoCLOGFile = "The local CLOG file chosen is not a valid file or does not exist.";
inline constexpr const char *LongCLOGFile =
    "The local CLOG file chosen has a path longer than 255 characters, which cannot be stored.";
inline constexpr const char *NotDbf = "The local database location chosen must end with .dbf";
inline constexpr const char *LongLocation =
    "The local database location chosen is longer than 255 characters, which cannot be stored.";
inline constexpr const char *NoSlash =
    "The remote report directory needs to be a directory ending with the / symbol.";
} // namespace LogDialogMessages

// The "Log Files" page without its windows: the list, its selection, the dialog's controls and the two
// flags the dialog reads. The window shows `dialog` before a showing and puts the controls back into it
// after every close, so that what a New does not reset is what the dialog showed last.
class LogListPage {
public:
    explicit LogListPage(LogList &logs) : logs_(logs) {}

    LogList &logs() { return logs_; }
    // The selected position; -1 when none.
    long selected() const { return selected_; }
    // LogLBClick: the selection changed; the six buttons follow it.
    void select(long position);
    // EditLog, DeleteLog, UpdateLog, OpenLocalDatabaseButton, LogUp and LogDown are usable.
    bool buttonsEnabled() const { return selected_ >= 0; }

    // New, before the showing: the dialog prepared for a new log.
    void beginNew();
    // New, after the showing: with OK, a log made from the dialog is appended. The selection stays.
    void finishNew(bool ok);
    // Edit, before the showing: false (and nothing shown) without a selection.
    bool beginEdit();
    // Edit, after the showing: with OK, the dialog is stored into the selected log.
    void finishEdit(bool ok);
    // The dialog's Cancel button: the next close-time name check is skipped.
    void cancelPressed() { SkipLogNameCheck = true; }
    // The messages of a close of the dialog with the present controls.
    std::vector<std::string> closeMessages(bool validate) const
    {
        return logDialogCloseMessages(dialog, SkipLogNameCheck, validate, logs_);
    }

    // Delete: the selected log goes; the one now at its place (or the new last one) is selected.
    void deleteSelected();
    // LogUp / LogDown: the selected log changes places with its neighbour and stays selected.
    void moveUp();
    void moveDown();
    // Log a to b (the up and down buttons, a drop of a drag), the selection following the log it
    // stood on. False, and nothing moved, when a or b is not an index.
    bool move(long from, long to);

    LogDialogValues dialog;
    std::vector<std::string> reportNames;   // the items of AutoRunReportName
    bool SkipLogNameCheck = false;

private:
    LogList &logs_;
    long selected_ = -1;
};

} // namespace vantrel
