#pragma once
// The update of one log: its CLOG file, downloaded by FTP into <home>/temp for a remote log, is imported
// into the log's table (opened, or replaced by a new one); then, as the log asks, the CLOG file is
// deleted on the server or on disk, the log's automatic report is run and the page with every file of
// FilesUsedLB is uploaded.
//
// The whole update is one long operation: it holds the session's busy state from its first step to its
// last, and works on a copy of the log definition taken when it starts. A Cancel (or a close of the
// main window) stops the step under way and the update ends there. The CLOG file is deleted only after
// an import that read all of it, and a local one only while it is still the file the import read.
#include <functional>
#include <optional>
#include <string>

#include "logs/LogObject.h"

namespace vantrel {

class FtpTransferStatus;
class ImportHost;
class ReportRuns;
class Session;
class UploadContext;

namespace UpdateMessages {
inline constexpr const char *SameFile = "The log file and the log database are the same file. Please choose "
                                        "another database file in the log's setup.";
inline constexpr const char *TempTable = "The log database cannot be the download file \"temp\" in the home "
                                         "directory. Please choose another database file in the log's setup.";
inline constexpr const char *LocalFileChanged = "The log file changed while it was imported, so it was not "
                                                "deleted: ";
inline constexpr const char *LocalDeleteFailed = "The log file could not be deleted: ";
} // namespace UpdateMessages

// What the update needs of the main window.
class LogUpdateHost {
public:
    virtual ~LogUpdateHost() = default;
    // The import's window side (its progress window, GUI turns, the filter and grid steps after it).
    virtual ImportHost &importHost() = 0;
    // FTP1, the session and FilesUsedLB, as the uploads see them.
    virtual UploadContext &uploadContext() = 0;
    // The transfer status window.
    virtual FtpTransferStatus &transferStatus() = 0;
    // The report runs.
    virtual ReportRuns &runs() = 0;
    // DatabaseNameLabel: the path of the table the update left open.
    virtual void showDatabaseName(const std::string & /*path*/) {}
};

class LogUpdate {
public:
    // home is TForm1.HomeDir.
    LogUpdate(LogUpdateHost &host, const std::string &home);

    // "Update Selected Log Database From Log File" for the log selected now (nullptr: none).
    void UpdateLogClick(const TLogObject *selected);

    // The end-of-transfer event of FTP1 during the update's download: the window is hidden, the
    // download is over and the update process is due.
    void FTP1EndTransfer();

    // True while an update runs.
    bool running() const { return log_.has_value(); }

private:
    enum class Step { None, Download, Import, Delete, Report, Upload };
    bool refused(const TLogObject &log) const;
    bool download();
    void StartUpdateProcess();
    void cancel();
    bool stopped() const;

    LogUpdateHost &host_;
    const std::string &home_;
    std::optional<TLogRecord> log_;  // the copy of the definition the update started with
    Step step_ = Step::None;
    bool due_ = false;
    bool downloadFailed_ = false;
    std::string outDir_;
    std::string uploadProblem_;
};

} // namespace vantrel
