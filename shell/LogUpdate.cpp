/*
 * Runs one log's update from start to finish: fetches the CLOG file when it is remote, imports it
 * into the log's table, deletes it if asked, runs the report and uploads its page.
 * UpdateLogClick() claims the session and fills log_, which download() and StartUpdateProcess()
 * then read. A downloaded file passes between those two as home_ + "/temp". The long steps name
 * themselves in step_ while they run, so that cancel(), handed to the session as a callback, knows
 * what to stop. Between steps, stopped() ends the update when a close is pending.
 */
#include "shell/LogUpdate.h"

#include <QMetaObject>

#include <filesystem>
#include <system_error>

#include "analysis/ReportRun.h"
#include "analysis/ReportsFile.h"
#include "base/Errors.h"
#include "base/Messages.h"
#include "base/Text.h"
#include "logs/ClogImport.h"
#include "logs/FtpClient.h"
#include "logs/FtpTransferStatus.h"
#include "logs/Session.h"
#include "logs/UploadContext.h"
#include "logs/UploadReport.h"

namespace fs = std::filesystem;

namespace vantrel {

namespace {

constexpr size_t kRemoteNameRoom = 255;

// Whether two paths name one file: the same file on disk when both exist, else the same path once
// made absolute and clean.
bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    // Either file may not exist yet, such as a table before its first import; weakly_canonical
    // accepts that and still resolves parts like "a/../b".
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return ca == cb;
}

// What tells whether a file is still the one that was read: its size and modification time.
struct FileStamp {
    bool ok = false;
    uintmax_t size = 0;
    fs::file_time_type time;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const std::string &path)
{
    // Two error codes are needed: a successful second call would clear the first one's error and
    // leave a bad size marked ok.
    std::error_code ec1, ec2;
    FileStamp s;
    s.size = fs::file_size(path, ec1);
    s.time = fs::last_write_time(path, ec2);
    s.ok = !ec1 && !ec2;
    return s;
}

// The step under way, for the update's cancel.
template <class T> class StepScope {
public:
    StepScope(T &step, T value) : step_(step) { step_ = value; }
    // Runs on exceptions too, so a later cancel() finds no stale step. It sets None, not the
    // earlier value, so scopes must not be nested.
    ~StepScope() { step_ = T::None; }
    StepScope(const StepScope &) = delete;
    StepScope &operator=(const StepScope &) = delete;

private:
    T &step_;
};

} // namespace

LogUpdate::LogUpdate(LogUpdateHost &host, const std::string &home) : host_(host), home_(home) {}

bool LogUpdate::refused(const TLogObject &log) const
{
    const TLogRecord &r = log.Log;
    if (r.FileIsRemote && !log.passwordProblem(PasswordKind::Remote).empty()) {
        showMessage(log.passwordProblem(PasswordKind::Remote));
        return true;
    }
    const std::string temp = home_ + "/temp";
    const std::string table = pathOfName(r.DatabaseFile);
    const std::string clog = r.FileIsRemote ? temp : pathOfName(r.LocalCLOGFile);
    // Tested before the comparison with the CLOG file, because for a remote log both paths are
    // temp and this message is the one that fits. It also applies to local logs.
    if (!table.empty() && sameFile(table, temp)) {
        showMessage(UpdateMessages::TempTable);
        return true;
    }
    if (!table.empty() && sameFile(table, clog)) {
        showMessage(UpdateMessages::SameFile);
        return true;
    }
    return false;
}

void LogUpdate::UpdateLogClick(const TLogObject *selected)
{
    Session &session = host_.uploadContext().session();
    if (!session.Idle() || session.busy()) {
        showMessage(Session::kBusyMessage);
        return;
    }
    if (!selected || refused(*selected))
        return;
    // The token stays in a local variable so that the claim on the session lasts through all the
    // steps and messages below.
    const Session::Token busy = session.begin(Operation::Update, [this] { cancel(); });
    if (!busy)
        return;
    log_ = selected->Log;
    // The upload's password is checked when the upload comes: the import does not need it.
    uploadProblem_ = selected->passwordProblem(PasswordKind::Upload);
    try {
        // A local log skips the download; a remote one goes on to the import when download()
        // returns true.
        if (!log_->FileIsRemote || download())
            StartUpdateProcess();
    } catch (const FtpAbortedError &) {
        // Cancelled by the user (or by a close): the update ends without a message.
    } catch (const Error &e) {
        log_.reset();
        showError(e.what());
        return;
    }
    log_.reset();
}

bool LogUpdate::download()
{
    Session &session = host_.uploadContext().session();
    TFTP &ftp = host_.uploadContext().ftp();
    FtpTransferStatus &status = host_.transferStatus();
    const StepScope scope(step_, Step::Download);

    // Logged off first, so that the server and user set next do not meet a connection opened for
    // others.
    ftp.setAction(ftpLogoff);
    ftp.setRemoteHost(log_->RemoteServer);
    ftp.setUser(ftpUserOrAnonymous(log_->RemoteUserName));
    ftp.setPassword(ftpPasswordOrAnonymous(log_->RemotePassword));
    ftp.setRemotePath("");
    ftp.setRemoteFile(log_->RemoteFilePath);
    ftp.setLocalFile(home_ + "/temp");

    // These flags are set before the transfer starts: FTP1EndTransfer() ignores an end without the
    // first, and a cancel left from an earlier transfer would make this download count as stopped.
    session.setDownloadForUpdate(true);
    session.setCancelTransfer(false);
    due_ = false;
    const QMetaObject::Connection ended = QObject::connect(&ftp, &TFTP::OnEndTransfer, [this] { FTP1EndTransfer(); });
    struct Disconnect {
        const QMetaObject::Connection &c;
        Session &s;
        // Undoes the connection and the flag on every way out, including a throw, so later
        // transfers on the shared client do not reach this update.
        ~Disconnect()
        {
            QObject::disconnect(c);
            s.setDownloadForUpdate(false);
        }
    } disconnect{ended, session};
    HideStatusAtEnd hide(status);
    status.beginRoad(log_->RemoteServer, kTransferDownloading);
    try {
        ftp.setAction(ftpDownload);
    } catch (...) {
        due_ = false;
        throw;
    }
    // due_ is read as soon as the download action returns, so the end of the transfer must have
    // been signalled by then. A cancel or a close still stops the import, even when the file
    // arrived.
    const bool go = due_ && !session.CancelTransfer() && !session.closePending();
    due_ = false;
    return go;
}

void LogUpdate::FTP1EndTransfer()
{
    Session &session = host_.uploadContext().session();
    host_.transferStatus().hideStatus();
    if (!session.DownloadForUpdate())
        return;
    // Cleared at the first end signal, so another one during the same download leaves due_ alone.
    session.setDownloadForUpdate(false);
    due_ = true;
}

// Covers a pending close alone. A user's cancel shows in the result of the step it hit, such as an
// import outcome other than Completed.
bool LogUpdate::stopped() const
{
    const Session &session = host_.uploadContext().session();
    return session.closePending();
}

void LogUpdate::StartUpdateProcess()
{
    UploadContext &context = host_.uploadContext();
    Session &session = context.session();
    LogTable &table = session.table();
    TFTP &ftp = context.ftp();
    const TLogRecord &log = *log_;
    const std::string tablePath = pathOfName(log.DatabaseFile);
    const std::string clogPath = log.FileIsRemote ? home_ + "/temp" : pathOfName(log.LocalCLOGFile);

    // The table open until now is closed first. With ClearDatabase set, or no table file yet, the
    // import gets a closed table and the path.
    table.close();
    std::error_code ec;
    if (!log.ClearDatabase && fs::exists(tablePath, ec))
        table.openPath(tablePath);

    ImportOutcome imported;
    // Taken before the import reads anything, so growth during it shows: 4000 bytes here and 4120
    // afterwards make the stamps differ, and the local file is kept.
    const FileStamp before = stampOf(clogPath);
    {
        const StepScope scope(step_, Step::Import);
        imported = ImportCLOGFile(host_.importHost(), table, clogPath, tablePath);
    }
    if (table.isOpen())
        host_.showDatabaseName(table.path());
    // A cancelled import stops the update: nothing is deleted, run or uploaded for a half table.
    if (imported != ImportOutcome::Completed || stopped())
        return;

    std::string localDeleteProblem;
    if (log.DeleteCLOGAfterImport) {
        if (log.FileIsRemote) {
            const StepScope scope(step_, Step::Delete);
            FtpTransferStatus &status = host_.transferStatus();
            HideStatusAtEnd hide(status);
            status.beginDeletion();
            // No server or file name is given here; the ones set in download() still apply.
            ftp.setAction(ftpDeleteFile);
        } else if (!before.ok || !(stampOf(clogPath) == before)) {
            // Lines written during the import would be lost with the file.
            localDeleteProblem = UpdateMessages::LocalFileChanged + log.LocalCLOGFile;
        } else if (!fs::remove(clogPath, ec)) {
            // fs::remove also returns false, without an error, when the file is already gone; the
            // message then has no reason in brackets.
            localDeleteProblem = UpdateMessages::LocalDeleteFailed + log.LocalCLOGFile
                                 + (ec ? " (" + ec.message() + ")" : std::string());
        }
    }
    if (log.FileIsRemote)
        ftp.setAction(ftpIdle);

    // Shows the deletion problem when the function ends, after the report and upload or on an
    // early return, so the message does not hold up those steps. It keeps a reference, so the
    // string must be declared before it.
    struct Report {
        const std::string &problem;
        ~Report()
        {
            if (!problem.empty())
                showMessage(problem);
        }
    } report{localDeleteProblem};
    if (stopped())
        return;

    // Emptied so that a folder left from an earlier update cannot end up in this upload's page
    // path.
    outDir_.clear();
    if (log.AutoRunReport) {
        RunOutcome ran;
        {
            const StepScope scope(step_, Step::Report);
            ran = host_.runs().RunReportByNameHeld(log.AutoReportName, outDir_);
        }
        // A cancelled run's page holds only what was finished: it never replaces the published one.
        if (ran == RunOutcome::Cancelled || stopped())
            return;
    }
    if (!log.AutoUpload)
        return;
    if (!uploadProblem_.empty()) {
        showMessage(uploadProblem_);
        return;
    }

    ReportUpload upload;
    upload.server = log.UploadServer;
    upload.userName = log.UploadUserName;
    upload.password = log.UploadPassword;
    upload.directory = log.UploadDirectory;
    // No separator is added, so the directory must end with its own: "web/" and "Week" give
    // "web/Week.htm". Anything past 255 bytes is cut off.
    upload.remotePage = (log.UploadDirectory + log.AutoReportName + ".htm").substr(0, kRemoteNameRoom);
    try {
        upload.localPage = outDir_ + reportFileName(log.AutoReportName) + ".htm";
    } catch (const Error &) {
        upload.localPage.clear();  // a name that is no file name has no page to send
    }
    upload.files = context.filesUsed();
    const StepScope scope(step_, Step::Upload);
    prepareReportUpload(ftp, upload);
    // Its log-off lets the GUI work; a close meanwhile stops the upload before it begins (the upload
    // clears the transfer cancel flag when it begins).
    if (stopped())
        return;
    sendReportFiles(context, host_.transferStatus(), upload);
}

// Asks the current step to stop and returns without waiting for it; the step then ends in its own
// way. Between steps there is nothing to stop.
void LogUpdate::cancel()
{
    Session &session = host_.uploadContext().session();
    switch (step_) {
    case Step::Download:
    case Step::Delete:
    case Step::Upload: {
        session.setCancelTransfer(true);
        TFTP &ftp = host_.uploadContext().ftp();
        // The flag alone cannot interrupt a transfer already under way, so a busy client is told
        // to abort as well.
        if (ftp.busy())
            ftp.setAction(ftpAbort);
        break;
    }
    case Step::Import:
        session.setCancelImport(true);
        break;
    case Step::Report:
        session.setRunning(false);
        break;
    case Step::None:
        break;
    }
}

} // namespace vantrel
