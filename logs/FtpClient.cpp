#include "logs/FtpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "base/Text.h"

namespace vantrel {

namespace {

std::string &anonymousPasswordStore()
{
    static std::string value = kDefaultAnonymousPassword;
    return value;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Line breaks end an FTP command and a NUL ends a C string: either would let a value change the
// commands that are sent, or send another name than the one given.
void refuseControlCharacters(const std::string &value, const char *what)
{
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw FtpError(std::string(what) + " must not contain line breaks or NUL characters.", ftpErrBadValue);
}

// Host and port of "host", "host:port", "[v6]" or "[v6]:port".
void splitHostPort(const std::string &text, std::string &host, long &port)
{
    host = text;
    port = 21;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            throw FtpError("The FTP server name \"" + text + "\" is not valid.", ftpErrBadValue);
        host = text.substr(0, close + 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                throw FtpError("The FTP server name \"" + text + "\" is not valid.", ftpErrBadValue);
            portText = text.substr(close + 2);
        }
    } else if (const size_t colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    if (!portText.empty() || (host.size() != text.size() && portText.empty())) {
        char *end = nullptr;
        const long value = std::strtol(portText.c_str(), &end, 10);
        if (portText.empty() || *end != '\0' || value < 1 || value > 65535)
            throw FtpError("The port of the FTP server \"" + text + "\" is not valid.", ftpErrBadValue);
        port = value;
    }
}

// Every byte but the unreserved ones and "/" as %XX. A leading "/" (an absolute path) becomes %2F, so
// that it stays part of the path instead of being taken for the separator after the host.
std::string encodePath(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "/";
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved || (c == '/' && i > 0)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The URL of a remote path on host:port, built by the library's URL parser so that the host cannot
// carry anything but a host.
std::string buildUrl(const std::string &host, long port, const std::string &encodedPath)
{
    CURLU *u = curl_url();
    if (!u)
        throw FtpError("Out of memory.", CURLE_OUT_OF_MEMORY);
    std::string result;
    char *url = nullptr;
    const bool ok = curl_url_set(u, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_PATH, encodedPath.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_URL, &url, 0) == CURLUE_OK;
    if (ok)
        result = url;
    curl_free(url);
    curl_url_cleanup(u);
    if (!ok)
        throw FtpError("The FTP server name \"" + host + "\" is not valid.", ftpErrBadValue);
    return result;
}

const char *verbOf(FtpAction action)
{
    switch (action) {
    case ftpDownload: return "Download of";
    case ftpUpload: return "Upload of";
    case ftpDeleteFile: return "Deletion of";
    default: return "Action on";
    }
}

} // namespace

const std::string &anonymousPassword() { return anonymousPasswordStore(); }

void setAnonymousPassword(const std::string &password)
{
    refuseControlCharacters(password, "The anonymous FTP password");
    anonymousPasswordStore() = password.empty() ? std::string(kDefaultAnonymousPassword) : password;
}

std::string ftpUserOrAnonymous(const std::string &user) { return user.empty() ? std::string(kAnonymousUser) : user; }

std::string ftpPasswordOrAnonymous(const std::string &password)
{
    return password.empty() ? anonymousPassword() : password;
}

// ---------------------------------------------------------------------------------------------------

struct TFTP::Job {
    FtpAction action = ftpNone;
    std::string host;
    long port = 21;
    std::string user, password;
    std::string remote;  // remote path, resolved against RemotePath
    std::string local;
};

struct TFTP::Worker {
    CURL *easy = nullptr;  // kept between actions: it holds the open connection and its log-on
    std::thread thread;
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> bytes{0};
    std::atomic<bool> progressPending{false};

    // Outcome of the last action, written by the worker thread, read after it has been joined.
    bool aborted = false;
    int code = 0;
    std::string message;

    ~Worker()
    {
        if (easy)
            curl_easy_cleanup(easy);
    }
};

namespace {

// State of one transfer on the worker thread; the library's callbacks receive a pointer to it.
struct Transfer {
    std::function<void()> onStart;
    std::function<void()> onProgress;
    std::atomic<bool> *abort = nullptr;
    std::atomic<qint64> *bytes = nullptr;
    bool started = false;
    std::string lastNegativeReply;
    QSaveFile *out = nullptr;
    QFile *in = nullptr;
    std::string localError;
    int localCode = 0;
    std::string localPath;

    void startFlow()
    {
        if (!started) {
            started = true;
            onStart();
        }
    }
    void moved(size_t n)
    {
        bytes->fetch_add(qint64(n));
        onProgress();
    }
};

// The server's replies (the header callback receives them for FTP). The latest reply is kept when it is
// negative, so that a failure can name the server's own words; a positive reply forgets it again.
size_t onReply(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    const size_t n = size * count;
    std::string line(buffer, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.size() >= 3 && std::isdigit((unsigned char)line[0]) && std::isdigit((unsigned char)line[1]) &&
        std::isdigit((unsigned char)line[2])) {
        const int code = std::stoi(line.substr(0, 3));
        if (code == 125 || code == 150)
            t->startFlow();  // the data connection opens: the transfer begins
        if (code >= 400)
            t->lastNegativeReply = line;
        else
            t->lastNegativeReply.clear();
    }
    return n;
}

// Writes all of data. A disk that fills up takes part of a write and refuses the rest: the file
// reports no error for the part it took, so the rest is written again until the file refuses it with
// the system's reason (no space left on device, file too large).
bool writeAll(QFileDevice &file, const char *data, qint64 n)
{
    while (n > 0) {
        const qint64 written = file.write(data, n);
        if (written <= 0)
            return false;
        data += written;
        n -= written;
    }
    return true;
}

std::string localWriteError(const std::string &path, const QFileDevice &file)
{
    const std::string reason =
        file.error() == QFileDevice::NoError ? std::string("the data was not taken") : file.errorString().toStdString();
    return "The local file \"" + path + "\" cannot be written: " + reason + ".";
}

size_t onWrite(char *data, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    const size_t n = size * count;
    t->startFlow();
    if (!writeAll(*t->out, data, qint64(n))) {
        t->localError = localWriteError(t->localPath, *t->out);
        t->localCode = ftpErrLocalWrite;
        return CURL_WRITEFUNC_ERROR;
    }
    t->moved(n);
    return n;
}

size_t onRead(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    t->startFlow();
    const qint64 got = t->in->read(buffer, qint64(size * count));
    if (got < 0) {
        t->localError = "The local file \"" + t->localPath + "\" cannot be read: " +
                        t->in->errorString().toStdString() + ".";
        t->localCode = ftpErrLocalRead;
        return CURL_READFUNC_ABORT;
    }
    t->moved(size_t(got));
    return size_t(got);
}

int onXferInfo(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(userdata);
    return t->abort->load() ? 1 : 0;
}

} // namespace

TFTP::TFTP(QObject *parent) : QObject(parent), worker_(std::make_unique<Worker>())
{
    initCurlOnce();
    progressTimer_.setSingleShot(true);
    connect(&progressTimer_, &QTimer::timeout, this, &TFTP::deliverProgress);
}

TFTP::~TFTP()
{
    if (worker_->thread.joinable()) {
        worker_->abort = true;
        worker_->thread.join();
    }
}

void TFTP::setRemoteHost(const std::string &host)
{
    if (running_)
        throw FtpBusyError("The FTP connection is busy with another transfer.", ftpErrBusy);
    refuseControlCharacters(host, "The FTP server name");
    std::string h;
    long p = 21;
    if (!host.empty()) {
        splitHostPort(host, h, p);
        buildUrl(h, p, "/");  // refuses what is not a host name
    }
    remoteHost_ = host;
    host_ = h;
    port_ = p;
}

void TFTP::setUser(const std::string &user)
{
    refuseControlCharacters(user, "The FTP user name");
    user_ = user;
}

void TFTP::setPassword(const std::string &password)
{
    refuseControlCharacters(password, "The FTP password");
    password_ = password;
}

void TFTP::setRemoteFile(const std::string &path)
{
    refuseControlCharacters(path, "The remote file name");
    remoteFile_ = path;
}

void TFTP::setRemotePath(const std::string &path)
{
    refuseControlCharacters(path, "The remote directory");
    remotePath_ = path;
}

void TFTP::setLocalFile(const std::string &path)
{
    if (path.find('\0') != std::string::npos)
        throw FtpError("The local file name must not contain NUL characters.", ftpErrBadValue);
    localFile_ = path;
}

void TFTP::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// On the owner's thread, for the latest progress of the worker: shown at once when the last one was
// shown a window ago, else at the end of the window, with the count of that moment. The end of a
// transfer shows it too, before its end event.
void TFTP::progressArrived()
{
    constexpr qint64 kWindowMs = 20;
    const qint64 since = sinceProgress_.isValid() ? sinceProgress_.elapsed() : kWindowMs;
    if (since >= kWindowMs || !QCoreApplication::instance())
        deliverProgress();
    else if (!progressTimer_.isActive())
        progressTimer_.start(int(kWindowMs - since));
}

void TFTP::deliverProgress()
{
    progressTimer_.stop();
    sinceProgress_.start();
    // Cleared before the count is read: a block that arrives after this posts again.
    worker_->progressPending = false;
    const qint64 b = worker_->bytes.load();
    if (!progressShown_ || b != shownBytes_) {
        progressShown_ = true;
        shownBytes_ = b;
        emit OnTransfer(b, latin1(remoteFile_));
    }
}

void TFTP::setAction(FtpAction action)
{
    if (action == ftpAbort || action == ftpIdle) {
        if (running_)
            worker_->abort = true;
        return;
    }
    if (action == ftpNone)
        return;
    if (running_)
        throw FtpBusyError("The FTP connection is busy with another transfer.", ftpErrBusy);
    if (action == ftpLogoff && !worker_->easy)
        return;

    Job job;
    job.action = action;
    if (action != ftpLogoff) {
        if (host_.empty())
            throw FtpError("No FTP server is given.", ftpErrBadValue);
        job.host = host_;
        job.port = port_;
        job.user = ftpUserOrAnonymous(user_);
        job.password = ftpPasswordOrAnonymous(password_);
        job.remote = remoteFile_;
        if (!remotePath_.empty() && !job.remote.empty() && job.remote.front() != '/')
            job.remote = remotePath_ + (remotePath_.back() == '/' ? "" : "/") + job.remote;
        if (job.remote.empty() || job.remote.back() == '/')
            throw FtpError("No remote file name is given.", ftpErrBadValue);
        job.local = localFile_;
        if ((action == ftpDownload || action == ftpUpload) && job.local.empty())
            throw FtpError("No local file name is given.", ftpErrBadValue);
    }

    Worker &w = *worker_;
    w.abort = false;
    w.done = false;
    w.bytes = 0;
    w.progressPending = false;
    w.aborted = false;
    w.code = 0;
    w.message.clear();
    shownBytes_ = 0;
    progressShown_ = false;
    progressTimer_.stop();
    sinceProgress_.invalidate();
    running_ = true;
    current_ = action;

    QEventLoop loop;
    w.thread = std::thread([this, job, &loop] {
        run(job);
        worker_->done = true;
        post([&loop] { loop.quit(); });
    });
    if (QCoreApplication::instance()) {
        loop.exec();
        if (!w.done)
            w.abort = true;  // the application is quitting and no event loop runs any more: stop, wait
    }
    // Without an application object there is no event loop to keep alive: the action just blocks.
    w.thread.join();
    // Deliver what is still queued (the end event, the loop's quit), so that nothing arrives later.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    progressTimer_.stop();
    running_ = false;
    current_ = ftpNone;

    if (w.code == 0 && !w.aborted)
        return;
    const QString description = QString::fromStdString(w.message);
    emit OnError(w.code, description);
    if (w.aborted)
        throw FtpAbortedError(w.message, w.code);
    throw FtpError(w.message, w.code);
}

// On the worker thread: the action itself. Events go to the owner's thread through post().
void TFTP::run(const Job &job)
{
    Worker &w = *worker_;
    if (job.action == ftpLogoff) {
        curl_easy_cleanup(w.easy);  // tells the server QUIT on the open connection
        w.easy = nullptr;
        return;
    }
    if (!w.easy)
        w.easy = curl_easy_init();
    CURL *easy = w.easy;
    if (!easy) {
        w.code = CURLE_FAILED_INIT;
        w.message = "The FTP library cannot be started.";
        return;
    }
    curl_easy_reset(easy);  // keeps the open connection

    Transfer t;
    t.abort = &w.abort;
    t.bytes = &w.bytes;
    t.localPath = job.local;
    t.onStart = [this] {
        post([this] {
            progressShown_ = false;
            shownBytes_ = 0;
            sinceProgress_.invalidate();
            emit OnStartTransfer();
        });
    };
    // One progress notice in flight at a time; the owner reads the latest count when it shows it.
    t.onProgress = [this, &w] {
        if (!w.progressPending.exchange(true))
            post([this] { progressArrived(); });
    };

    std::unique_ptr<QSaveFile> out;
    std::unique_ptr<QFile> in;
    const QString localPath = pathText(job.local);
    if (job.action == ftpDownload) {
        // The target is replaced only by a complete download: the data goes to a temporary file beside
        // it, which is renamed over the target at the end and removed on every other way out.
        // Unbuffered: each block reaches the file when it arrives, and a failed write is seen there.
        out = std::make_unique<QSaveFile>(localPath);
        if (!out->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            w.code = ftpErrLocalCreate;
            w.message = "The local file \"" + job.local + "\" cannot be created: " + out->errorString().toStdString() + ".";
            return;
        }
        t.out = out.get();
    } else if (job.action == ftpUpload) {
        in = std::make_unique<QFile>(localPath);
        if (!in->open(QIODevice::ReadOnly)) {
            w.code = ftpErrLocalRead;
            w.message = "The local file \"" + job.local + "\" cannot be opened: " + in->errorString().toStdString() + ".";
            return;
        }
        t.in = in.get();
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    struct curl_slist *commands = nullptr;
    std::string url;
    try {
        url = buildUrl(job.host, job.port, job.action == ftpDeleteFile ? "/" : encodePath(job.remote));
    } catch (const FtpError &e) {
        w.code = e.code();
        w.message = e.what();
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, job.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, job.password.c_str());
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onReply);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onXferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    switch (job.action) {
    case ftpDownload:
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        break;
    case ftpUpload:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(in->size()));
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
        break;
    case ftpDeleteFile:
        commands = curl_slist_append(nullptr, ("DELE " + job.remote).c_str());
        curl_easy_setopt(easy, CURLOPT_QUOTE, commands);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    default:
        break;
    }

    const CURLcode result = curl_easy_perform(easy);
    curl_slist_free_all(commands);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

    bool ok = result == CURLE_OK && t.localError.empty();
    if (ok && out && !out->commit()) {
        ok = false;
        t.localError = localWriteError(job.local, *out);
        t.localCode = ftpErrLocalWrite;
    }
    if (out && !ok)
        out->cancelWriting();
    out.reset();  // a file left uncommitted is removed here
    in.reset();

    if (ok && job.action != ftpDeleteFile)
        t.startFlow();  // a file of 0 bytes may move no data at all, yet it was transferred
    if (t.started)
        post([this] {
            deliverProgress();
            emit OnEndTransfer();
        });
    if (ok)
        return;

    const std::string subject = std::string(verbOf(job.action)) + " \"" + job.remote + "\"";
    if (w.abort && result == CURLE_ABORTED_BY_CALLBACK) {
        w.aborted = true;
        w.code = ftpErrAborted;
        w.message = subject + " was cancelled.";
    } else if (!t.localError.empty()) {
        w.code = t.localCode;
        w.message = t.localError;
    } else {
        w.code = int(result);
        const std::string library = errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(result);
        if (result == CURLE_LOGIN_DENIED && !t.lastNegativeReply.empty())
            w.message = "The FTP server " + job.host + " refused the log-on: \"" + t.lastNegativeReply + "\".";
        else if (!t.lastNegativeReply.empty())
            w.message = subject + " failed: the server replied \"" + t.lastNegativeReply + "\".";
        else
            w.message = subject + " on " + job.host + " failed: " + library + ".";
    }
}

} // namespace vantrel
