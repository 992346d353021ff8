/*
 * Starts and closes the program's windows in throwaway folders, and checks what a close saves and
 * what the next start reads back. The fixture redirects the working directory and XDG_CONFIG_HOME
 * before a test makes any window, and puts both back at the end. One test runs the program twice
 * over the same folders; others write stats.ini by hand before the start, or keep the session
 * occupied to see a close refused or postponed. Where a close is refused or delayed, the presence
 * of stats.set in the home folder tells whether the save has taken place.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include <filesystem>
#include <map>

#include "analysis/QueriesFile.h"
#include "analysis/ui/DateDropDown.h"
#include "analysis/ui/QueryListView.h"
#include "analysis/ui/ResultsWindow.h"
#include "logs/KeyringSession.h"
#include "logs/LogTable.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "shell/ui/DocsBox.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The whole program started in a home folder of its own, with a configuration folder of its own.
class ProgramRunTest : public testing::Test {
protected:
    // The windows are not members of the fixture: each test makes its own after this setup, so it
    // can prepare files first or start the program more than once.
    ProgramRunTest()
    {
        previousDir_ = fs::current_path();
        previousConfig_ = qgetenv("XDG_CONFIG_HOME");
        fs::create_directory(dir.file("home"));
        fs::create_directory(dir.file("config"));
        qputenv("XDG_CONFIG_HOME", dir.file("config").c_str());
        // The program takes its home from the working directory, as the check of HomeDir in the
        // two-run test shows.
        fs::current_path(home());
    }
    ~ProgramRunTest() override
    {
        // This body runs before dir is destroyed, so the process has left the folder by the time
        // it is removed.
        fs::current_path(previousDir_);
        qputenv("XDG_CONFIG_HOME", previousConfig_);
    }

    std::string home() const { return dir.file("home"); }

    // The files the program writes; the tables aside, and Qt's own file dialog settings
    // (QtProject.conf), which Qt rewrites with its dialogs' state.
    std::map<std::string, std::string> files() const
    {
        // Keyed by full path, so comparing two results reveals a file that was added, lost or
        // changed.
        std::map<std::string, std::string> all;
        for (const char *root : {"home", "config"})
            for (const auto &e : fs::recursive_directory_iterator(dir.file(root)))
                if (e.is_regular_file() && e.path().extension() != ".dbf" && e.path().filename() != "QtProject.conf")
                    all[e.path().string()] = test::readFile(e.path().string());
        return all;
    }

    test::RecordedMessages messages;
    test::TempDir dir;

private:
    fs::path previousDir_;
    QByteArray previousConfig_;
};

TEST_F(ProgramRunTest, WhatTheWindowsHeldComesBackInTheNextRun)
{
    std::string why;
    // A keyring may be missing where the tests run; the password is then not entered, and the
    // second run must show an empty one.
    const bool keyring = test::sharedKeyring(&why) != nullptr;
    const std::string table = home() + "/site.dbf";
    ASSERT_TRUE(LogTable::create(table));
    {
        // The block ends the first run: its windows are destroyed before the second set is made,
        // so values can come back only from what was stored.
        ProgramWindows w;
        TForm1 &f = *w.Form1;
        f.show();
        QApplication::processEvents();
        f.move(150, 120);
        f.resize(700, 520);
        f.PageControl1->setCurrentIndex(2);
        f.LastWeekTypeCB->setChecked(true);
        f.KSDropDown1->setText("01/02/26");
        f.FieldFilterCheckBox2->setChecked(true);
        f.FieldCombo2->setCurrentIndex(4);
        f.OperatorCombo2->setCurrentIndex(1);
        // A letter outside ASCII, byte E9 in Latin-1, shows that the text survives the trip
        // through the settings file.
        f.TextEdit2->setText(QString::fromLatin1("caf\xE9"));
        f.Conjunction1->setCurrentIndex(1);
        w.ResultsWindow->move(300, 200);
        w.ResultsWindow->resize(640, 400);
        w.ResultsWindow->ClearBeforeReport->setChecked(false);
        w.DocsBox->move(250, 150);
        w.DocsBox->resize(600, 450);
        w.UploadSettingsWindow->UploadFileServerEdit->setText("ftp.example.org");
        w.UploadSettingsWindow->UploadUserNameEdit->setText("me");
        if (keyring)
            w.UploadSettingsWindow->UploadPasswordEdit->setText("upload-secret");
        // The handlers are called directly, name first, because the add uses the name last given.
        f.Reports.ReportNameEditChange("Weekly");
        f.Reports.ReportsAddClick();
        TQueryRecord q;
        q.Name = "By host";
        q.FirstBreakDown = "Domain";
        f.AllQueries.definitions().add(std::make_unique<TQueryObject>(q));
        f.AllQueriesView->refresh();
        f.openLogTable(table);
        EXPECT_TRUE(f.close());
        EXPECT_TRUE(messages.errors.empty()) << messages.errors.front();
    }
    // Taken once the first run is completely gone, so it includes anything written while its
    // windows were destroyed.
    const auto saved = files();
    {
        ProgramWindows w;
        TForm1 &f = *w.Form1;
        EXPECT_EQ(f.pos(), QPoint(150, 120));
        EXPECT_EQ(f.size(), QSize(700, 520));
        EXPECT_EQ(f.PageControl1->currentIndex(), 2);
        EXPECT_TRUE(f.LastWeekTypeCB->isChecked());
        EXPECT_EQ(f.KSDropDown1->text(), "01/02/26");
        EXPECT_TRUE(f.FieldFilterCheckBox2->isChecked());
        EXPECT_EQ(f.FieldCombo2->currentIndex(), 4);
        EXPECT_EQ(f.OperatorCombo2->currentIndex(), 1);
        EXPECT_EQ(f.TextEdit2->text(), QString::fromLatin1("caf\xE9"));
        EXPECT_EQ(f.Conjunction1->currentIndex(), 1);
        EXPECT_EQ(w.ResultsWindow->pos(), QPoint(300, 200));
        EXPECT_EQ(w.ResultsWindow->size(), QSize(640, 400));
        EXPECT_FALSE(w.ResultsWindow->ClearBeforeReport->isChecked());
        EXPECT_EQ(w.DocsBox->pos(), QPoint(250, 150));
        EXPECT_EQ(w.DocsBox->size(), QSize(600, 450));
        EXPECT_EQ(w.UploadSettingsWindow->UploadFileServerEdit->text(), "ftp.example.org");
        EXPECT_EQ(w.UploadSettingsWindow->UploadPasswordEdit->text(), keyring ? "upload-secret" : "");
        ASSERT_EQ(f.ReportsNameLB->count(), 1);
        EXPECT_EQ(f.ReportsNameLB->item(0)->text(), "Weekly");
        ASSERT_EQ(f.AllQueriesLB->count(), 1);
        EXPECT_EQ(f.AllQueriesLB->item(0)->text(), "By host");
        EXPECT_TRUE(f.Table1.isOpen());
        EXPECT_EQ(f.DatabaseNameLabel->text().toStdString(), table);
        EXPECT_EQ(f.HomeDir, home());
        EXPECT_TRUE(f.close());
    }
    // A run that changes nothing must write back exactly what it read, byte for byte.
    EXPECT_EQ(files(), saved);
    // The password must not appear in the settings file, with or without a keyring.
    EXPECT_EQ(test::readFile(dir.file("config") + "/" + QApplication::applicationName().toStdString() + "/stats.ini")
                  .find("upload-secret"),
              std::string::npos);
}

TEST_F(ProgramRunTest, ACloseRefusedDuringAnImportWritesNothing)
{
    ProgramWindows w;
    // Marks the session as occupied without a real import; the close is then refused silently and
    // succeeds once the session is idle again.
    w.Form1->session().setIdle(false);
    EXPECT_FALSE(w.Form1->close());
    EXPECT_FALSE(fs::exists(home() + "/stats.set"));
    EXPECT_TRUE(messages.texts.empty() && messages.errors.empty());
    w.Form1->session().setIdle(true);
    EXPECT_TRUE(w.Form1->close());
    EXPECT_TRUE(fs::exists(home() + "/stats.set"));
}

TEST_F(ProgramRunTest, ACloseDuringARunStopsItAndSavesOnceItHasUnwound)
{
    ProgramWindows w;
    w.Form1->show();
    bool cancelled = false;
    // The token stands for a run in progress, and the lambda is what the session calls to cancel
    // it. Closing cancels the run but is still refused, since the run has not ended while the
    // token is held.
    Session::Token run = w.Form1->session().begin(Operation::Run, [&] { cancelled = true; });
    ASSERT_TRUE(run);
    EXPECT_FALSE(w.Form1->close());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(fs::exists(home() + "/stats.set"));
    run.release();
    // The postponed close arrives through the event loop after the release. Ten turns at most, so
    // a close that never comes fails the checks below and does not hang the test.
    for (int i = 0; i < 10 && w.Form1->isVisible(); ++i)
        QApplication::processEvents();
    EXPECT_FALSE(w.Form1->isVisible());
    EXPECT_TRUE(fs::exists(home() + "/stats.set"));
}

TEST_F(ProgramRunTest, DateRadiosSavedAllOffShowNoneOn)
{
    const std::string folder = dir.file("config") + "/" + QApplication::applicationName().toStdString();
    fs::create_directories(folder);
    // The file turns off the first radio and names no other, so none may be on after the start.
    test::writeFile(folder + "/stats.ini", "[Settings]\r\nAllDateTypeCB=0\r\n");
    ProgramWindows w;
    for (QRadioButton *radio : {w.Form1->AllDateTypeCB, w.Form1->LastMonthTypeCB, w.Form1->LastWeekTypeCB,
                                w.Form1->LastDayTypeCB, w.Form1->CustomDateTypeCB})
        EXPECT_FALSE(radio->isChecked()) << radio->objectName().toStdString();
    // The group stays exclusive for the user.
    w.Form1->LastDayTypeCB->click();
    // The second click must switch off the radio set by the first.
    w.Form1->AllDateTypeCB->click();
    EXPECT_FALSE(w.Form1->LastDayTypeCB->isChecked());
}

TEST_F(ProgramRunTest, BoundsOffEveryScreenArePlacedOnOne)
{
    const std::string folder = dir.file("config") + "/" + QApplication::applicationName().toStdString();
    fs::create_directories(folder);
    // Each window is off the screen on one axis only: the main window by Left=90000, the viewer by
    // Top=-5000.
    test::writeFile(folder + "/stats.ini", "[MainForm]\r\nTop=100\r\nLeft=90000\r\nWidth=655\r\nHeight=486\r\nStatus=1\r\n"
                                           "[ResultsWindow]\r\nTop=-5000\r\nLeft=40\r\nWidth=500\r\nHeight=300\r\n");
    ProgramWindows w;
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(w.Form1->pos(), w.Form1->size()))) << w.Form1->pos().x();
    // The axis that was already good is kept, here 100 and for the viewer 40; just the other one
    // is moved.
    EXPECT_EQ(w.Form1->pos().y(), 100);
    EXPECT_TRUE(screen.contains(QRect(w.ResultsWindow->pos(), w.ResultsWindow->size())));
    EXPECT_EQ(w.ResultsWindow->pos().x(), 40);
}

} // namespace
} // namespace vantrel
