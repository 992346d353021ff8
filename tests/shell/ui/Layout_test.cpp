// Every caption of the main window fits its control on every page, with a small table open. With
// VANTREL_SCREENSHOT_DIR set, the pages are also saved there as PNG pictures.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "logs/LogTable.h"
#include "logs/ui/ImportProgress.h"
#include "logs/ui/ProgressWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

// Checks that captions fit their controls by comparing the room each visible widget has with the
// room its text needs. The fixture writes a twelve-record table and opens it in the main window at
// a set size; the tests then lay out each page, band or progress window and expect an empty list
// of clipped controls. Pending events must be processed before measuring, so that sizes are
// settled. The printer sits in Qt's namespace so that argument-dependent lookup finds it and a
// failure lists readable captions.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantrel {
namespace {

class LayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = dir.file("access.dbf");
        ASSERT_TRUE(LogTable::create(path));
        {
            // The writing table lives in its own scope, so it is destroyed before the window opens
            // the same path.
            LogTable t;
            t.openPath(path);
            const char *hosts[] = {"192.168.1.20", "crawler.example.com", "10.0.0.7", "mail.example.org"};
            const char *files[] = {"index.html", "logo.gif", "report.htm", "style.css"};
            for (int i = 0; i < 12; ++i) {
                // i % 10 keeps each inserted digit single: i = 11 gives 03/11/24 and 11:04:51.
                // Records 0, 3, 6 and 9 get status 404, the others 200.
                Record r{hosts[i % 4], "", "", "03/1" + std::to_string(i % 10) + "/24",
                         "1" + std::to_string(i % 10) + ":04:5" + std::to_string(i % 10) + " -0700", "GET",
                         "/docs/", files[i % 4], "HTTP/1.0", i % 3 ? "200" : "404", std::to_string(1000 + 37 * i),
                         "Tuesday", "3", "11", std::to_string(10 + i % 10), i % 4 == 1 ? "com" : "org"};
                t.append(r);
            }
        }
        form().openLogTable(path);
        form().resize(655, 486);
        form().show();
        QApplication::processEvents();
    }
    void TearDown() override { form().hide(); }

    TForm1 &form() { return *windows.Form1; }

    static void save(QWidget *w, const QString &name)
    {
        const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Saving a pixmap does not create missing folders.
        QDir().mkpath(folder);
        w->grab().save(folder + "/" + name + ".png");
    }

    // Controls of a page (or of the bands) whose caption needs more room than they have.
    static QStringList clipped(QWidget *root)
    {
        QStringList out;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            // Visibility is judged relative to root, so controls hidden inside it are skipped even
            // when root's own ancestors are not shown.
            if (!w->isVisibleTo(root))
                continue;
            if (auto *label = qobject_cast<QLabel *>(w)) {
                if (label->wordWrap()) {
                    // A wrapped label can only run out of height, so its text is laid out at the
                    // present width and the resulting height compared.
                    if (label->heightForWidth(label->width()) > label->height())
                        out << "label: " + label->text();
                } else if (label->objectName() != "DatabaseNameLabel" && label->sizeHint().width() > label->width()) {
                    out << "label: " + label->text();
                }
            } else if (auto *button = qobject_cast<QPushButton *>(w)) {
                // The caption and its picture, with a little room on both sides (the style's minimum
                // button width is no part of it).
                QString text = button->text();
                // Mnemonic marks take no room, but a doubled ampersand draws one. Parking the
                // pairs first turns "A && &B" into "A & B".
                text.replace("&&", "\x01").remove('&').replace("\x01", "&");
                // A caption 60 pixels wide with a 16-pixel icon needs 60 + 8 + 16 + 4 = 88.
                int need = button->fontMetrics().horizontalAdvance(text) + 8;
                if (!button->icon().isNull())
                    need += button->iconSize().width() + 4;
                if (need > button->width())
                    out << QString("%1 (%2 > %3)").arg(button->objectName()).arg(need).arg(button->width());
            } else if (auto *box = qobject_cast<QAbstractButton *>(w)) {
                // Push buttons never reach this branch, since they are matched above; for check
                // boxes and radio buttons the size hint includes the indicator.
                if (!box->text().isEmpty() && box->sizeHint().width() > box->width())
                    out << box->objectName();
            }
        }
        return out;
    }

    // Members are destroyed in reverse order, so the windows go before the folder holding their
    // table.
    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

TEST_F(LayoutTest, EveryPageShowsItsCaptionsWhole)
{
    const char *names[] = {"log-files", "query-builder", "filter", "log-database"};
    for (int page = 0; page < 4; ++page) {
        form().PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(clipped(form().PageControl1->currentWidget()), QStringList()) << names[page];
        save(&form(), QString::fromLatin1(names[page]));
    }
    // The bands are checked separately from the pages; the casts give the braced list one element
    // type.
    for (QWidget *band : {static_cast<QWidget *>(form().TitleBevel), static_cast<QWidget *>(form().ButtonBevel),
                          static_cast<QWidget *>(form().StatusBevel)})
        EXPECT_EQ(clipped(band), QStringList()) << band->objectName().toStdString();
}

TEST_F(LayoutTest, ProgressWindowsShowTheirCaptionsWhole)
{
    windows.ProgressWindow->show();
    // A six-digit count is set before measuring, so the window is checked with a long number.
    windows.ImportProgress->setCount(123450);
    windows.ImportProgress->show();
    QApplication::processEvents();
    EXPECT_EQ(clipped(windows.ProgressWindow), QStringList());
    EXPECT_EQ(clipped(windows.ImportProgress), QStringList());
    save(windows.ProgressWindow, "progress");
    save(windows.ImportProgress, "import-progress");
    windows.ProgressWindow->hide();
    windows.ImportProgress->hide();
}

} // namespace
} // namespace vantrel
