#pragma once
// The state of one run of the program that every subsystem shares: the open log table, the flags of
// the long operations, the one long operation that may run at a time, and what becomes of a close
// requested while it runs.
//
// It lives in logs/ because that is the lowest folder holding what it owns (the log table) and what
// needs it first (the import, the host-name pass, the uploads and their windows); analysis and shell
// see it from above. The main window owns the one Session of the program and hands it to the windows
// it creates.
#include <QObject>
#include <functional>

#include "logs/LogTable.h"

namespace vantrel {

// The long operations. Each holds the session's busy state for its whole length.
enum class Operation { None, Import, HostNames, Run, Transfer, Update };

class Session : public QObject {
    Q_OBJECT
public:
    // The answer of every command refused while an operation runs.
    static constexpr const char *kBusyMessage = "Please cancel the current operation first.";

    // The busy state of one operation: held from begin() until the token goes, on every way out
    // (exceptions included). An empty token (false) was refused.
    class Token {
    public:
        Token() = default;
        Token(Token &&other) noexcept;
        Token &operator=(Token &&other) noexcept;
        Token(const Token &) = delete;
        Token &operator=(const Token &) = delete;
        ~Token();

        explicit operator bool() const { return session_ != nullptr; }
        // Gives the busy state back before the token goes.
        void release();

    private:
        friend class Session;
        explicit Token(Session *session) : session_(session) {}
        Session *session_ = nullptr;
    };

    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // Starts an operation. While another one runs it is refused: the refusal is shown and the token
    // is empty. cancel stops the operation (its Cancel, or the FTP abort); a close requested while it
    // runs calls it.
    [[nodiscard]] Token begin(Operation operation, std::function<void()> cancel = {});
    bool busy() const { return operation_ != Operation::None; }
    Operation operation() const { return operation_; }
    // For commands that would change what a running operation reads: shows the refusal and answers
    // true while one runs.
    bool refuseWhileBusy() const;

    // A request to close the main window. True when the close may go ahead now. While Idle is false
    // (an import or a host-name pass) it is refused silently and forgotten. While another operation
    // runs, that operation is cancelled and the close is remembered: closeDue is emitted from the
    // event loop once the operation has given its busy state back.
    bool requestClose();
    bool closePending() const { return closePending_; }

    // ---- the shared flags ----
    // false while an import or a host-name pass runs
    bool Idle() const { return idle_; }
    void setIdle(bool idle) { idle_ = idle; }
    // go-on flag of the passes that use the progress window; cleared by its Cancel
    bool Running() const { return running_; }
    void setRunning(bool running) { running_ = running; }
    // the import's own cancel flag
    bool CancelImport() const { return cancelImport_; }
    void setCancelImport(bool cancel) { cancelImport_ = cancel; }
    // set by the transfer window's Cancel; polled by the uploads
    bool CancelTransfer() const { return cancelTransfer_; }
    void setCancelTransfer(bool cancel) { cancelTransfer_ = cancel; }
    // the global filter must be rebuilt at the next refilter
    bool RefilterNeeded() const { return refilterNeeded_; }
    void setRefilterNeeded(bool needed) { refilterNeeded_ = needed; }
    // true from the start of an update's download until its transfer ends or fails
    bool DownloadForUpdate() const { return downloadForUpdate_; }
    void setDownloadForUpdate(bool on) { downloadForUpdate_ = on; }

    // The open log table.
    LogTable &table() { return table_; }
    const LogTable &table() const { return table_; }

signals:
    void busyChanged(bool busy);
    // A close remembered during an operation is due now.
    void closeDue();

private:
    void release();

    LogTable table_;
    Operation operation_ = Operation::None;
    std::function<void()> cancel_;
    bool closePending_ = false;
    bool idle_ = true;
    bool running_ = false;
    bool cancelImport_ = false;
    bool cancelTransfer_ = false;
    bool refilterNeeded_ = false;
    bool downloadForUpdate_ = false;
};

} // namespace vantrel
