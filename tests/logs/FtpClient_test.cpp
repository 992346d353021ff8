// The FTP component against a real FTP server on 127.0.0.1 (tests/logs/ftp/ftp_server.py).
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "logs/FtpClient.h"
#include "logs/ftp/FtpTestServer.h"
#include "support/TestSupport.h"

using namespace vantrel;
using namespace vantrel::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The same size gives the same bytes on each call, so a test can call it again for the expected
// content instead of keeping a copy.
std::string binaryContent(size_t size)
{
    // Every byte value, with CR LF pairs and lone LFs, which a text-mode transfer would change.
    std::string s;
    s.reserve(size);
    // Runs on the length reached, not on i, because some rounds add more than one byte. Round 0
    // adds four: a NUL, CR LF and a lone LF.
    for (size_t i = 0; s.size() < size; ++i) {
        s += char(i % 256);
        if (i % 97 == 0)
            s += "\r\n";
        if (i % 89 == 0)
            s += '\n';
    }
    // The last round can overshoot by up to three bytes, which are cut off here so that the size
    // is exact.
    s.resize(size);
    return s;
}

// Lists every entry of the folder, so a forgotten temporary file shows up whatever its name.
// Sorting is needed because directory_iterator gives no fixed order.
std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the component told, in order: "start", "bytes N", "end", "error".
struct EventLog {
    // Successive "bytes" entries are folded into one, so the sequence does not depend on how many
    // progress updates a transfer makes.
    std::vector<std::string> events;
    // The counts from each update, not folded, for checks on their order and on the last value.
    std::vector<qint64> bytes;
    // Once set it stays set, so a single signal from another thread is enough to fail the check.
    bool offThread = false;
    std::string lastError;

    // The lambdas are connected without a context object, so they run directly in the thread that
    // emits. That is what lets check() see the emitting thread. They capture this, so the log must
    // stay in place while signals arrive.
    void attach(TFTP &ftp)
    {
        auto check = [this] { offThread |= QThread::currentThread() != QCoreApplication::instance()->thread(); };
        QObject::connect(&ftp, &TFTP::OnStartTransfer, [this, check] { check(); events.push_back("start"); });
        QObject::connect(&ftp, &TFTP::OnTransfer, [this, check](qint64 n, const QString &) {
            check();
            // A new entry is added only if the previous one is something else, so "bytes" after
            // "end" would still show as a separate event.
            if (events.empty() || events.back() != "bytes")
                events.push_back("bytes");
            bytes.push_back(n);
        });
        QObject::connect(&ftp, &TFTP::OnEndTransfer, [this, check] { check(); events.push_back("end"); });
        QObject::connect(&ftp, &TFTP::OnError, [this, check](int, const QString &d) {
            check();
            events.push_back("error");
            lastError = d.toStdString();
        });
    }
};

class FtpClientTest : public FtpServerSuite<FtpClientTest> {
protected:
    // Hides the static function of the base, so it has to call that one itself. The application
    // object comes first because EventLog compares threads with the one it lives in.
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        FtpServerSuite::SetUpTestSuite();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // server without checking it again.
        ASSERT_NE(server, nullptr) << suite.error();
        log.attach(ftp);
        ftp.setRemoteHost(server->host());
    }
    // Only stores the credentials; the server sees a log-on with the next action. Logging off
    // first is needed because an open connection is kept and would go on under the previous user.
    void logOn(const std::string &user, const std::string &password)
    {
        ftp.setAction(ftpLogoff);
        ftp.setUser(user);
        ftp.setPassword(password);
    }
    // setAction returns when the transfer is over and throws FtpError if it failed, so callers can
    // look at the files straight afterwards.
    void download(const std::string &remote, const std::string &local)
    {
        ftp.setRemoteFile(remote);
        ftp.setLocalFile(local);
        ftp.setAction(ftpDownload);
    }
    // Works like download() with the direction reversed; note that the local name comes first
    // here.
    void upload(const std::string &local, const std::string &remote)
    {
        ftp.setLocalFile(local);
        ftp.setRemoteFile(remote);
        ftp.setAction(ftpUpload);
    }

    TFTP ftp;
    EventLog log;
    // A new folder for each test, so listing it shows exactly what this test and the component
    // left there.
    TempDir local;
};

TEST_F(FtpClientTest, DownloadReplacesTheLocalFileByteForByteWithEventsInOrderOnTheGuiThread)
{
    const std::string content = binaryContent(300 * 1024);
    writeFile(server->file("access.log"), content);
    // An existing target makes this a replacement, not just the creation of a file.
    writeFile(local.file("temp"), "an older download");

    logOn("reader", "reader-pw");
    download("access.log", local.file("temp"));

    EXPECT_EQ(readFile(local.file("temp")), content);
    EXPECT_EQ(filesIn(local.path()), std::vector<std::string>{"temp"});  // no temporary file left
    EXPECT_THAT(log.events, ::testing::ElementsAre("start", "bytes", "end"));
    // Must be an ASSERT, as back() on an empty vector is undefined.
    ASSERT_FALSE(log.bytes.empty());
    // Counts may repeat but never go down, and the last one must equal the full size.
    EXPECT_TRUE(std::is_sorted(log.bytes.begin(), log.bytes.end()));
    EXPECT_EQ(log.bytes.back(), qint64(content.size()));
    EXPECT_FALSE(log.offThread);
    EXPECT_FALSE(ftp.busy());
}

TEST_F(FtpClientTest, UploadReplacesTheRemoteFile)
{
    const std::string content = binaryContent(200 * 1024);
    // Longer-lived content under the same name shows that an upload overwrites instead of failing
    // or appending.
    writeFile(server->file("replaced.htm"), "the old page");
    writeFile(local.file("page.htm"), content);

    logOn("writer", "writer-pw");
    upload(local.file("page.htm"), "replaced.htm");

    EXPECT_EQ(readFile(server->file("replaced.htm")), content);
    EXPECT_THAT(log.events, ::testing::ElementsAre("start", "bytes", "end"));
    EXPECT_EQ(log.bytes.back(), qint64(content.size()));
}

TEST_F(FtpClientTest, ZeroByteFilesTransferAndEndLikeAnyOther)
{
    writeFile(server->file("empty-remote.log"), "");
    writeFile(local.file("temp"), "stale");
    logOn("writer", "writer-pw");

    download("empty-remote.log", local.file("temp"));
    EXPECT_EQ(readFile(local.file("temp")), "");
    EXPECT_THAT(log.events, ::testing::ElementsAre("start", "bytes", "end"));
    // Even with no data there is exactly one update, with the count 0, so a display is told about
    // empty files too.
    EXPECT_EQ(log.bytes, std::vector<qint64>{0});

    // The log keeps growing across actions, so it is cleared to judge the upload by itself.
    log.events.clear();
    log.bytes.clear();
    writeFile(local.file("empty.jpg"), "");
    // The remote file starts with content, since an upload that did nothing would otherwise look
    // like a successful empty one.
    writeFile(server->file("empty-up.jpg"), "something before");
    upload(local.file("empty.jpg"), "empty-up.jpg");
    EXPECT_EQ(readFile(server->file("empty-up.jpg")), "");
    EXPECT_THAT(log.events, ::testing::ElementsAre("start", "bytes", "end"));
    EXPECT_EQ(log.bytes, std::vector<qint64>{0});
}

TEST_F(FtpClientTest, DeleteRemovesTheRemoteFileOnlyWithTheRight)
{
    writeFile(server->file("delete-me.log"), "x");
    logOn("uploader", "upload-pw");  // may write, may not delete
    ftp.setRemoteFile("delete-me.log");
    try {
        ftp.setAction(ftpDeleteFile);
        ADD_FAILURE() << "deletion without the right succeeded";
    } catch (const FtpError &e) {
        // 550 is the server's own refusal code, which shows that the request reached it and that
        // its answer was passed on.
        EXPECT_THAT(e.what(), HasSubstr("550"));
    }
    EXPECT_TRUE(std::filesystem::exists(server->file("delete-me.log")));

    // The log-off inside logOn makes the second attempt run under the new user's rights.
    logOn("writer", "writer-pw");
    ftp.setRemoteFile("delete-me.log");
    ftp.setAction(ftpDeleteFile);
    EXPECT_FALSE(std::filesystem::exists(server->file("delete-me.log")));
    EXPECT_THAT(log.events, Not(::testing::Contains("start")));  // no data moves in a deletion
}

// ---- failures: each ends the action with FtpError and the server's or the library's message; a
// download's local target is left as it was and no partial file stays beside it.
struct FailureCase {
    const char *name;
    const char *user;
    const char *password;
    // If true, the host is replaced by a local port on which nothing listens.
    bool closedPort;
    FtpAction action;
    const char *remote;
    const char *local;  // relative to the local folder
    // A part of the expected error text, either a server reply code or words from the component or
    // library.
    const char *message;
    int code;  // 0: any library code
};

class FtpFailureTest : public FtpClientTest, public ::testing::WithParamInterface<FailureCase> {};

// Runs one failing action, checks the error and the local folder, then proves with a normal
// download that the same object still works.
TEST_P(FtpFailureTest, FailsWithItsMessageAndLeavesTheLocalFileAlone)
{
    const FailureCase &c = GetParam();
    writeFile(server->file("present.log"), binaryContent(1000));
    writeFile(server->file("drop-big.log"), binaryContent(1024 * 1024));
    // Written for the upload and delete cases too, since no failure may touch the local folder.
    writeFile(local.file("temp"), "the previous download");
    if (c.closedPort)
        ftp.setRemoteHost("127.0.0.1:" + std::to_string(closedPort()));
    logOn(c.user, c.password);
    ftp.setRemoteFile(c.remote);
    ftp.setLocalFile(local.file(c.local));

    try {
        ftp.setAction(c.action);
        FAIL() << "the action succeeded";
    } catch (const FtpAbortedError &e) {
        // A failure must not be reported as a cancellation. This handler stands ahead of the
        // FtpError one so that such a report cannot count as the expected error.
        FAIL() << "reported as cancelled: " << e.what();
    } catch (const FtpError &e) {
        EXPECT_THAT(e.what(), HasSubstr(c.message));
        // The password must not appear in the error text. An empty string is part of every text,
        // so for an empty password the byte 0x01 is looked for instead.
        EXPECT_THAT(e.what(), Not(HasSubstr(c.password[0] ? c.password : "\x01")));
        if (c.code) {
            EXPECT_EQ(e.code(), c.code);
        }
        // The signal and the exception must carry the same text.
        EXPECT_EQ(log.lastError, e.what());
    }
    EXPECT_EQ(readFile(local.file("temp")), "the previous download");
    EXPECT_EQ(filesIn(local.path()), std::vector<std::string>{"temp"});
    // A transfer that started also ended.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "start"),
              std::count(log.events.begin(), log.events.end(), "end"));
    EXPECT_FALSE(ftp.busy());

    // The component is usable again afterwards.
    ftp.setRemoteHost(server->host());
    // The host is set back just above because the closed-port case changed it, and the log-on
    // replaces credentials that may have been refused.
    logOn("reader", "reader-pw");
    download("present.log", local.file("temp"));
    EXPECT_EQ(readFile(local.file("temp")), binaryContent(1000));
}

// The expected texts show who found the problem: 530 and 550 are server replies for a refused
// log-on and a refused file action, while "cannot be created" and "cannot be opened" concern the
// local file and come with a fixed code. For the dropped connection, the message has to name the
// remote file.
INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpFailureTest,
    ::testing::Values(
        FailureCase{"MissingRemoteFile", "reader", "reader-pw", false, ftpDownload, "no-such.log", "temp", "550", 0},
        FailureCase{"RefusedLogOn", "writer", "wrong-secret", false, ftpDownload, "present.log", "temp", "530", 0},
        FailureCase{"ClosedPort", "reader", "reader-pw", true, ftpDownload, "present.log", "temp", "127.0.0.1", 0},
        FailureCase{"ConnectionDroppedInTheMiddle", "reader", "reader-pw", false, ftpDownload, "drop-big.log",
                    "temp", "drop-big.log", 0},
        FailureCase{"LocalFolderMissing", "reader", "reader-pw", false, ftpDownload, "present.log",
                    "no-folder/temp", "cannot be created", ftpErrLocalCreate},
        FailureCase{"UploadWithoutWriteRight", "reader", "reader-pw", false, ftpUpload, "refused.htm", "temp",
                    "550", 0},
        FailureCase{"UploadOfMissingLocalFile", "writer", "writer-pw", false, ftpUpload, "x.htm", "missing.htm",
                    "cannot be opened", ftpErrLocalRead},
        FailureCase{"DeleteOfMissingRemoteFile", "writer", "writer-pw", false, ftpDeleteFile, "no-such.log",
                    "temp", "550", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The local disk refuses to take more than 64 KiB in the middle of a download: the action fails, the
// earlier file stays.
TEST_F(FtpClientTest, LocalWriteFailureInsideADownloadIsAFailedAction)
{
    // The 1 MiB source must be written before the limit is set, because the limit applies to this
    // whole process and would stop this write as well.
    writeFile(server->file("big-for-limit.log"), binaryContent(1024 * 1024));
    writeFile(local.file("temp"), "the previous download");
    logOn("reader", "reader-pw");

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead, and the component can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    // Stays 0 if nothing is thrown, so the check on the code below also catches a download that
    // wrongly succeeded.
    int code = 0;
    std::string message;
    try {
        download("big-for-limit.log", local.file("temp"));
    } catch (const FtpError &e) {
        code = e.code();
        message = e.what();
    }
    // Limit and handler are restored before the checks, since both are process-wide and would
    // affect later tests and output to files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, ftpErrLocalWrite);
    EXPECT_THAT(message, HasSubstr("File too large"));
    EXPECT_EQ(readFile(local.file("temp")), "the previous download");
    EXPECT_EQ(filesIn(local.path()), std::vector<std::string>{"temp"});
    EXPECT_THAT(log.events, ::testing::Contains("error"));
}

// A tmpfs of 64 KiB mounted on a fresh folder for the life of the object: a real disk that fills up.
class SmallDisk {
public:
    SmallDisk()
    {
        // Mounting needs rights that a normal user lacks. A failure is kept as text instead of
        // thrown, so that the test can skip itself and say why.
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        // Runs before dir_ is destroyed, so the folder is no longer a mount point when its own
        // cleanup comes. MNT_DETACH lets the unmount succeed even while a file on it is still
        // open.
        if (mounted_)
            ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &why() const { return why_; }
    std::string file(const std::string &name) const { return dir_.file(name); }
    const std::string &path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

// A download that fills the disk says so, and the earlier file stays.
TEST_F(FtpClientTest, ADownloadThatFillsTheDiskNamesTheCause)
{
    SmallDisk disk;
    // Skipping keeps the run usable without root, and the reason appears in the output.
    if (!disk.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << disk.why()
                     << "); the test needs root with the right to mount";
    writeFile(server->file("big-for-disk.log"), binaryContent(1024 * 1024));
    writeFile(disk.file("temp"), "the previous download");
    logOn("reader", "reader-pw");

    try {
        download("big-for-disk.log", disk.file("temp"));
        FAIL() << "the download succeeded on a full disk";
    } catch (const FtpError &e) {
        EXPECT_EQ(e.code(), ftpErrLocalWrite);
        // The message has to name the target the caller asked for, not a temporary file.
        EXPECT_THAT(e.what(), HasSubstr("\"" + disk.file("temp") + "\""));
        EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
        EXPECT_EQ(log.lastError, e.what());
    }
    EXPECT_EQ(readFile(disk.file("temp")), "the previous download");
    // After the failure the disk holds only the earlier file, so the partial data has been given
    // back.
    EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{"temp"});
}

TEST_F(FtpClientTest, AbortInTheMiddleOfALargeTransferStopsItAndKeepsTheOldFile)
{
    writeFile(server->file("slow-large.log"), binaryContent(2 * 1024 * 1024));  // 32 s at the throttle
    writeFile(local.file("temp"), "the previous download");
    logOn("reader", "reader-pw");
    // The abort comes from inside the progress signal, while download() is still on the call
    // stack. Waiting for n > 0 makes sure that data has really arrived and a partial file exists.
    QObject::connect(&ftp, &TFTP::OnTransfer, [this](qint64 n, const QString &) {
        if (n > 0) {
            ftp.setAction(ftpAbort);
            ftp.setAction(ftpIdle);
        }
    });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_THROW(download("slow-large.log", local.file("temp")), FtpAbortedError);
    // A full transfer would take about 32 seconds, so staying under 10 shows that the abort
    // stopped it and did not wait for the end.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));

    EXPECT_EQ(readFile(local.file("temp")), "the previous download");
    EXPECT_EQ(filesIn(local.path()), std::vector<std::string>{"temp"});
    // "error" is the last event and "end" is also present, so the transfer is closed before the
    // cancellation is reported.
    EXPECT_EQ(log.events.back(), "error");
    EXPECT_THAT(log.events, ::testing::Contains("end"));
    EXPECT_FALSE(ftp.busy());
}

// The throttled server sends a burst of many small blocks and then pauses for about two seconds. While
// the data pauses, the count shown is what has arrived: the updates of a burst are not lost.
TEST_F(FtpClientTest, TheByteCountShownDuringAPauseIsWhatArrived)
{
    const std::string content = binaryContent(192 * 1024);  // two bursts, a pause, one burst
    writeFile(server->file("slow-bursts.log"), content);
    // A folder of its own, so that an open file below it can only belong to this download.
    const std::string folder = local.file("down");
    std::filesystem::create_directory(folder);
    logOn("reader", "reader-pw");

    // What has arrived is on disk, in the download's temporary file in the target's folder, which this
    // process holds open (it may have no name there until the download completes).
    auto onDisk = [&] {
        qint64 n = 0;
        for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
            // A descriptor can be closed between listing and reading its link. The error code
            // turns that into a skipped entry instead of an exception.
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
            struct stat st {};
            // A file without a name still has a link starting with the folder's path, so comparing
            // the beginning is enough. Calling stat through the descriptor's entry reaches the
            // open file itself, even if no such name exists on disk.
            if (!ec && target.rfind(folder + "/", 0) == 0 && ::stat(e.path().c_str(), &st) == 0)
                n += qint64(st.st_size);
        }
        return n;
    };
    // Starts at -1, so a pause before the first update cannot be mistaken for a correct count.
    qint64 shown = -1;
    QObject::connect(&ftp, &TFTP::OnTransfer, [&](qint64 n, const QString &) { shown = n; });

    // Every 10 ms: once the bytes on disk have not changed for 300 ms, the data pauses.
    struct Pause {
        // The bytes found on disk and the count last signalled, both taken at the same moment.
        qint64 arrived, shown;
    };
    std::vector<Pause> pauses;
    qint64 last = -1;
    auto lastChange = std::chrono::steady_clock::now();
    // Set once a pause has been recorded and cleared when the size changes, so each pause gives
    // one sample and not one every 10 ms.
    bool checked = false;
    QTimer poll;
    poll.setInterval(10);
    // The timer fires during download() because that call keeps the event loop running. Polling
    // and progress signals share one thread, so shown needs no lock.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 n = onDisk();
        const auto now = std::chrono::steady_clock::now();
        // New data restarts the 300 ms wait; n > 0 below keeps the time before the first byte from
        // counting as a pause.
        if (n != last) {
            last = n;
            lastChange = now;
            checked = false;
        } else if (!checked && n > 0 && now - lastChange >= std::chrono::milliseconds(300)) {
            checked = true;
            pauses.push_back({n, shown});
        }
    });
    // The empty qOverload picks start() without arguments, which keeps the 10 ms interval set
    // above.
    QObject::connect(&ftp, &TFTP::OnStartTransfer, &poll, qOverload<>(&QTimer::start));
    QObject::connect(&ftp, &TFTP::OnEndTransfer, &poll, &QTimer::stop);

    download("slow-bursts.log", folder + "/temp");

    EXPECT_EQ(readFile(folder + "/temp"), content);
    // Without a recorded pause the loop below would check nothing and pass.
    ASSERT_FALSE(pauses.empty()) << "the data never paused";
    for (const Pause &p : pauses)
        EXPECT_EQ(p.shown, p.arrived);
    EXPECT_EQ(log.bytes.back(), qint64(content.size()));
}

TEST_F(FtpClientTest, ASecondActionWhileOneRunsIsRefusedAsBusyAndTheFirstCompletes)
{
    const std::string content = binaryContent(96 * 1024);  // over a second at the throttle
    writeFile(server->file("slow-small.log"), content);
    logOn("reader", "reader-pw");
    std::vector<std::string> refused;
    QObject::connect(&ftp, &TFTP::OnTransfer, [&](qint64, const QString &) {
        // The attempts are made at one update only. If they were repeated, the list would grow and
        // no longer match the four expected entries.
        if (!refused.empty())
            return;
        // Notes a name only when FtpBusyError is thrown, so a call that is accepted is missing
        // from the list and fails the check.
        auto tryIt = [&](const char *what, auto fn) {
            try {
                fn();
            } catch (const FtpBusyError &) {
                refused.push_back(what);
            }
        };
        EXPECT_EQ(ftp.action(), ftpDownload);
        tryIt("logoff", [&] { ftp.setAction(ftpLogoff); });
        tryIt("upload", [&] { ftp.setAction(ftpUpload); });
        tryIt("delete", [&] { ftp.setAction(ftpDeleteFile); });
        // Changing the host is refused like an action, because the running transfer depends on it.
        tryIt("host", [&] { ftp.setRemoteHost("127.0.0.2"); });
    });
    download("slow-small.log", local.file("temp"));

    EXPECT_THAT(refused, ::testing::ElementsAre("logoff", "upload", "delete", "host"));
    EXPECT_EQ(readFile(local.file("temp")), content);
}

TEST_F(FtpClientTest, TheConnectionIsKeptUntilLogoffAndTheNextActionLogsOnAgain)
{
    writeFile(server->file("kept.log"), "abc");
    logOn("reader", "reader-pw");
    // Taken after logOn on purpose: setting the credentials does not contact the server, so the
    // first download accounts for the first new log-on.
    const size_t before = server->logins().size();
    download("kept.log", local.file("a"));
    download("kept.log", local.file("b"));
    // Two downloads add only one log-on, so the second one used the open connection.
    EXPECT_EQ(server->logins().size(), before + 1);
    ftp.setAction(ftpLogoff);
    ftp.setAction(ftpLogoff);  // nothing open: nothing happens
    download("kept.log", local.file("c"));
    // The third download adds one more, as the log-off closed the connection, while the user and
    // password were kept.
    EXPECT_EQ(server->logins().size(), before + 2);
}

TEST_F(FtpClientTest, EmptyUserAndPasswordLogOnAnonymouslyWithTheSettingsPassword)
{
    writeFile(server->file("public.log"), "public");
    logOn("", "");
    download("public.log", local.file("temp"));
    EXPECT_EQ(server->logins().back(), std::make_pair(std::string("anonymous"), std::string(kDefaultAnonymousPassword)));

    // The setting is outside the component object, so it has to be put back for later tests. The
    // logOn that follows is needed because a kept connection would not send the new password.
    setAnonymousPassword("stats@example.org");
    logOn("", "");
    download("public.log", local.file("temp"));
    // An empty value brings the default back, which the last line checks. It is reset before the
    // comparisons, so a failed check cannot leave it changed.
    setAnonymousPassword("");
    EXPECT_EQ(server->logins().back(), std::make_pair(std::string("anonymous"), std::string("stats@example.org")));
    EXPECT_EQ(anonymousPassword(), kDefaultAnonymousPassword);
}

// User name and password go to the server as they are: characters that mean something in a URL
// (@ : / % # ? ;) arrive unchanged.
TEST_F(FtpClientTest, CredentialsReachTheServerUnchanged)
{
    writeFile(server->file("special.log"), "special");
    // Contains the sequence %41, which would arrive as the letter A if the password were decoded
    // like part of a URL.
    logOn("special", "p@ss:w/rd%41#?;x");
    download("special.log", local.file("temp"));
    EXPECT_EQ(readFile(local.file("temp")), "special");
    EXPECT_EQ(server->logins().back(), std::make_pair(std::string("special"), std::string("p@ss:w/rd%41#?;x")));
}

// ---- values that would change the commands sent are refused before anything is sent.
struct BadValueCase {
    const char *name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*set)(TFTP &);
};

class FtpBadValueTest : public FtpClientTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(FtpBadValueTest, IsRefusedWithAClearMessage)
{
    const size_t before = server->logins().size();
    try {
        // The setter itself has to throw. No action is started, so a value stored first and
        // checked later would end at the FAIL below.
        GetParam().set(ftp);
        FAIL() << "accepted";
    } catch (const FtpError &e) {
        EXPECT_EQ(e.code(), ftpErrBadValue);
        EXPECT_THAT(e.what(), ::testing::AnyOf(HasSubstr("line breaks or NUL"), HasSubstr("NUL"),
                                               HasSubstr("not valid")));
    }
    // An unchanged number of log-ons shows that no session was opened for the refused value.
    EXPECT_EQ(server->logins().size(), before);
}

// A line break would end one FTP command and start another, and a NUL would cut a C string short.
// The values with a NUL pass their length, since the string would otherwise end before it:
// "a.log", NUL and ".txt" make 10. Port 99999 is above the highest port, 65535.
INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpBadValueTest,
    ::testing::Values(
        BadValueCase{"HostWithLineBreak", [](TFTP &f) { f.setRemoteHost("127.0.0.1\r\nSITE x"); }},
        BadValueCase{"HostWithPath", [](TFTP &f) { f.setRemoteHost("evil.example/x"); }},
        BadValueCase{"HostWithUserPart", [](TFTP &f) { f.setRemoteHost("user@127.0.0.1"); }},
        BadValueCase{"HostWithBadPort", [](TFTP &f) { f.setRemoteHost("127.0.0.1:99999"); }},
        BadValueCase{"UserWithLineFeed", [](TFTP &f) { f.setUser("reader\nDELE present.log"); }},
        BadValueCase{"PasswordWithCarriageReturn", [](TFTP &f) { f.setPassword("pw\rDELE x"); }},
        BadValueCase{"PasswordWithNul", [](TFTP &f) { f.setPassword(std::string("pw\0x", 4)); }},
        BadValueCase{"RemoteFileWithLineFeed", [](TFTP &f) { f.setRemoteFile("a.log\nDELE b.log"); }},
        BadValueCase{"RemoteFileWithNul", [](TFTP &f) { f.setRemoteFile(std::string("a.log\0.txt", 10)); }},
        BadValueCase{"RemotePathWithLineFeed", [](TFTP &f) { f.setRemotePath("pub\nRMD pub"); }},
        BadValueCase{"LocalFileWithNul", [](TFTP &f) { f.setLocalFile(std::string("/tmp/a\0b", 8)); }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- remote names reach the server exactly as given.
struct NameCase {
    const char *name;
    const char *remote;  // as given to the component
    // Differs from the remote name only for an absolute path, whose leading slash stands for the
    // server's root.
    const char *onDisk;  // where it must land under the server's root
};

class FtpRemoteNameTest : public FtpClientTest, public ::testing::WithParamInterface<NameCase> {};

// Sends one name through upload, download and deletion. Looking at the server's disk in between
// matters: a name changed the same way in each action would otherwise pass.
TEST_P(FtpRemoteNameTest, NamesExactlyTheFileGiven)
{
    const NameCase &c = GetParam();
    const std::string content = binaryContent(5000);
    // For a name without a folder the parent is the server's root, and the call then has nothing
    // to create.
    std::filesystem::create_directories(std::filesystem::path(server->file(c.onDisk)).parent_path());
    writeFile(local.file("up"), content);
    logOn("writer", "writer-pw");

    upload(local.file("up"), c.remote);
    EXPECT_EQ(readFile(server->file(c.onDisk)), content);

    download(c.remote, local.file("down"));
    EXPECT_EQ(readFile(local.file("down")), content);

    ftp.setRemoteFile(c.remote);
    ftp.setAction(ftpDeleteFile);
    EXPECT_FALSE(std::filesystem::exists(server->file(c.onDisk)));
}

// These names hold characters with a meaning in URLs. Decoded, pct%41%2F.jpg would become
// pctA/.jpg, a file in another folder, and ;type=a would be taken as a transfer type. The UTF-8
// literal is split after \xa4 because the following f is a hex digit and would be read as part of
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpRemoteNameTest,
    ::testing::Values(NameCase{"Space", "name with space.jpg", "name with space.jpg"},
                      NameCase{"Hash", "hash#part.jpg", "hash#part.jpg"},
                      NameCase{"QuestionMark", "what?.jpg", "what?.jpg"},
                      NameCase{"PercentEscapeLookalike", "pct%41%2F.jpg", "pct%41%2F.jpg"},
                      NameCase{"TypeSuffixStaysAName", "image.jpg;type=a", "image.jpg;type=a"},
                      NameCase{"Utf8", "gr\xc3\xa4" "fik.jpg", "gr\xc3\xa4" "fik.jpg"},
                      NameCase{"InDirectory", "pub/stats/chart.jpg", "pub/stats/chart.jpg"},
                      NameCase{"AbsolutePath", "/abs/chart.jpg", "abs/chart.jpg"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FtpClientTest, ARelativeRemoteFileIsTakenInsideTheRemotePath)
{
    std::filesystem::create_directories(server->file("in/here"));
    // The file exists only in this subfolder, so finding it by its bare name proves that the
    // remote path was applied.
    writeFile(server->file("in/here/x.log"), "inside");
    logOn("reader", "reader-pw");
    ftp.setRemotePath("in/here");
    download("x.log", local.file("temp"));
    EXPECT_EQ(readFile(local.file("temp")), "inside");
}

} // namespace
