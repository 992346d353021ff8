// The Log File Setup dialog offscreen: its controls, the checks at each kind of close, its file dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "logs/ui/LogFileSetupWindow.h"
#include "support/TestSupport.h"

using namespace vantrel;
using vantrel::test::RecordedMessages;
using vantrel::test::TempDir;
namespace M = LogDialogMessages;

namespace {

// Each test gets a list holding one log, a page over that list and a dialog over the page. Since
// showFor() blocks in a modal loop, tests hand their clicks and checks to showAnd(), which feeds
// them into that loop one at a time. The declaration order matters: page uses logs and window uses
// page, so the window is destroyed first.
class LogFileSetupWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        TLogRecord existing;
        // The name that the duplicate check has to find when a test types "main".
        existing.LogName = "Main";
        logs.append(std::make_unique<TLogObject>(existing));
        // Set before the window is built, because a test reads the report combo without ever
        // showing the dialog.
        page.reportNames = {"Daily", "Weekly"};
        window = std::make_unique<TLogFileSetupWindow>(page);
        test::writeFile(dir.file("access_log"), "x\n");
    }

    // Runs steps one after the other inside the dialog's modal loop; returns showFor()'s result.
    bool showAnd(std::vector<std::function<void()>> steps)
    {
        steps_ = std::move(steps);
        // Numbers this showing, so that a timer still pending from the previous one can be told
        // apart.
        const int run = ++run_;
        // Queued before showFor() blocks; it fires only once the modal loop is running.
        QTimer::singleShot(0, window.get(), [this, run] { step(run, 0); });
        // A dialog the steps leave open must not hold the test.
        QTimer guard;
        // The guard is local, so it stops when showFor() returns. If it fires, the failure is
        // recorded and Cancel ends the loop, so showAnd() still returns to the test.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, window.get(), [this] {
            ADD_FAILURE() << "dialog left open";
            window->CancelButtonClick();
        });
        guard.start(5000);
        return window->showFor();
    }
    // A step left over from an earlier showing does not run in a later one.
    void step(int run, size_t i)
    {
        // The step that closes the dialog still queues a successor, which may fire only in the
        // next showing's loop. Its older run number stops it there; without this check it would
        // run one of the new steps out of turn.
        if (run != run_ || i >= steps_.size())
            return;
        steps_[i]();
        // Queued only after the step has returned, so a step that sits in a nested file dialog
        // finishes before the next one begins. Going through the loop also lets a close take
        // effect first.
        QTimer::singleShot(0, window.get(), [this, run, i] { step(run, i + 1); });
    }

    // Fills in just enough for the checks to pass: a name no other log has and a database path
    // ending in .dbf. It must run while the dialog is showing, between beginNew() and the close
    // under test.
    void makeValid()
    {
        window->LogNameEdit->setText("Site");
        window->FileIsLocalCB->setChecked(true);
        window->LocalCLOGFileEdit->setText(QString::fromStdString(dir.file("access_log")));
        window->LocalFileLocationEdit->setText("/home/u/site.dbf");
    }

    void pressEscape()
    {
        // Sent straight to the edit, so the test needs no active window or keyboard focus. The
        // edit has no use for Escape, and the key passes on to its parents until the dialog takes
        // it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window->LogNameEdit, &press);
    }

    // Held by the fixture because the queued timers look steps up by index after showAnd() has
    // handed control to showFor().
    std::vector<std::function<void()>> steps_;
    int run_ = 0;
    TempDir dir;
    LogList logs;
    LogListPage page{logs};
    std::unique_ptr<TLogFileSetupWindow> window;
    // Collects the messages shown, across showings too; a test that wants only the latest ones
    // clears texts itself.
    RecordedMessages messages;
};

// object is the Qt object name used for the look-up, and it also becomes the name of the test
// case, so it has to be unique and made of letters, digits or underscores.
struct CaptionRow {
    const char *object;
    const char *caption;
};

class LogFileSetupCaptionTest : public LogFileSetupWindowTest, public testing::WithParamInterface<CaptionRow> {};

TEST_P(LogFileSetupCaptionTest, ControlHasItsCaption)
{
    QWidget *w = window->findChild<QWidget *>(GetParam().object);
    ASSERT_NE(w, nullptr) << GetParam().object;
    QString text;
    // Check boxes, radio buttons and push buttons carry their own text. Edits and the combo do
    // not, so their caption is expected as the accessible name, which screen readers announce.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    else
        text = w->accessibleName();
    EXPECT_EQ(text.toStdString(), GetParam().caption);
}

// Cases are named by object because captions repeat: "Browse...", "Username:" and "Password:" each
// occur twice.
INSTANTIATE_TEST_SUITE_P(
    Controls, LogFileSetupCaptionTest,
    testing::Values(CaptionRow{"LogNameEdit", "Log Name:"}, CaptionRow{"FileIsRemoteCB", "Remote FTP Server:"},
                    CaptionRow{"RemoteFilePathEdit", "Remote Directory/Name:"},
                    CaptionRow{"RemoteUserNameEdit", "Username:"}, CaptionRow{"RemotePasswordEdit", "Password:"},
                    CaptionRow{"FileIsLocalCB", "Local CLOG File:"}, CaptionRow{"BrowseCLOGButton", "Browse..."},
                    CaptionRow{"LocalFileLocationEdit", "Local  Database Location:"},
                    CaptionRow{"BrowseLocalLocButton", "Browse..."},
                    CaptionRow{"ReplaceLocalFileCB", "Clear local database before importing data"},
                    CaptionRow{"DeleteAfterDownloadingCB", "Delete CLOG file after importing data"},
                    CaptionRow{"AutoRunReportCB", "Auto-Run report after importing data"},
                    CaptionRow{"AutoRunReportName", "Report Name:"},
                    CaptionRow{"SaveRemoteReportCB", "Remote FTP Server:"},
                    CaptionRow{"RemoteReportFileNameEdit", "Remote Directory:"},
                    CaptionRow{"UploadUserNameEdit", "Username:"}, CaptionRow{"UploadPasswordEdit", "Password:"},
                    CaptionRow{"OK", "OK"}, CaptionRow{"CancelButton", "Cancel"}, CaptionRow{"DocsButton", "Help"}),
    [](const auto &info) { return std::string(info.param.object); });

TEST_F(LogFileSetupWindowTest, WindowPagesPasswordsAndFileDialogs)
{
    EXPECT_EQ(window->windowTitle(), "Log File Setup");
    EXPECT_EQ(window->PageControl1->tabText(0), "Log File Information");
    EXPECT_EQ(window->PageControl1->tabText(1), "Auto-Report Settings");
    for (QLineEdit *e : {window->RemotePasswordEdit, window->UploadPasswordEdit}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->styleSheet(), "lineedit-password-character: 42;");
    }
    EXPECT_TRUE(window->OK->isDefault());
    EXPECT_TRUE(window->FileIsRemoteCB->isChecked());
    EXPECT_EQ(window->OpenDialog1->nameFilters(), QStringList{"All Files (*)"});
    EXPECT_EQ(window->SaveDialog1->nameFilters(), (QStringList{"Database Files (*.dbf)", "All Files (*)"}));
    EXPECT_EQ(window->SaveDialog1->defaultSuffix(), "dbf");
    // With this option Qt's dialog does not ask before an existing file is chosen.
    EXPECT_TRUE(window->SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
    ASSERT_EQ(window->AutoRunReportName->count(), 2);
    EXPECT_EQ(window->AutoRunReportName->itemText(1), "Weekly");
    // The names are listed but none is chosen, so a report is never preselected.
    EXPECT_EQ(window->AutoRunReportName->currentIndex(), -1);
    // Tab order from the name edit through both pages to the buttons.
    const std::vector<std::string> expected = {
        "LogNameEdit", "PageControl1", "FileIsRemoteCB", "RemoteFileServerEdit", "RemoteFilePathEdit",
        "RemoteUserNameEdit", "RemotePasswordEdit", "FileIsLocalCB", "LocalCLOGFileEdit", "BrowseCLOGButton",
        "LocalFileLocationEdit", "BrowseLocalLocButton", "ReplaceLocalFileCB", "DeleteAfterDownloadingCB",
        "AutoRunReportCB", "AutoRunReportName", "SaveRemoteReportCB", "UploadFileServerEdit",
        "RemoteReportFileNameEdit", "UploadUserNameEdit", "UploadPasswordEdit", "OK", "CancelButton", "DocsButton"};
    // The focus chain is a ring that also holds widgets not listed here, such as labels and inner
    // parts of the tab widget; only expected names are kept. The walk ends after one full round or
    // once enough names are found, so a missing control shows as a shorter or different list
    // instead of an endless loop.
    std::vector<std::string> chain;
    QWidget *w = window->LogNameEdit;
    do {
        const std::string name = w->objectName().toStdString();
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            chain.push_back(name);
        w = w->nextInFocusChain();
    } while (w != window->LogNameEdit && chain.size() < expected.size());
    EXPECT_EQ(chain, expected);
}

TEST_F(LogFileSetupWindowTest, OkShowsEveryMessageAndStaysOpenUntilTheChecksPass)
{
    page.beginNew();
    // Each step ends with OK. A refused OK leaves the loop running, so the next step can inspect
    // the messages and mend the fields; the accepted one ends the loop and makes showFor() return
    // true.
    const bool ok = showAnd({
        [&] { window->OK->click(); },
        [&] {
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(messages.texts, (std::vector<std::string>{M::NoName, M::NoLocation, M::NotDbf}));
            messages.texts.clear();
            // Differs from "Main" only in case, so the comparison must ignore case. The new path
            // cures both location messages, while "/pub" without a closing slash brings a fresh
            // one.
            window->LogNameEdit->setText("main");   // another log's name
            window->LocalFileLocationEdit->setText("/x/site.dbf");
            window->RemoteReportFileNameEdit->setText("/pub");
            window->OK->click();
        },
        [&] {
            EXPECT_EQ(messages.texts, (std::vector<std::string>{M::DuplicateName, M::NoSlash}));
            messages.texts.clear();
            window->LogNameEdit->setText("Site");
            window->RemoteReportFileNameEdit->setText("/pub/");
            // The upper-case scheme has to be recognised and dropped: the stored server is the
            // bare host name.
            window->RemoteFileServerEdit->setText("FTP://logs.example.org");
            window->OK->click();
        },
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages.texts.empty());
    // The new log enters the list here, after the dialog has closed, and lands at index 1 behind
    // "Main".
    page.finishNew(ok);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs.at(1).Log.LogName, "Site");
    EXPECT_EQ(logs.at(1).Log.RemoteServer, "logs.example.org");
    EXPECT_EQ(logs.at(1).Log.UploadDirectory, "/pub/");
}

TEST_F(LogFileSetupWindowTest, EscapeAndCancelCloseWithoutChecks)
{
    // Way 0 is Escape, way 1 the Cancel button; the number is printed with a failure.
    for (int way = 0; way < 2; ++way) {
        page.beginNew();   // every field invalid
        const bool ok = showAnd({[&] {
            if (way == 0)
                pressEscape();
            else
                window->CancelButton->click();
        }});
        EXPECT_FALSE(ok) << way;
        EXPECT_FALSE(window->isVisible()) << way;
        EXPECT_TRUE(messages.texts.empty()) << way;
        // The flag is still set after the dialog has gone, which is why the showing after the loop
        // matters: it must start with the checks on again.
        EXPECT_TRUE(page.SkipLogNameCheck) << way;
    }
    // The next showing checks again.
    page.beginNew();
    // OK is refused with the three messages of an empty form, so a second step has to cancel. Had
    // the flag carried over, there would be no messages.
    showAnd({[&] { window->OK->click(); }, [&] { window->CancelButton->click(); }});
    EXPECT_EQ(messages.texts.size(), 3u);
}

TEST_F(LogFileSetupWindowTest, CloseBoxRunsTheChecksAndNeverStores)
{
    page.beginNew();
    // The first close is refused by the checks and the second passes them, yet the result is still
    // false: only OK reports that the log is to be stored.
    const bool ok = showAnd({
        [&] { window->close(); },
        [&] {
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(messages.texts, (std::vector<std::string>{M::NoName, M::NoLocation, M::NotDbf}));
            makeValid();
            window->close();
        },
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(window->isVisible());
    // Still the three from the first attempt, so the second close added none.
    EXPECT_EQ(messages.texts.size(), 3u);
    EXPECT_EQ(page.dialog.LogNameEdit, "Site");   // the controls keep what they held
}

TEST_F(LogFileSetupWindowTest, BrowseButtonsFillTheirEditsFromQtsFileDialogs)
{
    // Builds a callback that runs inside the file dialog's own loop, where the active modal widget
    // is that file dialog and not the setup window beneath it.
    const auto pick = [](const QString &name) {
        return [name] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->selectFile(name);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // compile, and being virtual it still runs the file dialog's version.
            static_cast<QDialog *>(d)->accept();   // QFileDialog::accept, as its Open or Save button
        };
    };
    window->OpenDialog1->setDirectory(QString::fromStdString(dir.path()));
    window->SaveDialog1->setDirectory(QString::fromStdString(dir.path()));
    page.beginNew();
    showAnd({
        [&] {
            // The pick must be queued before the click, since click() does not return until the
            // file dialog has closed.
            QTimer::singleShot(0, window.get(), pick(QString::fromStdString(dir.file("access_log"))));
            window->BrowseCLOGButton->click();
        },
        [&] {
            // Chosen without an extension; the save dialog's default suffix turns "site" into
            // "site.dbf", as checked below.
            QTimer::singleShot(0, window.get(), pick(QString::fromStdString(dir.file("site"))));
            window->BrowseLocalLocButton->click();
        },
        [&] {
            QTimer::singleShot(0, window.get(), [] {
                if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                    d->reject();
            });
            window->BrowseCLOGButton->click();   // cancelled: the edit keeps its path
        },
        [&] { window->CancelButton->click(); },
    });
    // The path from the first step survives the cancelled third one.
    EXPECT_EQ(page.dialog.LocalCLOGFileEdit, dir.file("access_log"));
    EXPECT_EQ(page.dialog.LocalFileLocationEdit, dir.file("site.dbf"));
    EXPECT_TRUE(page.dialog.FileIsRemoteCB);   // the radio buttons are not changed
}

TEST_F(LogFileSetupWindowTest, HelpCallsItsCallbackAndLeavesTheDialogOpen)
{
    int helps = 0;
    window->onHelp = [&] { ++helps; };
    page.beginNew();
    showAnd({
        [&] {
            // Typed text shows whether Help disturbs the fields: it must still be there in the
            // next step.
            window->LogNameEdit->setText("typed");
            window->DocsButton->click();
        },
        [&] {
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->LogNameEdit->text(), "typed");
            window->CancelButton->click();
        },
    });
    EXPECT_EQ(helps, 1);
}

TEST_F(LogFileSetupWindowTest, EditShowsTheLogAndItsReport)
{
    TLogRecord r;
    // A single byte for the accented letter, not UTF-8. The edit must show it as one character,
    // and the last check expects the same byte back, so the text is converted both ways.
    r.LogName = "Caf\xe9";
    // Lower case on purpose: the combo must still find its entry "Weekly".
    r.AutoReportName = "weekly";
    r.RemotePassword = "secret";
    r.FileIsRemote = false;
    logs.append(std::make_unique<TLogObject>(r));
    page.select(1);
    ASSERT_TRUE(page.beginEdit());
    // Chooses the tab the dialog opens on; 1 is the auto-report page.
    page.dialog.page = 1;
    showAnd({
        [&] {
            EXPECT_EQ(window->LogNameEdit->text(), QString::fromUtf8("Café"));
            EXPECT_EQ(window->AutoRunReportName->currentText(), "Weekly");
            EXPECT_EQ(window->RemotePasswordEdit->text(), "secret");
            EXPECT_TRUE(window->FileIsLocalCB->isChecked());
            EXPECT_EQ(window->PageControl1->currentIndex(), 1);
            window->CancelButton->click();
        },
    });
    EXPECT_EQ(page.dialog.LogNameEdit, "Caf\xe9");
}

} // namespace
