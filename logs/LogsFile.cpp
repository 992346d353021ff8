/*
 * Keeps log definitions as fixed-size records in a file and their passwords in a credential store,
 * under keys made from each log's position in the list. Reading decodes the records first and then
 * looks up the passwords for them. Writing stores passwords before the file, because the file is
 * written without them, and removes leftover entries only once the file is saved. slots_ remembers
 * what the store holds at each position, which lets a write skip entries that already match. As
 * keys follow position, moving or removing a log changes what the positions after it must hold.
 */
#include "logs/LogsFile.h"

#include <QFile>
#include <QIODevice>

#include "base/Ascii.h"
#include "base/AtomicFile.h"
#include "base/Text.h"

namespace vantrel {

namespace {

constexpr PasswordKind kKinds[] = {PasswordKind::Remote, PasswordKind::Upload};

} // namespace

std::unique_ptr<TLogObject> LogList::take(size_t i)
{
    // at() throws on a bad index before the list is changed.
    std::unique_ptr<TLogObject> log = std::move(items_.at(i));
    items_.erase(items_.begin() + long(i));
    return log;
}

void LogList::move(size_t from, size_t to)
{
    std::unique_ptr<TLogObject> log = take(from);
    // to counts positions after the removal and is capped at the end: with three logs, move(0, 2)
    // leaves two and puts the first one last.
    items_.insert(items_.begin() + long(to < items_.size() ? to : items_.size()), std::move(log));
}

long LogList::find(std::string_view name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (equalsFolded(items_[i]->Log.LogName, name))
            return long(i);
    return -1;
}

void readLogRecords(QIODevice &in, LogList &list, const std::string &path)
{
    unsigned char record[kLogRecordSize];
    size_t filled = 0;
    while (true) {
        // A read may return less than a record, so the pieces gather in the buffer: 3000 bytes,
        // then 78, complete one record of 3078.
        const qint64 n = in.read(reinterpret_cast<char *>(record) + filled, qint64(kLogRecordSize - filled));
        if (n < 0)
            throw FileError("Cannot read file \"" + path + "\". " + in.errorString().toStdString());
        if (n == 0)
            break;
        filled += size_t(n);
        if (filled == kLogRecordSize) {
            list.append(std::make_unique<TLogObject>(decodeLogRecord(record)));
            filled = 0;
        }
    }
    if (filled != 0)
        throw FileError("Read beyond end of file \"" + path + "\": its last record is incomplete (" +
                        std::to_string(filled) + " of " + std::to_string(kLogRecordSize) + " bytes).");
}

void writeLogRecords(QIODevice &out, const LogList &list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        // Works on a copy, so that the logs in the list keep their passwords.
        TLogRecord r = list.at(i).Log;
        r.RemotePassword.clear();
        r.UploadPassword.clear();
        const LogRecordBytes bytes = encodeLogRecord(r);
        writeAll(out, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }
}

LogsFile::LogsFile(std::string homeDir, const CredentialStore *store) : homeDir_(std::move(homeDir)), store_(store) {}

void LogsFile::read(LogList &list)
{
    const std::string where = path();
    QFile file(pathText(where));
    if (!file.exists()) {
        // NewOnly makes the open fail if the file has appeared since the check, instead of
        // emptying it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw FileError("Cannot create file \"" + where + "\". " + file.errorString().toStdString());
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open file \"" + where + "\". " + file.errorString().toStdString());
    // Logs already in the list keep their passwords and slots; the lookup starts at the first one
    // added here.
    const size_t first = list.size();
    try {
        readLogRecords(file, list, where);
    } catch (const FileError &) {
        // The records read before the fault stay in the list, so they need their passwords too:
        // write() would take an empty one without a problem mark as emptied and remove its entry.
        fillPasswords(list, first);
        throw;
    }
    fillPasswords(list, first);
}

void LogsFile::fillPasswords(LogList &list, size_t first)
{
    for (size_t i = first; i < list.size(); ++i) {
        TLogObject &log = list.at(i);
        const size_t position = i;
        for (PasswordKind kind : kKinds) {
            Slot &held = slot(position, kind);
            // Back to Unknown, which equals no wanted state, so write() stores a password found in
            // the file even if the keyring was never asked.
            held = Slot{};
            // A password kept in the file is the password; the next write moves it to the keyring.
            if (!log.password(kind).empty())
                continue;
            if (!store_) {
                log.setPasswordProblem(kind, "The password cannot be read: no keyring is in use.");
                continue;
            }
            const CredentialStore::ReadResult r = store_->read(key(position, kind));
            switch (r.status) {
            case CredentialStore::Status::Found:
                // Remembered even when the check below rejects it, so the next write() sees the
                // difference and replaces or removes the entry.
                held = Slot{Held::Entry, r.value};
                // The entry of another server or user (the list was reordered and the file not written)
                // is no password of this log.
                if (r.value.server == log.server(kind) && r.value.userName == log.userName(kind))
                    log.password(kind) = r.value.secret.substr(0, kLogTextRoom);
                break;
            case CredentialStore::Status::NotFound:
                held = Slot{Held::Nothing, {}};
                break;
            case CredentialStore::Status::Failed:
                // The slot stays Unknown, and the problem mark makes write() pass over this entry.
                log.setPasswordProblem(kind, r.error);
                break;
            }
        }
    }
}

void LogsFile::write(const LogList &list)
{
    const auto wanted = [&](size_t i, PasswordKind kind) {
        const TLogObject &log = list.at(i);
        if (log.password(kind).empty())
            return Slot{Held::Nothing, {}};
        return Slot{Held::Entry, {log.server(kind), log.userName(kind), log.password(kind)}};
    };
    const auto same = [](const Slot &a, const Slot &b) {
        // The credential counts only when both sides are entries.
        return a.held == b.held && (a.held != Held::Entry || a.value == b.value);
    };
    const auto refuse = [&](const std::string &why) {
        throw CredentialError(why.empty() ? "The passwords cannot be saved: no keyring is in use." : why);
    };

    // 1. New and changed passwords.
    for (size_t i = 0; i < list.size(); ++i)
        for (PasswordKind kind : kKinds) {
            if (!list.at(i).passwordProblem(kind).empty())
                continue;
            const Slot want = wanted(i, kind);
            Slot &held = slot(i, kind);
            // After two logs with different credentials swap places, both positions differ from
            // their slots and both are stored again.
            if (want.held != Held::Entry || same(want, held))
                continue;
            if (!store_)
                refuse({});
            // An empty result means success. The slot is updated only after that, so a repeated
            // write() after a failure skips what was stored and tries the rest.
            const std::string why = store_->write(key(i, kind), want.value);
            if (!why.empty())
                refuse(why);
            held = want;
        }

    // 2. The file, passwords empty.
    saveAtomically(path(), [&](QIODevice &device) { writeLogRecords(device, list); });

    // 3. Entries of emptied passwords and of positions that no longer exist.
    std::string firstFailure;
    const auto removeAt = [&](size_t i, PasswordKind kind) {
        Slot &held = slot(i, kind);
        // Unknown goes on to the removal, since an entry may exist. A failed removal leaves the
        // slot as it was, so the next write() tries again, and the remaining removals still run.
        if (held.held == Held::Nothing)
            return;
        const std::string why = store_ ? store_->remove(key(i, kind)) : std::string("no keyring is in use");
        if (why.empty())
            held = Slot{Held::Nothing, {}};
        else if (firstFailure.empty())
            firstFailure = why;
    };
    for (size_t i = 0; i < list.size(); ++i)
        for (PasswordKind kind : kKinds)
            if (list.at(i).passwordProblem(kind).empty() && wanted(i, kind).held == Held::Nothing)
                removeAt(i, kind);
    // One past the highest position remembered: with three logs left and slots up to position 4,
    // end is 5 and positions 3 and 4 are cleared.
    size_t end = list.size();
    for (const auto &[at, held] : slots_)
        if (at.first >= end)
            end = at.first + 1;
    for (size_t i = list.size(); i < end; ++i)
        for (PasswordKind kind : kKinds)
            if (slots_.count({i, kind}))
                removeAt(i, kind);
    if (!firstFailure.empty())
        throw CredentialError("logs.dat is saved, but a password of a removed log or an emptied password is still "
                              "in the keyring. " + firstFailure);
}

} // namespace vantrel
