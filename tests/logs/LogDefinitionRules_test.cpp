/*
 * Tests the rules behind the log definition dialog and the page that lists the logs, without any
 * window. A LogDialogValues stands for the dialog's controls: showLogInDialog() fills it from a
 * record, logDialogCloseMessages() checks it, and storeDialogInLog() writes it back into a
 * TLogObject. LogListPage ties these steps to a LogList and a selection, with a begin call before
 * the matching finish call for New and Edit. Most rules are tables of rows run by parameterized
 * tests, and the row names become part of the test names.
 */
#include <gtest/gtest.h>

#include <functional>
#include <filesystem>
#include <sys/stat.h>

#include "logs/LogDefinitionRules.h"
#include "logs/LogRecordSample.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::TempDir;
namespace M = LogDialogMessages;

namespace {

// ---- the close-time checks ----

// A folder with a regular file, a folder and a FIFO in it.
class CheckFiles {
public:
    // The folder, the FIFO and the link exist to tell "is a regular file" apart from "exists": the
    // first two must be refused as a CLOG file, while the link is followed to its target and
    // accepted.
    CheckFiles()
    {
        test::writeFile(dir.file("access_log"), "line\n");
        std::filesystem::create_directory(dir.file("folder"));
        ::mkfifo(dir.file("fifo").c_str(), 0600);
        std::filesystem::create_symlink(dir.file("access_log"), dir.file("link"));
    }
    TempDir dir;
};

CheckFiles &files()
{
    // Built at the first call and then shared, so the tests of one process see the same paths.
    static CheckFiles f;
    return f;
}

// A dialog that passes every check: a local log whose CLOG file exists.
LogDialogValues validDialog()
{
    LogDialogValues d;
    d.LogNameEdit = "New site";
    d.FileIsRemoteCB = false;
    d.LocalCLOGFileEdit = files().dir.file("access_log");
    d.LocalFileLocationEdit = "/home/u/site.dbf";
    d.RemoteReportFileNameEdit = "/pub/";
    return d;
}

// One close of the dialog: change is applied to a dialog that passes every check, so the expected
// messages come from that change alone.
struct CheckRow {
    const char *name;
    std::function<void(LogDialogValues &)> change;
    // True leaves out the comparison with the names of the other logs, as for an edited log.
    bool skipNameCheck;
    // False leaves out the checks of the fields but not the duplicate name check, which depends on
    // skipNameCheck alone.
    bool validate;
    // Compared as a whole vector, so the order and the number of messages matter too.
    std::vector<std::string> messages;
};

class LogDialogCheckTest : public testing::TestWithParam<CheckRow> {};

TEST_P(LogDialogCheckTest, MessagesOfOneClose)
{
    // One log called "Main" is enough for the duplicate name rows, which enter it as "MAIN",
    // "main" and "Main".
    LogList logs;
    TLogRecord existing;
    existing.LogName = "Main";
    logs.append(std::make_unique<TLogObject>(existing));
    LogDialogValues d = validDialog();
    GetParam().change(d);
    EXPECT_EQ(logDialogCloseMessages(d, GetParam().skipNameCheck, GetParam().validate, logs), GetParam().messages);
}

// Makes a change that puts value into one text field, chosen by a pointer to member. Both are
// captured by copy, so the row can be applied long after the table was built.
auto set(std::string LogDialogValues::*field, std::string value)
{
    return [field, value](LogDialogValues &d) { d.*field = value; };
}
// The path is put together when the row is applied, not when the table is built. An empty name
// clears the field instead of naming the folder itself.
auto clog(const std::string &name)
{
    return [name](LogDialogValues &d) { d.LocalCLOGFileEdit = name.empty() ? "" : files().dir.file(name); };
}
const auto nothing = [](LogDialogValues &) {};
// That is 1 + 251 + 4, one more than the 255 allowed. The ending is right, so the length is the
// only thing to complain about.
const std::string longPath = "/" + std::string(251, 'p') + ".dbf";   // 256 characters

// The location rows show that the ending is compared without regard to case, that the point isn't
// required ("sitedbf" passes), and that at least five characters are needed: "a.dbf" passes,
// ".dbf" does not. An empty location therefore fails twice, as missing and as not DBF. A CLOG path
// of 256 characters gives only the length message, although no such file exists.
INSTANTIATE_TEST_SUITE_P(
    Checks, LogDialogCheckTest,
    testing::Values(
        CheckRow{"AllValid", nothing, false, true, {}},
        CheckRow{"NameOfAnotherLogInOtherCase", set(&LogDialogValues::LogNameEdit, "MAIN"), false, true,
                 {M::DuplicateName}},
        CheckRow{"NameCheckSkippedByEdit", set(&LogDialogValues::LogNameEdit, "main"), true, true, {}},
        CheckRow{"CancelSkipsTheRest",
                 [](LogDialogValues &d) {
                     // These values would fail several checks, such as the missing final slash,
                     // yet no message may come because both kinds of check are off.
                     d = LogDialogValues{};
                     d.FileIsRemoteCB = false;
                     d.RemoteReportFileNameEdit = "/pub";
                 },
                 true, false, {}},
        CheckRow{"NameCheckRunsWithoutValidate",
                 [](LogDialogValues &d) {
                     // The empty location is there to show that it goes unreported: only the name
                     // check runs.
                     d.LogNameEdit = "Main";
                     d.LocalFileLocationEdit.clear();
                 },
                 false, false, {M::DuplicateName}},
        CheckRow{"EmptyName", set(&LogDialogValues::LogNameEdit, ""), false, true, {M::NoName}},
        CheckRow{"EmptyLocationGivesTwoMessages", set(&LogDialogValues::LocalFileLocationEdit, ""), false, true,
                 {M::NoLocation, M::NotDbf}},
        CheckRow{"LocalCLOGEmpty", clog(""), false, true, {M::NoCLOGFile}},
        CheckRow{"LocalCLOGMissing", clog("missing_log"), false, true, {M::NoCLOGFile}},
        CheckRow{"LocalCLOGFolder", clog("folder"), false, true, {M::NoCLOGFile}},
        CheckRow{"LocalCLOGFifo", clog("fifo"), false, true, {M::NoCLOGFile}},
        CheckRow{"LocalCLOGLinkToAFile", clog("link"), false, true, {}},
        CheckRow{"LocalCLOGLongerThan255", set(&LogDialogValues::LocalCLOGFileEdit, "/" + std::string(255, 'c')),
                 false, true, {M::LongCLOGFile}},
        CheckRow{"RemoteLogIgnoresTheCLOGFile",
                 [](LogDialogValues &d) {
                     // The CLOG file is looked at only for a local log, so the empty field does no
                     // harm here.
                     d.FileIsRemoteCB = true;
                     d.LocalCLOGFileEdit.clear();
                 },
                 false, true, {}},
        CheckRow{"LocationUpperCaseDBF", set(&LogDialogValues::LocalFileLocationEdit, "C:\\logs\\site.DBF"), false,
                 true, {}},
        CheckRow{"LocationFiveCharacters", set(&LogDialogValues::LocalFileLocationEdit, "a.dbf"), false, true, {}},
        CheckRow{"LocationWithoutPoint", set(&LogDialogValues::LocalFileLocationEdit, "C:\\logs\\sitedbf"), false,
                 true, {}},
        CheckRow{"LocationDb", set(&LogDialogValues::LocalFileLocationEdit, "x.db"), false, true, {M::NotDbf}},
        CheckRow{"LocationFourCharacters", set(&LogDialogValues::LocalFileLocationEdit, ".dbf"), false, true,
                 {M::NotDbf}},
        CheckRow{"LocationDbx", set(&LogDialogValues::LocalFileLocationEdit, "C:\\logs\\site.dbx"), false, true,
                 {M::NotDbf}},
        CheckRow{"LocationLongerThan255", set(&LogDialogValues::LocalFileLocationEdit, longPath), false, true,
                 {M::LongLocation}},
        CheckRow{"RemoteDirectoryEmpty", set(&LogDialogValues::RemoteReportFileNameEdit, ""), false, true, {}},
        CheckRow{"RemoteDirectoryWithoutSlash", set(&LogDialogValues::RemoteReportFileNameEdit, "/pub"), false,
                 true, {M::NoSlash}},
        CheckRow{"EveryCheckInOrder",
                 [](LogDialogValues &d) {
                     // Breaks five rules at once to fix the order of the messages. The ending
                     // check comes after the CLOG file check, so the two messages about the
                     // location are not next to each other.
                     d.LogNameEdit.clear();
                     d.LocalFileLocationEdit.clear();
                     d.LocalCLOGFileEdit = files().dir.file("folder");
                     d.RemoteReportFileNameEdit = "pub";
                 },
                 false, true, {M::NoName, M::NoLocation, M::NoCLOGFile, M::NotDbf, M::NoSlash}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the server prefix rule ----

struct PrefixRow {
    const char *name;
    std::string entered;
    std::string stored;
};

class ServerPrefixTest : public testing::TestWithParam<PrefixRow> {};

TEST_P(ServerPrefixTest, LeadingFtpSchemeIsRemovedOnce)
{
    EXPECT_EQ(withoutFtpPrefix(GetParam().entered), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerPrefixTest,
                         testing::Values(PrefixRow{"Upper", "FTP://host", "host"},
                                         PrefixRow{"Lower", "ftp://host", "host"},
                                         PrefixRow{"Mixed", "Ftp://host/dir", "host/dir"},
                                         PrefixRow{"OneSlash", "ftp:/host", "ftp:/host"},
                                         PrefixRow{"LeadingBlank", " ftp://host", " ftp://host"},
                                         PrefixRow{"OtherScheme", "sftp://host", "sftp://host"},
                                         PrefixRow{"Twice", "ftp://FTP://host", "FTP://host"},
                                         PrefixRow{"PrefixOnly", "ftp://", ""},
                                         PrefixRow{"Short", "ftp:", "ftp:"},
                                         PrefixRow{"PlainHost", "logs.example.org", "logs.example.org"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- record and dialog ----

TLogRecord everyField() { return test::sampleLogRecord(); }

TEST(LogDialogMapping, EveryControlShowsItsFieldAndIsStoredBack)
{
    LogDialogValues d;
    d.page = 1;
    // The report list is passed in because the dialog can select only a report that is on it.
    // "WEEKLY" is spelled unlike the record's name to show that the list's spelling wins.
    showLogInDialog(everyField(), {"Daily", "WEEKLY"}, d);
    EXPECT_EQ(d.LogNameEdit, "Main site");
    EXPECT_FALSE(d.FileIsRemoteCB);
    EXPECT_EQ(d.RemoteFileServerEdit, "logs.example.org");
    EXPECT_EQ(d.RemotePasswordEdit, "fetch-secret");
    EXPECT_EQ(d.LocalFileLocationEdit, "/home/u/site.dbf");
    EXPECT_TRUE(d.ReplaceLocalFileCB && d.DeleteAfterDownloadingCB && d.SaveRemoteReportCB);
    EXPECT_FALSE(d.AutoRunReportCB);
    EXPECT_EQ(d.AutoRunReportName, "WEEKLY");   // the list's item, found without regard to case
    EXPECT_EQ(d.RemoteReportFileNameEdit, "/pub/");
    EXPECT_EQ(d.UploadPasswordEdit, "up-secret");
    EXPECT_EQ(d.page, 1);   // Edit leaves the page as it was

    // The target starts out with nothing but Spare set, so the final comparison proves two things:
    // the dialog's fields are all written, and Spare is left alone.
    TLogRecord spare;
    spare.Spare = 42;
    TLogObject log(spare);
    storeDialogInLog(d, log);
    TLogRecord expected = everyField();
    expected.AutoReportName = "WEEKLY";
    expected.Spare = 42;   // not a field of the dialog
    EXPECT_EQ(log.Log, expected);
}

TEST(LogDialogMapping, ReportDeletedSinceIsNotSelectedAndStoresEmpty)
{
    LogDialogValues d;
    // The record names a report that isn't on this list, so nothing is selected. Storing then
    // overwrites the record's old report name with the empty selection, even if the user changed
    // nothing.
    showLogInDialog(everyField(), {"Daily"}, d);
    EXPECT_EQ(d.AutoRunReportName, "");
    TLogObject log(everyField());
    storeDialogInLog(d, log);
    EXPECT_EQ(log.Log.AutoReportName, "");
}

TEST(LogDialogMapping, TextsAreCutAndServersLoseTheirPrefix)
{
    LogDialogValues d;
    d.LogNameEdit = std::string(300, 'n');
    d.RemoteFileServerEdit = "FTP://logs.example.org";
    // The prefix has to go before the text is cut. Of these 306 characters, 300 remain without the
    // prefix and 255 after the cut; cutting first would leave only 249 letters.
    d.UploadFileServerEdit = "Ftp://" + std::string(300, 'u');
    d.RemotePasswordEdit = std::string(256, 'p');
    TLogObject log(TLogRecord{});
    storeDialogInLog(d, log);
    EXPECT_EQ(log.Log.LogName, std::string(255, 'n'));
    EXPECT_EQ(log.Log.RemoteServer, "logs.example.org");
    EXPECT_EQ(log.Log.UploadServer, std::string(255, 'u'));
    EXPECT_EQ(log.Log.RemotePassword, std::string(255, 'p'));
}

TEST(LogDialogMapping, UnknownPasswordStaysUnknownUntilTheUserEntersOne)
{
    TLogObject log(everyField());
    // An empty password with a problem recorded means that the password couldn't be read, not that
    // there is none. Storing the dialog with the field still empty must keep the problem, or the
    // log would pass for one without a password. A typed password clears the problem.
    log.Log.RemotePassword.clear();
    log.setPasswordProblem(PasswordKind::Remote, "keyring locked");
    LogDialogValues d;
    showLogInDialog(log.Log, {}, d);
    storeDialogInLog(d, log);
    EXPECT_EQ(log.passwordProblem(PasswordKind::Remote), "keyring locked");
    d.RemotePasswordEdit = "typed";
    storeDialogInLog(d, log);
    EXPECT_EQ(log.passwordProblem(PasswordKind::Remote), "");
    EXPECT_EQ(log.Log.RemotePassword, "typed");
}

// ---- the log list page ----

TLogRecord named(const std::string &name)
{
    // The other fields keep the sample's values, which the page tests rely on when they look at
    // servers, paths and passwords.
    TLogRecord r = everyField();
    r.LogName = name;
    return r;
}

std::vector<std::string> names(const LogList &list)
{
    std::vector<std::string> n;
    for (size_t i = 0; i < list.size(); ++i)
        n.push_back(list.at(i).Log.LogName);
    return n;
}

class LogListPageTest : public testing::Test {
protected:
    void fill(std::initializer_list<const char *> logNames)
    {
        for (const char *n : logNames)
            logs.append(std::make_unique<TLogObject>(named(n)));
    }
    LogList logs;
    // The page works on the fixture's list itself, so tests see its changes through logs. Members
    // are initialized in the order of their declaration, so logs has to stay above page.
    LogListPage page{logs};
};

TEST_F(LogListPageTest, NewAfterAnEditOffersWhatTheDialogShowedLast)
{
    fill({"a"});
    page.reportNames = {"Weekly"};
    page.select(0);
    // Copies the selected log into the dialog. The page keeps using the same dialog values
    // afterwards, which is why a later New can still show them.
    ASSERT_TRUE(page.beginEdit());
    EXPECT_TRUE(page.SkipLogNameCheck);
    page.dialog.page = 1;
    // The values loaded by the edit stay behind in page.dialog, and the checks after beginNew()
    // depend on them.
    page.finishEdit(false);   // Cancel: nothing stored, the controls keep their values

    page.beginNew();
    EXPECT_FALSE(page.SkipLogNameCheck);
    const LogDialogValues &d = page.dialog;
    // Reset by New.
    EXPECT_EQ(d.LogNameEdit, "");
    EXPECT_EQ(d.page, 0);
    // The sample log is local, so the true value here comes from New and isn't left over from the
    // edit.
    EXPECT_TRUE(d.FileIsRemoteCB);
    EXPECT_FALSE(d.DeleteAfterDownloadingCB || d.AutoRunReportCB || d.SaveRemoteReportCB);
    EXPECT_EQ(d.LocalFileLocationEdit, "");
    EXPECT_EQ(d.RemoteReportFileNameEdit, "");
    // Carried over from the edited log.
    EXPECT_EQ(d.RemoteFileServerEdit, "logs.example.org");
    EXPECT_EQ(d.RemoteFilePathEdit, "/var/log/access_log");
    EXPECT_EQ(d.RemoteUserNameEdit, "fetcher");
    EXPECT_EQ(d.RemotePasswordEdit, "fetch-secret");
    EXPECT_EQ(d.LocalCLOGFileEdit, "/home/u/access_log");
    EXPECT_TRUE(d.ReplaceLocalFileCB);
    EXPECT_EQ(d.AutoRunReportName, "Weekly");
    EXPECT_EQ(d.UploadFileServerEdit, "up.example.org");
    EXPECT_EQ(d.UploadUserNameEdit, "uploader");
    EXPECT_EQ(d.UploadPasswordEdit, "up-secret");
}

TEST_F(LogListPageTest, NewAppendsAtTheEndAndKeepsTheSelection)
{
    fill({"a", "b"});
    page.select(0);
    page.beginNew();
    page.dialog.LogNameEdit = "c";
    page.dialog.RemoteFileServerEdit = "ftp://c.example.org";
    // Storing nothing also leaves the dialog as it was, so the second call below can still append
    // "c" from the same values.
    page.finishNew(false);
    EXPECT_EQ(names(logs), (std::vector<std::string>{"a", "b"}));
    page.finishNew(true);
    EXPECT_EQ(names(logs), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(logs.at(2).Log.RemoteServer, "c.example.org");
    // Still the first log, not the new one at index 2.
    EXPECT_EQ(page.selected(), 0);
}

TEST_F(LogListPageTest, EditStoresIntoTheSelectedLogAndCancelSkipsTheNameCheck)
{
    fill({"a", "b"});
    EXPECT_FALSE(page.beginEdit());   // nothing selected
    // Set even though the edit did not begin, so a caller must look at the return value and not at
    // this flag.
    EXPECT_TRUE(page.SkipLogNameCheck);
    page.select(1);
    ASSERT_TRUE(page.beginEdit());
    // Differs from the first log's "a" only in case, which a New would be refused for.
    page.dialog.LogNameEdit = "A";   // an edited log may take another log's name
    // The sample's CLOG path, /home/u/access_log, isn't a file made by this test. As a remote log
    // the entry skips that check, so the result doesn't depend on the machine.
    page.dialog.FileIsRemoteCB = true;
    EXPECT_EQ(page.closeMessages(true), std::vector<std::string>{});
    page.finishEdit(true);
    EXPECT_EQ(names(logs), (std::vector<std::string>{"a", "A"}));
    EXPECT_EQ(page.selected(), 1);

    page.beginNew();
    page.dialog.LogNameEdit = "a";
    // New has cleared the location, so one must be entered here; otherwise its two messages would
    // join the duplicate name.
    page.dialog.LocalFileLocationEdit = "x.dbf";
    EXPECT_EQ(page.closeMessages(true), std::vector<std::string>{M::DuplicateName});
    // Needed because the name check runs even when validate is false. Without this call the
    // duplicate "a" would still be reported and Cancel could not close the dialog quietly.
    page.cancelPressed();
    EXPECT_EQ(page.closeMessages(false), std::vector<std::string>{});
}

struct DeleteRow {
    const char *name;
    size_t count;
    // An index from 0, or -1 for no selection; newSelection uses the same convention.
    long selected;
    std::vector<std::string> left;
    long newSelection;
};

class LogDeleteTest : public testing::TestWithParam<DeleteRow> {};

// The index stays where it was and so points at the log that moved up: deleting 1 of a, b, c
// leaves 1, now "c". Deleting the last log steps back from 2 to 1, and an emptied list gives -1.
// The buttons have to follow the new selection.
TEST_P(LogDeleteTest, SelectsTheLogNowInItsPlace)
{
    LogList logs;
    for (size_t i = 0; i < GetParam().count; ++i)
        logs.append(std::make_unique<TLogObject>(named(std::string(1, char('a' + i)))));
    LogListPage page(logs);
    page.select(GetParam().selected);
    page.deleteSelected();
    EXPECT_EQ(names(logs), GetParam().left);
    EXPECT_EQ(page.selected(), GetParam().newSelection);
    EXPECT_EQ(page.buttonsEnabled(), GetParam().newSelection >= 0);
}

INSTANTIATE_TEST_SUITE_P(Deletes, LogDeleteTest,
                         testing::Values(DeleteRow{"FirstOfThree", 3, 0, {"b", "c"}, 0},
                                         DeleteRow{"MiddleOfThree", 3, 1, {"a", "c"}, 1},
                                         DeleteRow{"LastOfThree", 3, 2, {"a", "b"}, 1},
                                         DeleteRow{"OnlyOne", 1, 0, {}, -1},
                                         DeleteRow{"NoneSelected", 2, -1, {"a", "b"}, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

struct MoveRow {
    const char *name;
    long selected;
    bool up;
    std::vector<std::string> order;
    long newSelection;
};

class LogMoveTest : public testing::TestWithParam<MoveRow> {};

// The selection moves with the log and not with the position: moving "b" up from 1 gives b, a, c
// with 0 selected. At either end, or with nothing selected, both the order and the selection stay
// unchanged.
TEST_P(LogMoveTest, SelectedLogChangesPlacesWithItsNeighbour)
{
    LogList logs;
    for (const char *n : {"a", "b", "c"})
        logs.append(std::make_unique<TLogObject>(named(n)));
    LogListPage page(logs);
    page.select(GetParam().selected);
    if (GetParam().up)
        page.moveUp();
    else
        page.moveDown();
    EXPECT_EQ(names(logs), GetParam().order);
    EXPECT_EQ(page.selected(), GetParam().newSelection);
}

INSTANTIATE_TEST_SUITE_P(Moves, LogMoveTest,
                         testing::Values(MoveRow{"UpAtTheTop", 0, true, {"a", "b", "c"}, 0},
                                         MoveRow{"DownAtTheBottom", 2, false, {"a", "b", "c"}, 2},
                                         MoveRow{"UpFromTheMiddle", 1, true, {"b", "a", "c"}, 0},
                                         MoveRow{"DownFromTheTop", 0, false, {"b", "a", "c"}, 1},
                                         MoveRow{"UpWithoutSelection", -1, true, {"a", "b", "c"}, -1},
                                         MoveRow{"DownWithoutSelection", -1, false, {"a", "b", "c"}, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LogListPageSelection, ButtonsFollowTheSelection)
{
    LogList logs;
    LogListPage page(logs);
    EXPECT_FALSE(page.buttonsEnabled());
    logs.append(std::make_unique<TLogObject>(named("a")));
    page.select(0);
    EXPECT_TRUE(page.buttonsEnabled());
    page.select(-1);
    EXPECT_FALSE(page.buttonsEnabled());
    // An index past the end counts as no selection, so the buttons go off just as they do for -1.
    page.select(5);   // no such item
    EXPECT_FALSE(page.buttonsEnabled());
}

} // namespace
