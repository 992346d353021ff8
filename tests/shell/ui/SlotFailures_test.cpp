// A handler that fails shows its error exactly once and ends only itself: the guard of every window's
// slots, and under it the application's last net for whatever is not a guarded slot.
#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "analysis/ui/ResultsWindow.h"
#include "logs/ui/UploadSettingsWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Program.h"
#include "support/TestSupport.h"

namespace vantrel {
namespace {

// An object whose event handler fails: only the application's net is under it.
class FailingReceiver final : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("the handler failed");
        return QObject::event(e);
    }
};

struct FailureCase {
    const char *name;
    // Makes the handler fail and posts the event that runs it, as the event loop would deliver it.
    std::function<void(ProgramWindows &, test::TempDir &)> post;
    const char *error;   // a part of the one error shown
};

class SlotFailure : public testing::TestWithParam<FailureCase> {
protected:
    test::RecordedMessages messages;
    test::TempDir dir;
    ProgramWindows windows;
};

TEST_P(SlotFailure, ShowsExactlyOneErrorAndTheLoopGoesOn)
{
    GetParam().post(windows, dir);
    QApplication::processEvents();
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find(GetParam().error), std::string::npos) << messages.errors[0];
    EXPECT_TRUE(messages.texts.empty());
    // The next event is handled as usual.
    bool next = false;
    QTimer::singleShot(0, windows.Form1, [&] { next = true; });
    QApplication::processEvents();
    EXPECT_TRUE(next);
    EXPECT_EQ(messages.errors.size(), 1u);
}

void click(QPushButton *button) { QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection); }

INSTANTIATE_TEST_SUITE_P(
    Handlers, SlotFailure,
    testing::Values(
        FailureCase{"ViewerSaveAsIntoAMissingFolder",
                    [](ProgramWindows &w, test::TempDir &dir) {
                        const QString target = QString::fromStdString(dir.file("missing/page.htm"));
                        w.ResultsWindow->chooseSaveFile = [target] { return target; };
                        click(w.ResultsWindow->SaveAsButton);
                    },
                    "missing"},
        FailureCase{"ViewerOpenInBrowserWhenTheOpenerFails",
                    [](ProgramWindows &w, test::TempDir &) {
                        w.Form1->Output.LastReportFile = "/tmp/page.htm";
                        w.ResultsWindow->shellOpen = [](const std::string &) -> bool {
                            throw std::runtime_error("the opener failed");
                        };
                        click(w.ResultsWindow->OpenInBrowserButton);
                    },
                    "the opener failed"},
        FailureCase{"ViewerClearWhenAFollowerOfTheListFails",
                    [](ProgramWindows &w, test::TempDir &) {
                        w.Form1->Output.FilesUsedLB.changed = [] { throw std::runtime_error("the list failed"); };
                        click(w.ResultsWindow->ClearButton);
                    },
                    "the list failed"},
        // The window's own guard shows the error; the slot's guard around it has nothing more to say.
        FailureCase{"UploadWithARefusedServerName",
                    [](ProgramWindows &w, test::TempDir &) {
                        w.UploadSettingsWindow->UploadFileServerEdit->setText("127.0.0.1\nSITE x");
                        click(w.UploadSettingsWindow->Upload);
                    },
                    "line breaks"},
        // Not a guarded slot: a plain timer call and an event handler fail under the application's net.
        FailureCase{"UnguardedTimerCallReachesTheLastNet",
                    [](ProgramWindows &w, test::TempDir &) {
                        QTimer::singleShot(0, w.Form1, [] { throw std::runtime_error("the timer failed"); });
                    },
                    "the timer failed"},
        FailureCase{"EventHandlerReachesTheLastNet",
                    [](ProgramWindows &, test::TempDir &) {
                        static FailingReceiver receiver;
                        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
                    },
                    "the handler failed"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
