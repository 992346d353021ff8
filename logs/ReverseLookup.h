#pragma once
// What the host-name pass needs of a reverse look-up component: start an asynchronous look-up of an
// address text and learn its request number, count and cancel the look-ups in flight, and hear of each
// answer once, in the GUI thread, while the program processes its pending messages. TIPInfo is the real
// one; tests put a fake in its place where a server cannot do what they need (a full queue).
#include <functional>
#include <string>

#include "base/Errors.h"

namespace vantrel {

// A look-up that cannot start (a full queue, an address the component cannot read, a socket error).
class LookupError : public Error {
public:
    using Error::Error;
};

class ReverseLookup {
public:
    virtual ~ReverseLookup() = default;

    // Makes the socket layer ready (true) or drops it with every look-up in flight (false). Throws
    // LookupError when it cannot be made ready.
    virtual void setWinsockLoaded(bool loaded) = 0;
    virtual bool WinsockLoaded() const = 0;
    // Starts one reverse look-up of the address text; returns the request number of the look-up just
    // started. Throws LookupError when it cannot start.
    virtual int HostAddress(const std::string &address) = 0;
    // The look-ups in flight. Setting 0 cancels all of them: no answer comes for a cancelled look-up.
    // Other values change nothing.
    virtual int PendingRequests() const = 0;
    virtual void setPendingRequests(int count) = 0;
    // The name found, during an OnRequestComplete call whose StatusCode is 0; empty otherwise.
    virtual std::string HostName() const = 0;

    // One call per answered look-up. StatusCode 0: a name was found (HostName holds it); any other value
    // is a failure ("no name", a time-out, a refused query) that Description tells in words.
    using RequestCompleteEvent =
        std::function<void(ReverseLookup &Sender, int RequestID, int StatusCode, const std::string &Description)>;
    RequestCompleteEvent OnRequestComplete;
};

} // namespace vantrel
