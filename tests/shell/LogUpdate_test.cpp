// The update of a log against the real FTP server of the FTP tests and real CLOG files and tables in a
// temporary home: its roads (local and remote, delete on and off, clear on and off, the automatic report
// and upload), its failures, Cancel and close in each long step, and what it refuses.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/QueriesFile.h"
#include "analysis/QueryObject.h"
#include "analysis/ReportList.h"
#include "analysis/ReportOutput.h"
#include "analysis/ReportRun.h"
#include "logs/ClogImport.h"
#include "logs/FtpClient.h"
#include "logs/FtpTransferStatus.h"
#include "logs/LogTable.h"
#include "logs/Session.h"
#include "logs/UploadContext.h"
#include "logs/ftp/FtpTestServer.h"
#include "shell/LogUpdate.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::RecordedMessages;
using test::TempDir;
using test::writeFile;

std::string clogLines(int n, int from = 1)
{
    std::string s;
    for (int i = from; i < from + n; ++i)
        s += "h" + std::to_string(i) + " - - [10/Oct/2000:13:55:36 -0700] \"GET /index.html HTTP/1.0\" 200 2326\n";
    return s;
}

int64_t recordsIn(const std::string &path)
{
    LogTable t;
    t.openPath(path);
    return t.recCount();
}

// The main window as the update sees it: the session, FTP1, the transfer window, the import's and the
// runs' window sides, and the report runs over a report "Daily" of one query.
class Window final : public LogUpdateHost,
                     public ImportHost,
                     public UploadContext,
                     public FtpTransferStatus,
                     public ReportRunHost {
public:
    explicit Window(const std::string &home) : home_(home)
    {
        TQueryRecord q;
        q.Name = "Hits by Code";
        q.FirstBreakDown = "Code";
        q.OutputGraph = 0;
        queries.add(std::make_unique<TQueryObject>(q));
        reports.setReports({{"Daily", {"Hits by Code"}}});
    }

    // LogUpdateHost
    ImportHost &importHost() override { return *this; }
    UploadContext &uploadContext() override { return *this; }
    FtpTransferStatus &transferStatus() override { return *this; }
    ReportRuns &runs() override { return runs_; }
    void showDatabaseName(const std::string &path) override { databaseName = path; }
    // ImportHost and UploadContext
    Session &session() override { return state; }
    void processEvents() override
    {
        if (onImportTurn)
            onImportTurn();
    }
    TFTP &ftp() override { return FTP1; }
    const UploadDefaults &uploadDefaults() const override { return defaults_; }
    std::string lastReportFile() const override { return output.LastReportFile; }
    std::vector<std::string> filesUsed() const override { return output.FilesUsedLB.entries(); }
    // FtpTransferStatus
    void beginRoad(const std::string &, const std::string &kind) override { events.push_back("road " + kind); }
    void beginDeletion() override { events.push_back("deleting"); }
    void setTransferKind(const std::string &) override {}
    void hideStatus() override { shown = false; }
    // ReportRunHost
    bool beginRun() override { return true; }
    void endRun() override {}
    void UpdateDatabaseFilter() override {}
    void setGridEnabled(bool) override {}
    void showProgress(int64_t) override { events.push_back("report"); }
    void setProgress(int64_t) override
    {
        if (onReportProgress)
            onReportProgress();
    }
    void hideProgress() override
    {
        if (onReportEnd)
            onReportEnd();
    }

    Session state;
    TFTP FTP1;
    ReportOutput output;
    ReportList reports;
    QueryList queries;
    std::vector<std::string> events;
    std::string databaseName;
    bool shown = false;
    std::function<void()> onImportTurn;
    std::function<void()> onReportProgress;
    std::function<void()> onReportEnd;

private:
    std::string home_;
    UploadDefaults defaults_;
    ReportRuns runs_{*this, state.table(), output, reports, queries, home_, state};
};

class LogUpdateTest : public test::FtpServerSuite<LogUpdateTest> {
protected:
    void SetUp() override
    {
        test::ensureCoreApplication();
        ASSERT_NE(server, nullptr) << suite.error();
        for (const fs::directory_entry &e : fs::directory_iterator(server->root()))
            fs::remove_all(e.path());
    }

    TLogRecord localLog() const
    {
        TLogRecord r;
        r.LogName = "site";
        r.FileIsRemote = false;
        r.LocalCLOGFile = home.file("access.clog");
        r.DatabaseFile = home.file("site.dbf");
        return r;
    }
    TLogRecord remoteLog(const std::string &file = "access.clog") const
    {
        TLogRecord r = localLog();
        r.FileIsRemote = true;
        r.RemoteServer = server->host();
        r.RemoteFilePath = file;
        r.RemoteUserName = "writer";
        r.RemotePassword = "writer-pw";
        return r;
    }
    // r with its report run after the import and uploaded to the test server's writer account.
    TLogRecord withReportUpload(TLogRecord r, const std::string &report = "Daily") const
    {
        r.AutoRunReport = true;
        r.AutoReportName = report;
        r.AutoUpload = true;
        r.UploadServer = server->host();
        r.UploadUserName = "writer";
        r.UploadPassword = "writer-pw";
        return r;
    }
    void update(const TLogRecord &r)
    {
        const TLogObject object(r);
        updater.UpdateLogClick(&object);
    }

    TempDir home;
    RecordedMessages messages;
    Window window{home.path()};
    LogUpdate updater{window, home.path()};
};

// ---- the roads ----

struct RoadCase {
    const char *name;
    bool remote;
    bool deleteAfter;
    bool clear;
    int tableBefore;        // records of a table there before the update; -1: no table
    const char *user;       // remote log-on; "" for anonymous
    const char *password;
    int64_t records;        // records of the table afterwards
    bool clogKept;          // the CLOG file (on the server or on disk) is still there
    bool failed;            // an error was shown
};

class LogUpdateRoads : public LogUpdateTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(LogUpdateRoads, ImportsDeletesAndReports)
{
    const RoadCase &c = GetParam();
    TLogRecord r = c.remote ? remoteLog() : localLog();
    r.DeleteCLOGAfterImport = c.deleteAfter;
    r.ClearDatabase = c.clear;
    if (c.remote) {
        r.RemoteUserName = c.user;
        r.RemotePassword = c.password;
    }
    const std::string clog = c.remote ? server->file("access.clog") : home.file("access.clog");
    writeFile(clog, clogLines(3));
    if (c.tableBefore >= 0) {
        writeFile(home.file("old.clog"), clogLines(c.tableBefore, 100));
        LogTable t;
        ImportCLOGFile(t, home.file("old.clog"), home.file("site.dbf"));
    }

    update(r);

    EXPECT_EQ(messages.errors.empty(), !c.failed) << (messages.errors.empty() ? "" : messages.errors[0]);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
    EXPECT_EQ(fs::exists(clog), c.clogKept);
    if (c.records >= 0) {
        EXPECT_EQ(recordsIn(home.file("site.dbf")), c.records);
    } else {
        EXPECT_FALSE(fs::exists(home.file("site.dbf")));
    }
    EXPECT_FALSE(window.state.busy());
    EXPECT_FALSE(window.state.DownloadForUpdate());
    EXPECT_FALSE(updater.running());
    if (c.remote && !c.failed) {
        EXPECT_EQ(readFile(home.file("temp")), clogLines(3));  // the download stays in temp
    }
    if (c.remote && !*c.user) {
        ASSERT_FALSE(server->logins().empty());
        EXPECT_EQ(server->logins().back(), std::make_pair(std::string(kAnonymousUser), anonymousPassword()));
    }
}

const RoadCase kRoads[] = {
    {"LocalDeleteOff", false, false, false, -1, "", "", 3, true, false},
    {"LocalDeleteOn", false, true, false, -1, "", "", 3, false, false},
    {"LocalAppendsToTheTable", false, false, false, 2, "", "", 5, true, false},
    {"LocalClearReplacesTheTable", false, false, true, 2, "", "", 3, true, false},
    {"RemoteDeleteOnTheServer", true, true, false, -1, "writer", "writer-pw", 3, false, false},
    {"RemoteDeleteOffAnonymous", true, false, false, 2, "", "", 5, true, false},
    {"RemoteRefusedLogOn", true, true, false, -1, "writer", "wrong", -1, true, true},
    {"RemoteDeleteRefusedKeepsTheImport", true, true, false, -1, "reader", "reader-pw", 3, true, true},
};
INSTANTIATE_TEST_SUITE_P(Update, LogUpdateRoads, ::testing::ValuesIn(kRoads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogUpdateTest, MissingRemoteFileEndsTheUpdateWithItsError)
{
    writeFile(home.file("old.clog"), clogLines(2));
    LogTable t;
    ImportCLOGFile(t, home.file("old.clog"), home.file("site.dbf"));
    t.close();

    TLogRecord r = remoteLog("nothing.clog");
    r.ClearDatabase = true;
    update(r);

    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(recordsIn(home.file("site.dbf")), 2);  // not replaced
    EXPECT_FALSE(fs::exists(home.file("temp")));
}

// ---- the automatic report and upload ----

struct UploadCase {
    const char *name;
    const char *directory;
};

class LogUpdateUploads : public LogUpdateTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(LogUpdateUploads, SendsThePageAndEveryFileUsed)
{
    const std::string dir = GetParam().directory;
    if (!dir.empty())
        fs::create_directories(server->file(dir));
    writeFile(home.file("access.clog"), clogLines(3));
    writeFile(home.file("old.jpg"), "image of an earlier run");
    window.output.ClearBeforeReport = false;
    window.output.FilesUsedLB.add(home.file("old.jpg"));
    window.output.FilesUsedLB.add(home.file("gone.jpg"));  // passed over
    TLogRecord r = withReportUpload(localLog());
    r.UploadDirectory = dir;

    update(r);

    EXPECT_TRUE(messages.errors.empty()) << messages.errors[0];
    const std::string page = readFile(home.file("Daily/Daily.htm"));
    EXPECT_NE(page.find("Hits by Code"), std::string::npos);
    EXPECT_EQ(readFile(server->file(dir + "Daily.htm")), page);
    EXPECT_EQ(readFile(server->file(dir + "old.jpg")), "image of an earlier run");
    EXPECT_FALSE(fs::exists(server->file(dir + "gone.jpg")));
}

const UploadCase kUploads[] = {{"IntoADirectory", "pub/"}, {"IntoTheLogOnDirectory", ""}};
INSTANTIATE_TEST_SUITE_P(Update, LogUpdateUploads, ::testing::ValuesIn(kUploads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogUpdateTest, UploadWithAnUnknownPasswordIsRefusedWithItsCause)
{
    writeFile(home.file("access.clog"), clogLines(3));
    TLogRecord r = localLog();
    r.AutoUpload = true;
    r.AutoReportName = "Daily";
    r.UploadServer = server->host();
    TLogObject object(r);
    object.setPasswordProblem(PasswordKind::Upload, "The keyring is locked.");

    updater.UpdateLogClick(&object);

    EXPECT_EQ(messages.texts, std::vector<std::string>{"The keyring is locked."});
    EXPECT_EQ(recordsIn(home.file("site.dbf")), 3);
    EXPECT_TRUE(server->logins().empty());
}

// ---- Cancel, close, and the steps that must not follow ----

TEST_F(LogUpdateTest, CancelDuringTheDownloadImportsAndDeletesNothing)
{
    writeFile(server->file("slow.clog"), clogLines(4000));  // several seconds at the server's throttle
    QObject::connect(&window.FTP1, &TFTP::OnStartTransfer, [this] {
        QTimer::singleShot(100, [this] {
            window.state.setCancelTransfer(true);  // the transfer window's Cancel
            window.FTP1.setAction(ftpAbort);
        });
    });
    TLogRecord r = remoteLog("slow.clog");
    r.DeleteCLOGAfterImport = true;

    update(r);

    EXPECT_TRUE(messages.errors.empty()) << messages.errors[0];
    EXPECT_FALSE(fs::exists(home.file("site.dbf")));
    EXPECT_TRUE(fs::exists(server->file("slow.clog")));
    EXPECT_FALSE(window.state.busy());
    EXPECT_FALSE(window.state.DownloadForUpdate());
}

TEST_F(LogUpdateTest, CloseDuringTheDownloadStopsItAndIsDueAfterwards)
{
    writeFile(server->file("slow.clog"), clogLines(4000));
    bool closeNow = false;
    int due = 0;
    QObject::connect(&window.state, &Session::closeDue, [&] { ++due; });
    QObject::connect(&window.FTP1, &TFTP::OnStartTransfer,
                     [&] { QTimer::singleShot(100, [&] { closeNow = window.state.requestClose(); }); });
    TLogRecord r = remoteLog("slow.clog");
    r.DeleteCLOGAfterImport = true;

    update(r);
    EXPECT_FALSE(closeNow);
    QCoreApplication::processEvents();

    EXPECT_EQ(due, 1);
    EXPECT_FALSE(fs::exists(home.file("site.dbf")));
    EXPECT_TRUE(fs::exists(server->file("slow.clog")));
}

TEST_F(LogUpdateTest, CancelledImportKeepsTheLogFileAndRunsNothingAfter)
{
    writeFile(server->file("access.clog"), clogLines(50));
    window.onImportTurn = [this] { window.state.setCancelImport(true); };
    TLogRecord r = remoteLog();
    r.DeleteCLOGAfterImport = true;
    r.AutoRunReport = true;
    r.AutoReportName = "Daily";
    r.AutoUpload = true;
    r.UploadServer = server->host();

    update(r);

    EXPECT_LT(recordsIn(home.file("site.dbf")), 50);
    EXPECT_TRUE(fs::exists(server->file("access.clog")));
    EXPECT_FALSE(fs::exists(home.file("Daily/Daily.htm")));
    EXPECT_EQ(window.events, std::vector<std::string>{"road Downloading"});
}

TEST_F(LogUpdateTest, CreateFailedKeepsTheLogFile)
{
    writeFile(home.file("access.clog"), clogLines(3));
    TLogRecord r = localLog();
    r.DatabaseFile = home.file("no/such/folder/site.dbf");
    r.DeleteCLOGAfterImport = true;

    update(r);

    EXPECT_EQ(messages.texts, std::vector<std::string>{"Create failed"});
    EXPECT_TRUE(fs::exists(home.file("access.clog")));
}

TEST_F(LogUpdateTest, CancelledReportIsNeverUploaded)
{
    writeFile(home.file("access.clog"), clogLines(30));
    window.onReportProgress = [this] { window.state.setRunning(false); };
    TLogRecord r = withReportUpload(localLog());

    update(r);

    EXPECT_EQ(recordsIn(home.file("site.dbf")), 30);
    EXPECT_FALSE(fs::exists(server->file("Daily.htm")));
    EXPECT_TRUE(server->logins().empty());
}

TEST_F(LogUpdateTest, CloseDuringTheReportStopsItAndNothingIsUploaded)
{
    writeFile(home.file("access.clog"), clogLines(30));
    int due = 0;
    QObject::connect(&window.state, &Session::closeDue, [&] { ++due; });
    window.onReportProgress = [this] { window.state.requestClose(); };
    TLogRecord r = withReportUpload(localLog());
    r.DeleteCLOGAfterImport = true;

    update(r);
    QCoreApplication::processEvents();

    EXPECT_EQ(due, 1);
    EXPECT_FALSE(fs::exists(home.file("access.clog")));  // the import had completed
    EXPECT_TRUE(server->logins().empty());
    EXPECT_FALSE(window.state.busy());
}

// A close of the main window during the automatic upload of a remote log's report: while it sends a
// file, or while it ends the download's connection before it logs on to the upload server. The server
// receives the files whose name begins with "slow" at its throttle, so the close comes in the middle of
// that file. The window and the update are gone once the close is due, as after the main window's
// close; the event loop then runs on, so that anything left behind that still used them would be seen.
struct UploadCloseCase {
    const char *name;
    const char *report;     // the automatic report; its page is <report>.htm
    int closeInTransfer;    // the close comes during this transfer of the upload (1: the page); 0: in
                            // the log-off that begins the upload
    enum Page { Published, Partial, Whole } page;   // the server's page afterwards
    bool slowFileBegun;     // the file after the page was begun (what arrived of it stays)
};

class LogUpdateCloseInUpload : public LogUpdateTest, public ::testing::WithParamInterface<UploadCloseCase> {};

TEST_P(LogUpdateCloseInUpload, AbortsItAndNothingRunsAfter)
{
    const UploadCloseCase &c = GetParam();
    fs::create_directories(server->file("pub"));
    const std::string serverPage = server->file(std::string("pub/") + c.report + ".htm");
    writeFile(serverPage, "the published page");
    writeFile(server->file("access.clog"), clogLines(3000));  // 3000 client hosts: a page of some 100 KB
    const std::string image(300 * 1024, 'j');
    writeFile(home.file("slow.jpg"), image);
    writeFile(home.file("after.jpg"), "sent after the slow image");

    auto w = std::make_unique<Window>(home.path());
    auto updater = std::make_unique<LogUpdate>(*w, home.path());
    TQueryRecord hosts;
    hosts.Name = "Hits by Host";
    hosts.FirstBreakDown = "Domain";
    hosts.FirstMaxTable = 5000;
    hosts.OutputGraph = 0;
    w->queries.add(std::make_unique<TQueryObject>(hosts));
    w->reports.setReports({{"Daily", {"Hits by Code"}}, {"slow", {"Hits by Host"}}});
    w->output.ClearBeforeReport = false;  // the two files of an earlier run go with the page
    w->output.FilesUsedLB.add(home.file("slow.jpg"));
    w->output.FilesUsedLB.add(home.file("after.jpg"));

    int transfers = 0;  // of the upload
    bool inUpdate = false;
    int due = 0;
    bool dueInUpdate = false;
    QObject::connect(&w->FTP1, &TFTP::OnStartTransfer, &w->state, [&] {
        if (w->FTP1.remoteFile().rfind("pub/", 0) == 0 && ++transfers == c.closeInTransfer)
            QTimer::singleShot(100, &w->state, [&] { w->state.requestClose(); });
    });
    // The first turn of the event loop after the report is the one of the log-off.
    if (c.closeInTransfer == 0)
        w->onReportEnd = [&] { QTimer::singleShot(0, &w->state, [&] { w->state.requestClose(); }); };
    QObject::connect(&w->state, &Session::closeDue, [&] {
        ++due;
        dueInUpdate = inUpdate;
    });
    TLogRecord r = withReportUpload(remoteLog(), c.report);
    r.UploadDirectory = "pub/";
    const TLogObject object(r);

    inUpdate = true;
    updater->UpdateLogClick(&object);
    inUpdate = false;
    EXPECT_FALSE(updater->running());
    EXPECT_FALSE(w->state.busy());
    EXPECT_EQ(due, 0);  // not before the update has unwound to the event loop
    QCoreApplication::processEvents();
    ASSERT_EQ(due, 1);
    EXPECT_FALSE(dueInUpdate);
    EXPECT_EQ(transfers, c.closeInTransfer);
    std::vector<std::string> steps{"road Downloading", "report"};
    if (c.closeInTransfer > 0)
        steps.emplace_back("road Uploading");
    EXPECT_EQ(w->events, steps);
    EXPECT_TRUE(messages.errors.empty()) << messages.errors[0];
    EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];

    // The window goes, as the main window's close ends the program; the event loop runs on.
    const std::string localPage = readFile(home.file(std::string(c.report) + "/" + c.report + ".htm"));
    updater.reset();
    w.reset();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();

    // An aborted upload leaves on the server what had arrived of its file: the published page is then
    // replaced by the first part of the new one.
    const std::string onServer = readFile(serverPage);
    if (c.page == UploadCloseCase::Published) {
        EXPECT_EQ(onServer, "the published page");
    } else if (c.page == UploadCloseCase::Whole) {
        EXPECT_EQ(onServer, localPage);
    } else {
        EXPECT_LT(onServer.size(), localPage.size());
        EXPECT_EQ(localPage.compare(0, onServer.size(), onServer), 0) << "not the first part of the new page";
    }
    EXPECT_EQ(fs::exists(server->file("pub/slow.jpg")), c.slowFileBegun);
    if (c.slowFileBegun) {
        EXPECT_LT(fs::file_size(server->file("pub/slow.jpg")), image.size());
    }
    EXPECT_FALSE(fs::exists(server->file("pub/after.jpg")));
}

const UploadCloseCase kUploadCloses[] = {
    {"DuringThePage", "slow", 1, UploadCloseCase::Partial, false},
    {"DuringAFileAfterThePage", "Daily", 2, UploadCloseCase::Whole, true},
    {"DuringTheLogOffBeforeIt", "Daily", 0, UploadCloseCase::Published, false},
};
INSTANTIATE_TEST_SUITE_P(Update, LogUpdateCloseInUpload, ::testing::ValuesIn(kUploadCloses),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogUpdateTest, LocalFileThatGrewDuringTheImportIsKept)
{
    writeFile(home.file("access.clog"), clogLines(30));
    bool grown = false;
    window.onImportTurn = [&] {
        if (grown)
            return;
        grown = true;
        std::ofstream(home.file("access.clog"), std::ios::app) << clogLines(1, 500);
    };
    TLogRecord r = localLog();
    r.DeleteCLOGAfterImport = true;

    update(r);

    EXPECT_TRUE(fs::exists(home.file("access.clog")));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind(UpdateMessages::LocalFileChanged, 0), 0u);
}

TEST_F(LogUpdateTest, WorksOnTheDefinitionItStartedWith)
{
    writeFile(server->file("slow.clog"), clogLines(200));
    auto object = std::make_unique<TLogObject>(remoteLog("slow.clog"));
    // The list's selection changes and the definition is edited while the download runs.
    QObject::connect(&window.FTP1, &TFTP::OnStartTransfer,
                     [&] { object->Log.DatabaseFile = home.file("other.dbf"); });

    updater.UpdateLogClick(object.get());

    EXPECT_EQ(recordsIn(home.file("site.dbf")), 200);
    EXPECT_FALSE(fs::exists(home.file("other.dbf")));
    EXPECT_EQ(window.databaseName, home.file("site.dbf"));
}

// ---- what is refused before anything happens ----

struct RefusalCase {
    const char *name;
    std::function<void(TLogRecord &, const std::string &home)> edit;
    const char *message;
};

class LogUpdateRefusals : public LogUpdateTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LogUpdateRefusals, TouchNothing)
{
    writeFile(home.file("access.clog"), clogLines(3));
    TLogRecord r = localLog();
    r.DeleteCLOGAfterImport = true;
    GetParam().edit(r, home.path());

    update(r);

    EXPECT_EQ(messages.texts, std::vector<std::string>{GetParam().message});
    EXPECT_EQ(readFile(home.file("access.clog")), clogLines(3));
    EXPECT_FALSE(fs::exists(home.file("site.dbf")));
    EXPECT_FALSE(window.state.busy());
}

const RefusalCase kRefusals[] = {
    {"TableIsTheLogFile", [](TLogRecord &r, const std::string &) { r.DatabaseFile = r.LocalCLOGFile; },
     UpdateMessages::SameFile},
    {"TableIsTheLogFileByAnotherPath",
     [](TLogRecord &r, const std::string &home) { r.DatabaseFile = home + "/./access.clog"; }, UpdateMessages::SameFile},
    {"TableIsTheDownloadFile",
     [](TLogRecord &r, const std::string &home) {
         r.FileIsRemote = true;
         r.RemoteServer = "127.0.0.1:1";
         r.RemoteFilePath = "x";
         r.DatabaseFile = home + "/temp";
     },
     UpdateMessages::TempTable},
};
INSTANTIATE_TEST_SUITE_P(Update, LogUpdateRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LogUpdateTest, RefusedWhileAnotherOperationRuns)
{
    writeFile(home.file("access.clog"), clogLines(3));
    const Session::Token run = window.state.begin(Operation::Run);

    update(localLog());

    EXPECT_EQ(messages.texts, std::vector<std::string>{Session::kBusyMessage});
    EXPECT_FALSE(fs::exists(home.file("site.dbf")));
}

TEST_F(LogUpdateTest, RemotePasswordTheKeyringCouldNotTellIsRefusedWithItsCause)
{
    writeFile(server->file("access.clog"), clogLines(3));
    TLogObject object(remoteLog());
    object.setPasswordProblem(PasswordKind::Remote, "The keyring is locked.");

    updater.UpdateLogClick(&object);

    EXPECT_EQ(messages.texts, std::vector<std::string>{"The keyring is locked."});
    EXPECT_TRUE(server->logins().empty());
    EXPECT_FALSE(fs::exists(home.file("temp")));
}

} // namespace
} // namespace vantrel
