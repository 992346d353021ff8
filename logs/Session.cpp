/*
 * Lets one long operation run at a time and delays a close request until it ends. begin() hands
 * out a move-only token whose release, explicit or by destruction, frees the session again.
 * requestClose() runs the stored cancel and leaves closePending_ for release(), which then queues
 * closeDue.
 */
#include "logs/Session.h"

#include <QMetaObject>
#include <utility>

#include "base/Messages.h"

namespace vantrel {

Session::Token::Token(Token &&other) noexcept : session_(std::exchange(other.session_, nullptr)) {}

Session::Token &Session::Token::operator=(Token &&other) noexcept
{
    if (this != &other) {
        release();
        session_ = std::exchange(other.session_, nullptr);
    }
    return *this;
}

Session::Token::~Token() { release(); }

void Session::Token::release()
{
    // Emptied before the call, so a second release does nothing.
    if (Session *session = std::exchange(session_, nullptr))
        session->release();
}

Session::Session(QObject *parent) : QObject(parent) {}

Session::~Session() = default;

Session::Token Session::begin(Operation operation, std::function<void()> cancel)
{
    if (busy() || operation == Operation::None) {
        if (busy())
            showMessage(kBusyMessage);
        return Token();
    }
    operation_ = operation;
    cancel_ = std::move(cancel);
    emit busyChanged(true);
    return Token(this);
}

void Session::release()
{
    // Cleared before the signal, so directly connected receivers already see busy() as false.
    operation_ = Operation::None;
    cancel_ = nullptr;
    emit busyChanged(false);
    if (closePending_) {
        // Run from the event loop, once the operation's handler has returned to it.
        closePending_ = false;
        QMetaObject::invokeMethod(this, [this] { emit closeDue(); }, Qt::QueuedConnection);
    }
}

bool Session::refuseWhileBusy() const
{
    if (!busy())
        return false;
    showMessage(kBusyMessage);
    return true;
}

bool Session::requestClose()
{
    if (!idle_)
        return false;
    if (!busy())
        return true;
    // Set before the cancel, which may release the token at once; release() must find it set.
    closePending_ = true;
    if (cancel_) {
        // The cancel may end the operation at once; it is called from a copy that outlives that.
        const std::function<void()> cancel = cancel_;
        cancel();
    }
    return false;
}

} // namespace vantrel
