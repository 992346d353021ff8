#include "logs/IPInfo.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <ares.h>
#include <netdb.h>
#include <netinet/in.h>

#include <climits>

#include "logs/HostNames.h"
#include "base/Guard.h"

namespace vantrel {

// What the resolver hands back to its callback: whose look-up it answers.
struct TIPInfo::Request {
    TIPInfo *owner;
    int id;
};

TIPInfo::TIPInfo(QObject *parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
}

TIPInfo::~TIPInfo()
{
    close();
    if (libraryReady_)
        ares_library_cleanup();
}

void TIPInfo::setWinsockLoaded(bool loaded)
{
    if (loaded)
        open();
    else
        close();
}

void TIPInfo::open()
{
    if (channel_)
        return;
    if (!libraryReady_) {
        const int rc = ares_library_init(ARES_LIB_INIT_ALL);
        if (rc != ARES_SUCCESS)
            throw LookupError(std::string("Cannot load the socket layer: ") + ares_strerror(rc));
        libraryReady_ = true;
    }
    ares_options options{};
    int mask = ARES_OPT_SOCK_STATE_CB;
    options.sock_state_cb = &TIPInfo::socketState;
    options.sock_state_cb_data = this;
    if (timeoutMs_ > 0) {
        options.timeout = timeoutMs_;
        mask |= ARES_OPT_TIMEOUTMS;
    }
    if (tries_ > 0) {
        options.tries = tries_;
        mask |= ARES_OPT_TRIES;
    }
    char dnsOnly[] = "b";
    if (!serverAddress_.empty()) {
        // A server of one's own answers for itself: the hosts file is not consulted.
        options.lookups = dnsOnly;
        mask |= ARES_OPT_LOOKUPS;
    }
    ares_channel channel = nullptr;
    const int rc = ares_init_options(&channel, &options, mask);
    if (rc != ARES_SUCCESS) {
        if (channel)
            ares_destroy(channel);
        throw LookupError(std::string("Cannot load the socket layer: ") + ares_strerror(rc));
    }
    channel_ = channel;
    try {
        applyServer();
    } catch (...) {
        close();
        throw;
    }
}

void TIPInfo::close()
{
    if (!channel_)
        return;
    live_.clear();
    answers_.clear();
    timer_->stop();
    ares_channel channel = channel_;
    channel_ = nullptr;
    ares_destroy(channel);   // every query's callback runs now, with ARES_EDESTRUCTION
    for (auto &[socket, n] : notifiers_) {
        delete n.read;
        delete n.write;
    }
    notifiers_.clear();
}

void TIPInfo::applyServer()
{
    if (!channel_ || serverAddress_.empty())
        return;
    const bool v6 = serverAddress_.find(':') != std::string::npos;
    const std::string csv = (v6 ? "[" + serverAddress_ + "]" : serverAddress_) + ":" + std::to_string(serverPort_);
    const int rc = ares_set_servers_ports_csv(channel_, csv.c_str());
    if (rc != ARES_SUCCESS)
        throw LookupError("The DNS server " + csv + " cannot be used: " + ares_strerror(rc));
}

void TIPInfo::setServer(const std::string &address, int port)
{
    serverAddress_ = address;
    serverPort_ = port;
    if (!channel_)
        return;
    if (live_.empty()) {
        // Whether the hosts file is read is fixed when the channel is made: make it again.
        close();
        open();
    } else {
        applyServer();
    }
}

void TIPInfo::setTimeout(int milliseconds, int tries)
{
    timeoutMs_ = milliseconds;
    tries_ = tries;
}

int TIPInfo::HostAddress(const std::string &address)
{
    if (!channel_)
        throw LookupError("The socket layer is not loaded.");
    if (int(live_.size()) > kMaxPending)
        throw LookupError("Request queue is full.");
    in_addr addr{};
    if (!isPlainIPv4Address(address) || inet_pton(AF_INET, address.c_str(), &addr) != 1)
        throw LookupError("'" + address + "' is not an IP address.");
    const int id = nextId_;
    nextId_ = nextId_ == INT_MAX ? 1 : nextId_ + 1;
    live_.insert(id);
    // The resolver may answer before it returns (from the hosts file, or a failure): the answer waits
    // in the queue until the program processes its messages.
    ares_gethostbyaddr(channel_, &addr, sizeof addr, AF_INET, &TIPInfo::hostCallback, new Request{this, id});
    armTimer();
    if (!answers_.empty())
        postDelivery();
    return id;
}

void TIPInfo::setPendingRequests(int count)
{
    if (count != 0 || !channel_)
        return;
    live_.clear();
    answers_.clear();
    ares_cancel(channel_);   // the callbacks run now, with ARES_ECANCELLED
    armTimer();
}

void TIPInfo::socketState(void *data, int socket, int readable, int writable)
{
    auto *self = static_cast<TIPInfo *>(data);
    Notifiers &n = self->notifiers_[socket];
    // Notifiers are kept for the socket number and only switched off when the socket closes, so that
    // none is deleted while it emits; a new socket with the same number finds them again.
    if (readable && !n.read) {
        n.read = new QSocketNotifier(socket, QSocketNotifier::Read, self);
        connect(n.read, &QSocketNotifier::activated, self, [self, socket] { self->process(socket, ARES_SOCKET_BAD); });
    }
    if (writable && !n.write) {
        n.write = new QSocketNotifier(socket, QSocketNotifier::Write, self);
        connect(n.write, &QSocketNotifier::activated, self, [self, socket] { self->process(ARES_SOCKET_BAD, socket); });
    }
    if (n.read)
        n.read->setEnabled(readable);
    if (n.write)
        n.write->setEnabled(writable);
}

void TIPInfo::hostCallback(void *arg, int status, int /*timeouts*/, hostent *host)
{
    std::unique_ptr<Request> request(static_cast<Request *>(arg));
    if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION)
        return;
    TIPInfo *self = request->owner;
    if (!self->live_.count(request->id))
        return;
    Answer answer{request->id, status, {}};
    if (status == ARES_SUCCESS) {
        if (host && host->h_name)
            answer.name = host->h_name;
        else
            answer.status = ARES_ENODATA;
    }
    self->answers_.push_back(std::move(answer));
}

void TIPInfo::process(int readSocket, int writeSocket)
{
    if (!channel_)
        return;
    ares_process_fd(channel_, readSocket, writeSocket);
    armTimer();
    deliver();
}

void TIPInfo::armTimer()
{
    if (!channel_) {
        timer_->stop();
        return;
    }
    timeval buffer{};
    const timeval *wait = ares_timeout(channel_, nullptr, &buffer);
    if (!wait) {
        timer_->stop();
        return;
    }
    const long long ms = (long long)wait->tv_sec * 1000 + (wait->tv_usec + 999) / 1000;
    timer_->start(int(ms > INT_MAX ? INT_MAX : ms));
}

void TIPInfo::postDelivery()
{
    if (deliveryPosted_)
        return;
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(this, [this] {
        deliveryPosted_ = false;
        deliver();
    }, Qt::QueuedConnection);
}

void TIPInfo::deliver()
{
    // A handler that processes messages itself may come back here; the outer call goes on draining.
    if (delivering_)
        return;
    delivering_ = true;
    struct Reset {
        TIPInfo *self;
        ~Reset()
        {
            self->delivering_ = false;
            self->hostName_.clear();
        }
    } reset{this};
    while (!answers_.empty()) {
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        if (!live_.erase(answer.id))
            continue;   // cancelled meanwhile
        hostName_ = answer.status == ARES_SUCCESS ? answer.name : std::string();
        // A failing handler is reported and the answers after it are still delivered.
        if (OnRequestComplete)
            guarded([&] { OnRequestComplete(*this, answer.id, answer.status, ares_strerror(answer.status)); });
        hostName_.clear();
    }
}

} // namespace vantrel
