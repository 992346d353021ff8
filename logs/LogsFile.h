#pragma once
// The list of log definitions ("Log Files:") and logs.dat, the file that keeps it: records of 3078
// bytes one after the other in list order, no header. The passwords of the logs are kept in the
// keyring, never in the file.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logs/CredentialStore.h"
#include "logs/LogObject.h"

class QIODevice;

namespace vantrel {

// Log definitions in the user's order; the list owns them.
class LogList {
public:
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    TLogObject &at(size_t i) { return *items_.at(i); }
    const TLogObject &at(size_t i) const { return *items_.at(i); }

    void append(std::unique_ptr<TLogObject> log) { items_.push_back(std::move(log)); }
    std::unique_ptr<TLogObject> take(size_t i);
    void remove(size_t i) { take(i); }
    // Takes the definition at from out and inserts it at to.
    void move(size_t from, size_t to);
    // The first definition whose name equals name apart from letter case; -1 when none.
    long find(std::string_view name) const;
    void clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TLogObject>> items_;
};

// Appends one definition per whole record of the device, in order. A piece shorter than a record at
// the end throws FileError (named after path) once the whole records before it are in the list.
void readLogRecords(QIODevice &in, LogList &list, const std::string &path);
// Writes one record per definition, in list order, with both password fields empty. Throws FileError
// when the device takes less.
void writeLogRecords(QIODevice &out, const LogList &list);

// logs.dat of one home directory and the keyring entries of its logs. The object remembers what the
// keyring holds for each position, so that a write changes only the entries that changed.
class LogsFile {
public:
    // store may be null: then no password is looked up, and a write that would need the keyring throws
    // CredentialError.
    LogsFile(std::string homeDir, const CredentialStore *store);

    std::string path() const { return homeDir_ + "/logs.dat"; }

    // Appends the definitions of logs.dat to list; a missing file is created empty. An empty password
    // field is filled from the keyring when the entry there still names the log's server and user; a
    // password the keyring cannot tell is marked unknown on its log (TLogObject::passwordProblem). A
    // file that cannot be read, or whose last record is incomplete, throws FileError after the whole
    // records before the fault have been added (and their passwords looked up).
    void read(LogList &list);

    // Stores the list: first the new and changed passwords go to the keyring, then logs.dat is written
    // (replaced only once the new one is complete), then the keyring entries of positions that no longer
    // exist and of emptied passwords are removed. A password marked unknown leaves its entry untouched.
    // Throws CredentialError when the keyring fails before the file is written (the file is then left
    // as it was) or when a removal fails after it; FileError when the file cannot be written.
    void write(const LogList &list);

private:
    enum class Held { Unknown, Nothing, Entry };
    struct Slot {
        Held held = Held::Unknown;
        StoredCredential value;
    };
    using SlotKey = std::pair<size_t, PasswordKind>;

    void fillPasswords(LogList &list, size_t first);
    Slot &slot(size_t position, PasswordKind kind) { return slots_[{position, kind}]; }
    std::string key(size_t position, PasswordKind kind) const
    {
        return CredentialStore::logKey(homeDir_, position, kind);
    }

    std::string homeDir_;
    const CredentialStore *store_;
    std::map<SlotKey, Slot> slots_;   // a position not listed: what the keyring holds there is unknown
};

} // namespace vantrel
