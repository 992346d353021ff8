/*
 * Reads, writes and deletes keyring entries by running one QtKeychain job per call and blocking
 * until it answers or a time limit passes. read, write and remove build their job, set its key and
 * hand it to await, which returns the outcome as an Answer; cause turns a failed Answer into words
 * for the user. encodeEntry and decodeEntry define the byte form of an entry and must change
 * together. Keyring errors come back in the return value.
 */
#include "logs/CredentialStore.h"

#include <QByteArray>
#include <QDataStream>
#include <QEventLoop>
#include <QIODevice>
#include <QString>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

namespace vantrel {

namespace {

// The stored form of an entry: a version, then server, user name and secret as bytes.
constexpr quint8 kEntryVersion = 1;

QByteArray bytes(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string text(const QByteArray &b) { return std::string(b.constData(), size_t(b.size())); }

QByteArray encodeEntry(const StoredCredential &c)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Pins the stream layout, so that entries stay readable when the program runs on a later Qt;
    // decodeEntry must set the same version.
    s.setVersion(QDataStream::Qt_6_0);
    s << kEntryVersion << bytes(c.server) << bytes(c.userName) << bytes(c.secret);
    return out;
}

// An entry that is not in this form holds no secret.
StoredCredential decodeEntry(const QByteArray &data)
{
    QDataStream s(data);
    s.setVersion(QDataStream::Qt_6_0);
    quint8 version = 0;
    QByteArray server, user, secret;
    s >> version >> server >> user >> secret;
    // A truncated entry fails the status test, another layout the version test, and trailing bytes
    // the atEnd test. read still reports Found for such an entry, with three empty strings.
    if (s.status() != QDataStream::Ok || version != kEntryVersion || !s.atEnd())
        return {};
    return {text(server), text(user), text(secret)};
}

struct Answer {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Starts the job and waits for its answer. Past the time limit the job is left to finish on its own
// (it then deletes itself) and the answer is a failure.
Answer await(QKeychain::Job *job, int timeoutMs)
{
    std::unique_ptr<QKeychain::Job> owned(job);
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    // The loop is the connection's context, so once await has returned and the loop is destroyed,
    // a late answer no longer calls this lambda, which refers to the loop.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [answer, &loop](QKeychain::Job *j) {
        answer->done = true;
        answer->error = j->error();
        answer->errorString = j->errorString();
        if (auto *r = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            answer->data = r->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->setInsecureFallback(false);
    // owned deletes the job when await returns, so the job must not also delete itself after its
    // signal.
    job->setAutoDelete(false);
    job->start();
    // A job that finishes inside start() has already called quit(), which has no effect on a loop
    // not yet running; exec() would then wait for the whole time limit.
    if (!answer->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer->done) {
        owned.release()->setAutoDelete(true);
        Answer late;
        late.error = QKeychain::OtherError;
        late.errorString = QString("the keyring did not answer within %1 seconds").arg(timeoutMs / 1000);
        return late;
    }
    return *answer;
}

std::string cause(const Answer &a)
{
    std::string why = a.errorString.toStdString();
    switch (a.error) {
    case QKeychain::NoBackendAvailable:
        return "no keyring (Secret Service) is available on the session bus" + (why.empty() ? "" : " (" + why + ")");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return "access to the keyring was denied" + (why.empty() ? "" : " (" + why + ")");
    default:
        return why.empty() ? "unknown keyring error" : why;
    }
}

} // namespace

CredentialStore::CredentialStore(std::string service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs)
{
}

CredentialStore::ReadResult CredentialStore::read(const std::string &key) const
{
    auto *job = new QKeychain::ReadPasswordJob(QString::fromStdString(service_));
    // fromLatin1 maps each byte to one character, so home directories that are not valid UTF-8
    // still give distinct keys; write and remove must convert the key the same way.
    job->setKey(QString::fromLatin1(key.data(), qsizetype(key.size())));
    const Answer a = await(job, timeoutMs_);
    ReadResult r;
    if (a.error == QKeychain::NoError) {
        r.status = Status::Found;
        r.value = decodeEntry(a.data);
    } else if (a.error == QKeychain::EntryNotFound) {
        r.status = Status::NotFound;
    } else {
        r.status = Status::Failed;
        r.error = "The password cannot be read from the keyring: " + cause(a) + ".";
    }
    return r;
}

std::string CredentialStore::write(const std::string &key, const StoredCredential &value) const
{
    auto *job = new QKeychain::WritePasswordJob(QString::fromStdString(service_));
    job->setKey(QString::fromLatin1(key.data(), qsizetype(key.size())));
    job->setBinaryData(encodeEntry(value));
    const Answer a = await(job, timeoutMs_);
    if (a.error == QKeychain::NoError)
        return {};
    return "The password cannot be saved in the keyring: " + cause(a) + ".";
}

std::string CredentialStore::remove(const std::string &key) const
{
    auto *job = new QKeychain::DeletePasswordJob(QString::fromStdString(service_));
    job->setKey(QString::fromLatin1(key.data(), qsizetype(key.size())));
    const Answer a = await(job, timeoutMs_);
    if (a.error == QKeychain::NoError || a.error == QKeychain::EntryNotFound)
        return {};
    return "The password cannot be removed from the keyring: " + cause(a) + ".";
}

std::string CredentialStore::logKey(const std::string &homeDir, size_t position, PasswordKind kind)
{
    // Home directory "/home/u", position 2 and Remote give "logs.dat /home/u #2 remote". A change
    // to this text would leave existing entries under keys that are no longer looked up.
    return "logs.dat " + homeDir + " #" + std::to_string(position) +
           (kind == PasswordKind::Remote ? " remote" : " upload");
}

} // namespace vantrel
