#pragma once
// The FTP client component of the main window (FTP1): every download, deletion and upload of the
// system goes through one object of this class.
//
// Setting the action runs it to its end before setAction returns. The transfer itself runs on a worker
// thread (libcurl's easy interface); the calling (GUI) thread waits in a nested event loop meanwhile, so
// window messages, the status window's Cancel and this object's own events are handled during the
// action. The events are Qt signals emitted on the thread that owns the object, in the order start,
// progress (any number), end.
//
// A connection and its log-on are kept between actions; an action that needs a connection when none is
// open for the current host and account first connects and logs on. ftpLogoff ends the connection.
//
// Transfers are binary (the protocol's image type), passive mode. User name and password are handed to
// the library as options, never put into a URL, and never written into a message. Remote paths are
// percent-encoded into the URL and sent as one path, so they name exactly the file that was given.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Errors.h"

namespace vantrel {

// A failed FTP action or a value the component cannot send. The message is the one the user sees: the
// server's reply when it refused, the library's description otherwise, or what is wrong with a value.
class FtpError : public Error {
public:
    explicit FtpError(const std::string &message, int code = 0) : Error(message), code_(code) {}
    // The library's result code, or one of the local codes below; 0 for a refused value.
    int code() const { return code_; }

private:
    int code_;
};

// An action was set while another one runs.
class FtpBusyError : public FtpError {
public:
    using FtpError::FtpError;
};

// The running action was stopped by ftpAbort or ftpIdle (the status window's Cancel). Roads that were
// cancelled by the user catch it and end without a message.
class FtpAbortedError : public FtpError {
public:
    using FtpError::FtpError;
};

enum FtpAction {
    ftpNone,
    ftpLogoff,      // end the connection when one is open (the server is told), else nothing
    ftpDownload,    // RemoteFile into LocalFile, which is created or replaced once the transfer completed
    ftpUpload,      // LocalFile to the server as RemoteFile, replacing a file of that name
    ftpDeleteFile,  // delete RemoteFile on the server
    ftpAbort,       // abort the action under way; allowed while one runs
    ftpIdle,        // stop any waiting inside the component and leave it idle; allowed at any time
};

// Error codes of failures that are not the library's (libcurl's codes are all below 1000).
enum FtpLocalErrorCode {
    ftpErrLocalCreate = 1001,  // the local file of a download cannot be created
    ftpErrLocalWrite = 1002,   // ... cannot be written or closed
    ftpErrLocalRead = 1003,    // the local file of an upload cannot be opened or read
    ftpErrBusy = 1004,
    ftpErrAborted = 1005,
    ftpErrBadValue = 1006,
};

// The anonymous log-on. An empty user name is sent as "anonymous" and an empty password as the
// anonymous password, an e-mail-shaped text. The value below is the default; the settings may replace it
// at start-up.
inline constexpr const char *kAnonymousUser = "anonymous";
inline constexpr const char *kDefaultAnonymousPassword = "vantrel@example.com";
const std::string &anonymousPassword();
void setAnonymousPassword(const std::string &password);  // empty puts the default back
// The user name or password to send for what the user gave.
std::string ftpUserOrAnonymous(const std::string &user);
std::string ftpPasswordOrAnonymous(const std::string &password);

class TFTP : public QObject {
    Q_OBJECT
public:
    explicit TFTP(QObject *parent = nullptr);
    ~TFTP() override;

    // The server, optionally followed by ":port" (IPv6 addresses in brackets). A value holding a line
    // break or a NUL, or one that is not a host name, is refused with FtpError. Refused with
    // FtpBusyError while an action runs.
    void setRemoteHost(const std::string &host);
    const std::string &remoteHost() const { return remoteHost_; }
    // User name and password of the log-on; empty ones log on anonymously. Line breaks and NULs are
    // refused with FtpError. They take effect at the next log-on.
    void setUser(const std::string &user);
    const std::string &user() const { return user_; }
    void setPassword(const std::string &password);
    // Remote path of the file of the next action, as the server expects it: relative to the log-on
    // directory, or absolute with a leading "/". Line breaks and NULs are refused with FtpError.
    void setRemoteFile(const std::string &path);
    const std::string &remoteFile() const { return remoteFile_; }
    // Remote working directory: a relative RemoteFile is taken inside it. Empty: the log-on directory.
    void setRemotePath(const std::string &path);
    const std::string &remotePath() const { return remotePath_; }
    // Local path of the file of the next transfer. A NUL is refused with FtpError.
    void setLocalFile(const std::string &path);
    const std::string &localFile() const { return localFile_; }

    // Runs the action to its end (see FtpAction). Throws FtpBusyError when another action than ftpAbort
    // or ftpIdle is set while one runs, FtpAbortedError when the action was aborted, FtpError when it
    // failed. Every failure is also reported through OnError before the throw.
    void setAction(FtpAction action);
    FtpAction action() const { return running_ ? current_ : ftpNone; }
    bool busy() const { return running_; }

    // Bytes moved so far in the current (or last) transfer.
    qint64 bytesTransferred() const { return shownBytes_; }

signals:
    // The data of a transfer starts to flow (also for a file of 0 bytes).
    void OnStartTransfer();
    // Progress: the bytes moved so far in this transfer; the text is a short description.
    void OnTransfer(qint64 bytesTransferred, const QString &text);
    // The data of a transfer has stopped flowing: completed, failed or aborted. Paired with
    // OnStartTransfer.
    void OnEndTransfer();
    // A failed action, with its code and message (also those about the local file of a download).
    void OnError(int errorCode, const QString &description);

private:
    struct Worker;
    struct Job;
    void run(const Job &job);
    void post(std::function<void()> fn);
    void progressArrived();
    void deliverProgress();

    std::string remoteHost_, user_, password_, remoteFile_, remotePath_, localFile_;
    std::string host_;  // host part of remoteHost_
    long port_ = 21;

    std::unique_ptr<Worker> worker_;
    bool running_ = false;
    FtpAction current_ = ftpNone;
    qint64 shownBytes_ = 0;
    bool progressShown_ = false;
    // Progress is shown at most once a window: what arrives inside it is shown at its end.
    QTimer progressTimer_;
    QElapsedTimer sinceProgress_;
};

} // namespace vantrel
