#pragma once
// The reverse look-up component of the main window (IPInfo1): asynchronous PTR look-ups of IPv4
// addresses on c-ares, driven from the thread that owns the object (the GUI thread) by socket notifiers
// and one timer for the resolver's time-outs. No thread is started; cancelling drops the queries for
// real, and destroying the object ends everything it started.
//
// By default the system's resolver configuration applies (resolv.conf, the hosts file first); setServer
// sends every query to one DNS server instead (tests and the benchmark use a local one).
#include <QObject>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "logs/ReverseLookup.h"

class QSocketNotifier;
class QTimer;
struct ares_channeldata;
struct hostent;

namespace vantrel {

class TIPInfo : public QObject, public ReverseLookup {
    Q_OBJECT
public:
    // More than this many look-ups in flight and no further one starts ("Request queue is full.").
    static constexpr int kMaxPending = 95;

    explicit TIPInfo(QObject *parent = nullptr);
    ~TIPInfo() override;

    void setWinsockLoaded(bool loaded) override;
    bool WinsockLoaded() const override { return channel_ != nullptr; }
    int HostAddress(const std::string &address) override;
    int PendingRequests() const override { return int(live_.size()); }
    void setPendingRequests(int count) override;
    std::string HostName() const override { return hostName_; }

    // Every query goes to address:port (an IPv4 or IPv6 address); an empty address puts the system's
    // configuration back. Set it while no look-up is in flight.
    void setServer(const std::string &address, int port);
    // Time allowed for one try of a query, and the number of tries, before it fails as a time-out; 0
    // keeps the resolver's own setting. Takes effect when the socket layer is next made ready.
    void setTimeout(int milliseconds, int tries);

private:
    struct Request;
    struct Answer {
        int id;
        int status;
        std::string name;
    };
    struct Notifiers {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static void socketState(void *data, int socket, int readable, int writable);
    static void hostCallback(void *arg, int status, int timeouts, ::hostent *host);

    void open();
    void close();
    void applyServer();
    void process(int readSocket, int writeSocket);
    void armTimer();
    void postDelivery();
    void deliver();

    ::ares_channeldata *channel_ = nullptr;
    bool libraryReady_ = false;
    std::string serverAddress_;
    int serverPort_ = 0;
    int timeoutMs_ = 0;
    int tries_ = 0;
    int nextId_ = 1;
    std::unordered_set<int> live_;   // request numbers in flight (started, neither answered nor cancelled)
    std::deque<Answer> answers_;     // answers the resolver gave, not yet delivered
    bool deliveryPosted_ = false;
    bool delivering_ = false;
    std::string hostName_;
    std::map<int, Notifiers> notifiers_;
    QTimer *timer_;
};

} // namespace vantrel
