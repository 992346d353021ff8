/*
 * Runs start-up and shutdown against real files in a temporary folder, with a fake host in place
 * of the windows. FormCreate loads the definition files and the settings into the host; a test
 * changes the host, calls FormClose and compares the files before and after. Starting again with a
 * fresh host shows what really came back from disk. The failure tests damage a file before
 * start-up, or block one after it, and check that what could not be read is not overwritten and
 * that a failed write stops the remaining steps. The last tests cover where off-screen windows are
 * placed.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "analysis/QueriesFile.h"
#include "analysis/ReportsFile.h"
#include "logs/KeyringSession.h"
#include "logs/LogRecordSample.h"
#include "shell/StartupShutdown.h"
#include "support/TestSupport.h"

using namespace vantrel;
using test::readFile;
using test::writeFile;

namespace {

namespace fs = std::filesystem;

const WindowBounds kDesigned{11, 5, 655, 486};

// The windows as start-up and shutdown see them: what start-up applies is what the controls then hold.
class WindowsHost : public StartupShutdownHost {
public:
    // The counters let a test check that a hook ran exactly once.
    void resetRunFlags() override { ++resets; }
    void setReports(std::vector<ReportDefinition> r) override { reportList = std::move(r); }
    std::vector<ReportDefinition> reports() const override { return reportList; }
    QueryList &queries() override { return queryList; }
    void queriesLoaded() override {}
    LogList &logs() override { return logList; }
    void logsLoaded() override {}
    WindowBounds designedMainBounds() const override { return kDesigned; }
    CivilDate today() const override { return CivilDate{2026, 12, 26}; }
    void applySettings(const Settings &s) override { controls = s; }
    Settings currentSettings() const override { return controls; }
    // Only records the path, so a test needs no real table and can tell "not opened" by an empty
    // string.
    void openLastTable(const std::string &path) override { opened = path; }
    std::optional<std::pair<std::string, std::string>> openTable() const override { return table; }
    void flushTable() override
    {
        // With flushError set, this behaves like a table whose last commit fails. Left empty, the
        // flush succeeds even when no table is open.
        if (!flushError.empty())
            throw TableError(flushError);
    }
    void setFtpIdle() override { ++ftpIdles; }

    int resets = 0;
    int ftpIdles = 0;
    std::vector<ReportDefinition> reportList;
    QueryList queryList;
    LogList logList;
    // Written by applySettings and handed back by currentSettings, so a run in which nobody
    // touches a control saves what it loaded.
    Settings controls;
    std::string opened;
    // The folder, with its final slash, and the file name. Empty means that no table is open.
    std::optional<std::pair<std::string, std::string>> table;
    std::string flushError;
};

TQueryRecord query(const std::string &name)
{
    TQueryRecord r;
    r.Name = name;
    r.FirstBreakDown = "Domain";
    return r;
}

TLogRecord logDef(const std::string &name)
{
    TLogRecord r = test::sampleLogRecord();
    r.LogName = name;
    // A password left in the sample would make FormClose ask about keeping it when there is no
    // keyring, and that would disturb the tests that are not about passwords.
    r.RemotePassword.clear();
    r.UploadPassword.clear();
    return r;
}

// Uses the program's own writer, so the tests do not repeat the format of the set file.
std::string reportSetBytes(const std::vector<std::string> &names)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    writeReportSet(b, names);
    return b.data().toStdString();
}

// A home folder that is the current directory, and a configuration folder of its own.
class StartupShutdownTest : public testing::Test {
public:
    StartupShutdownTest()
    {
        test::ensureCoreApplication();
        // The current directory belongs to the whole process, so it is remembered here and
        // restored by the destructor. It has to point at home before start(), since that is where
        // the program looks for its definition files.
        previousDir_ = fs::current_path();
        fs::create_directory(dir.file("home"));
        fs::create_directory(dir.file("config"));
        fs::current_path(home());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time dir goes away.
    ~StartupShutdownTest() override { fs::current_path(previousDir_); }

    std::string home() const { return dir.file("home"); }
    std::string at(const std::string &name) const { return home() + "/" + name; }
    // Kept outside home, so the settings path is shown not to depend on the current folder.
    std::string ini() const { return dir.file("config") + "/stats.ini"; }

    // One run of the program up to its close: a fresh set of windows each time.
    std::unique_ptr<StartupShutdown> start(const CredentialStore *store = nullptr)
    {
        // Replaces the previous host and all it held. Copy whatever is still needed from it before
        // calling start() again.
        host = std::make_unique<WindowsHost>();
        auto run = std::make_unique<StartupShutdown>(*host, store, ini());
        run->FormCreate();
        return run;
    }

    // Every file of the home folder and the settings file, by name, with its bytes.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> all;
        // Only regular files are listed. A folder put in a file's place therefore makes that name
        // disappear from the map.
        for (const auto &e : fs::recursive_directory_iterator(home()))
            if (e.is_regular_file())
                all[fs::relative(e.path(), home()).string()] = readFile(e.path().string());
        // Lies outside home, so it gets a fixed key instead of a relative path.
        if (fs::is_regular_file(ini()))
            all["stats.ini"] = readFile(ini());
        return all;
    }

    // Definitions and settings of every kind, as a user would have made them.
    void defineEverything()
    {
        // One report names the same query twice and one has none, so neither duplicates nor an
        // empty list may get lost.
        host->reportList = {{"Weekly", {"By host", "By day", "By host"}}, {"Empty", {}}};
        host->queryList.add(std::make_unique<TQueryObject>(query("By host")));
        host->queryList.add(std::make_unique<TQueryObject>(query("By day")));
        host->logList.append(std::make_unique<TLogObject>(logDef("Main site")));
        host->logList.append(std::make_unique<TLogObject>(logDef("Archive")));
        Settings &s = host->controls;
        s.mainBounds = WindowBounds{40, 30, 700, 500};
        s.page = MainPage::Filter;
        s.dates = FilterDates::Custom;
        s.fromDate = "01/02/26";
        s.toDate = "__/__/__";
        // A byte that is not UTF-8 and a line break, the two things most easily damaged on the way
        // through the file.
        s.rows[1] = FilterRowSettings{true, 3, 1, "caf\xE9\r\nline"};
        s.conjunctions = {1, -1, 0};
        s.resultsBounds = WindowBounds{60, 70, 500, 300};
        s.docsBounds = WindowBounds{80, 90, 400, 300};
        s.clearBeforeReport = false;
        s.upload = UploadDefaults{"ftp.example.org", "/pub/", "index.htm", "me", ""};
        // No such file is created here, so the next start finds the table's keys but no table to
        // open.
        host->table = std::make_pair(home() + "/", std::string("site.dbf"));
    }

    test::RecordedMessages messages;
    test::TempDir dir;
    std::unique_ptr<WindowsHost> host;

private:
    fs::path previousDir_;
};

TEST_F(StartupShutdownTest, FirstStartInAnEmptyHomeCreatesTheDefinitionFilesEmpty)
{
    auto run = start();
    EXPECT_EQ(run->homeDir(), home());
    EXPECT_EQ(host->resets, 1);
    // Start-up creates just these two. The report set and the settings file first appear at close.
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Queries.dat", ""}, {"logs.dat", ""}}));
    EXPECT_EQ(host->controls, readSettings(IniFile(), kDesigned, host->today()));
    EXPECT_TRUE(host->opened.empty());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(messages.errors.empty());

    ASSERT_TRUE(run->FormClose());
    EXPECT_EQ(host->ftpIdles, 1);
    EXPECT_TRUE(fs::is_directory(at("reports")));
    // An empty set still has defined contents, so it is compared with what the writer gives for no
    // names.
    EXPECT_EQ(readFile(at("stats.set")), reportSetBytes({}));
    EXPECT_TRUE(fs::exists(ini()));
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(StartupShutdownTest, EverythingComesBackAndASecondCloseChangesNoByte)
{
    auto run = start();
    defineEverything();
    ASSERT_TRUE(run->FormClose());
    const auto first = files();
    // A copy, because the next start() destroys this host.
    const Settings saved = host->controls;

    run = start();
    EXPECT_EQ(host->reportList, (std::vector<ReportDefinition>{{"Weekly", {"By host", "By day", "By host"}}, {"Empty", {}}}));
    ASSERT_EQ(host->queryList.size(), 2u);
    // Added second but first after loading: queries come back sorted by name, while the logs below
    // keep the order in which they were appended.
    EXPECT_EQ(host->queryList.at(0).Query.Name, "By day");
    ASSERT_EQ(host->logList.size(), 2u);
    EXPECT_EQ(host->logList.at(0).Log.LogName, "Main site");
    EXPECT_EQ(host->logList.at(1).Log.LogName, "Archive");
    Settings expected = saved;
    // The table keys were taken from the open table at close and not from the controls, so the
    // saved copy does not have them yet.
    expected.databaseName = home() + "/";
    expected.tableName = "site.dbf";
    EXPECT_EQ(host->controls, expected);
    // The last table's file is gone: nothing is opened, nothing said, and its keys stay.
    EXPECT_TRUE(host->opened.empty());
    EXPECT_TRUE(messages.errors.empty());

    ASSERT_TRUE(run->FormClose());
    // No table is open in this run, so the two database keys are unchanged only because the loaded
    // settings carried them through.
    EXPECT_EQ(files(), first);
    EXPECT_NE(first.at("stats.ini").find("DatabaseName=" + home() + "/"), std::string::npos);
}

TEST_F(StartupShutdownTest, TheLastTableIsOpenedWhenItsFileExists)
{
    // The contents do not matter, since the host only notes the path. The file just has to exist.
    writeFile(at("site.dbf"), "x");
    writeFile(ini(), "[Database]\r\nDatabaseName=" + home() + "/\r\nTableName=site.dbf\r\n");
    start();
    EXPECT_EQ(host->opened, home() + "/site.dbf");
}

TEST_F(StartupShutdownTest, ADeletedCurrentFolderLoadsAndSavesNothing)
{
    // Page 3 is Filter. The LogFiles page found after start-up therefore proves that this file was
    // not applied.
    writeFile(ini(), "[Settings]\r\nLastTabSelected=3\r\n");
    fs::create_directory(at("gone"));
    fs::current_path(at("gone"));
    // Linux lets a process remove its own current directory; asking for its path fails from then
    // on.
    fs::remove(at("gone"));
    const auto before = files();

    auto run = start();
    EXPECT_EQ(run->homeDir(), "");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("The current folder cannot be read"), std::string::npos);
    EXPECT_EQ(host->controls.page, MainPage::LogFiles);   // the settings were not applied
    // Closing succeeds, because nothing was loaded and so there is nothing that could be saved
    // without harm to the real files.
    EXPECT_TRUE(run->FormClose());
    EXPECT_EQ(files(), before);
}

// ---- a file that start-up cannot read completely is left as it is ----

struct UnreadCase {
    const char *name;
    // Runs before start-up, so that the load itself meets the damage.
    std::function<void(StartupShutdownTest &)> damage;
    const char *file;          // the file left as it was (relative to home, or "stats.ini")
    const char *untouched;     // another file that must stay as it was, or nullptr
};

// The base is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test.
class UnreadFileTest : public StartupShutdownTest, public testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadFileTest, IsShownAndNeverOverwritten)
{
    const UnreadCase &c = GetParam();
    c.damage(*this);
    // Taken after the damage: the damaged bytes are what has to survive.
    const auto before = files();

    auto run = start();
    EXPECT_EQ(messages.errors.size(), 1u);
    // The other files are still loaded and the run's changes saved; the damaged ones stay.
    host->reportList.push_back({"New", {"q"}});
    // With the new report, log and page, this gives each of the four files something to save.
    host->queryList.add(std::make_unique<TQueryObject>(query("Added")));
    host->logList.append(std::make_unique<TLogObject>(logDef("Added")));
    host->controls.page = MainPage::ReportsQueryBuilder;
    ASSERT_TRUE(run->FormClose());
    // Still one after the close: the mark set at start-up is what holds the write back, and saving
    // the other files does not clear it.
    EXPECT_EQ(run->unreadFiles().size(), 1u);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("left as they are"), std::string::npos);

    const auto after = files();
    // A name missing both before and after counts as unchanged. This covers the cases with a
    // folder in the file's place, which files() does not list.
    const auto same = [&](const std::string &f) {
        return before.count(f) ? after.count(f) && after.at(f) == before.at(f) : !after.count(f);
    };
    EXPECT_TRUE(same(c.file)) << c.file;
    if (c.untouched) {
        EXPECT_TRUE(same(c.untouched)) << c.untouched;
    }
    for (const char *other : {"stats.set", "Queries.dat", "logs.dat", "stats.ini"}) {
        // The reverse check: one unreadable file must not keep the others from being saved.
        if (std::string(other) != c.file && (!c.untouched || std::string(other) != c.untouched)) {
            EXPECT_FALSE(same(other)) << other << " was not written";
        }
    }

    // A second close says it no more.
    ASSERT_TRUE(run->FormClose());
    // The count is still one, so the notice is given once per run and not at each close.
    EXPECT_EQ(messages.texts.size(), 1u);
}

// The query file holds one whole record and 9 bytes more. Even with a readable record in front,
// the file counts as unread, because saving only that record would drop the rest.
INSTANTIATE_TEST_SUITE_P(
    StartupFiles, UnreadFileTest,
    testing::Values(
        UnreadCase{"QueriesDatWithAShortTail",
                   [](StartupShutdownTest &t) { writeFile(t.home() + "/Queries.dat", std::string(kQueryRecordSize + 9, '\0')); },
                   "Queries.dat", nullptr},
        UnreadCase{"LogsDatWithAShortTail",
                   [](StartupShutdownTest &t) { writeFile(t.home() + "/logs.dat", std::string(100, 'x')); },
                   "logs.dat", nullptr},
        // Neither the list nor the query list of a report it names is written.
        UnreadCase{"DamagedStatsSet",
                   [](StartupShutdownTest &t) {
                       std::string bytes = reportSetBytes({"Old", "Lost"});
                       // Cuts into the end of the list. As the names in it can no longer be relied
                       // on, the query list of "Old" must stay too, although that file itself is
                       // intact.
                       bytes.resize(bytes.size() - 5);
                       writeFile(t.home() + "/stats.set", bytes);
                       fs::create_directory(t.home() + "/reports");
                       writeFile(t.home() + "/reports/Old", "a\r\n");
                   },
                   "stats.set", "reports/Old"},
        UnreadCase{"UnreadableQueryList",
                   [](StartupShutdownTest &t) {
                       writeFile(t.home() + "/stats.set", reportSetBytes({"Old"}));
                       // A folder where the query list should be: it exists but cannot be read as
                       // a file. Creating the inner folder makes the outer ones as well.
                       fs::create_directories(t.home() + "/reports/Old/inside");
                   },
                   "reports/Old", nullptr},
        UnreadCase{"UnreadableSettingsFile",
                   [](StartupShutdownTest &t) { fs::create_directories(t.ini() + "/inside"); }, "stats.ini", nullptr}),
    [](const testing::TestParamInfo<UnreadCase> &info) { return std::string(info.param.name); });

// ---- a file that shutdown cannot write stops it ----

struct WriteFailureCase {
    const char *name;
    std::function<void(StartupShutdownTest &)> block;   // after start-up: the target can no longer be written
    // Text that the error message must contain, usually the file's name.
    const char *failed;                                // the file of the step that fails
    std::vector<std::string> newer;                    // written before it
    std::vector<std::string> older;                    // left as they were
};

class WriteFailureTest : public StartupShutdownTest, public testing::WithParamInterface<WriteFailureCase> {};

// A folder in a file's place: no file can take its name, whoever writes it.
void folderInPlaceOf(const std::string &path)
{
    // The inner folder keeps the path from being an empty directory, which could simply be removed
    // to make room.
    fs::remove(path);
    fs::create_directories(path + "/inside");
}

TEST_P(WriteFailureTest, StopsTheShutdownWithItsMessage)
{
    const WriteFailureCase &c = GetParam();
    {
        // A first complete run puts good versions of all files on disk. Without them there would
        // be no older state to compare with.
        auto run = start();
        defineEverything();
        ASSERT_TRUE(run->FormClose());
    }
    auto run = start();
    // Each file gets a change, so an unchanged file afterwards means that its step did not run,
    // not that it had nothing new to say.
    host->reportList[0].queries.push_back("By day");
    host->reportList.push_back({"More", {}});
    host->queryList.add(std::make_unique<TQueryObject>(query("Third")));
    host->logList.append(std::make_unique<TLogObject>(logDef("Third")));
    host->controls.page = MainPage::LogFiles;
    // Blocked only now, because the same obstacle before start-up would mark the file as unread
    // and its step would be skipped instead of failing.
    c.block(*this);
    const auto before = files();

    EXPECT_FALSE(run->FormClose());
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find(c.failed), std::string::npos) << messages.errors[0];
    const auto after = files();
    // The at() calls also demand that the file exists on both sides; a missing one throws and
    // fails the test.
    for (const std::string &f : c.newer)
        EXPECT_NE(after.at(f), before.at(f)) << f;
    for (const std::string &f : c.older)
        EXPECT_EQ(after.at(f), before.at(f)) << f;
}

// The cases spell out the order of shutdown: flush the table, then stats.set, the query lists,
// Queries.dat, logs.dat and the settings file. Each later case has one more file in its newer
// list. The flush comes first, so when it fails all five files keep their old contents.
INSTANTIATE_TEST_SUITE_P(
    ShutdownSteps, WriteFailureTest,
    testing::Values(
        WriteFailureCase{"StatsSet", [](StartupShutdownTest &t) { folderInPlaceOf(t.home() + "/stats.set"); },
                         "stats.set", {}, {"reports/Weekly", "Queries.dat", "logs.dat", "stats.ini"}},
        WriteFailureCase{"QueryListFile", [](StartupShutdownTest &t) { folderInPlaceOf(t.home() + "/reports/Weekly"); },
                         "reports/Weekly", {"stats.set"}, {"Queries.dat", "logs.dat", "stats.ini"}},
        WriteFailureCase{"QueriesDat", [](StartupShutdownTest &t) { folderInPlaceOf(t.home() + "/Queries.dat"); },
                         "Queries.dat", {"stats.set", "reports/Weekly"}, {"logs.dat", "stats.ini"}},
        WriteFailureCase{"LogsDat", [](StartupShutdownTest &t) { folderInPlaceOf(t.home() + "/logs.dat"); }, "logs.dat",
                         {"stats.set", "reports/Weekly", "Queries.dat"}, {"stats.ini"}},
        WriteFailureCase{"StatsIni", [](StartupShutdownTest &t) { folderInPlaceOf(t.ini()); }, "Unable to write to",
                         {"stats.set", "reports/Weekly", "Queries.dat", "logs.dat"}, {}},
        WriteFailureCase{"LastCommitOfTheTable",
                         [](StartupShutdownTest &t) { t.host->flushError = "disk I/O error"; }, "disk I/O error", {},
                         {"stats.set", "reports/Weekly", "Queries.dat", "logs.dat", "stats.ini"}}),
    [](const testing::TestParamInfo<WriteFailureCase> &info) { return std::string(info.param.name); });

TEST_F(StartupShutdownTest, AFullDiskStopsAtTheFileThatDoesNotFit)
{
    auto run = start();
    for (const char *name : {"a", "b", "c"})
        host->queryList.add(std::make_unique<TQueryObject>(query(name)));
    // Declared outside the block so that the limit is lifted before the checks, which may need to
    // write output themselves.
    bool closed = true;
    {
        // Room for two records while three are to be saved. The small stats.set fits, Queries.dat
        // does not.
        test::FileSizeLimit limit(2 * kQueryRecordSize);
        closed = run->FormClose();
    }
    EXPECT_FALSE(closed);
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("Queries.dat"), std::string::npos);
    EXPECT_TRUE(fs::exists(at("stats.set")));
    // Still the empty file made at start-up, not one holding the two records that would fit: a
    // failed write leaves the old contents in place.
    EXPECT_EQ(readFile(at("Queries.dat")), "");
    EXPECT_FALSE(fs::exists(ini()));
    // The failed close left the lists in memory intact, so trying again with enough space
    // succeeds.
    EXPECT_TRUE(run->FormClose());
}

TEST_F(StartupShutdownTest, AReportNameThatCannotBeAFileStopsUntilItIsRenamed)
{
    auto run = start();
    // The report's name is also its file name under reports, and a slash would make it a path.
    host->reportList = {{"a/b", {"q"}}};
    EXPECT_FALSE(run->FormClose());
    EXPECT_EQ(messages.errors.size(), 1u);
    host->reportList[0].name = "a-b";
    EXPECT_TRUE(run->FormClose());
    EXPECT_EQ(readFile(at("reports/a-b")), "q\r\n");
}

// ---- the passwords ----

TEST_F(StartupShutdownTest, WithoutAKeyringTheUserChoosesBetweenClosingAndKeepingTheWindow)
{
    writeFile(ini(), "[UploadWindow]\r\nUSWUploadPasswordEdit=old-secret\r\n");
    auto run = start();
    EXPECT_EQ(host->controls.upload.password, "old-secret");
    host->logList.append(std::make_unique<TLogObject>(logDef("With password")));
    // Typed into the log definition after loading. With no store given, this password has nowhere
    // to go, which is what brings up the question.
    host->logList.at(0).Log.RemotePassword = "typed";

    messages.answer = false;
    EXPECT_FALSE(run->FormClose());
    ASSERT_EQ(messages.questions.size(), 1u);
    EXPECT_NE(messages.questions[0].find("Close without keeping the passwords?"), std::string::npos);
    EXPECT_EQ(readFile(at("logs.dat")), "");   // not written; the window stays open

    messages.answer = true;
    EXPECT_TRUE(run->FormClose());
    // The question comes again at the second close; the earlier refusal is not remembered.
    EXPECT_EQ(messages.questions.size(), 2u);
    // The log definition itself is saved as one full record. Only the password is left out, as the
    // next check shows.
    EXPECT_EQ(readFile(at("logs.dat")).size(), kLogRecordSize);
    EXPECT_EQ(readFile(at("logs.dat")).find("typed"), std::string::npos);
    // The store never took it: the older key stays.
    EXPECT_NE(readFile(ini()).find("USWUploadPasswordEdit=old-secret"), std::string::npos);
}

class UploadPasswordTest : public StartupShutdownTest {
protected:
    // The keyring is looked up here and not in the constructor, because GTEST_SKIP can prevent the
    // test body from running only from SetUp or the body itself.
    void SetUp() override
    {
        std::string why;
        keyring = test::sharedKeyring(&why);
        if (!keyring)
            GTEST_SKIP() << "no keyring: " << why;
        // The keyring is shared between tests, so an entry left by an earlier one has to go first.
        store.remove(kUploadPasswordKey);
    }
    test::KeyringSession *keyring = nullptr;
    CredentialStore store{"Vantrel startup test", 10000};
};

TEST_F(UploadPasswordTest, AnOlderFilesPasswordMovesToTheKeyringAndLeavesTheFile)
{
    writeFile(ini(), "[UploadWindow]\r\nUSWUploadFileServerEdit=up.example.org\r\nUSWUploadUserNameEdit=me\r\n"
                     "USWUploadPasswordEdit=old-secret\r\n");
    auto run = start(&store);
    // The store has no entry yet, so the password comes from the file. The move to the keyring
    // happens at close.
    EXPECT_EQ(host->controls.upload.password, "old-secret");
    ASSERT_TRUE(run->FormClose());
    EXPECT_EQ(readFile(ini()).find("USWUploadPasswordEdit"), std::string::npos);
    EXPECT_EQ(readFile(ini()).find("old-secret"), std::string::npos);
    const CredentialStore::ReadResult r = store.read(kUploadPasswordKey);
    ASSERT_EQ(r.status, CredentialStore::Status::Found);
    // Server and user are stored along with the password, so that a later start can tell whether
    // the entry still applies.
    EXPECT_EQ(r.value, (StoredCredential{"up.example.org", "me", "old-secret"}));

    // Back at the next start; for another server it is no password.
    run = start(&store);
    EXPECT_EQ(host->controls.upload.password, "old-secret");
    std::string text = readFile(ini());
    // The 14 characters are the length of the old server name. The stored entry then names a
    // different server, and its password must not be offered for the new one.
    text.replace(text.find("up.example.org"), 14, "other.example.org");
    writeFile(ini(), text);
    run = start(&store);
    EXPECT_EQ(host->controls.upload.password, "");
}

TEST_F(UploadPasswordTest, AnEmptiedPasswordRemovesItsEntry)
{
    auto run = start(&store);
    host->controls.upload.password = "typed";
    ASSERT_TRUE(run->FormClose());
    ASSERT_EQ(store.read(kUploadPasswordKey).status, CredentialStore::Status::Found);
    run = start(&store);
    EXPECT_EQ(host->controls.upload.password, "typed");
    // An empty password is taken as a wish to forget it, so the close deletes the entry instead of
    // storing an empty one.
    host->controls.upload.password.clear();
    ASSERT_TRUE(run->FormClose());
    EXPECT_EQ(store.read(kUploadPasswordKey).status, CredentialStore::Status::NotFound);
}

// ---- bounds off every screen ----

struct ScreenCase {
    const char *name;
    // Top, left, width, height, as in the screens, so the horizontal position is the second
    // number.
    WindowBounds bounds;
    WindowBounds expected;
};

class NearestScreenTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(NearestScreenTest, PlacesTheWindowWhereItCanBeGrabbed)
{
    // Two screens side by side: 0..1920 and 1920..3200 (the second 1024 high).
    const std::vector<WindowBounds> screens{{0, 0, 1920, 1080}, {0, 1920, 1280, 1024}};
    EXPECT_EQ(onNearestScreen(GetParam().bounds, screens), GetParam().expected);
}

// A window is moved only as far as needed. With left 5000 it goes to 2600, which is the right edge
// 3200 less its width of 600. Top 1050 would fit on the first screen, but at left 2000 the window
// belongs to the second, which ends at 1024, so top becomes 624. A window at top 1040 still shows
// 40 rows on the first screen and stays. One larger than the screen is also shrunk to it.
INSTANTIATE_TEST_SUITE_P(
    Bounds, NearestScreenTest,
    testing::Values(ScreenCase{"OnTheFirstScreen", {100, 200, 600, 400}, {100, 200, 600, 400}},
                    ScreenCase{"AcrossBothScreens", {100, 1700, 600, 400}, {100, 1700, 600, 400}},
                    ScreenCase{"MostlyOffButGrabbable", {1040, 200, 600, 400}, {1040, 200, 600, 400}},
                    ScreenCase{"RightOfEveryScreen", {100, 5000, 600, 400}, {100, 2600, 600, 400}},
                    ScreenCase{"AboveTheFirstScreen", {-900, 300, 600, 400}, {0, 300, 600, 400}},
                    ScreenCase{"BelowTheShorterScreen", {1050, 2000, 600, 400}, {624, 2000, 600, 400}},
                    ScreenCase{"LargerThanTheScreen", {-50, -9000, 4000, 3000}, {0, 0, 1920, 1080}}),
    [](const testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

TEST(NearestScreen, WithoutScreensTheBoundsStay)
{
    // With no screen to measure against, the bounds are returned as given.
    EXPECT_EQ(onNearestScreen({1, 2, 3, 4}, {}), (WindowBounds{1, 2, 3, 4}));
}

} // namespace
