#pragma once
// Passwords in the desktop's keyring (the Secret Service, through QtKeychain; its plain-text fallback is
// never used). Each entry keeps, beside the secret, the server and user name it belongs to, so that a
// caller can use the secret only while they still match.
//
// The keyring answers asynchronously; these calls wait for its answer in a local event loop (user input
// is held back meanwhile) for at most the store's time limit. A QCoreApplication must exist.
#include <string>

#include "base/Errors.h"
#include "logs/LogObject.h"

namespace vantrel {

// The keyring could not be reached or refused a change; the message names the cause.
class CredentialError : public Error {
public:
    using Error::Error;
};

struct StoredCredential {
    std::string server;
    std::string userName;
    std::string secret;

    bool operator==(const StoredCredential &) const = default;
};

class CredentialStore {
public:
    enum class Status {
        Found,
        NotFound,   // the keyring answered that it holds no such entry: there is no password
        Failed,     // any other answer, or none: the password is unknown
    };
    struct ReadResult {
        Status status = Status::Failed;
        StoredCredential value;
        std::string error;   // the cause, for Failed
    };

    // service: the name under which the entries are filed; timeoutMs: the longest wait for one answer
    // (an unlock prompt of the keyring waits for the user).
    explicit CredentialStore(std::string service = "Vantrel", int timeoutMs = 60000);

    ReadResult read(const std::string &key) const;
    // Empty when the entry is stored; otherwise the cause, worded for the user.
    std::string write(const std::string &key, const StoredCredential &value) const;
    // Empty when the entry is gone (also when there was none); otherwise the cause.
    std::string remove(const std::string &key) const;

    // The key of a log's password: the home directory, the log's position in the list when it is
    // written, and the kind of password.
    static std::string logKey(const std::string &homeDir, size_t position, PasswordKind kind);

private:
    std::string service_;
    int timeoutMs_;
};

} // namespace vantrel
