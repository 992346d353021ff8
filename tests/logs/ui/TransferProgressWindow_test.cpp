// The transfer status window following FTP1 through a real download from a server on 127.0.0.1.
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "logs/FtpClient.h"
#include "logs/ftp/FtpTestServer.h"
#include "logs/ftp/TestUploadContext.h"
#include "logs/ui/TransferProgressWindow.h"
#include "support/TestSupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Runs real FTP1 downloads from a local server and checks what the status window shows along the
// way. SetUp gives FTP1 its host and login; a test then sets the remote and local file and calls
// setAction, which returns or throws only once the transfer is over. What happens meanwhile is
// therefore seen from an OnTransfer handler, and the end state from the lines after the call. The
// window and the tests share ctx, which holds both FTP1 and the cancel flag.
class TransferWindowTest : public FtpServerSuite<TransferWindowTest> {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before server is dereferenced, and the test body is
        // then skipped.
        ASSERT_NE(server, nullptr) << suite.error();
        ctx.FTP1.setRemoteHost(server->host());
        ctx.FTP1.setUser("reader");
        ctx.FTP1.setPassword("reader-pw");
    }

    TempDir local;
    TestUploadContext ctx;
    // The window is built from ctx, so ctx has to be declared above it; it is then also destroyed
    // after the window.
    TTransferProgressWindow window{ctx};
};

TEST_F(TransferWindowTest, IsAToolWindowOnTopWithItsDesignTexts)
{
    EXPECT_EQ(window.windowTitle(), "Internet Upload/Download Status");
    EXPECT_EQ(window.objectName(), "TransferProgressWindow");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Window types share bits (Qt::Tool contains the bits of Qt::Dialog), so the type is masked
    // out and compared whole.
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window.size(), QSize(309, 109));
    EXPECT_EQ(window.TransferLabel->text(), "Tranferring:");
    EXPECT_EQ(window.Label2->text(), "Bytes Transferred:");
    EXPECT_EQ(window.CancelButton->text(), "Cancel");
    for (const char *name : {"StatusLabel", "FTPServerLabel", "TransferLabel", "Label1", "Label2", "BytesLabel", "CancelButton"})
        EXPECT_NE(window.findChild<QWidget *>(name), nullptr) << name;
}

TEST_F(TransferWindowTest, FollowsADownloadFromLogOnToItsEnd)
{
    writeFile(server->file("access.log"), std::string(150000, 'x'));
    window.beginRoad("the-server", kTransferDownloading);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.StatusLabel->text(), "Logging on to...");
    EXPECT_EQ(window.FTPServerLabel->text(), "the-server");
    EXPECT_EQ(window.TransferLabel->text(), "Downloading");
    EXPECT_EQ(window.Label1->text(), "");

    bool seenWhileMoving = false;
    // One report that meets every condition at once is enough, as |= keeps it. The flag is a local
    // captured by reference, so no transfer may run after this test body.
    QObject::connect(&ctx.FTP1, &TFTP::OnTransfer, &window, [&](qint64, const QString &) {
        seenWhileMoving |= window.isVisible() && window.StatusLabel->text() == "Connected to:" &&
                           window.Label1->text() == "access.log" &&
                           window.FTPServerLabel->text().toStdString() == server->host();
    });
    ctx.FTP1.setRemoteFile("access.log");
    ctx.FTP1.setLocalFile(local.file("temp"));
    ctx.FTP1.setAction(ftpDownload);

    EXPECT_TRUE(seenWhileMoving);
    EXPECT_FALSE(window.isVisible());
    // Hiding leaves the labels as they were, so the final count, the file's full 150000 bytes, can
    // still be read.
    EXPECT_EQ(window.BytesLabel->text(), "150000");

    window.beginDeletion();
    EXPECT_EQ(window.StatusLabel->text(), "Deleting:");
    EXPECT_EQ(window.BytesLabel->text(), "");
    EXPECT_TRUE(window.isVisible());
    window.hideStatus();
}

TEST_F(TransferWindowTest, CancelSetsTheFlagHidesTheWindowAndStopsTheTransfer)
{
    writeFile(server->file("slow.log"), std::string(2 * 1024 * 1024, 'y'));
    writeFile(local.file("temp"), "previous");
    QObject::connect(&ctx.FTP1, &TFTP::OnTransfer, &window, [&](qint64 n, const QString &) {
        // Reports of 0 bytes are passed over so that the cancel lands in a moving transfer; the
        // visibility test keeps it to one click, since Cancel hides the window.
        if (n > 0 && window.isVisible())
            window.CancelButton->click();
    });
    ctx.FTP1.setRemoteFile("slow.log");
    ctx.FTP1.setLocalFile(local.file("temp"));
    EXPECT_THROW(ctx.FTP1.setAction(ftpDownload), FtpAbortedError);
    EXPECT_TRUE(ctx.state.CancelTransfer());
    EXPECT_FALSE(window.isVisible());
    // The stopped download leaves the earlier local file as it was, not cut short or half
    // replaced.
    EXPECT_EQ(readFile(local.file("temp")), "previous");
}

} // namespace
