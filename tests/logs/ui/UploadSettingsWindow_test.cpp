// The manual upload window sending a report page and its files to a real FTP server on 127.0.0.1.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "logs/FtpClient.h"
#include "logs/ftp/FtpTestServer.h"
#include "logs/ftp/TestUploadContext.h"
#include "logs/ui/TransferProgressWindow.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "support/TestSupport.h"

using namespace vantrel;
using namespace vantrel::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Counts the times a window is shown and hidden.
class ShowCounter : public QObject {
public:
    // The filter sees the events of w before w does. Qt drops the filter when the counter is
    // destroyed, so a counter local to a test may watch a window of the fixture.
    explicit ShowCounter(QWidget *w) { w->installEventFilter(this); }
    int shown = 0;
    int hidden = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shown;
        if (e->type() == QEvent::Hide)
            ++hidden;
        // Returning false passes the event on; true would swallow it and change the behaviour of
        // the window being watched.
        return false;
    }
};

// Makes n bytes that depend on position and seed, so lost, shifted or swapped data shows in a
// comparison. With seed 'a' (97) the first bytes are 97, then 131 + 97 = 228, then 262 + 97 = 359,
// which wraps to 103. As 131 is odd, 256 bytes in a row hold each value once, zero and line feed
// included, so a text-mode conversion would show too.
std::string bytes(size_t n, char seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + size_t(seed)) % 256);
    return s;
}

class UploadWindowTest : public FtpServerSuite<UploadWindowTest> {
protected:
    void SetUp() override
    {
        ASSERT_NE(server, nullptr) << suite.error();
        // The order is server, directory, file name, user and password. The directory starts
        // empty, and tests that need one type it into the edit.
        ctx.UploadDefaultsValue = UploadDefaults{server->host(), "", "report.htm", "writer", "writer-pw"};
        // A report as a run leaves it: the page in its folder, the images beside it.
        std::filesystem::create_directories(local.file("Daily"));
        // Kept in the fixture so that the tests can compare the copy on the server with what was
        // sent.
        page = bytes(3000, 'p');
        writeFile(local.file("Daily/Daily.htm"), page);
        writeFile(local.file("Daily/Hits.jpg"), bytes(20000, 'a'));
        writeFile(local.file("Daily/Hitsb.jpg"), bytes(40000, 'b'));
        writeFile(local.file("Daily/Hitsb.htm"), "");  // a file of 0 bytes goes like any other
        ctx.LastReportFile = local.file("Daily/Daily.htm");
        // The order matters, as files are sent in list order. gone.jpg is listed but never
        // written: an upload has to pass over it and still send the files after it.
        ctx.FilesUsed = {local.file("Daily/Hits.jpg"), local.file("Daily/gone.jpg"), local.file("Daily/Hitsb.jpg"),
                         local.file("Daily/Hitsb.htm")};
        // An upload has to clear this flag when it starts, or it would count as cancelled before
        // its first file.
        ctx.state.setCancelTransfer(true);  // left over from an earlier road
        window = std::make_unique<TUploadSettingsWindow>(ctx, status);
    }

    // Shows the window modally, as the Report Viewer does, and presses Upload in it.
    int uploadModally()
    {
        // exec() blocks in its own event loop, so the click is queued beforehand and fires once
        // that loop runs. By the time exec() returns the upload is over, and its result is the
        // dialog code.
        QTimer::singleShot(0, window->Upload, [this] { window->Upload->click(); });
        return window->exec();
    }

    RecordedMessages messages;
    TempDir local;
    TestUploadContext ctx;
    // Members are built in order and destroyed in reverse: status needs ctx, and the upload window
    // below needs both, so it has to stay last of the three.
    TTransferProgressWindow status{ctx};
    std::unique_ptr<TUploadSettingsWindow> window;  // made in SetUp, once the defaults are set
    std::string page;
};

TEST_F(UploadWindowTest, IsLaidOutAsTheUploadWindowWithTheDefaultsInItsEdits)
{
    EXPECT_EQ(window->windowTitle(), "Upload Report to Remote FTP Server");
    EXPECT_EQ(window->objectName(), "UploadSettingsWindow");
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->size(), QSize(482, 195));
    for (const char *name : {"UploadFileServerEdit", "UploadDirectoryEdit", "UploadUserNameEdit", "UploadPasswordEdit",
                             "UploadFileNameEdit", "Upload", "BitBtn1"})
        EXPECT_NE(window->findChild<QWidget *>(name), nullptr) << name;
    EXPECT_EQ(window->Upload->text(), "Upload");
    EXPECT_EQ(window->BitBtn1->text(), "Cancel");
    EXPECT_EQ(window->UploadPasswordEdit->echoMode(), QLineEdit::Password);
    QStringList labels;
    // The captions are looked up by their text, wherever they sit in the window, so their object
    // names and order are free to change.
    for (auto *label : window->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Remote FTP Server:") && labels.contains("Remote Directory:") &&
                labels.contains("Username:") && labels.contains("Password:") && labels.contains("Remote File Name:"))
        << labels.join("|").toStdString();

    EXPECT_EQ(window->UploadFileServerEdit->text().toStdString(), server->host());
    EXPECT_EQ(window->UploadFileNameEdit->text(), "report.htm");
    EXPECT_EQ(window->UploadUserNameEdit->text(), "writer");
    EXPECT_EQ(window->UploadPasswordEdit->text(), "writer-pw");
    // values() is read as well as the edits, since it hands the typed entries on in one piece.
    EXPECT_EQ(window->values().password, "writer-pw");
}

struct DirectoryCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    const char *typed;
    const char *shown;  // the edit after Upload
};

// Takes the whole upload fixture and adds the parameter, so the same page and files are sent for
// each way of typing the directory.
class UploadDirectoryTest : public UploadWindowTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(UploadDirectoryTest, SendsThePageAndItsFilesIntoTheDirectory)
{
    const DirectoryCase &c = GetParam();
    // Either empty or ending in a slash, so a file name can be appended directly: "pub/stats/"
    // gives "pub/stats/report.htm", and "" gives "report.htm" in the server's root.
    const std::string dir = std::string(c.shown);
    std::filesystem::create_directories(server->file("pub/stats"));
    // A page of that name is already there, so the comparison with page below also proves that an
    // upload replaces it.
    writeFile(server->file(dir + "report.htm"), "an older page");
    window->UploadDirectoryEdit->setText(c.typed);
    // Has to exist before the upload starts, or the first showing would go uncounted.
    ShowCounter statusShows(&status);

    EXPECT_EQ(uploadModally(), QDialog::Accepted);

    // A missing slash is added and written back to the edit, an existing one is not doubled, and
    // an empty directory stays empty.
    EXPECT_EQ(window->UploadDirectoryEdit->text().toStdString(), c.shown);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readFile(server->file(dir + "report.htm")), page);
    EXPECT_EQ(readFile(server->file(dir + "Hits.jpg")), bytes(20000, 'a'));
    EXPECT_EQ(readFile(server->file(dir + "Hitsb.jpg")), bytes(40000, 'b'));
    EXPECT_EQ(readFile(server->file(dir + "Hitsb.htm")), "");
    // A listed file that is missing on disk is skipped without a message; the empty error list
    // below covers that.
    EXPECT_FALSE(std::filesystem::exists(server->file(dir + "gone.jpg")));
    EXPECT_FALSE(std::filesystem::exists(server->file(dir + "Daily.htm")));  // the page goes under the typed name

    // The flag set in SetUp is gone, so the upload cleared it and nothing set it again.
    EXPECT_FALSE(ctx.state.CancelTransfer());
    EXPECT_GE(statusShows.shown, 1);
    EXPECT_FALSE(status.isVisible());
    // The label keeps the last remote name after the window hides, and Hitsb.htm is last in
    // FilesUsed. Its 0 bytes also explain the count below, which would read 40000 if Hitsb.jpg had
    // been the last to report.
    EXPECT_EQ(status.Label1->text().toStdString(), dir + "Hitsb.htm");
    EXPECT_EQ(status.BytesLabel->text(), "0");  // the count restarts for every file
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
    EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Upload, UploadDirectoryTest,
                         ::testing::Values(DirectoryCase{"WithoutTrailingSlash", "pub/stats", "pub/stats/"},
                                           DirectoryCase{"WithTrailingSlash", "pub/stats/", "pub/stats/"},
                                           DirectoryCase{"Empty", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UploadWindowTest, CancelledWindowSendsNothingAndKeepsTheEdits)
{
    window->UploadDirectoryEdit->setText("kept/dir");
    window->UploadFileNameEdit->setText("cancelled.htm");
    // Queued before exec() for the same reason as in uploadModally: nothing after exec() runs
    // until the window closes.
    QTimer::singleShot(0, window->BitBtn1, [this] { window->BitBtn1->click(); });
    EXPECT_EQ(window->exec(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(server->file("cancelled.htm")));
    // No file arrived and no directory was made either, so Cancel leaves the server untouched.
    EXPECT_FALSE(std::filesystem::exists(server->file("kept")));
    EXPECT_EQ(window->UploadDirectoryEdit->text(), "kept/dir");
    EXPECT_EQ(window->values().fileName, "cancelled.htm");
}

TEST_F(UploadWindowTest, NothingToSendShowsAndHidesTheStatusWindow)
{
    // Neither the page nor the one listed file exists, so both steps of the upload are passed over
    // without a transfer.
    ctx.LastReportFile = local.file("Daily/none.htm");
    ctx.FilesUsed = {local.file("Daily/none.jpg")};
    window->UploadFileNameEdit->setText("nothing.htm");
    ShowCounter statusShows(&status);
    EXPECT_EQ(uploadModally(), QDialog::Accepted);
    // Exactly one showing: the status window comes up for the upload as a whole even when no file
    // moves, and it still has to be hidden at the end.
    EXPECT_EQ(statusShows.shown, 1);
    EXPECT_FALSE(status.isVisible());
    EXPECT_FALSE(std::filesystem::exists(server->file("nothing.htm")));
    EXPECT_TRUE(messages.errors.empty());
}

// A refused upload (the anonymous account may only read): the server's reply is shown once, the status
// window is hidden, nothing further is tried.
TEST_F(UploadWindowTest, RefusedUploadIsReportedAndTheStatusWindowHidden)
{
    // With user and password both empty the client logs in as anonymous with its default password,
    // which the last check confirms from the server's list of logins.
    window->UploadUserNameEdit->clear();
    window->UploadPasswordEdit->clear();
    window->UploadFileNameEdit->setText("anonymous.htm");
    window->UploadDirectoryEdit->setText("refused");
    // The directory exists, so the 550 reply stems from the account's rights and not from a
    // missing path.
    std::filesystem::create_directories(server->file("refused"));
    EXPECT_EQ(uploadModally(), QDialog::Accepted);
    // Has to be fatal, as the next line reads the first entry. The count of one also shows that
    // the files after the page raised no errors of their own.
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_THAT(messages.errors[0], HasSubstr("550"));
    EXPECT_FALSE(status.isVisible());
    EXPECT_FALSE(std::filesystem::exists(server->file("refused/anonymous.htm")));
    EXPECT_FALSE(std::filesystem::exists(server->file("refused/Hits.jpg")));
    EXPECT_EQ(server->logins().back(), std::make_pair(std::string("anonymous"), std::string(kDefaultAnonymousPassword)));
}

TEST_F(UploadWindowTest, AServerNameThatWouldInjectCommandsIsRefusedAndTheWindowStaysOpen)
{
    // FTP commands end at a line break, so text after one in a typed value could be read as a
    // command of its own.
    window->UploadFileServerEdit->setText("127.0.0.1\nSITE x");
    // Shown without exec(), because this window is expected to stay open and exec() would then not
    // return. The click runs its handler before the next line.
    window->show();
    window->Upload->click();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_THAT(messages.errors[0], HasSubstr("line breaks"));
    EXPECT_FALSE(status.isVisible());
    window->hide();
}

// Cancel in the status window while a file of the list moves: that transfer stops, the files after it
// are not sent, and no message follows.
TEST_F(UploadWindowTest, CancelDuringTheSecondImageSendsNoFurtherFile)
{
    // At 2 MiB the transfer is still going when the first bytes are reported, which gives the
    // click something to stop.
    writeFile(local.file("Daily/slow2.jpg"), bytes(2 * 1024 * 1024, 's'));
    writeFile(local.file("Daily/img3.jpg"), bytes(100, '3'));
    // Hits.jpg goes before the cancelled file and has to arrive whole; img3.jpg and Hitsb.jpg come
    // after it and must not arrive.
    ctx.FilesUsed = {local.file("Daily/Hits.jpg"), local.file("Daily/slow2.jpg"), local.file("Daily/img3.jpg"),
                     local.file("Daily/Hitsb.jpg")};
    window->UploadDirectoryEdit->setText("cancel-images");
    std::filesystem::create_directories(server->file("cancel-images"));
    QObject::connect(&ctx.FTP1, &TFTP::OnTransfer, &status, [this](qint64 n, const QString &) {
        // The remote name picks out the one transfer to cancel; without it the page, which is sent
        // first, would be stopped instead.
        if (n > 0 && ctx.FTP1.remoteFile() == "cancel-images/slow2.jpg" && status.isVisible())
            status.CancelButton->click();
    });

    EXPECT_EQ(uploadModally(), QDialog::Accepted);

    // The flag stays set after the window closes; the next upload clears it.
    EXPECT_TRUE(ctx.state.CancelTransfer());
    EXPECT_EQ(readFile(server->file("cancel-images/report.htm")), page);
    EXPECT_EQ(readFile(server->file("cancel-images/Hits.jpg")), bytes(20000, 'a'));
    EXPECT_FALSE(std::filesystem::exists(server->file("cancel-images/img3.jpg")));
    EXPECT_FALSE(std::filesystem::exists(server->file("cancel-images/Hitsb.jpg")));
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
    // FTP1 has to be idle again after the cancel, so that a later transfer can use it.
    EXPECT_FALSE(ctx.FTP1.busy());
}

// A Cancel while the page itself moves is not forgotten by the file loop that follows.
TEST_F(UploadWindowTest, CancelDuringThePageSendsNoFile)
{
    // Replaces the 3000-byte page from SetUp with one large enough to be cancelled while it moves.
    writeFile(local.file("Daily/Daily.htm"), bytes(2 * 1024 * 1024, 'P'));
    window->UploadFileNameEdit->setText("slowpage.htm");
    window->UploadDirectoryEdit->setText("cancel-page");
    std::filesystem::create_directories(server->file("cancel-page"));
    QObject::connect(&ctx.FTP1, &TFTP::OnTransfer, &status, [this](qint64 n, const QString &) {
        // No name is tested here, as the page is the first file to report bytes. The click hides
        // the window, and it would come only once unless a later file showed the window again.
        if (n > 0 && status.isVisible())
            status.CancelButton->click();
    });

    EXPECT_EQ(uploadModally(), QDialog::Accepted);

    // If the file loop cleared the flag before it started, this check would fail and the images
    // would reach the server.
    EXPECT_TRUE(ctx.state.CancelTransfer());
    EXPECT_FALSE(std::filesystem::exists(server->file("cancel-page/Hits.jpg")));
    EXPECT_FALSE(std::filesystem::exists(server->file("cancel-page/Hitsb.jpg")));
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
}

} // namespace
